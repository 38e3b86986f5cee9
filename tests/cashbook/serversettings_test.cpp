/*
 * Checks that server settings typed into the start-up dialog reach KARVO.INI and stay there.
 * WriteServerKeys first gives each test a settings file of its own, then the dialogs are worked by
 * a modal hook or by scripted presses, and the file is read back at the end. One test runs inside
 * this process on the shared Server... globals and StartupSettings, which it has to put back
 * afterwards. The other two run the real program as a child process against a closed port and
 * judge it by its trace, its running copies and the file it leaves.
 */
#include "cashbook/penzdb.h"
#include "dbaccess/mysqlsetup.h"
#include "foundation/bigini.h"
#include "foundation/karvodir.h"
#include "platform/formprops.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/smtpserver.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

const QString kIni = QStringLiteral("INI");

// User and password are stored scrambled while host and port stay plain, so a test that reads
// SRVUSER back has to unscramble it before comparing.
void WriteServerKeys(const QString& iniPath, const QString& host, const QString& port, const QString& user,
                     const QString& password, const QString& database)
{
    TBigIniFile ini(iniPath);
    ini.WriteString(kIni, QStringLiteral("SRVHOST"), host);
    ini.WriteString(kIni, QStringLiteral("SRVPORT"), port);
    ini.WriteString(kIni, QStringLiteral("SRVUSER"), ScrambleSetting(user));
    ini.WriteString(kIni, QStringLiteral("SRVPSW"), ScrambleSetting(password));
    // An empty name leaves DBNAME out of the file altogether instead of storing a blank value.
    if (!database.isEmpty())
        ini.WriteString(kIni, QStringLiteral("DBNAME"), database);
    ini.UpdateFile();
}

// The old host is loaded into the globals, the dialog then saves a new one, and a later
// WriteIniSettings must not put the old one back. Both the globals and the file are checked, since
// either could still hold the old value.
TEST(ServerSettings, AStartupSettingsSaveIsNotUndoneByTheNextSettingsWrite)
{
    const TStartupSettings savedStartup = StartupSettings;
    // The order host, port, user, password matters: the restore at the end goes by index.
    const QStringList savedServer{ServerHost, ServerPort, ServerUser, ServerPassword};
    TempFolder program;
    WriteServerKeys(program.file(QStringLiteral("KARVO.INI")), QStringLiteral("regi.gep"), QStringLiteral("3306"),
                    QStringLiteral("root"), QString(), {});
    RunStartupConfiguration(program.path());
    InitCashGlobals(program.path(), QString());
    ReadIniSettings();
    // The old host must really be in memory here, or the later write would have nothing outdated
    // to bring back and the test would prove nothing.
    ASSERT_EQ(ServerHost, QStringLiteral("regi.gep"));

    // Registered before the dialog is shown, because ShowStartupServerSettings returns only when
    // the dialog has ended. The first OK leaves the dialog open; host and port are filled in after
    // it, and the second OK is the one that saves them.
    WhenModal<TFormMySQLsetup>([](TFormMySQLsetup* dialog) {
        dialog->EditUser->setText(QStringLiteral("root"));
        dialog->BtnOK->click();
        dialog->EditHost->setText(QStringLiteral("uj.gep"));
        dialog->EditPort->setText(QStringLiteral("3307"));
        dialog->BtnOK->click();
    });
    EXPECT_EQ(ShowStartupServerSettings(nullptr), int(mrOk));
    EXPECT_EQ(ServerHost, QStringLiteral("uj.gep"));
    EXPECT_EQ(ServerPort, QStringLiteral("3307"));
    // This is the write that would return regi.gep and 3306 to the file if the dialog had changed
    // only the file and not the globals.
    WriteIniSettings();
    TBigIniFile ini(program.file(QStringLiteral("KARVO.INI")));
    EXPECT_EQ(ini.ReadString(kIni, QStringLiteral("SRVHOST"), {}), QStringLiteral("uj.gep"));
    EXPECT_EQ(ini.ReadString(kIni, QStringLiteral("SRVPORT"), {}), QStringLiteral("3307"));

    StartupSettings = savedStartup;
    ServerHost = savedServer[0];
    ServerPort = savedServer[1];
    ServerUser = savedServer[2];
    ServerPassword = savedServer[3];
}

