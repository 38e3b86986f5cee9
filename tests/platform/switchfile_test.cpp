/*
 * Checks a switch that is on while a file of a given name, in whatever case, lies in a folder.
 * Present() may answer from memory once the folder has been quiet for a while, so the tests change
 * the folder between calls and expect the very next answer to be right. Given just a name,
 * FolderSwitchFile looks in the current folder, which InFolder sets for a scope; given a path as
 * well, it keeps to that folder.
 */
#include "platform/switchfile.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace karvo {
namespace {

// Goes back to the earlier folder at the end of its scope, also when a failed ASSERT leaves the
// test early. Declare it after the TempFolder it enters: objects are destroyed in reverse order,
// so the folder is left before it is removed.
class InFolder {
public:
    explicit InFolder(const QString& path) : m_previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

TEST(FolderSwitchFile, SeesTheFileComeAndGoAlsoOnceTheFolderIsSettled)
{
    const test::TempFolder folder;
    const InFolder in(folder.path());
    FolderSwitchFile trace(QStringLiteral("teszt.ini"));
    EXPECT_FALSE(trace.Present());
    // A folder untouched for a while is answered from what was seen last;
    // a file put in afterwards must still count at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_FALSE(trace.Present());
    // Asked twice, so that an answer kept by the first call after the pause is used as well.
    EXPECT_FALSE(trace.Present());
    // The file is empty and its name differs in case: being there is enough.
    test::WriteFileBytes(folder.file(QStringLiteral("Teszt.INI")), "");
    EXPECT_TRUE(trace.Present());
    EXPECT_TRUE(trace.Present());
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Teszt.INI"))));
    EXPECT_FALSE(trace.Present());
    // Another file in the folder leaves the answer alone.
    test::WriteFileBytes(folder.file(QStringLiteral("teszt.sql")), "x");
    EXPECT_FALSE(trace.Present());
}

TEST(FolderSwitchFile, FollowsTheCurrentFolder)
{
    const test::TempFolder with;
    const test::TempFolder without;
    test::WriteFileBytes(with.file(QStringLiteral("teszt.ini")), "");
    FolderSwitchFile trace(QStringLiteral("teszt.ini"));
    {
        // One object is taken through both folders and back, so an answer remembered for one must
        // not be given for the other.
        const InFolder in(with.path());
        EXPECT_TRUE(trace.Present());
    }
    {
        const InFolder in(without.path());
        EXPECT_FALSE(trace.Present());
    }
    const InFolder in(with.path());
    EXPECT_TRUE(trace.Present());
}

TEST(FolderSwitchFile, LooksInTheFolderItIsGivenWhereverTheCurrentFolderIs)
{
    const test::TempFolder settings;
    const test::TempFolder elsewhere;
    // A decoy in the current folder, which must not count once a folder is given.
    test::WriteFileBytes(elsewhere.file(QStringLiteral("DEBUG.INI")), "");
    const InFolder in(elsewhere.path());
    FolderSwitchFile trace(QStringLiteral("DEBUG.INI"), settings.path());
    EXPECT_FALSE(trace.Present());
    test::WriteFileBytes(settings.file(QStringLiteral("debug.ini")), "");
    EXPECT_TRUE(trace.Present());
    ASSERT_TRUE(QFile::remove(settings.file(QStringLiteral("debug.ini"))));
    EXPECT_FALSE(trace.Present());
    // Renamed over, and the folder itself made anew.
    test::WriteFileBytes(settings.file(QStringLiteral("uj.ini")), "");
    // Here the name appears by a rename, with no new file being created.
    ASSERT_TRUE(QFile::rename(settings.file(QStringLiteral("uj.ini")), settings.file(QStringLiteral("Debug.Ini"))));
    EXPECT_TRUE(trace.Present());
    ASSERT_TRUE(QDir(settings.path()).removeRecursively());
    EXPECT_FALSE(trace.Present());
    // The path is the same but the folder is a new one, so what was remembered of the old one no
    // longer holds. The file written next must be seen in it.
    ASSERT_TRUE(QDir().mkpath(settings.path()));
    EXPECT_FALSE(trace.Present());
    test::WriteFileBytes(settings.file(QStringLiteral("DEBUG.INI")), "");
    EXPECT_TRUE(trace.Present());
    // A folder that is not there holds no switch.
    FolderSwitchFile missing(QStringLiteral("DEBUG.INI"), settings.file(QStringLiteral("nincs")));
    EXPECT_FALSE(missing.Present());
}

} // namespace
} // namespace karvo
