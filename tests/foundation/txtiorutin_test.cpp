/*
 * Drives real files in a temporary folder through a TextFile with the driver installed, and
 * through the helpers that load or save a whole string list. Results are mostly compared as raw
 * bytes on disk, so code page, line ends and the moment of writing are checked apart from the
 * reading code. For a file held elsewhere, a test first starts a holder with HoldLock and then
 * opens the same path; exact contents and elapsed time tell whether the open waited. The driver
 * has to be installed before Reset, Rewrite or Append, and a file must be closed before it is
 * opened in another mode.
 */
#include "foundation/txtiorutin.h"
#include "tests/foundation/foundation_testing.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace karvo;
using namespace karvo::test;
using Clock = std::chrono::steady_clock;

namespace {

// Gives 0 when the action ends normally, so comparing with a nonzero code also fails if no error
// came. Only InOutError is turned into a code; another exception type passes through to the test
// framework.
int ErrorCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const InOutError& error) {
        return error.code();
    }
    return 0;
}

// An operation that does not wait for a lock ends well within this; one that
// waits takes the driver's six seconds, however fast or loaded the machine.
constexpr double kNoWaitSeconds = 3.0;

// A text file with the driver installed.
struct DriverFile : TextFile {
    // Installing in the constructor means no open can come before it. Tests that depend on the
    // current folder or the program profile set those up before they build a DriverFile.
    explicit DriverFile(const QString& path) : TextFile(path) { RedefTxtFile(*this); }
};

} // namespace

TEST(TxtioRutin, WritesCodePage1250LinesAndReadsThemBack)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("a.txt"));
    {
        TextFile file(path);
        RedefTxtFile(file);
        file.Rewrite();
        file.WriteLine(QStringLiteral("Árvíztűrő tükörfúrógép"));
        file.Write(QStringLiteral("ő"));
        file.WriteLine(QString());
        file.Close();
    }
    // In code page 1250 ő is F5 and ű is FB, letters that Latin-1 does not have. The last three
    // bytes come from two statements: Write puts F5 without an end, and WriteLine of an empty
    // string adds just CR LF, so they read back as one line.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p\r\n\xF5\r\n"));
    TextFile file(path);
    RedefTxtFile(file);
    file.Reset();
    EXPECT_EQ(file.ReadLine(), QStringLiteral("Árvíztűrő tükörfúrógép"));
    EXPECT_EQ(file.ReadLine(), QStringLiteral("ő"));
    EXPECT_TRUE(file.Eof());
    file.Close();
}

TEST(TxtioRutin, LinesAreReadWholeWhereverTheBufferEnds)
{
    // Every line end (CR LF, LF, CR) and a character 26 put at every place
    // of a small read buffer, a line longer than the buffer among them.
    const QByteArray longLine(23, 'h');
    // CR CR after the ő gives an empty line between two ends, while CR LF counts as one end.
    // Character 26 stands right after a finished line, so it adds no empty line, and the text
    // behind it must not show up.
    const QByteArray bytes = QByteArray("\xC1rv\r\nb\nc\rd\r\n\r\n") + longLine + "\r\n\xF5\r\re\r\n\x1Anot read";
    const QStringList lines{QStringLiteral("Árv"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QString(), QString::fromLatin1(longLine), QStringLiteral("ő"), QString(),
                            QStringLiteral("e")};
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("lines.txt"));
    WriteFileBytes(path, bytes);
    // With 4 bytes the first fill ends between the CR and the LF of the first line (C1 72 76 0D,
    // then 0A), so the reader must carry over that a CR came last or it would report an extra
    // empty line. Size 1 splits every pair, and the 23 letters span several fills even at size 12.
    for (size_t size = 1; size <= 12; ++size) {
        TextFile file(path);
        RedefTxtFile(file);
        file.SetTextBuf(size);
        file.Reset();
        QStringList read;
        while (!file.Eof())
            read << file.ReadLine();
        EXPECT_EQ(read, lines) << "buffer " << size;
        file.Close();
    }
    // The last line needs no end.
    WriteFileBytes(path, QByteArray("x\r\nlast"));
    TextFile file(path);
    RedefTxtFile(file);
    file.Reset();
    EXPECT_EQ(file.ReadLine(), QStringLiteral("x"));
    EXPECT_EQ(file.ReadLine(), QStringLiteral("last"));
    EXPECT_TRUE(file.Eof());
    file.Close();
}

