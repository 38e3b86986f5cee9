/*
 * Covers splitting a command line, running a program to its end, finding programs and running a
 * tool under a progress watch. The process tests use real children: /bin/sh for scripted behaviour
 * and the program at KARVO_PROBE_PATH, which mostly answers through its exit code. Parent and
 * child meet through files in a temporary folder, such as a fifo, a lock file or a pid file. Where
 * the end of a child matters, its state is read from the system, so it does not rest on the code
 * under test.
 */
#include "platform/fdutil.h"
#include "platform/process.h"

#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace karvo;

struct SplitCase {
    const char* commandLine;
    QStringList expected;
};

TEST(CommandLine, SplitsByThePascalRules)
{
    // Quotes only switch splitting at blanks off and on and are dropped, so pre"mid dle"post gives
    // the one argument premid dlepost. An empty pair still makes an empty argument, an unclosed
    // quote runs to the end, and a backslash is an ordinary character: a\"b c" gives a\b c.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"lodrim.exe", {"lodrim.exe"}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" /p", {"C:\\Program Files\\x.exe", "/p"}},
        {"pre\"mid dle\"post next", {"premid dlepost", "next"}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated quote here", {"unterminated quote here"}},
        {"a\\\"b c\"", {"a\\b c"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.commandLine)), c.expected) << c.commandLine;
}

TEST(Process, ReportsTheExitCodeOfAStartedProgram)
{
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("exit"), QStringLiteral("7")}), 7);
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("exit"), QStringLiteral("0")},
                                WaitMode::PumpEvents),
              0);
    // A program that cannot be started gives -1, which no exit status from 0 to 255 can equal.
    EXPECT_EQ(RunProgramAndWait(QStringLiteral("/nonexistent/program"), {}), -1);
}

namespace {

// The one child process of this program (0 when there is none or several).
pid_t OnlyChild()
{
    pid_t found = 0;
    for (const karvo::test::ProcessInfo& process : karvo::test::Processes()) {
        if (process.parent != ::getpid())
            continue;
        // With a second child the answer would be a guess, and the caller could watch the wrong
        // process.
        if (found != 0)
            return 0;
        found = pid_t(process.pid);
    }
    return found;
}

bool IsZombie(pid_t pid)
{
    // Z marks a process that has ended but whose status its parent has not collected yet.
    return karvo::test::ProcessOf(pid).state == 'Z';
}

} // namespace

TEST(Process, AWaitThatRunsEventsEndsWhenTheEventsNoticeTheEnd)
{
    // The program ends while the wait runs the window's events, and those
    // events are what tells Qt of the end; the wait must still end. A wait
    // that never ends is ended by the alarm and fails the test.
    karvo::test::TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("go"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    bool noticedInEvents = false;
    // A zero timer fires only when events are processed, which here happens inside the wait under
    // test, with the child already started.
    QTimer::singleShot(0, [&] {
        const pid_t child = OnlyChild();
        // Opening a fifo for writing blocks until a reader has it open, so after this line the
        // shell is known to be at its read.
        UniqueFd writer(OpenCloexec(fifo, O_WRONLY));
        // Leaving early keeps noticedInEvents false, so the test fails even if the wait itself
        // returns.
        if (child == 0 || !writer.valid() || ::write(writer.get(), "x\n", 2) != 2)
            return;
        writer.reset();
        QElapsedTimer waited;
        waited.start();
        // Sleeps instead of running events: Qt must not hear of the end before the child is a
        // zombie, so that the call below is the one that notices it.
        while (!IsZombie(child) && waited.elapsed() < 20000)
            QThread::msleep(5);
        QCoreApplication::processEvents();
        noticedInEvents = true;
    });
    ::alarm(120);
    // With sh -c the argument after the script becomes $0, which hands over the fifo's path
    // without quoting it into the script.
    const int code = RunProgramAndWait(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("read line < \"$0\"; exit 5"), fifo},
                                       WaitMode::PumpEvents);
    ::alarm(0);
    EXPECT_TRUE(noticedInEvents);
    EXPECT_EQ(code, 5);
}

TEST(Process, StartedProgramInheritsNoLockDescriptorOfOurs)
{
    karvo::test::TempFolder folder;
    const QString ours = folder.file(QStringLiteral("ours.lock"));
    const QString plain = folder.file(QStringLiteral("plain.lock"));
    UniqueFd locked(OpenCloexec(ours, O_RDWR | O_CREAT));
    ASSERT_TRUE(locked.valid());
    ASSERT_EQ(::flock(locked.get(), LOCK_EX), 0);
    // A flock belongs to the open file description, so a copy inherited by a child would keep the
    // file locked after this process closed its own. The probe answers 0 when it holds no
    // descriptor of the file.
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("fds"), ours}), 0);

    // The probe does see a descriptor opened without O_CLOEXEC.
    UniqueFd inherited(::open(QFile::encodeName(plain).constData(), O_RDWR | O_CREAT, 0644));
    ASSERT_TRUE(inherited.valid());
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("fds"), plain}), 1);
}

