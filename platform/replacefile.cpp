/*
 * Replaces a file by way of a temporary one in the same folder, since rename works only within one
 * file system. The bytes are written, given their mode and synced before the rename, so the
 * target's name does not move to content that is still unwritten.
 */
#include "platform/replacefile.h"

#include "platform/fdutil.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

bool WriteWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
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
    QByteArray temporary = QFile::encodeName(ExtractFilePath(target)) + ".karvonew.XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    const bool written = WriteWhole(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    // Released first so that UniqueFd does not close it a second time; a failing close counts as a
    // failed write.
    const bool closed = ::close(fd.release()) == 0;
    if (written && closed && ::rename(temporary.constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // unlink may change errno, which the caller reads for the cause.
    const int error = errno;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}

} // namespace karvo
