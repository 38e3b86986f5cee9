#include "platform/replacementfile.h"

#include "platform/paths.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

ReplacementFile::ReplacementFile(const QString& target)
{
    QByteArray pattern = QFile::encodeName(ExtractFilePath(target)) + ".karvonew.XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        m_fd.reset(fd);
        m_path = QFile::decodeName(pattern);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

bool ReplacementFile::SetMode(mode_t mode) { return ::fchmod(m_fd.get(), mode) == 0; }

bool ReplacementFile::RenameOver(const QString& target)
{
    m_fd.reset();
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    m_path.clear();
    return true;
}

} // namespace karvo