TEST(Process, FindsProgramsOnThePath)
{
    // A name that is not found is passed over and the next one tried.
    EXPECT_FALSE(FindFirstOnPath({QStringLiteral("no-such-program-x1"), QStringLiteral("sh")}).isEmpty());
    EXPECT_TRUE(FindFirstOnPath({QStringLiteral("no-such-program-x1")}).isEmpty());
    // Needs mariadb-dump installed where the lookup can find it.
    EXPECT_TRUE(FindToolProgram({QStringLiteral("no-such-tool"), QStringLiteral("mariadb-dump")}).endsWith(QStringLiteral("mariadb-dump")));
}

using karvo::test::TempFolder;
using karvo::test::WaitFor;
using karvo::test::ReadFileBytes;

TEST(Process, AWatchedToolRunsTheEventsAndEndsOnlyWhenItStopsMakingProgress)
{
    TempFolder folder;
    const QString output = folder.file(QStringLiteral("out"));
    // Writes for about two seconds, never pausing for half of one.
    const QString writer = QStringLiteral("for i in 1 2 3 4 5 6 7 8 9 10; do echo $i >> '%1'; sleep 0.2; done").arg(output);
    ToolWatch watch;
    // The size of the output is the measure of progress. It grows about every 200 ms, well within
    // the 1500 ms limit, while the whole run takes about 2000 ms, so the run passes only if
    // progress restarts the limit.
    watch.progress = [&] { return QFileInfo(output).size(); };
    watch.idleTimeoutMs = 1500;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    const ToolRun written = RunToolWatched(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), writer}, watch);
    EXPECT_TRUE(written.started);
    EXPECT_FALSE(written.timedOut);
    EXPECT_EQ(written.exitCode, 0);
    // Two seconds of a 50 ms timer give about 40 ticks; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 10) << "the events ran while the tool did";

    // A tool that stops making progress ends, with what it started itself.
    const QString sleeper = folder.file(QStringLiteral("sleeper.pid"));
    QElapsedTimer clock;
    clock.start();
    // The same watch serves again: nothing writes to the output now, so its size stands still. The
    // shell stores the pid of its background sleep and waits for it.
    const ToolRun stuck = RunToolWatched(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $! > '%1'; wait").arg(sleeper)}, watch);
    EXPECT_TRUE(stuck.started);
    EXPECT_TRUE(stuck.timedOut);
    EXPECT_LT(clock.elapsed(), 30000);
    const QByteArray pid = ReadFileBytes(sleeper).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // The sleep is no direct child of this process and cannot be waited for, so /proc is polled. A
    // stat file that is gone reads as empty and counts as ended, as does a zombie.
    EXPECT_TRUE(WaitFor([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        return line.isEmpty() || line.contains(") Z ");
    })) << "the tool's own child still runs";
}

TEST(Process, AWatchedToolEndsWhenTheProgramThatRunsItIsKilled)
{
    TempFolder folder;
    const QString pidFile = folder.file(QStringLiteral("tool.pid"));
    QProcess probe;
    probe.start(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("tool"), pidFile});
    ASSERT_TRUE(probe.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(pidFile); }));
    const pid_t tool = pid_t(ReadFileBytes(pidFile).trimmed().toInt());
    ASSERT_GT(tool, 0);
    // Running: its process is there and not a zombie waiting to be reaped.
    const auto running = [tool] {
        QFile file(QStringLiteral("/proc/%1/stat").arg(tool));
        const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The command name stands in parentheses and may hold a ')' itself, so the last one is
        // taken. The state letter follows two places on: in "12 (sh) S 1" the ')' is at 6 and the
        // S at 8.
        const qsizetype end = stat.lastIndexOf(')');
        return end > 0 && stat.size() > end + 2 && stat[end + 2] != 'Z';
    };
    // Without this check a tool that never ran would pass the test.
    ASSERT_TRUE(running());
    // This sends SIGKILL, which cannot be caught, so no cleanup code of the probe gets to stop the
    // tool.
    probe.kill();
    probe.waitForFinished();
    EXPECT_TRUE(WaitFor([&] { return !running(); }, 20000))
        << "the tool went on alone";
}
