/*
 * Replaces a file by filling a temporary file next to it and renaming that over the target. The
 * constructor makes the temporary file, SetMode and Write work on its descriptor, and Commit
 * flushes and renames it; the destructor removes whatever was not renamed. The first two and
 * Commit record a failing errno in m_error, which Fail turns into an exception and
 * ReplaceFileContents into a return value with errno set.
 */
#include "platform/replacementfile.h"

#include "platform/errors.h"
#include "platform/oserror.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// The folder's entry for the renamed file reaches the disk too.
bool SyncFolder(const QString& folder)
{
    UniqueFd fd(OpenCloexec(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY));
    if (!fd.valid())
        return false;
    // Some file systems cannot sync a folder; nothing is lost by that.
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

} // namespace

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is put back at once. A mask of 027 gives
    // 0666 & ~027 = 0640.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

ReplacementFile::ReplacementFile(const QString& target) : m_target(target)
{
    struct stat old {};
    const bool exists = ::stat(Encoded(target).constData(), &old) == 0;
    // A rename needs write permission on the folder only, so without this check a read-only target
    // would be replaced.
    if (exists && ::access(Encoded(target).constData(), W_OK) != 0) {
        m_error = errno;
        return;
    }
    QByteArray pattern = Encoded(ExtractFilePath(target)) + ".karvonew.XXXXXX";
    // mkostemp overwrites the X's in pattern, which afterwards holds the real name. Staying in the
    // target's folder keeps both names on one file system, as rename requires.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    m_fd.reset(fd);
    m_path = QFile::decodeName(pattern);
    // mkostemp creates the file with mode 0600, hence the explicit mode; the mask 07777 drops the
    // file type bits. On failure the descriptor goes, which makes valid() false, but m_path stays
    // so that the destructor still removes the file.
    if (!SetMode(exists ? (old.st_mode & 07777) : NewFileMode()))
        m_fd.reset();
}

ReplacementFile::~ReplacementFile()
{
    if (!m_path.isEmpty())
        ::unlink(Encoded(m_path).constData());
}

bool ReplacementFile::SetMode(mode_t mode)
{
    if (m_fd.valid() && ::fchmod(m_fd.get(), mode) == 0)
        return true;
    m_error = m_fd.valid() ? errno : m_error;
    return false;
}

bool ReplacementFile::Write(const QByteArray& bytes)
{
    if (!m_fd.valid())
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd.get(), bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno and would repeat forever, so it counts as EIO.
        if (written <= 0) {
            m_error = written < 0 ? errno : EIO;
            return false;
        }
        done += written;
    }
    return true;
}

bool ReplacementFile::Commit()
{
    if (!m_fd.valid()) {
        errno = m_error != 0 ? m_error : EBADF;
        return false;
    }
    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file. release() gives up the descriptor so that it is not closed a second
    // time.
    if (::fsync(m_fd.get()) != 0 || ::close(m_fd.release()) != 0 ||
        ::rename(Encoded(m_path).constData(), Encoded(m_target).constData()) != 0) {
        m_error = errno;
        m_fd.reset();
        return false;
    }
    // The temporary name no longer exists; an empty path tells the destructor that there is
    // nothing to remove.
    m_path.clear();
    if (!SyncFolder(ExtractFilePath(m_target))) {
        m_error = errno;
        return false;
    }
    return true;
}

void ReplacementFile::Fail() const
{
    const int error = m_error != 0 ? m_error : EIO;
    throw InOutError(RunTimeFileErrorCode(error, m_target), CannotWriteText(m_target));
}

void ReplacementFile::Require() const
{
    if (!valid())
        Fail();
}

void ReplacementFile::CommitBytes(const QByteArray& bytes)
{
    if (!Write(bytes) || !Commit())
        Fail();
}

bool ReplaceFileContents(const QString& target, const QByteArray& bytes, mode_t mode)
{
    bool replaced = false;
    int error = 0;
    {
        ReplacementFile replacement(target);
        replaced = replacement.SetMode(mode) && replacement.Write(bytes) && replacement.Commit();
        // Read inside the block, since the destructor's unlink may change errno.
        error = replacement.error() != 0 ? replacement.error() : EIO;
    } // a replacement not renamed is removed here
    if (!replaced)
        errno = error;
    return replaced;
}

} // namespace karvo
