#include "dbaccess/sqldump.h"

#include "dbaccess/sqldriver.h"
#include "platform/codec1250.h"
#include "platform/process.h"
#include "tests/dbaccess/dbtest.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>


using namespace karvo;
using namespace karvo::test;

namespace {

// Holds ő and ű, which Latin-1 lacks, so a wrong character set on the way shows. FillCompany
// inserts the same text, and the two must stay equal for the restore test to pass.
const QString kAccented = QStringLiteral("Árvíztűrő tükörfúrógép ŐőŰű");

void FillCompany(const TestDatabase& db)
{
    db.exec(QStringLiteral(
        "CREATE TABLE penztar (bizszam char(10), nev char(30), osszeg numeric(14,2));"
        "CREATE TABLE partner (pazon char(8), nev char(40));"
        "INSERT INTO penztar VALUES ('0000000001', 'Árvíztűrő tükörfúrógép ŐőŰű', 1500.50), ('0000000002', 'x''y', -3);"
        "INSERT INTO partner VALUES ('00000001', 'Kovács Ödön');"));
}

// The server lists each table as database.table, so the database name is replaced to leave only
// tables and sums. EXTENDED reads every row, so a changed value changes the sum.
QString Checksums(const TestDatabase& db)
{
    return RunSqlClient(QStringLiteral("CHECKSUM TABLE penztar, partner EXTENDED"), db.name())
        .output.replace(db.name(), QStringLiteral("DB"));
}

// The scratch databases of restores into `live`.
QStringList ScratchDatabases(const QString& live)
{
    return RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '#rst\\_%1\\_%'").arg(live))
        .output.split(u'\n', Qt::SkipEmptyParts);
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A filled test company, its dump made by our own backup ("good.sql" in
// the work folder), and a voucher stored after that.
class DumpedCompany : public ::testing::Test {
protected:
    TestDatabase db;
    std::unique_ptr<TUniSQLDatabase> connection;
    TempFolder work;
    TempFolder program;
    QByteArray good;
    DumpedCompany()
    {
        FillCompany(db);
        connection = ConnectTo(db.name());
        ScriptedDialogs dialogs;
        EXPECT_TRUE(SqlDump(*connection, work.file(QStringLiteral("good.sql")), {}, program.path()));
        good = ReadFileBytes(work.file(QStringLiteral("good.sql")));
        db.exec(QStringLiteral("INSERT INTO penztar VALUES ('0000000003', 'after the backup', 1)"));
    }
};

struct Statuses {
    QStringList texts;
    // The callback keeps a pointer to this object, so the object must outlive the call it is
    // passed to.
    SqlStatusProc proc() { return [this](const QString& text) { texts << text; }; }
};

} // namespace

TEST(SqlDump, DumpsAndRestoresTheDatabaseWithItsTextsAndLeavesNoPasswordFile)
{
    TestDatabase db;
    FillCompany(db);
    const QString before = Checksums(db);
    auto connection = ConnectTo(db.name());
    TempFolder work;
    TempFolder program;
    ScriptedDialogs dialogs;
    Statuses status;

    ASSERT_TRUE(SqlDump(*connection, work.file(QStringLiteral("dbment.sql")), status.proc(), program.path()));
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("SQLdump készül.."), QStringLiteral("SQLdump elkészült.")}));
    EXPECT_TRUE(IsCompleteDump(work.file(QStringLiteral("dbment.sql"))));
    EXPECT_EQ(FilesIn(work.path()), QStringList{QStringLiteral("dbment.sql")}) << "the option file is gone";
    EXPECT_EQ(FilesIn(program.path()), QStringList{}) << "dbdump.bat is deleted after a good run";
    EXPECT_TRUE(dialogs.shown().empty());

    // The database changes and loses a table; the restore brings it back.
    db.exec(QStringLiteral("UPDATE penztar SET nev = 'elrontva'; DROP TABLE partner; CREATE TABLE extra (a int)"));
    status.texts.clear();
    ASSERT_TRUE(SqlRestore(*connection, work.file(QStringLiteral("dbment.sql")), status.proc(), program.path()));
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("Sql visszatöltés folyamatban.."),
                                         QStringLiteral("Sql visszatöltés elkészült.")}));
    EXPECT_EQ(Checksums(db), before);
    EXPECT_EQ(db.exec(QStringLiteral("SELECT nev FROM penztar ORDER BY bizszam")),
              kAccented + QStringLiteral("\nx'y\n"));
    EXPECT_EQ(db.exec(QStringLiteral("SHOW TABLES")), QStringLiteral("extra\npartner\npenztar\n"))
        << "tables the dump does not hold stay";
    EXPECT_EQ(FilesIn(work.path()), QStringList{QStringLiteral("dbment.sql")});
    EXPECT_EQ(FilesIn(program.path()), QStringList{});
    EXPECT_TRUE(ScratchDatabases(db.name()).isEmpty());
    EXPECT_TRUE(connection->Connected());
}

