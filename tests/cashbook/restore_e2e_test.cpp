// The real cash book's backup and restore driven by the keyboard alone, on an
// X server without a window manager, against the private database server.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace karvo::test {
namespace {

// Every row of the company tables, in a fixed order.
QString CompanyRows(const QString& database)
{
    const ClientResult result = RunSqlClient(QStringLiteral("SELECT * FROM penztar ORDER BY bizszam; "
                                                            "SELECT * FROM partner ORDER BY pazon; "
                                                            "SELECT * FROM pnzbeall;"),
                                             database);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return result.output;
}

QString Sql(const Installation& inst, const QString& statement)
{
    return RunSqlClient(statement, inst.database.name()).output.trimmed();
}

// The company made by a first start, with `vouchers` vouchers and a few
// hundred partners.
void MakeCompany(const Installation& inst, int vouchers)
{
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    ASSERT_TRUE(WaitFor([&] { return Sql(inst, QStringLiteral("select count(*) from pnzbeall")) == u"1"; }));
    Installation::end(*app);
    inst.database.exec(QStringLiteral("UPDATE pnzbeall SET cegnev='Próba Kft.';"
                                      "INSERT INTO penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg) "
                                      "SELECT 200000 + seq, '20260501', IF(MOD(seq, 2), 'Bevétel', 'Kiadás'), "
                                      "'Kovács Ödön', CONCAT('tétel ', seq), seq, seq FROM seq_1_to_%1;"
                                      "INSERT INTO partner (pazon, pnev1, varos, cim) SELECT LPAD(seq, 8, '0'), "
                                      "CONCAT('Partner ', seq, ' Kft.'), 'Győr', CONCAT('Fő utca ', seq) "
                                      "FROM seq_1_to_300;")
                               .arg(vouchers));
}

// Chooses the archive in the real file dialog by the keyboard, then waits
// for the form captioned `form` to have the keyboard.
bool ChooseArchive(const Installation& inst, const QString& dialogTitle, const QString& path, const QString& form)
{
    const auto inDialog = [&](const QString&) { return inst.folder.keyboardState().window == dialogTitle; };
    if (!inst.folder.waitForKeyboard(QStringLiteral("fileNameEdit"), inDialog))
        return false;
    inst.x.keys({QStringLiteral("ctrl+a")});
    inst.x.type(path);
    inst.x.keys({QStringLiteral("Return")});
    return inst.folder.waitForKeyboardIn(form);
}

bool Traced(const Installation& inst, const QString& line)
{
    return WaitFor([&] { return inst.folder.traceLines().contains(line); }, 180000);
}

// The server tools `parent` started that still run (ended ones that nobody
// reaped yet count as ended).
QList<qint64> RunningToolsOf(qint64 parent)
{
    QList<qint64> tools;
    for (const ProcessInfo& process : Processes())
        if (process.parent == parent && process.state != 'Z' &&
            (process.name == "mariadb" || process.name == "mysql"))
            tools << process.pid;
    return tools;
}

bool Running(qint64 pid)
{
    const ProcessInfo process = ProcessOf(pid);
    return process.pid != 0 && process.state != 'Z';
}

// The databases named after the company (its own, its restores' scratch
// databases); other tests' databases come and go meanwhile.
std::string Databases(const Installation& inst)
{
    return RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '%%1%'").arg(inst.database.name())).output.toStdString();
}

TEST(RestoreEndToEnd, ABackupMadeAndRestoredByTheKeyboardBringsBackEveryRowAndTheProgramComesBackWithTheCompany)
{
    Installation inst;
    MakeCompany(inst, 400);
    const QString archive = inst.folder.file(QStringLiteral("mentes/proba.zip"));
    QDir().mkpath(QFileInfo(archive).path());
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();

    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("m"))) << inst.trace();
    ASSERT_TRUE(ChooseArchive(inst, QStringLiteral("Mentés"), archive, QStringLiteral("Adatbázis mentés")))
        << inst.trace();
    inst.x.keys({QStringLiteral("alt+s")});
    ASSERT_TRUE(Traced(inst, QStringLiteral("ÜZENET | Mentés elkészült. | ok"))) << inst.trace();
    ASSERT_TRUE(QFileInfo(archive).isFile());
    const QString saved = CompanyRows(inst.database.name());
    const std::string databases = Databases(inst);

    inst.database.exec(QStringLiteral("DELETE FROM penztar WHERE kibe = 'Kiadás'; UPDATE partner SET varos = 'Pécs';"
                                      "INSERT INTO partner (pazon, pnev1) VALUES ('99999999', 'Új');"
                                      "UPDATE pnzbeall SET kovbe = kovbe + 5;"));
    ASSERT_NE(CompanyRows(inst.database.name()), saved);

    // The chosen archive's form has the keyboard once the file dialog is gone.
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(inst.title())) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("t"))) << inst.trace();
    ASSERT_TRUE(ChooseArchive(inst, QStringLiteral("Töltés"), archive, QStringLiteral("Adatbázis visszaállítás")))
        << inst.trace();
    inst.x.keys({QStringLiteral("alt+s")});
    ASSERT_TRUE(Traced(inst, QStringLiteral("ÜZENET | Visszatöltés kész. | ok"))) << inst.trace();
    EXPECT_EQ(CompanyRows(inst.database.name()), saved);
    EXPECT_EQ(Databases(inst), databases);

    // The program reads everything afresh in a new copy, on the same company.
    ASSERT_TRUE(app->waitForFinished(60000)) << inst.trace();
    ASSERT_TRUE(WaitFor([&] { return RunningCopies(inst.folder.lodrim()).size() == 1; })) << inst.trace();
    EXPECT_TRUE(RunningCopies(inst.folder.lodrim()).constFirst().contains(QStringLiteral("RESTART")));
    EXPECT_TRUE(inst.windowShown()) << inst.trace();
    EXPECT_TRUE(EndRunningCopies(inst.folder.lodrim()));
}

