/*
 * Checks the splitting of a file into segments of a fixed size and the joining of them, on real
 * files in temporary folders. The first segment starts with a 32-byte header that holds the
 * segment count, and it can be made smaller than the others by a set amount. Split and Merge
 * return false on failure, and their callbacks ask for each disk, report progress and decide about
 * a retry. Most expectations follow from one sum: the data plus 32 bytes, spread over the
 * segments.
 */
#include "cashbook/filesplitter.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace karvo;
using namespace karvo::test;

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
QByteArray RandomBytes(qint64 size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random() & 0xFF);
    return bytes;
}

// Leaves out folders and sorts by name, so a test can compare the whole content of a folder and
// notice a file too many.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

struct CountCase {
    qint64 inputSize;
    int size;
    int reduce;
    std::int64_t segments;
};

TEST(FileSplitter, SegmentCountsOfTheDocumentedExamples)
{
    // The header and the reduction both take room from the first segment. In the first case
    // 2,799,968 bytes with the header would fit two segments, but the first holds only 1,398,000,
    // so 1,968 bytes are left for a third. An empty file still needs one segment for its header,
    // and one byte over the limit opens a second.
    const CountCase cases[] = {
        {2 * 1400000 - 64, 1400000, 2000, 3},
        {1400000 - 32, 1400000, 0, 1},
        {1400000 - 32, 1400000, 2000, 2},
        {0, 1457664, 0, 1},
        {1457664 - 32 + 1, 1457664, 0, 2},
    };
    for (const CountCase& c : cases) {
        TFileSplitter splitter;
        splitter.SetSize(c.size);
        splitter.SetReduceFirstSizeBy(c.reduce);
        EXPECT_EQ(splitter.SegmentCount(c.inputSize), c.segments) << c.inputSize << " " << c.reduce;
    }
}

TEST(FileSplitter, ReductionIsTakenOnlyWhileTheFirstSegmentKeepsRoom)
{
    TFileSplitter splitter;
    splitter.SetSize(1000);
    splitter.SetReduceFirstSizeBy(100);
    // A reduction by 968 would leave 32 bytes, room for the header and no data, so the setter
    // ignores it and keeps 100. A reduction by 967 leaves one data byte and is taken.
    splitter.SetReduceFirstSizeBy(1000 - 32);
    EXPECT_EQ(splitter.ReduceFirstSizeBy(), 100);
    splitter.SetReduceFirstSizeBy(2000);
    EXPECT_EQ(splitter.ReduceFirstSizeBy(), 100);
    splitter.SetReduceFirstSizeBy(1000 - 33);
    EXPECT_EQ(splitter.ReduceFirstSizeBy(), 1000 - 33);
}

TEST(FileSplitter, SplitWritesTheHeaderAndSegmentSizesAndMergeGivesTheFileBack)
{
    TempFolder folder;
    const QByteArray data = RandomBytes(2 * 1400000 - 64, 7);
    WriteFileBytes(folder.file(QStringLiteral("work.zip")), data);

    TFileSplitter splitter;
    splitter.SetFileName(folder.file(QStringLiteral("work.zip")));
    // The name of the first segment follows from the input name when none is given.
    EXPECT_EQ(splitter.SplitFileName(), folder.file(QStringLiteral("work.SPL")));
    splitter.SetSize(1400000);
    splitter.SetBufferSize(1457664);
    splitter.SetReduceFirstSizeBy(2000);
    std::vector<std::pair<int, int>> disks;
    // Called once for each segment with its number and the total. The flag arrives as true, so a
    // handler that leaves it alone lets the split go on.
    splitter.OnNeedDisk = [&](std::uint16_t disk, std::uint16_t count, bool& proceed) {
        disks.emplace_back(disk, count);
        EXPECT_TRUE(proceed);
    };
    std::vector<int> percents;
    splitter.OnProgress = [&](std::uint16_t percent) { percents.push_back(percent); };
    ASSERT_TRUE(splitter.Split());
    EXPECT_EQ(disks, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(FilesIn(folder.path()),
              (QStringList{QStringLiteral("work.001"), QStringLiteral("work.002"), QStringLiteral("work.SPL"),
                           QStringLiteral("work.zip")}));

    const QByteArray first = ReadFileBytes(folder.file(QStringLiteral("work.SPL")));
    ASSERT_EQ(first.size(), 1400000 - 2000);
    EXPECT_EQ(first.left(29), QByteArray("TFileSplitter by Kavrotelmuzi"));
    // A zero byte ends the text, then the count 3 follows in two bytes, low byte first. The
    // explicit length is needed because the bytes contain zeros.
    EXPECT_EQ(first.mid(29, 3), QByteArray("\x00\x03\x00", 3));
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("work.001"))).size(), 1400000);
    // The last segment holds only the rest: 2,799,936 + 32 - 1,398,000 - 1,400,000 = 1,968 bytes,
    // with no padding.
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("work.002"))).size(), data.size() + 32 - (1400000 - 2000) - 1400000);
    // Only the first segment has a header, so cutting 32 bytes from it and appending the others
    // gives the data back.
    EXPECT_EQ(first.mid(32) + ReadFileBytes(folder.file(QStringLiteral("work.001"))) +
                  ReadFileBytes(folder.file(QStringLiteral("work.002"))),
              data);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    TFileSplitter joiner;
    joiner.SetSplitFileName(folder.file(QStringLiteral("work.SPL")));
    disks.clear();
    joiner.OnNeedDisk = [&](std::uint16_t disk, std::uint16_t count, bool&) { disks.emplace_back(disk, count); };
    ASSERT_TRUE(joiner.Merge());
    EXPECT_EQ(joiner.FileName(), folder.file(QStringLiteral("work.XXX")));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("work.XXX"))), data);
    EXPECT_EQ(joiner.HeaderSegments(), 3);
    // The first call has the count 0 because the header is not read yet. A last call comes with 4,
    // one past the count, so a handler must not take the number for a segment that exists.
    EXPECT_EQ(disks, (std::vector<std::pair<int, int>>{{1, 0}, {2, 3}, {3, 3}, {4, 3}}));
}