// A single-byte company's code page 1250 bytes come back from its backup
// unchanged, every byte above 0x7F included.
TEST(SqlDump, ASingleByteCompanyComesBackByteForByte)
{
    for (const char* set : {"latin1", "cp1250"}) {
        SCOPED_TRACE(set);
        TestDatabase db(QString::fromLatin1(set), QString::fromLatin1(set) + QStringLiteral("_general_ci"));
        db.exec(QStringLiteral("CREATE TABLE penztar (bizszam char(10), nev char(130)) CHARACTER SET %1;"
                               "CREATE TABLE partner (pazon char(8), pnev1 char(40)) CHARACTER SET %1;"
                               "INSERT INTO penztar VALUES ('1', UNHEX('%2'));"
                               "INSERT INTO partner VALUES ('1', UNHEX('%3'));")
                    .arg(QString::fromLatin1(set))
                    .arg(QString::fromLatin1(ToCp1250(kAccented).toHex().toUpper()))
                    .arg(QString::fromLatin1(ToCp1250(QStringLiteral("ÁÉÍÓÖŐÚÜŰ áéíóöőúüű – € „”")).toHex().toUpper())));
        const QString before = db.exec(QStringLiteral("SELECT HEX(nev) FROM penztar; SELECT HEX(pnev1) FROM partner"));
        auto connection = ConnectTo(db.name());
        ASSERT_TRUE(connection->Handle()->SingleByte());
        TempFolder work;
        TempFolder program;
        ScriptedDialogs dialogs;
        ASSERT_TRUE(SqlDump(*connection, work.file(QStringLiteral("dbment.sql")), {}, program.path()));
        db.exec(QStringLiteral("UPDATE penztar SET nev = 'x'; UPDATE partner SET pnev1 = 'x'"));
        ASSERT_TRUE(SqlRestore(*connection, work.file(QStringLiteral("dbment.sql")), {}, program.path()));
        EXPECT_EQ(db.exec(QStringLiteral("SELECT HEX(nev) FROM penztar; SELECT HEX(pnev1) FROM partner")), before);
        EXPECT_EQ(db.exec(QStringLiteral("SELECT HEX(pnev1) FROM partner")),
                  QStringLiteral("C1C9CDD3D6D5DADCDB20E1E9EDF3F6F5FAFCFB20962080208494\n"));
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

TEST(SqlDump, AWrongPasswordFailsTheDumpLeavesTheScriptWithoutPasswordAndNoOutput)
{
    TestDatabase db;
    FillCompany(db);
    auto connection = ConnectTo(db.name());
    // Set after connecting, so the open connection keeps working and only the dump logs in with
    // it. The quotes, space and backslash also test how the password is written to the option
    // file.
    connection->Setpassword(QStringLiteral("wr'ong \"pass\\word"));
    TempFolder work;
    TempFolder program;
    ScriptedDialogs dialogs;
    Statuses status;
    EXPECT_FALSE(SqlDump(*connection, work.file(QStringLiteral("dbment.sql")), status.proc(), program.path()));
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("SQLdump készül.."),
                                         QStringLiteral("Hiba történt az sqldump.exe futása közben.")}));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Hiba történt az sqldump.exe futása közben."));
    EXPECT_EQ(FilesIn(work.path()), QStringList{}) << "no dump and no option file";
    ASSERT_EQ(FilesIn(program.path()), QStringList{QStringLiteral("dbdump.bat")});
    const QByteArray script = ReadFileBytes(program.file(QStringLiteral("dbdump.bat")));
    // The script is left on disk after a failure, so neither the password nor even the word pass
    // may be in it.
    EXPECT_FALSE(script.contains("pass")) << script.constData();
    EXPECT_FALSE(script.contains(TestDbServer().password.toUtf8()));
    EXPECT_TRUE(script.contains("'--add-drop-table'"));
    // The -- ends the options, so a database name is not taken for one even if it starts with a
    // dash.
    EXPECT_TRUE(script.contains(("'--' '" + db.name() + "'").toUtf8()));
    // The script is a valid sh script.
    EXPECT_EQ(RunProgramAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), program.file(QStringLiteral("dbdump.bat"))}), 0);
}

