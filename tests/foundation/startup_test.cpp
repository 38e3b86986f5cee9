// The cash book's start-up, run by the real program.
#include "tests/foundation/foundation_testing.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace karvo::test;

namespace {

// Gives empty bytes when the file cannot be opened, so a poll can ask for a trace that does not
// exist yet and simply get "not there".
QByteArray ReadIfExists(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts `program` from `workingFolder`, waits until `ready` holds, then ends it.
void RunUntil(const TempProgramFolder& folder, const QString& program, const QString& workingFolder,
              const std::function<bool()>& ready)
{
    QProcess process;
    process.setProcessEnvironment(folder.environment());
    process.setWorkingDirectory(workingFolder);
    // Error output is merged into standard output, so the message of a failed wait below shows
    // both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    // A failed ASSERT leaves this function alone; the test that called it carries on.
    ASSERT_TRUE(process.waitForStarted(10000));
    const auto start = std::chrono::steady_clock::now();
    while (!ready() && SecondsSince(start) < 15 && process.state() == QProcess::Running)
        QThread::msleep(50);
    // The loop can also end with the condition still false, so it is asked once more before the
    // program is stopped.
    EXPECT_TRUE(ready()) << process.readAll().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    // SIGTERM has to lead to an orderly exit: a process killed by the signal would not count as a
    // normal end with code 0.
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

TEST(Startup, LodrimRunsItsStartUpInTheProgramFolderAndTracesItWithDbgIni)
{
    TempProgramFolder folder;
    TempFolder elsewhere;
    QDir().mkpath(folder.configHome() + QStringLiteral("karvo"));
    // Supplies the computer name that the program reads. PC-01 turns into the folder PC01, without
    // the hyphen, which is checked at the end.
    WriteFileBytes(folder.configHome() + QStringLiteral("karvo/registry.ini"),
                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
                   "ComputerName=PC-01\r\n");
    // An empty file is enough: its presence switches the trace on, as the test without it
    // confirms.
    WriteFileBytes(folder.file(QStringLiteral("DBG.INI")), "");
    const QString trace = folder.file(QStringLiteral("DBG.TXT"));
    // Started from a different folder on purpose. That folder must still be empty afterwards,
    // hidden entries included, so nothing may be written relative to the working directory.
    RunUntil(folder, folder.lodrim(), elsewhere.path(),
             [&] { return ReadIfExists(trace).contains("KARVODIR initialization end"); });

    // The last line ends in a line break too, which would give an empty last part if it were kept.
    const QStringList lines = QString::fromLatin1(ReadFileBytes(trace)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The time in group 1 may be absent; group 2 is the text either way, so the lines can be
    // compared without their changing stamps.
    const QRegularExpression stamped(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}( \\d{2}:\\d{2}:\\d{2})? (.*)$"));
    QStringList texts;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = stamped.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        texts << match.captured(2);
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("KARVODB initialization"), QStringLiteral("KARVODIR initialization start"),
                                  QStringLiteral("KARVODIR initialization prev alias check"),
                                  QStringLiteral("KARVODIR initialization end")}));
    // Compared byte for byte: the test did not create this file, so its keys, their order and the
    // closing blank line all come from the start-up.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("KARVO.INI"))),
              QByteArray("[INI]\r\nKLIMIT=300\r\nERRORMSGHALT=I\r\nBACKPROC=N\r\n\r\n"));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("verzio.ini"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("PC01/KarvoUser.ini"))));
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(Startup, WithoutDbgIniNothingIsTraced)
{
    TempProgramFolder folder;
    // Without a trace there is no end message to wait for, so the appearance of verzio.ini serves
    // as the sign that the start-up is under way.
    RunUntil(folder, folder.lodrim(), folder.path(),
             [&] { return QFileInfo::exists(folder.file(QStringLiteral("verzio.ini"))); });
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("DBG.TXT"))));
}

TEST(Startup, LaptervLeavesItsStyleFileAsItWas)
{
    TempProgramFolder folder;
    const QByteArray style = "[STILUS]\r\nCR_TAB=1\r\n";
    WriteFileBytes(folder.file(QStringLiteral("Stilus.ini")), style);
    QProcess process;
    process.setProcessEnvironment(folder.environment());
    process.setWorkingDirectory(folder.path());
    process.start(folder.lapterv(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // A time-out is the wanted outcome: false means that the program is still running after 1.5
    // seconds. This test waits a fixed time, as it expects no new file to poll for.
    EXPECT_FALSE(process.waitForFinished(1500));
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("Stilus.ini"))), style);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("KARVO.ini"))));
}
