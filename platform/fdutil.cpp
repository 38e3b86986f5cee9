/*
 * Opens files close-on-exec and hands descriptors from one UniqueFd to another, closing the one
 * replaced.
 */
#include "platform/fdutil.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace karvo {

int OpenCloexec(const QString& path, int flags, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    // A signal can interrupt open; only that failure is retried, others return at once.
    do {
        fd = ::open(native.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

// Does not close: the caller now owns the descriptor.
int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace karvo