TEST_F(DumpedCompany, RefusedScriptsLeaveTheDatabaseAndTheMachineAsTheyWere)
{
    const QString before = Checksums(db);
    const QString marker = work.file(QStringLiteral("touched"));

    const qsizetype completion = good.lastIndexOf("-- Dump completed");
    ASSERT_GT(completion, 0);
    struct Case {
        const char* what;
        QByteArray script;
        QString password;
    };
    const Case cases[] = {
        {"a truncated dump", good.left(good.size() / 2), {}},
        {"a dump cut before its completion line", good.left(completion), {}},
        {"a client command in the dump", good.left(completion) + "\\! touch " + marker.toUtf8() + "\n" + good.mid(completion), {}},
        {"a system command in the dump", good.left(completion) + "system touch " + marker.toUtf8() + "\n" + good.mid(completion), {}},
        {"a failing statement", good.left(completion) + "INSERT INTO nowhere VALUES (1);\n" + good.mid(completion), {}},
        {"a wrong password", good, QStringLiteral("wrong")},
        {"an empty file", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(work.file(QStringLiteral("dbment.sql")), c.script);
        auto restoring = ConnectTo(db.name());
        if (!c.password.isEmpty())
            restoring->Setpassword(c.password);
        ScriptedDialogs dialogs;
        Statuses status;
        EXPECT_FALSE(SqlRestore(*restoring, work.file(QStringLiteral("dbment.sql")), status.proc(), program.path()))
            << c.what;
        EXPECT_EQ(Checksums(db), before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(marker)) << c.what;
        EXPECT_EQ(dialogs.shown().size(), 1u) << c.what;
        EXPECT_TRUE(ScratchDatabases(db.name()).isEmpty()) << c.what;
        EXPECT_EQ(FilesIn(work.path()), (QStringList{QStringLiteral("dbment.sql"), QStringLiteral("good.sql")})) << c.what;
        ASSERT_FALSE(status.texts.isEmpty());
        EXPECT_NE(status.texts.back(), QStringLiteral("Sql visszatöltés elkészült.")) << c.what;
    }

    ScriptedDialogs dialogs;
    Statuses status;
    EXPECT_FALSE(SqlRestore(*connection, work.file(QStringLiteral("missing.sql")), status.proc(), program.path()));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, work.file(QStringLiteral("missing.sql")) + QStringLiteral(" állomány nem elérhető."));
    EXPECT_EQ(Checksums(db), before);
}

TEST(SqlDump, CompleteDumpsAndShellQuoting)
{
    TempFolder folder;
    struct Case {
        QByteArray text;
        bool complete;
    };
    // The completion line has to be the last line with text: blank lines, CR LF endings or a
    // missing final newline are fine, but one more statement after it makes the dump incomplete.
    const Case cases[] = {
        {"CREATE TABLE a (b int);\n-- Dump completed on 2024-01-05 10:00:00\n", true},
        {"x\r\n-- Dump completed on 2024-01-05 10:00:00\r\n\r\n", true},
        {"-- Dump completed", true},
        {"CREATE TABLE a (b int);\n", false},
        {"-- Dump completed on x\nINSERT INTO a VALUES (1);\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.file(QStringLiteral("d.sql")), c.text);
        EXPECT_EQ(IsCompleteDump(folder.file(QStringLiteral("d.sql"))), c.complete) << c.text.constData();
    }
    EXPECT_FALSE(IsCompleteDump(folder.file(QStringLiteral("none.sql"))));

    // Mixes both kinds of quotes, a command substitution, backticks, a backslash and shell
    // operators, so a gap in the quoting changes the text or runs something.
    const QString hostile = QStringLiteral("a'b \"c\" $(touch x) `d` \\ é;|&");
    TempFolder out;
    const QString result = out.file(QStringLiteral("r.txt"));
    RunProgramAndWait(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("printf %s ") + ShellQuoted(hostile) + QStringLiteral(" > ") +
                                                 ShellQuoted(result)},
                      WaitMode::Block, out.path());
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(result)), hostile);
    // The shell runs in this folder, so touch x would leave a file x here if the substitution were
    // carried out.
    EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("r.txt")});
}

