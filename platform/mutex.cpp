#include "platform/mutex.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

// A folder that is ours alone: a real folder (no link), owned by us, with no
// access for anyone else.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString LockFileName(const QString& mutexName)
{
    QString name = mutexName;
    name.replace(u'/', u'_');
    name.replace(QChar(0), u'_');
    return QStringLiteral("karvo-mutex-") + name + QStringLiteral(".lock");
}

// Serialises the test for "first copy" between processes: the exclusive
// flock is given up for the shared one in two steps, and no other copy may
// test in between. An open-file-description record lock on the same file does
// not interact with flock.
class CheckGate {
public:
    explicit CheckGate(int fd) : m_fd(fd)
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int result;
        do {
            result = ::fcntl(m_fd, F_OFD_SETLKW, &lock);
        } while (result != 0 && errno == EINTR);
        m_locked = result == 0;
    }
    ~CheckGate()
    {
        if (!m_locked)
            return;
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(m_fd, F_OFD_SETLK, &lock);
    }
    CheckGate(const CheckGate&) = delete;
    CheckGate& operator=(const CheckGate&) = delete;
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

int FlockRetrying(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

QString NamedMutex::LockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QDir::cleanPath(QString::fromLocal8Bit(runtime)) + u'/';
    const QByteArray fallback =
        QDir::cleanPath(QDir::tempPath()).toLocal8Bit() + "/karvo-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsPrivateFolder(fallback))
        return {};
    return QString::fromLocal8Bit(fallback) + u'/';
}

NamedMutex::NamedMutex(const QString& name)
{
    if (name.isEmpty())
        return;
    const QString folder = LockFolder();
    if (folder.isEmpty())
        return;
    m_path = folder + LockFileName(name);
    m_fd = UniqueFd(OpenCloexec(m_path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
    if (!m_fd.valid())
        return;
    const CheckGate gate(m_fd.get());
    if (!gate.locked()) {
        m_fd.reset();
        return;
    }
    if (FlockRetrying(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Created;
    } else if (errno == EWOULDBLOCK) {
        m_state = State::AlreadyExists;
    } else {
        m_fd.reset();
        return;
    }
    if (FlockRetrying(m_fd.get(), LOCK_SH) != 0) {
        m_fd.reset();
        m_state = State::Failed;
    }
}

} // namespace karvo
