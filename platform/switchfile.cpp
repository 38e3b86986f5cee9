/*
 * Tells whether a named file is in a folder while avoiding a lookup at each call. Present keeps
 * the last answer in m_present and renews it when inotify reports a change of names in the folder.
 * Where no watch can be used, PresentByChangeTime compares the folder's identity and change time
 * instead. A watch that is lost is not set up again.
 */
#include "platform/switchfile.h"

#include "platform/paths.h"

#include <QFile>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace karvo {

namespace {

// A change time younger than this is not relied on, since another change could follow within the
// same clock step and leave it equal.
constexpr long long kUntrustedSeconds = 2;

} // namespace

FolderSwitchFile::FolderSwitchFile(QString name, QString folder)
    : m_name(std::move(name)), m_folder(folder.isEmpty() ? QString() : AddTrailingSeparator(folder)),
      m_statPath(folder.isEmpty() ? QByteArray(".") : QFile::encodeName(ResolvePath(folder)))
{
}

bool FolderSwitchFile::StartWatching()
{
    m_watch.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_watch.valid())
        return false;
    // Only names matter here, so writes to the file itself raise no event.
    constexpr std::uint32_t kNameChanges =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(m_watch.get(), m_statPath.constData(), kNameChanges | IN_ONLYDIR) < 0) {
        m_watch.reset();
        return false;
    }
    // Looked at after the watch is set, so no change falls between the two.
    m_present = FileExistsResolved(m_folder + m_name);
    return true;
}

bool FolderSwitchFile::Present()
{
    // An empty folder means the current one, which can change while the program runs; a watch
    // would stay on the old folder.
    if (m_folder.isEmpty())
        return PresentByChangeTime();
    if (!m_watchTried) {
        m_watchTried = true;
        if (StartWatching())
            return m_present;
    }
    if (!m_watch.valid())
        return PresentByChangeTime();
    // Any event (or an overflowed queue) means a name may have come or gone.
    alignas(inotify_event) char events[4096];
    bool changed = false;
    bool folderGone = false;
    // Reads until the queue is empty (EAGAIN), so that one lookup answers for all waiting events.
    for (;;) {
        const ssize_t got = ::read(m_watch.get(), events, sizeof events);
        if (got > 0) {
            changed = true;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                folderGone = folderGone || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED));
                // Records vary in length: each header is followed by len bytes of name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN)
            folderGone = true;
        break;
    }
    if (folderGone) {
        // The folder itself gone, moved or the watch broken: by path from now on.
        m_watch.reset();
        return PresentByChangeTime();
    }
    if (changed)
        m_present = FileExistsResolved(m_folder + m_name);
    return m_present;
}

bool FolderSwitchFile::PresentByChangeTime()
{
    struct stat folder {};
    if (::stat(m_statPath.constData(), &folder) != 0) {
        // The folder cannot be examined, so what was remembered is dropped and the next call looks
        // again.
        m_known = false;
        return FileExistsResolved(m_folder + m_name);
    }
    // Adding, removing or renaming an entry alters the folder's change time; device and inode show
    // whether the path now leads to another folder.
    const bool same = m_known && folder.st_dev == m_device && folder.st_ino == m_inode
                      && folder.st_ctim.tv_sec == m_changeSeconds && folder.st_ctim.tv_nsec == m_changeNanoseconds;
    if (same)
        return m_present;
    m_present = FileExistsResolved(m_folder + m_name);
    m_device = folder.st_dev;
    m_inode = folder.st_ino;
    m_changeSeconds = folder.st_ctim.tv_sec;
    m_changeNanoseconds = folder.st_ctim.tv_nsec;
    // With a change time of 100, a look at 101 is not remembered and the next call checks again;
    // one at 102 is kept until the folder changes.
    m_known = std::time(nullptr) - folder.st_ctim.tv_sec >= kUntrustedSeconds;
    return m_present;
}

} // namespace karvo