// The data and the header together are exactly 4,096 bytes, so no empty second segment may appear.
TEST(FileSplitter, AFileThatFitsMakesOneSegmentOfExactlyTheSize)
{
    TempFolder folder;
    const QByteArray data = RandomBytes(4096 - 32, 3);
    WriteFileBytes(folder.file(QStringLiteral("a.bin")), data);
    TFileSplitter splitter;
    splitter.SetFileName(folder.file(QStringLiteral("a.bin")));
    splitter.SetSplitFileName(folder.file(QStringLiteral("set.spl")));
    splitter.SetSize(4096);
    splitter.SetBufferSize(1000); // several blocks per segment
    ASSERT_TRUE(splitter.Split());
    EXPECT_EQ(FilesIn(folder.path()), (QStringList{QStringLiteral("a.bin"), QStringLiteral("set.spl")}));
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("set.spl"))).size(), 4096);

    TFileSplitter joiner;
    joiner.SetSplitFileName(folder.file(QStringLiteral("set.spl")));
    joiner.SetFileName(folder.file(QStringLiteral("joined.bin")));
    // Differs from the buffer used for splitting: the block size has no effect on the format.
    joiner.SetBufferSize(777);
    ASSERT_TRUE(joiner.Merge());
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("joined.bin"))), data);
}

// The header keeps the count in two bytes, so it holds at most 65,535; 2,200,032 would wrap round
// to 37,344. The refusal comes before a disk is asked for or a file is made.
TEST(FileSplitter, ASetNeedingMoreSegmentsThanTheHeaderHoldsIsRefusedBeforeWriting)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("big.zip")), RandomBytes(2200000, 1));
    ScriptedDialogs dialogs;
    TFileSplitter splitter;
    splitter.SetFileName(folder.file(QStringLiteral("big.zip")));
    splitter.SetSize(33); // one data byte a segment: 2,200,032 segments
    bool asked = false;
    splitter.OnNeedDisk = [&](std::uint16_t, std::uint16_t, bool&) { asked = true; };
    EXPECT_FALSE(splitter.Split());
    EXPECT_FALSE(asked);
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("big.zip")});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("FileSplitter Hibaüzenet"));
}

// With no error handler set, each failure shows one box, in the order of the calls. The texts are
// compared in full, with the path in them.
TEST(FileSplitter, MissingInputsAreReportedByTheirMessages)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    TFileSplitter splitter;
    splitter.SetFileName(folder.file(QStringLiteral("none.zip")));
    EXPECT_FALSE(splitter.Split());
    TFileSplitter joiner;
    joiner.SetSplitFileName(folder.file(QStringLiteral("none.SPL")));
    EXPECT_FALSE(joiner.Merge());
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Input fájl '") + folder.file(QStringLiteral("none.zip")) +
                                           QStringLiteral("' nem található."));
    EXPECT_EQ(dialogs.shown()[1].caption, QStringLiteral("Hibaüzenet"));
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("Input file '") + folder.file(QStringLiteral("none.SPL")) +
                                           QStringLiteral("' does not exist."));
}

