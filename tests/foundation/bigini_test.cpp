/*
 * Checks TBigIniFile against real files byte by byte: parsing, the form of a rewrite, saving,
 * locking and error reports. An object loads its file when it is built, works on the content in
 * memory and writes it back on UpdateFile, on a change of file name or on destruction, provided
 * something was modified. Many tests therefore keep the object in an inner block and read the file
 * after it. Probe processes cover what one process cannot show, such as competing saves and a
 * program that ends, and the designer profile has its own error behaviour.
 */
#include "foundation/bigini.h"

#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/profile.h"
#include "tests/foundation/forms_testing.h"
#include "tests/foundation/foundation_testing.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Tells whether a file was touched in either way: replacing it by a new file changes the inode,
// and writing into it changes the time.
struct FileStamp {
    ino_t inode = 0;
    time_t mtime = 0;
    bool operator==(const FileStamp&) const = default;
};

// Puts the file's time stamp in the past, so any rewrite shows.
FileStamp AgeFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Both the access and the modification time are set back, far enough that a new write cannot
    // land on the same second.
    const utimbuf old{1000000000, 1000000000};
    ::utime(native.constData(), &old);
    // Read back from the file system after the change, so the stamp holds what is really stored.
    struct stat info {};
    ::stat(native.constData(), &info);
    return {info.st_ino, info.st_mtime};
}

FileStamp StampOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_ino, info.st_mtime};
}

QStringList FilesIn(const QString& folder)
{
    // Hidden files are listed as well, so a temporary file left behind under a dot name would
    // break the exact lists the tests expect.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(BigIni, ReadIntegerFollowsTheRunTimeConversion)
{
    struct Case {
        const char* stored;
        int expected;
    };
    // Hexadecimal is taken after 0x, 0X or $, and leading blanks and a sign are allowed. Anything
    // left over after the digits, a bare prefix, an empty value or a number beyond 32 bits gives
    // the default. So "42 " fails because of its trailing blank while " 42" is read.
    const std::vector<Case> cases = {
        {"0X1f", 31}, {"$1F", 31},  {"0x10", 16}, {"12abc", -5}, {"", -5},  {"0x", -5},
        {" 42", 42},  {"-7", -7},   {"+3", 3},    {"42 ", -5},   {"x", -5}, {"99999999999", -5},
    };
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("n.ini"));
    QByteArray content = "[N]\r\n";
    // The keys are k0, k1 and so on, in the order of the table, so the second loop can find each
    // case by its index.
    for (size_t i = 0; i < cases.size(); ++i)
        content += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].stored + "\r\n";
    WriteFileBytes(path, content);
    // The default of -5 differs from every value the table can be parsed to, so a fallback cannot
    // be mistaken for a result.
    TBigIniFile ini(path);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("k%1").arg(i), -5), cases[i].expected)
            << cases[i].stored;
    // A missing key and a missing section both give the caller's default, here 8.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("nincs"), 8), 8);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("nincs"), QStringLiteral("k0"), 8), 8);
}

TEST(BigIni, ReadBoolTakesNumbersOnly)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("b.ini"));
    WriteFileBytes(path, "[B]\r\nword=true\r\none=1\r\nzero=0\r\nhex=0x0\r\nempty=\r\n");
    TBigIniFile ini(path);
    const QString b = QStringLiteral("B");
    // The word "true" is not a number, so the default decides. Asking with both defaults shows
    // that the text itself has no influence.
    EXPECT_TRUE(ini.ReadBool(b, QStringLiteral("word"), true));
    EXPECT_FALSE(ini.ReadBool(b, QStringLiteral("word"), false));
    EXPECT_TRUE(ini.ReadBool(b, QStringLiteral("one"), false));
    EXPECT_FALSE(ini.ReadBool(b, QStringLiteral("zero"), true));
    // Booleans go through the same number reading, hexadecimal included: 0x0 is 0 and overrides a
    // default of true.
    EXPECT_FALSE(ini.ReadBool(b, QStringLiteral("hex"), true));
    // An empty value is a value, not a missing key.
    EXPECT_EQ(ini.ReadString(b, QStringLiteral("empty"), QStringLiteral("def")), QString());
    EXPECT_EQ(ini.ReadString(b, QStringLiteral("EMPTY"), QStringLiteral("def")), QString());
}

