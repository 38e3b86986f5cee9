/*
 * Runs the start-up of the connection form and the opening of a company database against the test
 * server. Results are checked in the boxes shown, in the databases a separate client sees, and in
 * the mark in KARVO.INI that tells whether a server was ever reached. One fixture fills the
 * process-wide settings and restores them; a second builds on it with a creation script and a
 * random database name. Settings have to be changed before a form is made, and answers to boxes or
 * modal forms have to be arranged before the call that shows them.
 */
#include "dbaccess/karvodb.h"

#include "dbaccess/mysqlsetup.h"
#include "foundation/bigini.h"
#include "foundation/debuglog.h"
#include "foundation/karvodir.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/smtpserver.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

const QString kMaster = QString::fromLatin1(kSuiteMasterDatabase);

// In a `like` pattern an underscore stands for any character, so the output is also compared with
// the exact name.
bool DatabaseOnServer(const QString& name)
{
    return RunSqlClient(QStringLiteral("show databases like '%1'").arg(name)).output.trimmed() == name;
}

// A program folder as the start-up leaves it, on the test server; the
// process-wide settings and the current folder come back afterwards.
class SuiteStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir::setCurrent(program.path());
        const DbServerAccount& a = TestDbServer();
        TStartupSettings& s = StartupSettings;
        s.ProgramDir = program.path();
        s.WorkDir = program.path();
        s.SuiteServerHost = a.host;
        s.SuiteServerPort = QString::number(a.port);
        s.SuiteServerUser = a.user;
        s.SuiteServerPassword = a.password;
        s.ServerType = 0;
        // Each test starts as if no server had ever been reached; those that need the other case
        // set `I` themselves.
        s.ServerReachable.clear();
        s.DataAlias.clear();
    }
    void TearDown() override
    {
        // The process leaves the program folder here, while `program` still exists; the member is
        // destroyed only after this method.
        QDir::setCurrent(m_savedFolder);
        StartupSettings = m_saved;
    }
    // The default `-` tells a missing entry from one that is there but empty. The test of a server
    // never reached expects the empty one.
    QString Reachable() const
    {
        return TBigIniFile(program.file(QStringLiteral("KARVO.INI")))
            .ReadString(QStringLiteral("INI"), QStringLiteral("SQLSRVELERVE"), QStringLiteral("-"));
    }
    // A form whose buttons end nothing but the test's count.
    std::unique_ptr<TFormDB> Form()
    {
        auto form = std::make_unique<TFormDB>();
        // The callback holds a pointer to the fixture, so a form must not outlive its test.
        form->OnEndProgram = [this] { ++ends; };
        form->UseServerSettings();
        return form;
    }
    TempFolder program;
    int ends = 0;

private:
    // Both values are taken when the fixture is constructed, which is before SetUp overwrites the
    // settings and changes the folder. Taking them inside SetUp would need care with the order.
    TStartupSettings m_saved = StartupSettings;
    QString m_savedFolder = QDir::currentPath();
};

TEST_F(SuiteStart, InASuiteInstallationTheStartUpCreatesAMissingMasterDatabaseAndFlushesAtTheEnd)
{
    // The name of the master database is fixed, so one left by an earlier run would hide whether
    // the start-up creates it.
    RunSqlClient(QStringLiteral("drop database if exists ") + kMaster);
    WriteFileBytes(program.file(QStringLiteral("karvo.hlp")), "");
    {
        // The inner block ends the life of this object before the start-up reads the same file.
        TBigIniFile ini(program.file(QStringLiteral("KARVO.INI")));
        StartupSettings.ProgramDir = program.path();
        WriteServerAddress(ini, StartupSettings);
        ini.UpdateFile();
    }
    RegisterSuiteConnection();
    // No answer is scripted, so the offer to create the company database counts as refused, and
    // the database must still be missing afterwards.
    ScriptedDialogs boxes;
    RunStartupConfiguration(program.path());
    // The lines below go through this pointer, so the test stops here when there is no form.
    ASSERT_NE(FormDB, nullptr);
    EXPECT_TRUE(FormDBCreated);
    EXPECT_FALSE(FormDB->isVisible());
    EXPECT_TRUE(FormDB->DB0.Connected());
    EXPECT_TRUE(DatabaseOnServer(kMaster));
    EXPECT_EQ(Reachable(), QStringLiteral("I"));
    // Then the company database named by the per-user file is tested: the
    // default one is missing, and its creation is offered (refused here).
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("nem sikerül a KARVODAT001adatbázishoz csatlakozni!\r\n"
                                                    "megprobáljam létrehozni?"));
    EXPECT_FALSE(DatabaseOnServer(QStringLiteral("KARVODAT001")));

    FlushOnExit();
    EXPECT_EQ(FormDB, nullptr);
    EXPECT_FALSE(FormDBCreated);
    // The hooks belong to the whole process and would otherwise stay in force for the tests that
    // follow.
    SetSuiteConnectionHooks({});

    RunSqlClient(QStringLiteral("drop database if exists ") + kMaster);
}