// The real program on a server that does not answer: the advice form, the
// settings dialog filled in, the restart message, and the new copy on the
// server now named.
TEST(ServerSettings, AnUnreachableServerLeadsThroughTheAdviceAndSettingsToARestartThatConnects)
{
    const DbServerAccount& account = TestDbServer();
    TempProgramFolder folder;
    TestDatabase database;
    // Nothing listens on this port, so the first connection fails on the local machine without
    // depending on any outside host.
    const QString closed = QString::number(UnusedLoopbackPort());
    WriteServerKeys(folder.file(QStringLiteral("KARVO.INI")), QStringLiteral("127.0.0.1"), closed,
                    QStringLiteral("root"), QString(), database.name());
    folder.setAnswers(QStringList(6, QStringLiteral("ok")));
    // The presses are used in this order: the advice form's setup button, a first OK, the four
    // fields as name=value, and the OK that saves. It is the same double OK as in the test above.
    folder.setPresses({QStringLiteral("bbnSetup"), QStringLiteral("BtnOK"),
                       QStringLiteral("EditHost=") + account.host,
                       QStringLiteral("EditPort=") + QString::number(account.port),
                       QStringLiteral("EditUser=") + account.user, QStringLiteral("EditPsw=") + account.password,
                       QStringLiteral("BtnOK")});

    // Output to nowhere: the restarted copy inherits it and outlives the first.
    QProcess first;
    first.setProcessEnvironment(folder.environment());
    first.setWorkingDirectory(folder.path());
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(folder.lodrim(), {});
    // This waits for the first process only. The restarted copy is a separate process that
    // QProcess knows nothing of, so it is looked for and ended by its program path further down.
    EXPECT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    const QStringList trace = folder.traceLines();
    EXPECT_EQ(trace.filter(kRestartNeededText).size(), 1) << trace.join(u'\n').toStdString();
    // Needs a test account with a password that is not empty, because each line contains the empty
    // string and would fail here.
    for (const QString& line : trace)
        EXPECT_FALSE(line.contains(account.password)) << line.toStdString();

    TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
    EXPECT_EQ(ini.ReadString(kIni, QStringLiteral("SRVPORT"), {}), QString::number(account.port));
    EXPECT_EQ(UnscrambleSetting(ini.ReadString(kIni, QStringLiteral("SRVUSER"), {})), account.user);
    // Looks at the raw bytes instead of one key, so the plain password is found wherever in the
    // file it might stand.
    EXPECT_FALSE(ReadFileBytes(folder.file(QStringLiteral("KARVO.INI"))).contains(account.password.toUtf8()));

    // The restarted copy reaches the server and lays out the company's tables.
    const bool connected = WaitFor([&] {
        // Polled, because the new copy starts up in its own time. The first copy had only the
        // closed port, so this table shows that the restarted one connected with the new settings.
        return RunSqlClient(QStringLiteral("show tables like 'pnzbeall'"), database.name()).output.trimmed() ==
               QStringLiteral("pnzbeall");
    });
    // The copies are listed before they are ended, or there would be none left to count. The
    // assertion on their number comes after the ending, so that a failure does not leave a program
    // running.
    const QList<QStringList> copies = RunningCopies(folder.lodrim());
    EXPECT_TRUE(EndRunningCopies(folder.lodrim()));
    EXPECT_TRUE(connected) << folder.traceLines().join(u'\n').toStdString();
    ASSERT_EQ(copies.size(), 1);
    // Without its first entry the copy's command line must be RESTART and nothing else.
    EXPECT_EQ(copies[0].mid(1), QStringList{QStringLiteral("RESTART")});
}

TEST(ServerSettings, LeavingTheAdviceEndsTheProgramWithoutWritingSettings)
{
    TempProgramFolder folder;
    const QString closed = QString::number(UnusedLoopbackPort());
    WriteServerKeys(folder.file(QStringLiteral("KARVO.INI")), QStringLiteral("127.0.0.1"), closed,
                    QStringLiteral("root"), QString(), QStringLiteral("lodrim_nincs"));
    const QByteArray before = ReadFileBytes(folder.file(QStringLiteral("KARVO.INI")));
    folder.setPresses({QStringLiteral("bbnExit")});
    const auto run = folder.run(folder.lodrim(), {}, 60000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    // Leaving the advice must end the program for good: neither a running copy nor the restart
    // message may be found.
    EXPECT_TRUE(RunningCopies(folder.lodrim()).isEmpty());
    EXPECT_TRUE(folder.traceLines().filter(kRestartNeededText).isEmpty());
    // The start-up's own keys are written; the cash book's server keys are not.
    TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
    EXPECT_EQ(ini.ReadString(kIni, QStringLiteral("SRVPORT"), {}), closed);
    EXPECT_FALSE(before.isEmpty());
    // The cash book's settings write would have added its own section.
    EXPECT_EQ(ini.ReadString(QStringLiteral("LODRIM"), QStringLiteral("TOVIIF"), QStringLiteral("-")),
              QStringLiteral("-"));
}

} // namespace
