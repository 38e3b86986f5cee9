/*
 * Starts copies of the probe program as real processes and reads from their output which one was
 * first. Installation gives each test its own folder: start() leaves a copy running once its
 * verdict is known, end() releases it through its hold file, and run() takes a copy to its end in
 * one go. Since a verdict depends on who is still running, the order of these calls is what each
 * test is about. The last test starts its processes itself, so that they compete.
 */
#include "foundation/justone.h"

#include "tests/support/testsupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace karvo;
using karvo::test::TempProgramFolder;

namespace {

// Only lines that consist of one of these words count; other output of the probe is ignored.
const QStringList kWords{QStringLiteral("owner"), QStringLiteral("second"), QStringLiteral("handler"),
                         QStringLiteral("terminated")};

// The guard's words in a program's output, one blank between them.
std::string Words(const QString& output)
{
    // The order of printing is kept: the lines "handler", "second", "terminated" become "handler
    // second terminated".
    QStringList words;
    for (const QString& line : output.split(u'\n')) {
        if (kWords.contains(line.trimmed()))
            words << line.trimmed();
    }
    return words.join(u' ').toStdString();
}

// The installation of one test: the guard probe under two program names.
struct Installation {
    // Held by the test, so it must outlive the processes started from it.
    TempProgramFolder folder;

    Installation()
    {
        folder.copyProgram(QStringLiteral(KARVO_FOUNDATION_PROBE_PATH), QStringLiteral("kprobe"));
        folder.copyProgram(QStringLiteral(KARVO_FOUNDATION_PROBE_PATH), QStringLiteral("masikprobe"));
    }
    // Each name is a separate file, which lets a test release one copy and keep another running.
    QString hold(const QString& name) const { return folder.file(QStringLiteral("hold-") + name); }

    // A copy that keeps running until its hold file appears.
    std::unique_ptr<QProcess> start(const QString& program, const QString& mode, const QString& holdName,
                                    std::string& words) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(folder.environment());
        process->setWorkingDirectory(folder.path());
        process->start(folder.file(program), {QStringLiteral("justone"), mode, hold(holdName)});
        EXPECT_TRUE(process->waitForStarted(10000));
        // The guard's verdict is the last word it prints before it waits.
        QString output;
        // Output may arrive in pieces, so it is collected until a verdict is in it. "handler"
        // comes before "second" and is caught too. After ten seconds of silence the loop gives up,
        // and the caller's comparison of `words` fails.
        while (!output.contains(QStringLiteral("owner")) && !output.contains(QStringLiteral("second"))) {
            if (!process->waitForReadyRead(10000))
                break;
            output += QString::fromUtf8(process->readAllStandardOutput());
        }
        words = Words(output);
        return process;
    }

    // A copy run to its end (its hold file is made first, so it does not wait).
    TempProgramFolder::Result run(const QString& program, const QString& mode, const QString& holdName) const
    {
        karvo::test::WriteFileBytes(hold(holdName), "x");
        return folder.run(folder.file(program), {QStringLiteral("justone"), mode, hold(holdName)}, 20000);
    }

    // Waits for the exit, so that the next copy started does not meet this one still running.
    void end(QProcess& process, const QString& holdName) const
    {
        karvo::test::WriteFileBytes(hold(holdName), "x");
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    }
};

} // namespace

// `first` stays alive through the middle of the test, so the second copy meets a running owner,
// while the copy under another name does not.
TEST(JustOne, ASecondCopyOfTheSameFileIsToldAndEnds)
{
    Installation inst;
    std::string words;
    auto first = inst.start(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("a"), words);
    EXPECT_EQ(words, "owner");

    const auto second = inst.run(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("b"));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(Words(second.output), "handler second terminated");
    // The refused copy is known by exit code 3; a copy that ran normally gives 0.
    EXPECT_EQ(second.exitCode, 3);

    // a program file of another name has a guard of its own
    const auto other = inst.run(QStringLiteral("masikprobe"), QStringLiteral("terminate"), QStringLiteral("c"));
    EXPECT_EQ(Words(other.output), "owner");
    EXPECT_EQ(other.exitCode, 0);

    inst.end(*first, QStringLiteral("a"));
    // the first copy gone, the next one is first
    const auto next = inst.run(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("d"));
    EXPECT_EQ(Words(next.output), "owner");
}