TEST_F(SuiteStart, AServerNeverReachedGetsTheFirstUseTextAndTheCloseBoxLetsTheStartGoOn)
{
    StartupSettings.SuiteServerHost = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so the connection fails without touching the test server.
    StartupSettings.SuiteServerPort = QString::number(UnusedLoopbackPort());
    const QString expected = QStringLiteral(
        "ÜDVÖZÖLJÜK A KARVO KETTŐSKÖNYVITELI PROGRAM FELHASZNÁLÓI KÖZÖTT!\r\n\r\n"
        "A Karvo könyvelőprogram használatához el kell végezni a  Mysql adatbázis szerver üzembe helyezését, az "
        "alábbiak szerint:\r\n\r\nSZOKÁSOS TELEPÍTÉS (JAVASOLT):\r\n"
        "A \"Mysql szerver telepítése\" gomb használatával telepítheti a könyvelő programhoz mellékelt adatbázis "
        "kezelő rendszert erre a gépre.\r\n\r\n\r\n"
        "MEGLÉVŐ MYSQL SZERVER HASZNÁLATA (SZAKÉRTŐ FELHASZNÁLÓKNAK):\r\n"
        "Amennyiben egy már meglévő és üzemelő Mysql szervert szeretne használni a könyvelési adatainak "
        "kezelésére, akkor a \"Mysql szerver beállítások\" gombot használhatja a szerver eléréséhez szükséges "
        "adatok megadásához.");
    QString shown;
    bool appeared = false;
    // FormCreate does not return while the form is up, so the handler that reads and closes it is
    // set beforehand. `appeared` proves that it ran; otherwise an empty text would be the only
    // sign.
    WhenModal<TFormDB>(
        [&](TFormDB* form) {
            shown = form->memUzenet->toPlainText();
            form->reject(); // the window's close box
        },
        &appeared);
    auto form = Form();
    form->FormCreate();
    EXPECT_TRUE(appeared);
    // The text widget gives its lines back with a bare line feed, while the expected text has
    // carriage returns too.
    EXPECT_EQ(shown.replace(u'\n', QStringLiteral("\r\n")), expected);
    // Closing the window is not the same as leaving: the callback for ending the program must not
    // have been called.
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(FormDBCreated);
    EXPECT_EQ(Reachable(), QString());
}

TEST_F(SuiteStart, AServerReachedBeforeGetsTheFourCausesAndExitEndsTheProgram)
{
    StartupSettings.SuiteServerHost = QStringLiteral("127.0.0.1");
    const QString port = QString::number(UnusedLoopbackPort());
    StartupSettings.SuiteServerPort = port;
    StartupSettings.SuiteServerUser = QStringLiteral("root");
    // This mark alone selects the text on the causes of a lost connection instead of the first-use
    // text.
    StartupSettings.ServerReachable = QStringLiteral("I");
    QString shown;
    WhenModal<TFormDB>([&](TFormDB* form) {
        shown = form->memUzenet->toPlainText();
        form->bbnExit->click();
    });
    auto form = Form();
    form->FormCreate();
    EXPECT_EQ(shown, ServerUnreachableText(QStringLiteral("127.0.0.1"), port, QStringLiteral("root"),
                                           QStringLiteral("a könyvelőprogramot"),
                                           QStringLiteral("a könyvelő programhoz"))
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("amelyiken a könyvelőprogramot futtatjuk.")));
    EXPECT_EQ(ends, 1);
    // Failing to connect now does not erase the mark. The test wrote no KARVO.INI itself, so the
    // `I` comes from the form.
    EXPECT_EQ(Reachable(), QStringLiteral("I"));
}

TEST_F(SuiteStart, TheInstallButtonAsksWhenAServerWasReachedBeforeAndNoKeepsTheFormUp)
{
    // No server program on this PATH: the question is the one for a server reached before.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    StartupSettings.ServerReachable = QStringLiteral("I");
    auto form = Form();
    form->show();
    ScriptedDialogs boxes({NoAnswerButton});
    form->bbnTelepit->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("A Mysql szerver nem körültekintő módon végzett "
                                                                "(újra)telepítése")));
    // After No the program goes on and the form stays, so the user can still choose another
    // button.
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(form->isVisible());
    // PATH belongs to the process, so later tests need the old value back.
    qputenv("PATH", path);
}

