/*
 * Checks a named mutex kept as a lock file in the user's runtime folder: the first holder creates
 * it, later ones find it existing, and it is gone when the last holder is. Each test points
 * XDG_RUNTIME_DIR at a temporary folder before it makes a mutex or asks for the lock folder. The
 * other tests cover a symbolic link in the lock file's place, an empty name, and a runtime folder
 * that is missing or open to others.
 */
#include "platform/mutex.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using karvo::test::TempFolder;

namespace {

// Points XDG_RUNTIME_DIR at a folder of the test's for its lifetime.
class RuntimeDir {
public:
    // Both members are read before the body overwrites the variable. m_had is needed because a
    // variable set to nothing must be restored as set, while one that was not set must be removed
    // again.
    explicit RuntimeDir(const QString& path) : m_old(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", path.toLocal8Bit());
    }
    ~RuntimeDir()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

QString PrivateFolder(const TempFolder& temp)
{
    const QString path = temp.file(QStringLiteral("run"));
    QDir().mkpath(path);
    // Access for the owner alone; the last test shows that a folder open to others is not used.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(NamedMutex, TheFirstCreatesItAndItExistsWhileAnyHolderLives)
{
    TempFolder temp;
    // Declared after the temporary folder and so destroyed before it: the variable is restored
    // while the folder it names still exists.
    const RuntimeDir runtime(PrivateFolder(temp));
    auto first = std::make_unique<NamedMutex>(QStringLiteral("lodrim"));
    EXPECT_EQ(first->state(), NamedMutex::State::Created);
    EXPECT_EQ(first->lockPath(), temp.file(QStringLiteral("run/karvo-mutex-lodrim.lock")));
    // Qt reports the rights of the owner and of the current user separately. Here they are the
    // same person, so mode 0600 sets both pairs of flags.
    EXPECT_EQ(QFileInfo(first->lockPath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    auto second = std::make_unique<NamedMutex>(QStringLiteral("lodrim"));
    EXPECT_EQ(second->state(), NamedMutex::State::AlreadyExists);
    // other names, and names differing in case, are other mutexes
    EXPECT_EQ(NamedMutex(QStringLiteral("LODRIM")).state(), NamedMutex::State::Created);
    EXPECT_EQ(NamedMutex(QStringLiteral("lapterv")).state(), NamedMutex::State::Created);

    first.reset();
    // the later copy still holds it
    EXPECT_EQ(NamedMutex(QStringLiteral("lodrim")).state(), NamedMutex::State::AlreadyExists);
    second.reset();
    EXPECT_EQ(NamedMutex(QStringLiteral("lodrim")).state(), NamedMutex::State::Created);
}

TEST(NamedMutex, ALinkInPlaceOfTheLockFileFails)
{
    TempFolder temp;
    const QString folder = PrivateFolder(temp);
    const RuntimeDir runtime(folder);
    const QString target = temp.file(QStringLiteral("victim.txt"));
    karvo::test::WriteFileBytes(target, "keep");
    // The link stands exactly where the lock file would be. The mutex must neither follow it nor
    // change the file it leads to, which is why the content is compared afterwards.
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/karvo-mutex-lodrim.lock")));
    EXPECT_EQ(NamedMutex(QStringLiteral("lodrim")).state(), NamedMutex::State::Failed);
    EXPECT_EQ(karvo::test::ReadFileBytes(target), QByteArray("keep"));
    EXPECT_EQ(NamedMutex(QString()).state(), NamedMutex::State::Failed);
}

TEST(NamedMutex, WithoutAPrivateRuntimeFolderAFolderOfTheUsersIsUsed)
{
    TempFolder temp;
    const QString open = temp.file(QStringLiteral("open"));
    QDir().mkpath(open);
    QFile::setPermissions(open, QFileDevice::Permissions(0x7777));
    // The first pass sets the variable to an empty text, the second to a folder with full access
    // for everybody. Both must end in another folder that gives group and others no rights.
    for (const QString& runtimePath : {QString(), open}) {
        const RuntimeDir runtime(runtimePath);
        const QString folder = NamedMutex::LockFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_FALSE(folder.startsWith(open));
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir());
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                  QFileDevice::Permissions());
    }
}
