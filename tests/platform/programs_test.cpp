// Both programs start as real processes and end cleanly.
#include "tests/support/testsupport.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using karvo::test::TempProgramFolder;

namespace {

void ExpectStartsAndEndsOnTerminate(const QString& program)
{
    TempProgramFolder folder;
    QProcess process;
    process.setProcessEnvironment(folder.environment());
    process.setWorkingDirectory(folder.path());
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Still running after a second: the window is up and waits for the user.
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAll().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

TEST(Programs, LodrimStartsAndEndsWithExitCodeZero)
{
    TempProgramFolder folder;
    ExpectStartsAndEndsOnTerminate(folder.lodrim());
}

TEST(Programs, LaptervStartsAndEndsWithExitCodeZero)
{
    TempProgramFolder folder;
    ExpectStartsAndEndsOnTerminate(folder.lapterv());
}
