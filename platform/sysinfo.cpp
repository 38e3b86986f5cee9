/*
 * Asks the system for the host and account names; either comes back empty when it cannot be
 * obtained.
 */
#include "platform/sysinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace karvo {

QString HostComputerName()
{
    // The last byte is never offered to gethostname, so even a cut name ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString LoginUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace karvo
