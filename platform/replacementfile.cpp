/*
 * Builds a replacement in a temporary file and renames it over the target. ReplacementFile owns
 * both the descriptor and the file on disk: a non-empty m_path means there is still a file to
 * remove, which the destructor does. ReplaceFileContents runs the steps in order, stopping at the
 * first that fails.
 */
#include "platform/replacementfile.h"

#include "platform/paths.h"

#include <QFile>

#include <cerrno>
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
    // Closes the file first, so nothing can be written through fd() after this call, even when the
    // rename fails. In that case m_path stays set and the destructor removes the file.
    m_fd.reset();
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    m_path.clear();
    return true;
}

namespace {

bool WriteWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        const ssize_t written = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const QString& target, const QByteArray& bytes, mode_t mode)
{
    bool replaced = false;
    int error = 0;
    {
        ReplacementFile replacement(target);
        replaced = replacement.valid() && WriteWhole(replacement.fd(), bytes) && replacement.SetMode(mode) &&
                   ::fsync(replacement.fd()) == 0 && replacement.RenameOver(target);
        // Saved before the scope ends, because the destructor's close and unlink may change errno.
        error = errno;
    } // a replacement not renamed is removed here
    if (!replaced)
        errno = error;
    return replaced;
}

} // namespace karvo