TEST(BigIni, LinesAreCutTo255Characters)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("long.ini"));
    // Ten characters, which with the equals sign leaves 255 - 11 = 244 for the value.
    const QString key = QStringLiteral("tizkaraktr");
    {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), key, QString(250, u'é'));
        // The cut happens on writing into memory, so the shortened value is visible before
        // anything is saved.
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), key, {}), QString(244, u'é'));
    }
    // The object has saved at the end of its block. Each accented letter takes one byte in the
    // file, so the 255 characters are 255 bytes, and an empty line closes the section.
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\n" + key.toLatin1() + "=" + QByteArray(244, '\xE9') + "\r\n\r\n");
    // A longer line in a file is read cut as well.
    WriteFileBytes(path, "[S]\r\nk=" + QByteArray(300, 'v') + "\r\nnext=1\r\n");
    TBigIniFile ini(path);
    // "k=" takes two characters, which leaves 253 for the value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QString(253, u'v'));
    // The 47 characters cut off must be dropped, not carried over as a line of their own, or the
    // next key would be lost or shifted.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("next"), 0), 1);
}

TEST(BigIni, AnObjectOnlyReadOrGivenEqualValuesNeverTouchesTheFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("same.ini"));
    WriteFileBytes(path, "[Fo]\r\nKulcs=\xE9rt\xE9k\r\n\r\n");
    const FileStamp before = AgeFile(path);
    {
        TBigIniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("fo"), QStringLiteral("kulcs"), {}), QStringLiteral("érték"));
        // The section differs in case, but the key's spelling and the value match the stored line,
        // so this does not count as a change.
        ini.WriteString(QStringLiteral("FO"), QStringLiteral("Kulcs"), QStringLiteral("érték"));
        EXPECT_FALSE(ini.Modified());
        // An explicit save must also do nothing without a modification; the destructor gets its
        // turn at the end of the block.
        ini.UpdateFile();
    }
    EXPECT_EQ(StampOf(path), before);
    {
        // The key spelled in another case replaces the line.
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("Fo"), QStringLiteral("KULCS"), QStringLiteral("érték"));
        // The comparison covers the key's spelling as well as the value. The section heading keeps
        // its stored spelling in the file checked below.
        EXPECT_TRUE(ini.Modified());
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[Fo]\r\nKULCS=\xE9rt\xE9k\r\n\r\n"));
}

TEST(BigIni, OnlyTheFirstOfDuplicateSectionsCountsAndTheRestVanishAtTheNextRewrite)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("dup.ini"));
    const QByteArray original = "[A]\r\nx=1\r\n[B]\r\nz=0\r\n[a]\r\nx=2\r\ny=3\r\n";
    WriteFileBytes(path, original);
    {
        TBigIniFile ini(path);
        EXPECT_FALSE(ini.Modified());
        EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("x"), {}), QStringLiteral("1"));
        // The y stands in the second [a] alone. Getting the default shows that the duplicate is
        // ignored and not merged into the first.
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("-")), QStringLiteral("-"));
        // ReadSections replaces the list it is given, so "old" must be gone. ReadSection, by
        // contrast, adds to its list.
        QStringList names{QStringLiteral("old")};
        ini.ReadSections(names);
        EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }
    // Loading drops the duplicate from memory without marking a change, so a session that only
    // reads leaves it in the file.
    EXPECT_EQ(ReadFileBytes(path), original);
    {
        TBigIniFile ini(path);
        // A change in an unrelated section is enough to rewrite the whole file from memory, and
        // that loses the second [a] with its x and y.
        ini.WriteString(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("9"));
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nz=9\r\n\r\n"));
}

TEST(BigIni, RewriteKeepsCommentsAndDropsBlankLinesAndLinesBeforeTheFirstSection)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("c.ini"));
    WriteFileBytes(path, "elso sor\r\n\r\n[S]\r\n; megjegyzes\r\n\r\n\r\nk=1\r\nnincs egyenlo\r\n"
                         "[]\r\nures=nev\r\n[T]\r\n   \r\n[Ures]\r\n");
    {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("Új"), QStringLiteral("k"), QStringLiteral("ő"));
    }
    // Lines inside a section survive even without an equals sign, and so does one made of blanks,
    // while truly empty lines go. A section with an empty name is kept because it has a line,
    // whereas [Ures] has none and is left out. The letters Ú and ő are written as the single bytes
    // DA and F5.
    EXPECT_EQ(ReadFileBytes(path),
              QByteArray("[S]\r\n; megjegyzes\r\nk=1\r\nnincs egyenlo\r\n\r\n[]\r\nures=nev\r\n\r\n"
                         "[T]\r\n   \r\n\r\n[\xDAj]\r\nk=\xF5\r\n\r\n"));
}