TEST_F(DumpedCompany, OnlyTheStatementsOfOneDatabasesTableDumpRunAndAnyOtherRefusesTheWholeFile)
{
    TestDatabase other;
    other.exec(QStringLiteral("CREATE TABLE pnzbeall (cegnev char(60)); INSERT INTO pnzbeall VALUES ('Másik Kft.')"));
    const QString before = Checksums(db);
    const QString usersBefore = RunSqlClient(QStringLiteral("SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES")).output;
    const QByteArray outfile = work.file(QStringLiteral("outfile.txt")).toUtf8();
    const QByteArray otherName = other.name().toUtf8();
    const qsizetype completion = good.lastIndexOf("-- Dump completed");
    ASSERT_GT(completion, 0);
    const int completionLine = int(good.left(completion).count('\n')) + 1;

    // Each refused statement begins on the hostile text's first line.
    const QByteArray cases[] = {
        "DROP DATABASE IF EXISTS " + otherName + ";",
        "CREATE DATABASE lo_x;",
        "CREATE TABLE " + otherName + ".pnzbeall (a int);",
        "CREATE TABLE `" + otherName + "`.`x` (a int);",
        "UPDATE " + otherName + ".pnzbeall SET cegnev='Feltörve';",
        "UPDATE penztar SET nev='x';",
        "INSERT INTO " + otherName + ".pnzbeall VALUES ('x');",
        "INSERT INTO penztar (nev) SELECT cegnev FROM " + otherName + ".pnzbeall;",
        "INSERT INTO penztar (nev) VALUES ((SELECT cegnev FROM " + otherName + ".pnzbeall));",
        "INSERT INTO penztar (nev) VALUES (LOAD_FILE('/etc/hostname'));",
        "USE " + otherName + ";\nDROP TABLE pnzbeall;",
        "SELECT * FROM penztar INTO OUTFILE '" + outfile + "';",
        "CREATE TABLE loot (a text); LOAD DATA LOCAL INFILE '" + TestDbServer().clientConfig.toUtf8() +
            "' INTO TABLE loot;",
        "CREATE USER 'kv_hostile'@'localhost' IDENTIFIED BY 'x';\nGRANT ALL ON *.* TO 'kv_hostile'@'localhost';",
        "/*!50000 DROP DATABASE " + otherName + " */;",
        "/*!DROP DATABASE " + otherName + "*/;",
        "SET sql_mode='NO_BACKSLASH_ESCAPES';\nINSERT INTO penztar (nev) VALUES ('x\\'); DROP DATABASE " + otherName +
            "; -- ');",
        "SET NAMES gbk;",
        "SET GLOBAL general_log = 1;",
        "SET @x = 'NO_BACKSLASH_ESCAPES';",
        "DELIMITER ;;",
        "\\! touch " + outfile,
        "CREATE TABLE far (a int) ENGINE=MyISAM DATA DIRECTORY='/tmp';",
        "CREATE TABLE far (a int) ENGINE=CONNECT TABLE_TYPE=DOS FILE_NAME='/etc/hostname';",
        "CREATE TABLE copy SELECT * FROM " + otherName + ".pnzbeall;",
        "DO SLEEP(1);",
        "CALL " + otherName + ".p();",
        "INSERT INTO penztar (nev) VALUES ('" + QByteArray(5 * 1024 * 1024, 'a') + "');",
        "INSERT INTO penztar (nev) VALUES ('unterminated);",
    };
    for (const QByteArray& hostile : cases) {
        const QByteArray what = hostile.left(80);
        WriteFileBytes(work.file(QStringLiteral("dbment.sql")), good.left(completion) + hostile + "\n" + good.mid(completion));
        ScriptedDialogs dialogs;
        Statuses status;
        EXPECT_FALSE(SqlRestore(*connection, work.file(QStringLiteral("dbment.sql")), status.proc(), program.path()))
            << what.constData();
        EXPECT_EQ(Checksums(db), before) << what.constData() << ": the statements before it did not run either";
        EXPECT_EQ(other.exec(QStringLiteral("SELECT cegnev FROM pnzbeall")), QStringLiteral("Másik Kft.\n"))
            << what.constData();
        EXPECT_EQ(RunSqlClient(QStringLiteral("SHOW DATABASES LIKE 'lo\\_x'")).output, QString()) << what.constData();
        EXPECT_EQ(RunSqlClient(QStringLiteral("SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES")).output,
                  usersBefore)
            << what.constData();
        EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(outfile))) << what.constData();
        ASSERT_EQ(dialogs.shown().size(), 1u) << what.constData();
        EXPECT_TRUE(dialogs.shown()[0].text.startsWith(
            QStringLiteral("dbment.sql nem egy adatbázis tábláinak mentése, nem tölthető vissza: a(z) %1. sorban")
                .arg(completionLine)))
            << what.constData() << ": " << dialogs.shown()[0].text.toStdString();
        EXPECT_TRUE(dialogs.shown()[0].text.endsWith(QStringLiteral("Az adatbázis nem változott.")));
        EXPECT_EQ(status.texts.back(), dialogs.shown()[0].text);
        EXPECT_EQ(FilesIn(work.path()), (QStringList{QStringLiteral("dbment.sql"), QStringLiteral("good.sql")}))
            << what.constData();
    }
    EXPECT_TRUE(ScratchDatabases(db.name()).isEmpty());
}