// Adds what creating a company database needs: the script in the program folder and a name of its
// own for each test, dropped at the end whether or not the test created it.
class CompanyTest : public SuiteStart {
protected:
    void SetUp() override
    {
        SuiteStart::SetUp();
        QDir().mkpath(program.file(QStringLiteral("Create")));
        // Looked up as "create/create1.sql", found ignoring case.
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("dbaccess/create/create1.sql")),
                                program.file(QStringLiteral("Create/CREATE1.SQL"))));
        // Letters, digits and underscores only, so the name can stand unquoted in the SQL
        // statements. The random part keeps runs on the same server apart.
        name = QStringLiteral("lodrim_suite_%1").arg(QRandomGenerator::global()->bounded(1u << 30));
    }
    // The form as its creation leaves it: the master connection open.
    std::unique_ptr<TFormDB> Form()
    {
        // This hides the Form of the base class rather than overriding it; a test that wants the
        // master connection left closed calls the base one by name. The connection goes to
        // `mysql`, which exists on the server before any company database does.
        auto form = SuiteStart::Form();
        form->DB0.SetDatabasename(QStringLiteral("mysql"));
        form->DB0.SetConnected(true);
        return form;
    }
    void TearDown() override
    {
        // Must come before the base class restores the settings and tolerates a missing database,
        // because answering No creates none.
        RunSqlClient(QStringLiteral("drop database if exists ") + name);
        SuiteStart::TearDown();
    }
    QString name;
};

TEST_F(CompanyTest, AMissingCompanyDatabaseIsCreatedFromTheScriptOnYes)
{
    auto form = Form();
    ScriptedDialogs boxes({YesButton});
    form->ConnectCompanyDb(name);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("nem sikerül a ") + name + QStringLiteral("adatbázishoz csatlakozni!\r\nmegprobáljam "
                                                                       "létrehozni?"));
    // No is the default, so pressing Enter by habit creates nothing.
    EXPECT_EQ(boxes.shown()[0].defaultButton, NoAnswerButton);
    // The stored name has a semicolon inside it, which shows that the script is not cut at every
    // semicolon. Both tables being there shows that it ran to its end.
    EXPECT_EQ(RunSqlClient(QStringLiteral("select kod, nev from ceg; show tables"), name).output,
              QStringLiteral("12:30\tKőműves; Kft\nceg\nnaplo\n"));
    EXPECT_FALSE(form->DB1.Connected());
}

TEST_F(CompanyTest, NoCreatesNothingAndABrokenScriptIsReported)
{
    {
        // The block ends the first form and its scripted answers before the second pair is set up.
        auto form = Form();
        ScriptedDialogs boxes({NoAnswerButton});
        form->ConnectCompanyDb(name);
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_FALSE(DatabaseOnServer(name));
    }
    // The first statement is valid and the second is not, so the failure comes when the script has
    // already begun to work.
    WriteFileBytes(program.file(QStringLiteral("Create/CREATE1.SQL")), "create table ok (a int);\r\ncreate tabel x;\r\n");
    auto form = Form();
    ScriptedDialogs boxes({YesButton});
    form->ConnectCompanyDb(name);
    // The first box is the question, the second the report of the failure.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith(QStringLiteral("nem sikerült a ") + name +
                                                 QStringLiteral(" adatbázist létrehozni.\r\nMySQL Error ")))
        << boxes.shown()[1].text.toStdString();
    EXPECT_FALSE(form->DB1.Connected());
}

// The old behaviour dropped any database it could not open and made it anew.
TEST_F(CompanyTest, ADatabaseThatExistsButIsNotGrantedIsNeverDropped)
{
    TestDatabase existing;
    existing.exec(QStringLiteral("create table penztar (bizszam char(10)); insert into penztar values ('000001')"));
    const QString user = QStringLiteral("kv_nogrant");
    const QString password = QStringLiteral("np_%1").arg(QRandomGenerator::global()->bounded(1u << 30));
    // The server tells accounts apart by host as well as by name, so both ways a local client can
    // appear are covered. `or replace` copes with accounts left by an earlier run.
    for (const char* host : {"localhost", "127.0.0.1"})
        RunSqlAsServerAdmin(QStringLiteral("create or replace user '%1'@'%2' identified by '%3'")
                         .arg(user, QString::fromLatin1(host), password));
    StartupSettings.SuiteServerUser = user;
    StartupSettings.SuiteServerPassword = password;
    {
        // The base Form is used because this account has no rights with which to open the master
        // connection.
        auto form = SuiteStart::Form();
        // Yes is ready for two questions, so if creation were offered it would be accepted and the
        // loss would show. Only one box is expected, and it is an error report.
        ScriptedDialogs boxes({YesButton, YesButton});
        form->ConnectCompanyDb(existing.name());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("HIBA!"));
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("nem sikerül a ") + existing.name() +
                                                     QStringLiteral("adatbázishoz csatlakozni!\r\nMySQL Error ")));
        // The server's error text is passed on to the user, but the password must not be in it.
        EXPECT_FALSE(boxes.shown()[0].text.contains(password));
    }
    // The row written before the attempt proves that the database was neither dropped nor made
    // anew.
    EXPECT_EQ(existing.exec(QStringLiteral("select bizszam from penztar")), QStringLiteral("000001\n"));
    // Accounts belong to the server, not to the test database, so they are removed separately.
    for (const char* host : {"localhost", "127.0.0.1"})
        RunSqlAsServerAdmin(QStringLiteral("drop user if exists '%1'@'%2'").arg(user, QString::fromLatin1(host)));
}

} // namespace
