#include "platform/switchfile.h"

#include "platform/paths.h"

#include <QFile>

#include <sys/stat.h>

#include <ctime>

namespace karvo {

namespace {

constexpr long long kUntrustedSeconds = 2;

} // namespace

FolderSwitchFile::FolderSwitchFile(QString name, QString folder)
    : m_name(std::move(name)), m_folder(folder.isEmpty() ? QString() : AddTrailingSeparator(folder)),
      m_statPath(folder.isEmpty() ? QByteArray(".") : QFile::encodeName(ResolvePath(folder)))
{
}

bool FolderSwitchFile::Present()
{
    struct stat folder {};
    if (::stat(m_statPath.constData(), &folder) != 0) {
        m_known = false;
        return FileExistsResolved(m_folder + m_name);
    }
    const bool same = m_known && folder.st_dev == m_device && folder.st_ino == m_inode
                      && folder.st_ctim.tv_sec == m_changeSeconds && folder.st_ctim.tv_nsec == m_changeNanoseconds;
    if (same)
        return m_present;
    m_present = FileExistsResolved(m_folder + m_name);
    m_device = folder.st_dev;
    m_inode = folder.st_ino;
    m_changeSeconds = folder.st_ctim.tv_sec;
    m_changeNanoseconds = folder.st_ctim.tv_nsec;
    m_known = std::time(nullptr) - folder.st_ctim.tv_sec >= kUntrustedSeconds;
    return m_present;
}

} // namespace karvo