TEST(TxtioRutin, EveryWriteStatementReachesTheFileAtOnce)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("trace.txt"));
    TextFile file(path);
    RedefTxtFile(file);
    // The buffer is far bigger than the nine bytes written in all, so what is on disk before Close
    // cannot be there because the buffer filled up.
    file.SetTextBuf(28672);
    file.Rewrite();
    file.Write(QStringLiteral("félsor"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("f\xE9lsor"));
    file.WriteLine(QStringLiteral("!"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("f\xE9lsor!\r\n"));
    file.Close();
}

TEST(TxtioRutin, AnotherProcessReadsEachLineWhileTheWriterHoldsTheFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("shared.txt"));
    // The two sides run in step: the writer reports a line and gets its go-ahead from SendLine
    // after the file has been compared. Without that pause the next line could already be in the
    // file when it is read.
    Probe writer({QStringLiteral("writelines"), path, QStringLiteral("3")});
    QByteArray expected;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(writer.ReadLine(), QStringLiteral("wrote %1").arg(i));
        expected += ToCp1250(QStringLiteral("sor %1 árvíztűrő\r\n").arg(i));
        EXPECT_EQ(ReadFileBytes(path), expected) << i;
        writer.SendLine();
    }
    EXPECT_EQ(writer.Finish(), 0);
}

TEST(TxtioRutin, ReadingAMissingFileLeavesAnEmptyFileOpenForWritingOnly)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("missing.ini"));
    DriverFile file(path);
    // Reset on a missing path creates the file and succeeds, but the mode it leaves refuses
    // reading: even Eof gives 104. The file still counts as open, so Close works.
    file.Reset();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(ErrorCodeOf([&] { file.Eof(); }), 104);
    EXPECT_EQ(ErrorCodeOf([&] { file.ReadLine(); }), 104);
    file.Close();
}

TEST(TxtioRutin, OperationsInTheWrongModeFailWithTheirCodes)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("x.txt"));
    WriteFileBytes(path, "x\r\n");
    DriverFile file(path);
    // A closed file gives 103 for every operation tried here, Close included. Once open, the code
    // depends on the direction: writing after Reset gives 105, and reading after Rewrite gives
    // 104, where Eof counts as reading.
    EXPECT_EQ(ErrorCodeOf([&] { file.ReadLine(); }), 103);
    EXPECT_EQ(ErrorCodeOf([&] { file.WriteLine(QStringLiteral("y")); }), 103);
    EXPECT_EQ(ErrorCodeOf([&] { file.Close(); }), 103);
    file.Reset();
    EXPECT_EQ(ErrorCodeOf([&] { file.WriteLine(QStringLiteral("y")); }), 105);
    file.Close();
    file.Rewrite();
    EXPECT_EQ(ErrorCodeOf([&] { file.Eof(); }), 104);
    file.Close();
}

TEST(TxtioRutin, AppendKeepsEveryByteATrailingCtrlZIncluded)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("log.txt"));
    // Character 26 ends a file for reading but not for Append: all seven old bytes stay and the
    // new line starts directly behind them.
    WriteFileBytes(path, QByteArray("els\xF5\r\n\x1A"));
    DriverFile file(path);
    file.Append();
    file.WriteLine(QStringLiteral("második"));
    file.Close();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("els\xF5\r\n\x1Am\xE1sodik\r\n"));
}

TEST(TxtioRutin, LinesEndAtCrLfOrBareLfAndTheFileEndsAtCtrlZ)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Character 26 cuts a line short where it stands: "b" before it is still a line, while at the
    // very start it leaves no lines at all. The literals are split after \x1A because a following
    // a or c would be taken as another hex digit.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {QByteArray("a\r\nb\x1A" "c\r\nd\r\n"), {"a", "b"}},
        {QByteArray("\x1A" "a\r\n"), {}},
        {"", {}},
    };
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("lines.txt"));
    for (const Case& c : cases) {
        WriteFileBytes(path, c.bytes);
        // The list starts filled so that a load which added to it instead of replacing it would be
        // noticed.
        QStringList lines{QStringLiteral("old")};
        LoadStringsFromFile(lines, path);
        EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
    }
}