TEST(BigIni, SectionOperations)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("s.ini"));
    WriteFileBytes(path, "[Egy]\r\na=1\r\nmagany\r\nb=2=3\r\n[Ketto]\r\nc=4\r\n");
    TBigIniFile ini(path);
    QStringList keys{QStringLiteral("marad")};
    ini.ReadSection(QStringLiteral("EGY"), keys);
    // The list keeps what it held and gains one entry per line. A line without an equals sign has
    // no key, so "magany" gives an empty string.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("marad"), QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // The line is split at its first equals sign, and the rest belongs to the value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Egy"), QStringLiteral("b"), {}), QStringLiteral("2=3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Egy"), QStringLiteral("magany"), QStringLiteral("-")), QStringLiteral("-"));
    QStringList values;
    ini.ReadSectionValues(QStringLiteral("ketto"), values);
    // A missing section adds nothing and does not clear what the call before it collected.
    ini.ReadSectionValues(QStringLiteral("nincs"), values);
    EXPECT_EQ(values, QStringList{QStringLiteral("c=4")});

    // Deleting in a missing section makes an empty one that is never written.
    ini.DeleteKey(QStringLiteral("Harom"), QStringLiteral("x"));
    EXPECT_FALSE(ini.Modified());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("harom")));
    // Keys match without regard to case, so C removes c=4. The section stays in memory with no
    // lines in it.
    ini.DeleteKey(QStringLiteral("Ketto"), QStringLiteral("C"));
    EXPECT_TRUE(ini.Modified());
    // An empty key with a section erases the section.
    ini.WriteString(QStringLiteral("egy"), QString(), QString());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Egy")));
    ini.WriteString(QStringLiteral("Negy"), QStringLiteral("d"), QStringLiteral("5"));
    QStringList names;
    ini.ReadSections(names);
    // The list of names shows the memory state, so the emptied Ketto and the accidental Harom are
    // both in it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ketto"), QStringLiteral("Harom"), QStringLiteral("Negy")}));
    QStringList all{QStringLiteral("elotte")};
    ini.GetStrings(all);
    // GetStrings appends the text that would be written: sections without lines are skipped and a
    // blank line follows each section.
    EXPECT_EQ(all, (QStringList{QStringLiteral("elotte"), QStringLiteral("[Negy]"), QStringLiteral("d=5"), QString()}));
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    // A section whose lines were all deleted is gone from the file.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[Negy]\r\nd=5\r\n\r\n"));
}

TEST(BigIni, AMissingFileIsCreatedByTheFirstSaveWithContent)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("uj.ini"));
    {
        TBigIniFile ini(path);
        // Deleting from a file that does not exist changes nothing worth saving, so the destructor
        // must not create an empty file.
        ini.DeleteKey(QStringLiteral("S"), QStringLiteral("k"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        TBigIniFile ini(path);
        // Has to come before the save, which happens here at the end of the block when the file is
        // first created.
        ini.SetNewFileMode(0640);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), -12);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("b"), true);
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[S]\r\nk=-12\r\nb=1\r\n\r\n"));
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("uj.ini")});
}

TEST(BigIni, ARewriteKeepsTheFilesPermissionsAndSpelling)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("KARVO.INI"));
    WriteFileBytes(path, "[A]\r\nx=1\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    {
        // Opened under a different spelling, it must find the existing KARVO.INI and write to that
        // name. On a file system that respects case, a second file would otherwise appear beside
        // it.
        TBigIniFile ini(folder.file(QStringLiteral("karvo.ini")));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    }
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("KARVO.INI")});
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nx=2\r\n\r\n"));
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The mode set by chmod has to outlast the rewrite, even if saving puts a new file in the old
    // one's place.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(BigIni, ARelativeNameIsSavedInTheCurrentFolderOfTheFirstSave)
{
    TempFolder first;
    TempFolder second;
    WriteFileBytes(first.file(QStringLiteral("rel.ini")), "[A]\r\nx=1\r\n");
    // Held by pointer so that the object can outlive the block that sets the first folder and be
    // destroyed at a chosen moment.
    std::unique_ptr<TBigIniFile> ini;
    {
        ScopedCurrentFolder here(first.path());
        ini = std::make_unique<TBigIniFile>(QStringLiteral("rel.ini"));
    }
    ScopedCurrentFolder there(second.path());
    // There is no rel.ini in the second folder, so the value must come from the content loaded
    // during construction.
    EXPECT_EQ(ini->ReadString(QStringLiteral("A"), QStringLiteral("x"), {}), QStringLiteral("1"));
    ini->WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2"));
    // Destruction saves, and it has to happen while the second folder is current. The relative
    // name is resolved now, so the file appears there with the loaded x and the added y.
    ini.reset();
    EXPECT_EQ(ReadFileBytes(second.file(QStringLiteral("rel.ini"))), QByteArray("[A]\r\nx=1\r\ny=2\r\n\r\n"));
    EXPECT_EQ(ReadFileBytes(first.file(QStringLiteral("rel.ini"))), QByteArray("[A]\r\nx=1\r\n"));
}