// Three copies overlap in turn: the second is let in while the first runs, and the first then
// ends. The third must still be refused, although the original owner is gone. Only when the second
// has ended too does a new copy become owner.
TEST(JustOne, ACopyLetInKeepsRefusingLaterCopies)
{
    Installation inst;
    std::string words;
    auto first = inst.start(QStringLiteral("kprobe"), QStringLiteral("stay"), QStringLiteral("a"), words);
    EXPECT_EQ(words, "owner");
    auto restarted = inst.start(QStringLiteral("kprobe"), QStringLiteral("stay"), QStringLiteral("b"), words);
    EXPECT_EQ(words, "handler second"); // told, and runs on
    inst.end(*first, QStringLiteral("a"));

    const auto later = inst.run(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("c"));
    EXPECT_EQ(Words(later.output), "handler second terminated");

    inst.end(*restarted, QStringLiteral("b"));
    const auto last = inst.run(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("d"));
    EXPECT_EQ(Words(last.output), "owner");
}

// In "bare" mode the second copy still learns its place, but prints neither "handler" nor
// "terminated" and ends with 0.
TEST(JustOne, WithoutTerminateOrHandlerASecondCopyRunsOn)
{
    Installation inst;
    std::string words;
    auto first = inst.start(QStringLiteral("kprobe"), QStringLiteral("bare"), QStringLiteral("a"), words);
    EXPECT_EQ(words, "owner");
    const auto second = inst.run(QStringLiteral("kprobe"), QStringLiteral("bare"), QStringLiteral("b"));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(Words(second.output), "second");
    EXPECT_EQ(second.exitCode, 0);
    inst.end(*first, QStringLiteral("a"));
}

// No other copy is running here, yet the words are those of a refused one: failing to get the lock
// counts as being second.
TEST(JustOne, AMutexThatCannotBeMadeCountsAsASecondCopy)
{
    Installation inst;
    // a link where the lock file would be: it is not followed
    ASSERT_TRUE(QFile::link(inst.folder.file(QStringLiteral("nowhere")),
                            inst.folder.runtimeDir() + QStringLiteral("karvo-mutex-kprobe.lock")));
    const auto copy = inst.run(QStringLiteral("kprobe"), QStringLiteral("terminate"), QStringLiteral("a"));
    EXPECT_EQ(Words(copy.output), "handler second terminated");
    // The link's target did not exist before, so its absence now shows that nothing was created
    // through the link.
    EXPECT_FALSE(QFile::exists(inst.folder.file(QStringLiteral("nowhere"))));
}

TEST(JustOne, ManyCopiesStartedAtOnceHaveOneFirst)
{
    Installation inst;
    std::vector<std::unique_ptr<QProcess>> copies;
    // No wait for a verdict between the starts, so the eight copies really compete.
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(inst.folder.environment());
        // All share one hold file that does not exist yet. No copy may end before every verdict is
        // read, or a late one could become a second owner.
        p->start(inst.folder.file(QStringLiteral("kprobe")),
                 {QStringLiteral("justone"), QStringLiteral("stay"), inst.hold(QStringLiteral("none"))});
        copies.push_back(std::move(p));
    }
    int owners = 0;
    int seconds = 0;
    for (auto& p : copies) {
        QString output;
        // The output is tested before waiting, so a verdict already read costs no further wait.
        while (!output.contains(QStringLiteral("owner")) && !output.contains(QStringLiteral("second")) &&
               p->waitForReadyRead(10000))
            output += QString::fromUtf8(p->readAllStandardOutput());
        // contains() adds 0 or 1, so the eight copies must come to 1 owner + 7 seconds.
        owners += output.contains(QStringLiteral("owner"));
        seconds += output.contains(QStringLiteral("second"));
    }
    EXPECT_EQ(owners, 1);
    EXPECT_EQ(seconds, 7);
    // This one file releases all eight copies.
    karvo::test::WriteFileBytes(inst.hold(QStringLiteral("none")), "x");
    for (auto& p : copies)
        EXPECT_TRUE(p->waitForFinished(10000));
}