TEST(TxtioRutin, LoadingAMissingFileGivesAnEmptyListAndCreatesNothing)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("nincs.txt"));
    QStringList lines{QStringLiteral("régi")};
    // Unlike Reset with the driver, loading a missing file raises no error and leaves the disk as
    // it was; the old entry must still go.
    LoadStringsFromFile(lines, path);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(TxtioRutin, LoadFindsAFileSpelledInAnotherCase)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("KARVO.INI")), "[A]\r\n");
    QStringList lines;
    // On a case-sensitive file system the exact name does not exist, so this works only if the
    // folder is searched without regard to case.
    LoadStringsFromFile(lines, folder.file(QStringLiteral("karvo.ini")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("[A]")});
}

TEST(TxtioRutin, SaveWritesEveryLineWithCrLfOverTheOldContent)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("list.txt"));
    // The old content has 27 bytes and the new one 11, so a save that did not truncate would leave
    // a visible tail.
    WriteFileBytes(path, "a much longer old content\r\n");
    SaveStringsToFile({QStringLiteral("első"), QString(), QStringLiteral("ű")}, path);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("els\xF5\r\n\r\n\xFB\r\n"));
    // No lines means no bytes, not a single line end.
    SaveStringListToFile({}, path);
    EXPECT_EQ(ReadFileBytes(path), QByteArray());
}

TEST(TxtioRutin, SaveDoesNotWaitForALockedFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("list.txt"));
    WriteFileBytes(path, "old\r\n");
    // A holder that only reads is enough to refuse a save. The untouched old content also shows
    // that the file is not emptied before the lock is obtained.
    auto holder = HoldLock(path, false, kHoldUntilDropped);
    const auto start = Clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { SaveStringsToFile({QStringLiteral("new")}, path); }), 32);
    EXPECT_LT(SecondsSince(start), kNoWaitSeconds);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old\r\n"));
}

TEST(TxtioRutin, AFileHeldByAWriterIsWaitedForAndReadOnceReleased)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("held.ini"));
    WriteFileBytes(path, "[A]\r\nx=1\r\n");
    // The holder rewrites the file once the reader has found it locked: only
    // a reader that waited for the lock sees the new content.
    auto holder = HoldLock(path, true, QStringLiteral("tried-write"), QStringLiteral("[A]\r\nx=2\r\n"));
    QStringList lines;
    LoadStringsFromFile(lines, path);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[A]"), QStringLiteral("x=2")}));
    EXPECT_EQ(holder->Finish(), 0);
}

TEST(TxtioRutin, ReadersShareAFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("shared.ini"));
    WriteFileBytes(path, "x\r\n");
    // This holder keeps its lock for the whole test, so a load that needed the file to itself
    // would run through its attempts instead of finishing early.
    auto holder = HoldLock(path, false, kHoldUntilDropped);
    const auto start = Clock::now();
    QStringList lines;
    LoadStringsFromFile(lines, path);
    EXPECT_LT(SecondsSince(start), kNoWaitSeconds);
    EXPECT_EQ(lines, QStringList{QStringLiteral("x")});
}

TEST(TxtioRutin, AWriterWaitsForAReaderAndTruncatesOnlyOnceItHoldsTheFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("report.txt"));
    WriteFileBytes(path, "old content\r\n");
    // The reader looks at the file once the writer has found it locked, and
    // then lets it go.
    auto holder = HoldLock(path, false, QStringLiteral("tried-show"));
    DriverFile file(path);
    file.Rewrite();
    // The holder sends the content as hex, read while Rewrite was already waiting. Had Rewrite
    // truncated before it got the lock, the hex part would be empty.
    EXPECT_EQ(holder->ReadLine(), QStringLiteral("content ") + QString::fromLatin1(QByteArray("old content\r\n").toHex()));
    EXPECT_EQ(holder->Finish(), 0);
    file.WriteLine(QStringLiteral("new"));
    file.Close();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new\r\n"));
}

