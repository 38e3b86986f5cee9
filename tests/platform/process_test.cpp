#include "platform/fdutil.h"
#include "platform/process.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

using namespace karvo;

struct SplitCase {
    const char* commandLine;
    QStringList expected;
};

TEST(CommandLine, SplitsByThePascalRules)
{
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
    EXPECT_EQ(RunProgramAndWait(QStringLiteral("/nonexistent/program"), {}), -1);
}

// A program ending while the wait processes events must not leave the wait
// spinning on a process that already finished.
TEST(Process, AWaitProcessingEventsSeesAProgramThatEndsMeanwhile)
{
    // Ends that fall before, in and after the wait's slices of 20 ms.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(RunProgramAndWait(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("sleep 0.0%1").arg(10 + i % 30)},
                                    WaitMode::PumpEvents),
                  0)
            << i;
}

TEST(Process, StartedProgramInheritsNoLockDescriptorOfOurs)
{
    karvo::test::TempFolder folder;
    const QString ours = folder.file(QStringLiteral("ours.lock"));
    const QString plain = folder.file(QStringLiteral("plain.lock"));
    UniqueFd locked(OpenCloexec(ours, O_RDWR | O_CREAT));
    ASSERT_TRUE(locked.valid());
    ASSERT_EQ(::flock(locked.get(), LOCK_EX), 0);
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("fds"), ours}), 0);

    // The probe does see a descriptor opened without O_CLOEXEC.
    UniqueFd inherited(::open(QFile::encodeName(plain).constData(), O_RDWR | O_CREAT, 0644));
    ASSERT_TRUE(inherited.valid());
    EXPECT_EQ(RunProgramAndWait(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("fds"), plain}), 1);
}

TEST(Process, FindsProgramsOnThePath)
{
    EXPECT_FALSE(FindFirstOnPath({QStringLiteral("no-such-program-x1"), QStringLiteral("sh")}).isEmpty());
    EXPECT_TRUE(FindFirstOnPath({QStringLiteral("no-such-program-x1")}).isEmpty());
    EXPECT_TRUE(FindToolProgram({QStringLiteral("no-such-tool"), QStringLiteral("mariadb-dump")}).endsWith(QStringLiteral("mariadb-dump")));
}
