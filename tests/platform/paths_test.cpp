/*
 * Checks two kinds of path helper: those that work on the text alone, and those that look on the
 * disk to match a name written in another case. The disk tests build a TempFolder, write files
 * with a known spelling and ask for them in a different one, so they need a file system that tells
 * case apart. The test of relative names also moves the current folder of the whole process and
 * puts it back at its end.
 */
#include "platform/paths.h"

#include "tests/support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::TempFolder;
using karvo::test::WriteFileBytes;

TEST(Paths, TrailingSeparatorAndAbsoluteTest)
{
    EXPECT_EQ(AddTrailingSeparator(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddTrailingSeparator(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddTrailingSeparator(QString()), QString()); // current folder, not the root
    EXPECT_TRUE(IsAbsolutePath(QStringLiteral("/x")));
    EXPECT_FALSE(IsAbsolutePath(QStringLiteral("x/y")));
    // The Windows form does not count as absolute here, though it names a drive; MapWindowsPath is
    // the helper that turns it into a path from the root.
    EXPECT_FALSE(IsAbsolutePath(QStringLiteral("C:\\x")));
    EXPECT_EQ(ExtractFilePath(QStringLiteral("/a/b/c.ini")), QStringLiteral("/a/b/"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/c.ini")), QStringLiteral("c.ini"));
}

TEST(Paths, ResolvesAFileNameIgnoringCase)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("KARVO.INI")), "x");
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("karvo.ini"))), folder.file(QStringLiteral("KARVO.INI")));
    EXPECT_TRUE(FileExistsResolved(folder.file(QStringLiteral("Karvo.Ini"))));
}

TEST(Paths, ExactMatchWinsOverACaseInsensitiveOne)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("KARVO.INI")), "upper");
    WriteFileBytes(folder.file(QStringLiteral("karvo.ini")), "lower");
    // Both spellings exist side by side, so a search that ignored case from the start could return
    // either one.
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("karvo.ini"))), folder.file(QStringLiteral("karvo.ini")));
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("KARVO.INI"))), folder.file(QStringLiteral("KARVO.INI")));
}

TEST(Paths, ResolvesFoldersAndKeepsTheMissingTailAsWritten)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("Sema/Alap/penz.frm")), "x");
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("sema/alap/PENZ.FRM"))),
              folder.file(QStringLiteral("Sema/Alap/penz.frm")));
    // A new file keeps its writer's spelling under the resolved folders.
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("SEMA/alap/New.def"))),
              folder.file(QStringLiteral("Sema/Alap/New.def")));
    // Not even the first folder exists, so the whole name comes back as written, not empty.
    EXPECT_EQ(ResolvePath(folder.file(QStringLiteral("nincs/ilyen/x.txt"))),
              folder.file(QStringLiteral("nincs/ilyen/x.txt")));
    EXPECT_TRUE(DirectoryExistsResolved(folder.file(QStringLiteral("SEMA"))));
    EXPECT_TRUE(DeleteFileResolved(folder.file(QStringLiteral("SEMA/ALAP/PENZ.frm"))));
    // Plain QFile with the true spelling, so this check does not lean on the lookup under test.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Sema/Alap/penz.frm"))));
}

TEST(Paths, RelativeNamesResolveAgainstTheCurrentFolder)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("Penzek.ini")), "x");
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder.path());
    // A relative name stays relative: the spelling is corrected but no folder is put in front.
    EXPECT_EQ(ResolvePath(QStringLiteral("PENZEK.INI")), QStringLiteral("Penzek.ini"));
    // The folder is read back with currentPath(), since a temporary path that runs through a
    // symbolic link can be spelled differently once it is current.
    EXPECT_EQ(ExpandFileName(QStringLiteral("a.txt")), AddTrailingSeparator(QDir::currentPath()) + QStringLiteral("a.txt"));
    QDir::setCurrent(old);
}

TEST(Paths, WindowsDriveCMapsToTheHomeFolder)
{
    EXPECT_EQ(MapWindowsPath(QStringLiteral("C:\\karvo\\x.ini")), QDir::homePath() + QStringLiteral("/karvo/x.ini"));
    // Without a drive only the separators change, and the one at the end is kept.
    EXPECT_EQ(MapWindowsPath(QStringLiteral("sema\\alap\\")), QStringLiteral("sema/alap/"));
}