TEST(TxtioRutin, AFileLockedForLongerThanTheAttemptsFailsWith32)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("locked.ini"));
    WriteFileBytes(path, "x\r\n");
    auto holder = HoldLock(path, true, kHoldUntilDropped);
    // The same 600 pauses of 10 ms, side by side: on a busy machine every
    // pause runs long, so the wait is bounded by what they took here.
    double pacedPauses = 0;
    // The pauses add up to at least 6 seconds, because sleep_for never returns early. On an idle
    // machine the failing Reset must therefore take between 5.5 and about 8.5 seconds, and on a
    // slow one the upper limit grows with the pauses.
    std::thread pacer([&] {
        const auto begin = Clock::now();
        for (int i = 0; i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pacedPauses = SecondsSince(begin);
    });
    const auto start = Clock::now();
    DriverFile file(path);
    EXPECT_EQ(ErrorCodeOf([&] { file.Reset(); }), 32);
    const double waited = SecondsSince(start);
    // The thread writes pacedPauses just before it ends, so the value may be read only after the
    // join.
    pacer.join();
    EXPECT_GE(waited, 5.5);
    EXPECT_LT(waited, pacedPauses + 2.5);
    // A failed open must leave the file closed, not half open.
    EXPECT_EQ(file.mode(), TextFileMode::Closed);
}

TEST(TxtioRutin, AReaderWaitingForAFileThatIsReplacedReadsTheNewOne)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("settings.ini"));
    WriteFileBytes(path, "old\r\n");
    // The holder replaces the file once the reader has found it locked; the
    // old file stays locked, so only the new one can let the reader in.
    auto holder = HoldLock(path, true, QStringLiteral("tried-replace"), QStringLiteral("new\r\n"));
    DriverFile file(path);
    // Waiting on the file first opened would never end well, so an attempt has to look the path up
    // again to reach the replacement.
    file.Reset();
    EXPECT_EQ(holder->ReadLine(), QStringLiteral("replaced"));
    EXPECT_EQ(file.ReadLine(), QStringLiteral("new"));
    file.Close();
}

TEST(TxtioRutin, SwitchFileKeepsTheStandardDevice)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("NoRedefTxtFile.ini")), "");
    // The switch file is empty and counts by its presence in the current folder, so the folder is
    // changed before any DriverFile is made.
    ScopedCurrentFolder here(folder.path());
    const QString path = folder.file(QStringLiteral("out.txt"));
    {
        DriverFile file(path);
        file.Rewrite();
        file.WriteLine(QStringLiteral("puffer"));
        EXPECT_EQ(ReadFileBytes(path), QByteArray()); // still in the 128-byte buffer
        // The buffer already holds the 8 bytes of "puffer" and its line end. The 130 letters make
        // 138: the first 128 go to disk when the buffer fills, and the other 10 wait for Close.
        file.Write(QString(130, u'x'));
        EXPECT_EQ(QFileInfo(path).size(), 128);
        file.Close();
        EXPECT_EQ(QFileInfo(path).size(), 8 + 130);
    }
    auto holder = HoldLock(path, true, kHoldUntilDropped);
    const auto start = Clock::now();
    DriverFile file(path);
    // The standard device makes no repeated attempts: the same code 32 comes, but at once.
    EXPECT_EQ(ErrorCodeOf([&] { file.Reset(); }), 32);
    EXPECT_LT(SecondsSince(start), kNoWaitSeconds);
    // The standard device does not create a missing file for reading.
    DriverFile missing(folder.file(QStringLiteral("nincs.txt")));
    EXPECT_EQ(ErrorCodeOf([&] { missing.Reset(); }), 2);
}

TEST(TxtioRutin, DesignerIgnoresTheSwitchFileAndKeepsItsWindowAliveWhileWaiting)
{
    ScopedProfile designer(ProgramProfile::Designer);
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("noredeftxtfile.ini")), "");
    ScopedCurrentFolder here(folder.path());
    const QString path = folder.file(QStringLiteral("FtPreview.ini"));
    WriteFileBytes(path, "[A]\r\n");
    {
        DriverFile file(path);
        file.Append();
        file.WriteLine(QStringLiteral("x=1"));
        // These five new bytes would still sit in the standard device's buffer, so finding them on
        // disk before Close proves that the driver is in use despite the switch file.
        EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nx=1\r\n"));
        file.Close();
    }
    // Only a timer of this window lets the holder go, so the open succeeds
    // only when the wait runs the window's events.
    auto holder = HoldLock(path, true, QStringLiteral("line"));
    bool timerRan = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        holder->SendLine();
    });
    DriverFile file(path);
    file.Reset();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(holder->Finish(), 0);
    EXPECT_EQ(file.ReadLine(), QStringLiteral("[A]"));
    file.Close();
}