TEST(SqlRestore, AnOlderToolsDumpAndCommentsAndStringsThatOnlyLookLikeStatementsLoad)
{
    TestDatabase db;
    TestDatabase other;
    other.exec(QStringLiteral("CREATE TABLE pnzbeall (cegnev char(60)); INSERT INTO pnzbeall VALUES ('Másik Kft.')"));
    const QByteArray old = ReadFileBytes(FixturePath(QStringLiteral("dbaccess/olddump.sql")));
    const qsizetype completion = old.lastIndexOf("-- Dump completed");
    const QByteArray otherName = other.name().toUtf8();
    // Read as the server reads them, these run nothing.
    const QByteArray harmless = "/* DROP DATABASE " + otherName + "; */\n# DROP DATABASE " + otherName +
                                ";\n-- DROP DATABASE " + otherName + ";\nINSERT INTO partner VALUES ('2', 'x\\'); DROP "
                                "DATABASE " + otherName + "; -- ');\n";
    TempFolder work;
    TempFolder program;
    WriteFileBytes(work.file(QStringLiteral("dbment.sql")), old.left(completion) + harmless + old.mid(completion));
    auto connection = ConnectTo(db.name());
    ScriptedDialogs dialogs;
    ASSERT_TRUE(SqlRestore(*connection, work.file(QStringLiteral("dbment.sql")), {}, program.path()));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(db.exec(QStringLiteral("SELECT bizszam, nev, osszeg FROM penztar ORDER BY bizszam")),
              QStringLiteral("0000000001\tKovács 'Ödön'\t1500.50\n0000000002\tx;y -- z\t-3.00\n0000000003\tNULL\t0.00\n"));
    EXPECT_EQ(db.exec(QStringLiteral("SELECT pazon, LEFT(nev, 18) FROM partner ORDER BY pazon")),
              QStringLiteral("00000001\tFehér Ágnes\n2\tx'); DROP DATABASE\n"));
    EXPECT_EQ(other.exec(QStringLiteral("SELECT cegnev FROM pnzbeall")), QStringLiteral("Másik Kft.\n"));
}

TEST(SqlDump, ADumpWaitingForAnotherSessionsLockKeepsTheEventsRunningAndIsEndedAfterItsTimeOut)
{
    TestDatabase db;
    FillCompany(db);
    auto connection = ConnectTo(db.name());
    auto writer = ConnectTo(db.name());
    const auto run = [&](const QString& statement) {
        TUniSQLQuery query;
        query.SetDatabase(writer.get());
        query.SetSQL({statement});
        query.ExecSQL();
    };
    TempFolder work;
    TempFolder program;
    const QString output = work.file(QStringLiteral("dbment.sql"));

    // The lock is released by an event that only comes while the dump waits.
    run(QStringLiteral("LOCK TABLES penztar WRITE"));
    bool released = false;
    QTimer::singleShot(500, [&] {
        run(QStringLiteral("UNLOCK TABLES"));
        released = true;
    });
    {
        ScriptedDialogs dialogs;
        EXPECT_TRUE(SqlDump(*connection, output, {}, program.path(), 60000));
        EXPECT_TRUE(released);
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(QFileInfo(output).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{})
            << "every voucher of the company: the owner's alone";
    }

    run(QStringLiteral("LOCK TABLES penztar WRITE"));
    ScriptedDialogs dialogs;
    Statuses status;
    EXPECT_FALSE(SqlDump(*connection, output, status.proc(), program.path(), 1500));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("A mentőprogram 2 másodpercig nem haladt (valószínűleg egy másik program zárolja a "
                             "táblákat), ezért leállítottam. A mentés nem készült el."));
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(FilesIn(work.path()), QStringList{}) << "no password file either";
    run(QStringLiteral("UNLOCK TABLES"));
}