TEST(RestoreEndToEnd, ACopyKilledDuringTheLoadOfALargeBackupLeavesNothingOnceItStartsAgain)
{
    Installation inst;
    MakeCompany(inst, 300000);
    const QString archive = inst.folder.file(QStringLiteral("nagy.zip"));
    WriteFileBytes(inst.folder.fileAnswersPath(), (archive + u'\n' + archive + u'\n').toUtf8());
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("m"))) << inst.trace();
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Adatbázis mentés"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+s")});
    ASSERT_TRUE(Traced(inst, QStringLiteral("ÜZENET | Mentés elkészült. | ok"))) << inst.trace();
    const QString saved = CompanyRows(inst.database.name());
    const std::string databases = Databases(inst);

    ASSERT_TRUE(inst.folder.waitForKeyboardIn(inst.title())) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("t"))) << inst.trace();
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Adatbázis visszaállítás"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+s")});
    QList<qint64> tools;
    ASSERT_TRUE(WaitFor([&] {
        tools = RunningToolsOf(app->processId());
        return !tools.isEmpty();
    }, 180000)) << inst.trace();
    ASSERT_NE(Databases(inst), databases); // the load runs into its scratch database
    app->kill();
    ASSERT_TRUE(app->waitForFinished(10000));
    // The server tool does not go on alone.
    EXPECT_TRUE(WaitFor([&] { return !Running(tools.constFirst()); })) << tools.constFirst();

    app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    EXPECT_TRUE(WaitFor([&] { return Databases(inst) == databases; })) << Databases(inst);
    const QString work = inst.folder.file(QStringLiteral("work") + inst.database.name() + u'/');
    EXPECT_TRUE(WaitFor([&] {
        const QStringList left = QDir(work).entryList({QStringLiteral("dbment.sql"), QStringLiteral("karvo-client-*")},
                                                      QDir::Files);
        return left.isEmpty();
    })) << QDir(work).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(CompanyRows(inst.database.name()), saved);
    Installation::end(*app);
}

TEST(RestoreEndToEnd, AnEndRequestWhileTheRestoreFormIsOpenEndsTheProgramAndStartsNoOtherCopy)
{
    Installation inst;
    MakeCompany(inst, 10);
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("t"))) << inst.trace();
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("fileNameEdit"))) << inst.trace();
    ::kill(pid_t(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(30000)) << inst.trace();
    // A restart would have started its copy before this one ended.
    EXPECT_EQ(RunningCopies(inst.folder.lodrim()).size(), 0) << inst.trace();
    EndRunningCopies(inst.folder.lodrim());
}

} // namespace
} // namespace karvo::test