TEST(BigIni, SetFileNameSavesTheOldContentAndLoadsTheNewFile)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("b.ini")), "[B]\r\nk=b\r\n");
    TBigIniFile ini(folder.file(QStringLiteral("a.ini")));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("a"));
    // The pending change goes to the old file first, then the content is replaced. Loading first
    // would lose k=a.
    ini.SetFileName(folder.file(QStringLiteral("b.ini")));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("a.ini"))), QByteArray("[A]\r\nk=a\r\n\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("k"), {}), QStringLiteral("b"));
    EXPECT_FALSE(ini.Modified());
}

TEST(BigIni, AFailedWriteLeavesTheOldFileIntact)
{
    TempProgramFolder program;
    const QString path = program.file(QStringLiteral("settings.ini"));
    const QByteArray original = "[A]\r\nx=1\r\n";
    WriteFileBytes(path, original);
    program.setAnswers({QStringLiteral("ok")});
    QProcessEnvironment environment = program.environment();
    // The value is cut so that its line has 255 characters. The new content is then 5 + 257 + 2 =
    // 264 bytes, just over the 256 given last, so the write begins but cannot be completed.
    Probe probe({QStringLiteral("inisave"), path, QStringLiteral("A"), QStringLiteral("x"),
                 QString(400, u'v'), QStringLiteral("256")},
                environment);
    EXPECT_EQ(probe.ReadLine(), QStringLiteral("error 103"));
    // The probe ends with 3 after reporting the error, so a failed save can be told from a normal
    // end, which gives 0.
    EXPECT_EQ(probe.Finish(), 3);
    EXPECT_EQ(ReadFileBytes(path), original);
    // The object keeps its changes, so its destruction tries (and fails) once
    // more. (The size limit leaves room for the trace lines.)
    // The message names the file, as the designer's does.
    EXPECT_EQ(program.traceLines(), QStringList(2, QStringLiteral("error | nem irható: ") + path + QStringLiteral(" | ok")));
    // The temporary names begin with a dot, so hidden files have to be included or the search
    // would find nothing whatever was left behind.
    const QStringList leftovers = QDir(program.path()).entryList({QStringLiteral(".karvonew*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
}

TEST(BigIni, ASaveThatCannotLockTheFileReportsAndKeepsTheContent)
{
    // The message ends with a terminate request for the whole run, so the
    // test runs in a copy of this program.
    if (qEnvironmentVariableIsEmpty("KARVO_TEST_LOCKED_SAVE")) {
        ASSERT_EQ(RerunCurrentTestWith(QStringLiteral("offscreen"), QStringLiteral("KARVO_TEST_LOCKED_SAVE")), 0);
        return;
    }
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("held.ini"));
    WriteFileBytes(path, "[A]\r\nx=1\r\n");
    ScriptedDialogs dialogs;
    TBigIniFile ini(path);
    ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    // Taken after loading, so that the save is what fails and not the constructor. As holder is
    // declared after ini it is destroyed first, and the lock is gone by the time ini's destructor
    // saves again.
    auto holder = HoldLock(path, false, kHoldUntilDropped);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 103);
    }
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("error"));
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("nem irható: ") + path);
    EXPECT_TRUE(TerminateRequested());
    // The failed save leaves the change marked as pending and the new value in memory, while the
    // file keeps the old one.
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), {}), QStringLiteral("2"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nx=1\r\n"));
}