TEST(FileSplitter, AJoinThatCannotFinishLeavesNoOutput)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("w.zip")), RandomBytes(3000, 5));
    TFileSplitter splitter;
    splitter.SetFileName(folder.file(QStringLiteral("w.zip")));
    // 3,000 bytes and the header make 3,032, so there are four segments: w.SPL, w.001, w.002 and
    // w.003. The one removed below is the third.
    splitter.SetSize(1000);
    ASSERT_TRUE(splitter.Split());
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("w.002"))));

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const QString spl = folder.file(QStringLiteral("w.SPL"));
    const QByteArray first = ReadFileBytes(spl);
    // The cases run in this order on the same folder, and w.002 stays missing in all of them. The
    // last one builds on the saved bytes, not on the file shortened by the case before.
    const Case cases[] = {
        {"a missing segment", [] {}},
        {"a first segment shorter than its header", [&] { WriteFileBytes(spl, first.left(20)); }},
        {"a header counting no segment", [&] {
             QByteArray zero = first;
             // Bytes 30 and 31 are the low and high byte of the count, here 4.
             zero[30] = 0;
             zero[31] = 0;
             WriteFileBytes(spl, zero);
         }},
    };
    for (const Case& c : cases) {
        c.damage();
        TFileSplitter joiner;
        joiner.SetSplitFileName(spl);
        joiner.SetFileName(folder.file(QStringLiteral("joined.zip")));
        EXPECT_FALSE(joiner.Merge()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("joined.zip")))) << c.what;
    }

    // A handler that refuses the next disk ends the join too.
    WriteFileBytes(spl, first);
    // The third segment is there again, so the join ends because of the handler and not because of
    // a missing file.
    WriteFileBytes(folder.file(QStringLiteral("w.002")), "x");
    TFileSplitter joiner;
    joiner.SetSplitFileName(spl);
    joiner.SetFileName(folder.file(QStringLiteral("joined.zip")));
    // Disks 1 and 2 are accepted, so the refusal comes after the output could have been started.
    joiner.OnNeedDisk = [](std::uint16_t disk, std::uint16_t, bool& proceed) { proceed = disk < 3; };
    EXPECT_FALSE(joiner.Merge());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("joined.zip"))));
}

TEST(FileSplitter, ErrorCodesOfTheHandlers)
{
    // Two different system errors share the code 19, so a handler cannot tell them apart by it;
    // zero stays zero.
    EXPECT_EQ(TFileSplitter::ErrorCodeOf(EROFS), 19);
    EXPECT_EQ(TFileSplitter::ErrorCodeOf(EACCES), 19);
    EXPECT_EQ(TFileSplitter::ErrorCodeOf(ENOSPC), 112);
    EXPECT_EQ(TFileSplitter::ErrorCodeOf(0), 0);
}

TEST(FileSplitter, TheErrorHandlerRetriesOnOkAndGivesUpOtherwise)
{
    // The answer 1 tries the same segment again, and 2 ends the split.
    for (const int answer : {1, 2}) {
        TempFolder folder;
        WriteFileBytes(folder.file(QStringLiteral("w.zip")), RandomBytes(500, 9));
        // This folder does not exist yet, which makes the first attempt to write fail.
        const QString disk = folder.file(QStringLiteral("disk/"));
        TFileSplitter splitter;
        splitter.SetFileName(folder.file(QStringLiteral("w.zip")));
        splitter.SetSplitFileName(disk + QStringLiteral("W.SPL"));
        std::vector<int> codes;
        splitter.OnError = [&](std::uint16_t diskNo, std::uint16_t disks, std::uint16_t code) {
            EXPECT_EQ(diskNo, 1);
            EXPECT_EQ(disks, 1);
            codes.push_back(code);
            QDir().mkpath(disk); // the operator inserts the disk
            return answer;
        };
        EXPECT_EQ(splitter.Split(), answer == 1);
        // One code in both runs: after the answer 1 the retry finds the folder and succeeds, and
        // after 2 there is no further attempt.
        EXPECT_EQ(codes, std::vector<int>{2});
        // The handler makes the folder before it answers, so after the answer 2 it exists but must
        // be empty.
        EXPECT_EQ(FilesIn(disk), answer == 1 ? QStringList{QStringLiteral("W.SPL")} : QStringList{});
    }
}
