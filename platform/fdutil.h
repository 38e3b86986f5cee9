#pragma once

#include <QString>

#include <sys/types.h>

namespace karvo {

// open(2) with O_CLOEXEC always added, so a started program never inherits
// our descriptors (or the flock locks held on them). Returns -1 on failure.
int OpenCloexec(const QString& path, int flags, mode_t mode = 0644);

// Owns one POSIX file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

} // namespace karvo