TEST(BigIni, TwoProcessesSavingTheSameFileTakeTurnsAndTheLaterSaveStays)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("KARVO.INI"));
    WriteFileBytes(path, "[A]\r\nx=0\r\n");
    // Holds the file for a limited time while both probes start, which pushes their saves close
    // together.
    auto holder = HoldLock(path, true, 400);
    Probe first({QStringLiteral("inisave"), path, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")});
    Probe second({QStringLiteral("inisave"), path, QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2")});
    EXPECT_EQ(first.Finish(), 0);
    EXPECT_EQ(second.Finish(), 0);
    // Each probe tells when its save began and ended; the file must hold the
    // content of one of them, and of the later one when the two did not overlap.
    struct Save {
        QString content;
        qint64 start = 0;
        qint64 end = 0;
    };
    // Splits a probe's output: the last line is "done" with the start and end of the save, and the
    // lines before it are the content written. If that line is malformed the size check fails and
    // the times stay 0.
    auto saveOf = [](Probe& probe) {
        QStringList lines = probe.RemainingLines();
        Save save;
        const QStringList done = lines.isEmpty() ? QStringList() : lines.takeLast().split(u' ');
        EXPECT_EQ(done.size(), 3) << done.join(u' ').toStdString();
        if (done.size() == 3 && done[0] == u"done") {
            save.start = done[1].toLongLong();
            save.end = done[2].toLongLong();
        }
        // Joining puts line ends between the lines, so the closing one is added to match the bytes
        // in the file.
        save.content = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        return save;
    };
    const Save a = saveOf(first);
    const Save b = saveOf(second);
    const QString stored = QString::fromLatin1(ReadFileBytes(path));
    // The order is certain only if one save ended before the other began. When they overlap either
    // content may be the last, but it must be one of them whole, not a mixture.
    if (a.end < b.start)
        EXPECT_EQ(stored, b.content);
    else if (b.end < a.start)
        EXPECT_EQ(stored, a.content);
    else
        EXPECT_TRUE(stored == a.content || stored == b.content) << stored.toStdString();
    // Neither process may leave a temporary file or a second spelling of the name behind.
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("KARVO.INI")});
}

TEST(BigIni, AFileThatStaysLockedEndsTheCashBook)
{
    TempProgramFolder program;
    const QString path = program.file(QStringLiteral("KARVO.INI"));
    WriteFileBytes(path, "[A]\r\nx=1\r\n");
    auto holder = HoldLock(path, true, kHoldUntilDropped);
    program.setAnswers({QStringLiteral("ok")});
    Probe reader({QStringLiteral("iniread"), path, QStringLiteral("A"), QStringLiteral("x")}, program.environment());
    // Outside the designer profile the reader shows its message and ends with exit code 0, without
    // printing a value.
    EXPECT_EQ(reader.Finish(), 0);
    EXPECT_TRUE(reader.RemainingLines().isEmpty());
    EXPECT_EQ(program.traceLines(),
              QStringList{QStringLiteral("PROBE | Az inifile létezik, de nem hozzáférhető: ") + path + QStringLiteral(" | ok")});
}

TEST(BigIni, AFileThatStaysLockedRaisesTheErrorInTheDesigner)
{
    // The same lock leads to an exception instead of a message and an ended program once this
    // profile is set.
    ScopedProfile designer(ProgramProfile::Designer);
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("lapterv.ini"));
    WriteFileBytes(path, "[A]\r\nx=1\r\n");
    // Declared outside the try block, so the lock still holds while the constructor attempts to
    // load.
    auto holder = HoldLock(path, true, kHoldUntilDropped);
    try {
        TBigIniFile ini(path);
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 32);
    }
}

// The designer names a settings file it cannot save once a run and goes on:
// no error reaches the caller and the program is not asked to end.
TEST(BigIni, TheDesignerReportsAnUnsavableFileOnceAndGoesOn)
{
    ScopedProfile designer(ProgramProfile::Designer);
    TempFolder folder;
    // The folder "nincs" is not created, so the file cannot be either and each save fails.
    const QString path = folder.file(QStringLiteral("nincs/FtPreview.ini"));
    ScriptedDialogs dialogs;
    // Every round builds a new object, so the note that the file was already reported has to live
    // outside the object.
    for (int save = 0; save < 3; ++save) {
        TBigIniFile ini(path);
        ini.WriteInteger(QStringLiteral("INIT"), QStringLiteral("COPY"), save + 1);
        EXPECT_NO_THROW(ini.UpdateFile()) << save;
        // The change stays pending, so the destructor tries once more at the end of each round.
        // Those attempts must stay silent too, since a single dialog is expected for all three
        // rounds.
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("INIT"), QStringLiteral("COPY"), 0), save + 1);
    }
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("A fájl nem írható: ") + path);
    EXPECT_FALSE(TerminateRequested());
    EXPECT_FALSE(QFileInfo::exists(path));
}
