/*
 * Starts the cash book's data module against a real database server and checks which company
 * database it settles on, which tables and settings row it leaves there, and what it writes back
 * to the settings files. A fixture test writes the main settings file, prepares answers for
 * expected dialogs, and then runs the module's FormCreate, directly or through StartAndCreate. The
 * outcome is read from three sides: SQL on the server, the global settings record PnzBeall, and
 * the settings files. The module, the list of shown dialogs and the end counter live in the
 * fixture, so a test with several starts resets the module and compares against counts taken
 * beforehand.
 */
#include "cashbook/penzdb.h"
#include "foundation/bigini.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/cashbook/cashbook_testing.h"
#include "tests/foundation/modal_helper.h"

#include <QDir>

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Caption and text in one string, joined by a bar, because the tests compare a message box as
// caption + '|' + text.
const QString kInvalidName = QStringLiteral(
    "HIBA!|A megadott adatbázisnév nem megfelelő! A névben csak számok, ékezet nélküli betük, kötőjel (-) ill. "
    "aláhúzásjel (_) szerepelhetnek!");

QString Question(const QString& name)
{
    // The name appears in the question exactly as it was given, so comparing the whole text also
    // checks its spelling.
    return QStringLiteral("\"%1\" adatbázis nem létezik. Kívánja az adatbázist létrehozni?").arg(name);
}

// "name type" of each column in table order.
QString Columns(const QString& database, const QString& table)
{
    // Sorting by ordinal_position makes the order part of the result, so a column added in the
    // wrong place fails the comparison just as a wrong type does.
    const ClientResult r = RunSqlClient(
        QStringLiteral("SELECT column_name, column_type FROM information_schema.columns WHERE table_schema='%1' "
                       "AND table_name='%2' ORDER BY ordinal_position")
            .arg(database, table));
    // The client separates fields by tabs and rows by line breaks; the two replacements turn them
    // into "bizszam char(10), datum char(8), ...", the form of the constants below.
    return r.output.trimmed().replace(u'\t', u' ').replace(u'\n', QStringLiteral(", "));
}

const QString kPenztarColumns = QStringLiteral(
    "bizszam char(10), datum char(8), kibe char(7), nev char(30), szoveg1 char(40), osszeg1 decimal(14,2), "
    "szoveg2 char(40), osszeg2 decimal(14,2), szoveg3 char(40), osszeg3 decimal(14,2), osszeg decimal(14,2), "
    "tipus char(12), pazon char(8), tartalek char(18), storno char(1), foglalt decimal(14,0), "
    "azonnalnyomtat char(1), penznem char(3)");
// The widths in smallint(6) here and int(11) further down are display widths. The comparison
// therefore needs a server that still reports them in column_type.
const QString kPartnerColumns = QStringLiteral(
    "PAZON char(8), PNEV1 char(40), PNEV2 char(39), EVALL char(1), BANK char(10), BANKSZ1_1 char(30), "
    "BANKSZ2 char(30), BANKSZ3 char(30), ADOSZAM_1 char(15), IRSZ char(10), ORSZAG char(2), MEGYE char(2), "
    "VAROS char(35), CIM char(40), JELLEG char(2), FIZMOD char(2), HATIDO smallint(6), PENZNEM char(3), "
    "NYELV char(2), MEGJ char(39), AMENTES char(1), ALLAPOT char(1), FELDAT date, MODDAT date, FELH char(6), "
    "GEP char(1)");
// The table below is created with numeric columns, yet decimal is expected here: the server stores
// numeric(10,0) as decimal(10,0) and lists it that way.
const QString kOldPnzbeallColumns = QStringLiteral(
    "cegnev char(60), cegcim char(70), cegadoszam char(14), tovidir char(255), kovki decimal(10,0), "
    "kovbe decimal(10,0), lpt char(4), lptkod char(3), winstilus char(1), elsoki decimal(10,0), "
    "elsobe decimal(10,0), nyitosszeg decimal(14,2), nyitdatum char(8), naplo char(2), peldany decimal(3,0), "
    "bizperlap decimal(3,0), ureselotte decimal(3,0), uresutana decimal(3,0), prini char(22), ebizszam char(1), "
    "tartalek char(20)");
// A freshly created settings table and an upgraded old one must end up with this same list. The
// three newer columns therefore have to be appended at the end, in this order.
const QString kNewPnzbeallColumns =
    kOldPnzbeallColumns + QStringLiteral(", azonnalnyomtat char(1), penznem char(3), autopartner int(11)");

// The row differs from the default settings on purpose: kovki is 100123 and not 100000, ebizszam
// is 'N' and not 'I'. An upgrade that put defaults over the old values would show at once.
const QString kOldPnzbeallCreate = QStringLiteral(
    "CREATE TABLE pnzbeall (cegnev char(60), cegcim char(70), cegadoszam char(14), tovidir char(255), "
    "kovki numeric(10,0), kovbe numeric(10,0), lpt char(4), lptkod char(3), winstilus char(1), "
    "elsoki numeric(10,0), elsobe numeric(10,0), nyitosszeg numeric(14,2), nyitdatum char(8), naplo char(2), "
    "peldany numeric(3,0), bizperlap numeric(3,0), ureselotte numeric(3,0), uresutana numeric(3,0), "
    "prini char(22), ebizszam char(1), tartalek char(20));"
    "INSERT INTO pnzbeall VALUES ('Kis Kft', 'Fo utca 1', '12345678-1-42', '', 100123, 200456, 'LPT2', '852', "
    "'I', 100000, 200000, 1500.25, '20040101', 'P1', 2, 3, 1, 0, '', 'N', '');");

// When the server advice shows: keeps its text and leaves it with "Kilépés".
void LeaveTheAdvice(QString& memo, bool& advised)
{
    // This has to be called before the start that brings up the advice, since the form is modal
    // and holds the start until it is left. Both arguments are kept by reference and must outlive
    // that start.
    WhenModal<TFormMySQLSetup3>(
        [&memo](TFormMySQLSetup3* advice) {
            // The text is copied before the click, while the form is certain to be there.
            memo = advice->memUzenet->toPlainText();
            advice->bbnExit->click();
        },
        &advised);
}

// Each test begins with a main settings file for the ordinary test account. Tests that need
// another account or port call WriteMainIni again before they start the program.
class CompanyDatabase : public CashbookStart {
protected:
    void SetUp() override { WriteMainIni(); }
};

TEST_F(CompanyDatabase, AFirstStartCreatesTheDatabaseWithItsTablesAndTheDefaultSettingsRow)
{
    // Only a name, with no database behind it, so the start has to ask before it can go on.
    const ScratchDatabaseName db;
    // The answer must be waiting before the start, because the question comes up while FormCreate
    // is running.
    dialogs.queue(YesButton);
    StartAndCreate(QStringLiteral("DB=") + db.name());

    ASSERT_EQ(dialogs.shown().size(), 1u);
    const MessageBoxRequest& question = dialogs.shown()[0];
    EXPECT_EQ(question.caption, QStringLiteral("LODRIM - FIGYELEM!"));
    EXPECT_EQ(question.text, Question(db.name()));
    EXPECT_EQ(question.buttons, YesButton | NoAnswerButton);
    // "No" is the default button, so a mere Enter creates nothing.
    EXPECT_EQ(question.defaultButton, NoAnswerButton);
    EXPECT_FALSE(CompanyChooserPending);
    EXPECT_EQ(endRequests, 0);

    // Character set and collation are checked on the database itself, because tables created
    // without their own setting inherit them.
    EXPECT_EQ(Sql(QStringLiteral("SELECT default_character_set_name, default_collation_name FROM "
                                 "information_schema.schemata WHERE schema_name='%1'")
                      .arg(db.name())),
              QStringLiteral("utf8mb4\tutf8mb4_hungarian_ci"));
    EXPECT_EQ(Sql(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(db.name())), db.name()) << "the name keeps its case";
    EXPECT_EQ(Sql(QStringLiteral("SHOW TABLES"), db.name()), QStringLiteral("partner\npenztar\npnzbeall"));
    EXPECT_EQ(Columns(db.name(), QStringLiteral("penztar")), kPenztarColumns);
    EXPECT_EQ(Columns(db.name(), QStringLiteral("partner")), kPartnerColumns);
    EXPECT_EQ(Columns(db.name(), QStringLiteral("pnzbeall")), kNewPnzbeallColumns);

    // CONCAT_WS leaves out NULL values together with their separator. The exact number of bars
    // therefore also proves that the unset columns hold empty strings and not NULL: the four bars
    // in front stand for cegnev, cegcim, cegadoszam and tovidir.
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONCAT_WS('|', cegnev, cegcim, cegadoszam, tovidir, kovki, kovbe, lpt, "
                                 "lptkod, winstilus, elsoki, elsobe, nyitosszeg, nyitdatum, naplo, peldany, "
                                 "bizperlap, ureselotte, uresutana, prini, ebizszam, tartalek, azonnalnyomtat, "
                                 "penznem, autopartner) FROM pnzbeall"),
                  db.name()),
              QStringLiteral("||||100000|200000|LPT1|852|N|100000|200000|0.00||P1|1|3|0|0||I||N|HUF|0"));

    // The record in memory must agree with the row just read from the server, which shows that the
    // start loads the settings after creating them.
    EXPECT_EQ(PnzBeall.cegnev, QString());
    EXPECT_EQ(PnzBeall.kovki, 100000);
    EXPECT_EQ(PnzBeall.kovbe, 200000);
    EXPECT_EQ(PnzBeall.peldany, 1);
    EXPECT_EQ(PnzBeall.bizperlap, 3);
    EXPECT_EQ(PnzBeall.ebizszam, u'I');
    EXPECT_EQ(PnzBeall.azonnalnyomtat, QStringLiteral("N"));
    EXPECT_EQ(PnzBeall.penznem, QStringLiteral("HUF"));
    EXPECT_EQ(PnzBeall.autopartner, 0);
    EXPECT_TRUE(VoucherTable->Active());
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), {}), db.name());
}

// A refusal is not an end of the program: no end is requested, and the pending flag sends the user
// on to choose another company. No database is made and no connection to one stays open.
TEST_F(CompanyDatabase, RefusingTheCreationLeavesTheStartAtTheCompanyChooser)
{
    const ScratchDatabaseName db;
    dialogs.queue(NoAnswerButton);
    StartAndCreate(QStringLiteral("db=") + db.name());

    EXPECT_EQ(Shown(), QStringList{QStringLiteral("LODRIM - FIGYELEM!|") + Question(db.name())});
    EXPECT_TRUE(CompanyChooserPending);
    EXPECT_FALSE(DatabaseOnServer(db.name()));
    EXPECT_FALSE(VoucherTable->Active());
    EXPECT_FALSE(module->dbLodrim.Connected());
    EXPECT_EQ(endRequests, 0);
    // The start ended before the settings files were written back.
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), QStringLiteral("-")),
              QStringLiteral("-"));
}

TEST(CompanyDatabaseCreation, OnlyTheDefaultNameIsCreatedWithoutAsking)
{
    // The default database itself is shared by every run on this server, so
    // the rule is checked where it is decided.
    EXPECT_FALSE(CreationNeedsConsent(QStringLiteral("lodrim")));
    // Surrounding blanks and letter case do not count when the name is compared with the default
    // one.
    EXPECT_FALSE(CreationNeedsConsent(QStringLiteral(" LoDrim ")));
    // The whole name has to match; "lodrim1" merely begins like the default and still needs the
    // user's consent.
    EXPECT_TRUE(CreationNeedsConsent(QStringLiteral("lodrim1")));
    EXPECT_TRUE(CreationNeedsConsent(QStringLiteral("Ceg_01")));
}

TEST_F(CompanyDatabase, APresentDatabaseIsUsedWhereverItsNameComesFrom)
{
    struct Case {
        const char* how;
        bool parameter;
        // A null pointer writes no DBNAME at all. The empty text is a marker, needed because the
        // test database gets its name only inside the loop.
        const char* mainValue; // "" for the test database's name
        bool userFile;
    };
    // In the last case the main file names "t_other" and the per-user file the real database, so
    // the start succeeds without a question only if the per-user value wins.
    const Case cases[] = {
        {"DB= parameter", true, nullptr, false},
        {"main settings file", false, "", false},
        {"per-user file over the main one", false, "t_other", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new database for every case, so the tables found afterwards must come from this start
        // and not from an earlier one.
        const TestDatabase db;
        WriteMainIni();
        // UserIniName is still empty before the first start, and there is nothing to remove then.
        if (!UserIniName.isEmpty())
            QFile::remove(ResolvePath(UserIniName)); // the name the case before wrote there
        if (c.mainValue) {
            const QString value = *c.mainValue ? QString::fromLatin1(c.mainValue) : db.name();
            TBigIniFile ini(program.file(QStringLiteral("KARVO.INI")));
            ini.WriteString(QStringLiteral("INI"), QStringLiteral("DBNAME"), value);
            ini.UpdateFile();
        }
        // Start has to come before the per-user file is written, because UserIniName is known only
        // after it, and FormCreate has to come after, because it reads the name. This is why the
        // two steps are not joined in StartAndCreate here.
        Start(c.parameter ? QStringLiteral("DB=") + db.name() : QString());
        if (c.userFile) {
            TBigIniFile ini(UserIniName);
            ini.WriteString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), db.name());
            ini.UpdateFile();
        }
        // The list of shown dialogs grows through all cases, so each one is measured against its
        // own starting count.
        const size_t before = dialogs.shown().size();
        module->FormCreate();
        EXPECT_EQ(dialogs.shown().size(), before) << "no question for a present database";
        EXPECT_EQ(DatabaseName, db.name());
        EXPECT_EQ(module->dbLodrim.Databasename(), db.name());
        EXPECT_EQ(Sql(QStringLiteral("SHOW TABLES"), db.name()), QStringLiteral("partner\npenztar\npnzbeall"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT kovbe FROM pnzbeall"), db.name()), QStringLiteral("200000"));
        // Wherever the name came from, the start records it in the per-user file.
        EXPECT_EQ(TBigIniFile(UserIniName).ReadString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), {}),
                  db.name());
        // The module lets go of the database before db goes out of scope at the end of the pass.
        module.reset();
    }
}

TEST_F(CompanyDatabase, ANameInAnotherCaseUsesThePresentDatabaseInItsOwnSpelling)
{
    const TestDatabase db;
    const QString upper = db.name().toUpper();
    // Without a lower-case letter in the generated name both spellings would be equal and the test
    // would prove nothing.
    ASSERT_NE(upper, db.name());
    StartAndCreate(QStringLiteral("DB=") + upper);

    EXPECT_TRUE(dialogs.shown().empty()) << Shown().join(u'\n').toStdString();
    // The server's spelling replaces the one typed in, both in the program's own variable and on
    // the connection; the settings files checked below receive it too.
    EXPECT_EQ(DatabaseName, db.name());
    EXPECT_EQ(module->dbLodrim.Databasename(), db.name());
    EXPECT_TRUE(VoucherTable->Active());
    // BINARY makes the comparison heed letter case. A plain one could match the present database
    // under a case-insensitive collation and count 1.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE BINARY schema_name='%1'")
                      .arg(upper)),
              QStringLiteral("0"));
    EXPECT_EQ(Sql(QStringLiteral("SHOW TABLES"), db.name()), QStringLiteral("partner\npenztar\npnzbeall"));
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), {}), db.name());
    EXPECT_EQ(TBigIniFile(UserIniName).ReadString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), {}),
              db.name());
    // Clears away a database in the upper-case spelling in case the start made one after all.
    RunSqlClient(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(upper));
}

TEST_F(CompanyDatabase, AnOlderSettingsTableGainsTheNewColumnsAndKeepsItsValues)
{
    const TestDatabase db;
    // Only the old settings table exists beforehand, filled with one row, so the start meets an
    // earlier layout and not an empty database.
    db.exec(kOldPnzbeallCreate);
    StartAndCreate(QStringLiteral("DB=") + db.name());

    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Columns(db.name(), QStringLiteral("pnzbeall")), kNewPnzbeallColumns);
    // The first eight values come from the old row, including ebizszam 'N', which a default row
    // would have as 'I'. Only the last three, N, HUF and 0, are filled in by the upgrade.
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONCAT_WS('|', cegnev, kovki, kovbe, lpt, winstilus, nyitosszeg, peldany, "
                                 "ebizszam, azonnalnyomtat, penznem, autopartner) FROM pnzbeall"),
                  db.name()),
              QStringLiteral("Kis Kft|100123|200456|LPT2|I|1500.25|2|N|N|HUF|0"));
    EXPECT_EQ(PnzBeall.cegnev, QStringLiteral("Kis Kft"));
    EXPECT_EQ(PnzBeall.cegadoszam, QStringLiteral("12345678-1-42"));
    EXPECT_EQ(PnzBeall.kovki, 100123);
    EXPECT_EQ(PnzBeall.kovbe, 200456);
    // The column holds 'I' or 'N' as text, while the record keeps it as a truth value; the 'I' of
    // the old row must arrive as true.
    EXPECT_TRUE(PnzBeall.winstilus);
    EXPECT_DOUBLE_EQ(PnzBeall.nyitosszeg, 1500.25);
    EXPECT_EQ(PnzBeall.nyitdatum, QStringLiteral("20040101"));
    EXPECT_EQ(PnzBeall.peldany, 2);
    EXPECT_EQ(PnzBeall.ureselotte, 1);
    EXPECT_EQ(PnzBeall.ebizszam, u'N');
    EXPECT_EQ(PnzBeall.penznem, QStringLiteral("HUF"));
    // The default row belongs to an empty table only; a second row here would mean it had been
    // inserted beside the company's own settings.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM pnzbeall"), db.name()), QStringLiteral("1"));
}

TEST_F(CompanyDatabase, AProbeFailingForAnotherReasonLeavesTheSettingsRowAlone)
{
    const TestDatabase db;
    db.exec(kOldPnzbeallCreate);
    // These tables exist in advance because the account below has no right to create any. Reading
    // the settings table is then the step that fails, not the creation of a missing table.
    db.exec(QStringLiteral("CREATE TABLE penztar (bizszam char(10)); CREATE TABLE partner (PAZON char(8));"));
    // The account may change the settings table but not read it: the probe
    // fails with "SELECT command denied", and an upgrade run all the same
    // would add the column and overwrite the row.
    const ScratchAccount account({QStringLiteral("SELECT ON mysql.db"),
                                  QStringLiteral("SELECT ON `%1`.penztar").arg(db.name()),
                                  QStringLiteral("SELECT ON `%1`.partner").arg(db.name()),
                                  QStringLiteral("ALTER, UPDATE ON `%1`.pnzbeall").arg(db.name())});
    WriteMainIni(account.name(), ScratchAccount::password());
    Start(QStringLiteral("DB=") + db.name());

    // FormCreate is expected to throw and not to show a message, so the error's code can be
    // checked. FAIL records the failure and leaves the test if no exception comes.
    try {
        module->FormCreate();
        FAIL() << "the start went on after the failed probe";
    } catch (const DatabaseError& error) {
        // 1142 is the server's code for a command denied on a table. A column that does not exist
        // gives 1054, and only that kind of failure may be taken for an old table.
        EXPECT_EQ(error.serverCode(), 1142);
    }
    EXPECT_EQ(Columns(db.name(), QStringLiteral("pnzbeall")), kOldPnzbeallColumns);
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONCAT_WS('|', cegnev, kovki, kovbe) FROM pnzbeall"), db.name()),
              QStringLiteral("Kis Kft|100123|200456"));
    // An existing row would have brought 200456 here, so zero shows that nothing was loaded.
    EXPECT_EQ(PnzBeall.kovbe, 0) << "the settings record stays unloaded";
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), QStringLiteral("-")),
              QStringLiteral("-"));
}

TEST_F(CompanyDatabase, AnOrdinaryAccountWithoutTheFlushPrivilegeWorks)
{
    const TestDatabase db;
    // The first start runs under the ordinary test account and creates the tables, which the
    // restricted account used afterwards could not do.
    StartAndCreate(QStringLiteral("DB=") + db.name());
    module.reset();

    // The account can read and change rows but has no RELOAD privilege, which the server demands
    // for FLUSH, and none for creating or altering tables.
    const ScratchAccount account({QStringLiteral("SELECT ON mysql.db"),
                                  QStringLiteral("SELECT, INSERT, UPDATE, DELETE ON `%1`.*").arg(db.name())});
    WriteMainIni(account.name(), ScratchAccount::password());
    StartAndCreate(QStringLiteral("DB=") + db.name());
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    // A value different from the default 200000, so the row read back proves that the save reached
    // the server.
    PnzBeall.kovbe = 200017;
    SavePnzBeall();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Sql(QStringLiteral("SELECT kovbe FROM pnzbeall"), db.name()), QStringLiteral("200017"));
    // Flushing is a help and not a condition: a refusal by the server must not reach the caller as
    // an exception.
    EXPECT_NO_THROW(FlushTables());
    EXPECT_NO_THROW(CloseTables());
}

TEST_F(CompanyDatabase, NamesThatAreNoCompanyDatabaseNeverReachTheServer)
{
    const TestDatabase victim;
    // The first two would drop the victim database if they were pasted into a statement as they
    // are. The next two are the server's own schemas, one of them in capitals, and the rest
    // contain an accented letter, a slash or nothing but blanks.
    const QString names[] = {
        QStringLiteral("x;drop database ") + victim.name(),
        QStringLiteral("x`; drop database `") + victim.name(),
        QStringLiteral("mysql"),
        QStringLiteral("INFORMATION_SCHEMA"),
        QStringLiteral("cég"),
        QStringLiteral("a/b"),
        QStringLiteral("   "),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        WriteMainIni();
        const size_t before = dialogs.shown().size();
        StartAndCreate(QStringLiteral("DB=") + name);
        // ASSERT and not EXPECT, because the next line takes the last dialog and needs one to be
        // there.
        ASSERT_EQ(dialogs.shown().size(), before + 1);
        const MessageBoxRequest& shown = dialogs.shown().back();
        EXPECT_EQ(shown.caption + u'|' + shown.text, kInvalidName);
        EXPECT_TRUE(CompanyChooserPending);
        // The name is turned down before a connection to the company database is opened, so the
        // user is back at the chooser and no statement has carried it.
        EXPECT_FALSE(module->dbLodrim.Connected());
        EXPECT_TRUE(DatabaseOnServer(victim.name()));
        // "x" is the part of the first two names in front of the separator, so it would exist if
        // such a name had been split into statements.
        EXPECT_FALSE(DatabaseOnServer(QStringLiteral("x")));
        module.reset();
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT 1"), victim.name()), QStringLiteral("1"));
}

TEST_F(CompanyDatabase, AnUnreachableServerShowsTheAdviceAndEndsWithoutWritingSettings)
{
    // The account is valid and only the port is changed, to 1, so the start fails on reaching the
    // server and not on logging in.
    WriteMainIni(TestDbServer().user, TestDbServer().password, QStringLiteral("1"));
    QString memo;
    bool advised = false;
    // Armed before the start, which would otherwise wait in the modal advice for a click.
    LeaveTheAdvice(memo, advised);
    StartAndCreate(QStringLiteral("DB=t_unreachable"));
    EXPECT_TRUE(advised);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("A program használatához szükséges Mysql adatbázis szerver (%1, 1, %2)")
                                    .arg(TestDbServer().host, TestDbServer().user)))
        << memo.toStdString();
    // The advice names host, port and user to help the reader, but must not display the password.
    EXPECT_FALSE(memo.contains(TestDbServer().password));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(endRequests, 1);
    // The end is requested once and also remembered by the module. The chooser stays out of it,
    // since no other company could be opened without a server.
    EXPECT_TRUE(module->EndRequested());
    EXPECT_FALSE(CompanyChooserPending);
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), QStringLiteral("-")),
              QStringLiteral("-"));
}

TEST_F(CompanyDatabase, APortOutsideOneTo65535ConnectsNowhereAndIsSaidBeforeTheAdvice)
{
    const DbServerAccount& a = TestDbServer();
    // A database that really exists and is still empty. Had any of these ports led to the server,
    // the start would have created its tables there, and the SHOW TABLES below would list them.
    const TestDatabase company;
    // 65536 above the test server's port would be that port to the client
    // library, 0 its default port.
    const QString ports[] = {QString::number(a.port + 65536), QStringLiteral("0"), QStringLiteral("-1"),
                             QStringLiteral("99999999999")};
    // A port number has 16 bits, so with a server on 3306 the first value would be 68842, which is
    // cut down to 3306 again. Each value must be refused as a number before the client library
    // sees it.
    for (const QString& port : ports) {
        SCOPED_TRACE(port.toStdString());
        WriteMainIni(a.user, a.password, port);
        QString memo;
        bool advised = false;
        // The handler is set up anew for every start, with a fresh text and flag, so an advice
        // from the pass before cannot satisfy the checks.
        LeaveTheAdvice(memo, advised);
        const std::size_t before = dialogs.shown().size();
        const int endsBefore = endRequests;
        StartAndCreate(QStringLiteral("DB=") + company.name());
        // Just the port message is counted here: the advice is a form of its own and does not
        // appear among the message boxes.
        ASSERT_EQ(dialogs.shown().size(), before + 1);
        const MessageBoxRequest& shown = dialogs.shown().back();
        EXPECT_EQ(shown.caption + u'|' + shown.text,
                  QStringLiteral("HIBA!|MySQL Error A beállított port (SRVPORT=%1) nem használható: a port csak 1 és "
                                 "65535 közötti szám lehet.")
                      .arg(port));
        EXPECT_TRUE(advised);
        // The advice repeats the port as written in the settings file, even 99999999999, which
        // fits no 32-bit number, so the user can find the wrong entry.
        const QString named = QStringLiteral("(%1, %2, %3)").arg(a.host, port, a.user);
        EXPECT_TRUE(memo.startsWith(QStringLiteral("A program használatához szükséges Mysql adatbázis szerver ") + named))
            << memo.toStdString();
        EXPECT_EQ(endRequests, endsBefore + 1);
        EXPECT_FALSE(module->dbMysql.Connected());
        EXPECT_FALSE(module->dbLodrim.Connected());
        EXPECT_EQ(Sql(QStringLiteral("SHOW TABLES"), company.name()), QString()) << "nothing reached the server";
        EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), QStringLiteral("-")),
                  QStringLiteral("-"))
            << "no settings written";
        module.reset();
    }
}

TEST_F(CompanyDatabase, InSuiteModeAMissingDatabaseIsReportedAndThePartnerTableIsNeverMade)
{
    // The mere presence of this file in the program folder switches to suite mode; it is left
    // empty. It has to be there before Start, as the assertion after it shows.
    WriteFileBytes(program.file(QStringLiteral("talvoke")), "");
    const ScratchDatabaseName missing;
    const TestDatabase present;
    // The missing database comes first because its branch expects the end counter to be exactly 1,
    // counted from the beginning of the test.
    for (const QString& name : {missing.name(), present.name()}) {
        Start({});
        ASSERT_TRUE(SuiteMode);
        {
            TBigIniFile ini(UserIniName);
            // In suite mode the database name is taken from DATALIAS, not from DBNAME, and it is
            // written between Start and FormCreate for the same reason as above.
            ini.WriteString(QStringLiteral("USERINI"), QStringLiteral("DATALIAS"), name);
            ini.UpdateFile();
        }
        const size_t before = dialogs.shown().size();
        module->FormCreate();
        const std::vector<MessageBoxRequest>& shown = dialogs.shown();
        if (name == missing.name()) {
            // Further messages may follow the first one, so only a minimum is demanded and the
            // first new message is checked.
            ASSERT_GE(shown.size(), before + 1);
            EXPECT_EQ(shown[before].caption + u'|' + shown[before].text,
                      QStringLiteral("HIBA!|\"%1\" adatbázis nem létezik!").arg(name));
            EXPECT_FALSE(DatabaseOnServer(name));
            EXPECT_EQ(endRequests, 1);
            EXPECT_FALSE(CompanyChooserPending);
        } else {
            EXPECT_EQ(shown.size(), before);
            // Outside suite mode the same start would list partner as well. Here the table is left
            // to the suite, and the voucher table opens without it.
            EXPECT_EQ(Sql(QStringLiteral("SHOW TABLES"), name), QStringLiteral("penztar\npnzbeall"));
            EXPECT_TRUE(VoucherTable->Active());
        }
        module.reset();
    }
}

// The search dialog's drop-down lists a column's distinct values: on a
// company with years of vouchers a hashed DISTINCT outgrows the server's
// memory table and goes to disk (ten seconds for a million numbers), while
// sorting the column gives the same list without a temporary table.
TEST_F(CompanyDatabase, TheDistinctValuesOfAColumnAreReadWithoutATemporaryTable)
{
    const TestDatabase db;
    StartAndCreate(QStringLiteral("DB=") + db.name());
    db.exec(QStringLiteral("INSERT INTO penztar (bizszam, nev) VALUES ('200002', 'zoltán'), ('200001', 'Ábel'), "
                           "('200003', 'Zoltán'), ('200001', 'Béla')"));
    // The counter belongs to the session, so it has to be asked over the module's own connection.
    // The SQL helper of the other tests would report on a different session.
    auto temporaryTables = [this] {
        TUniSQLQuery status;
        status.SetDatabase(&module->dbLodrim);
        status.SetSQL({QStringLiteral("show session status like 'Created_tmp_tables'")});
        status.Open();
        // SHOW STATUS returns the variable's name in field 0 and its value in field 1.
        const std::int64_t count = status.Fields(1).AsInteger();
        status.Close();
        return count;
    };
    // Four vouchers give three values in both columns: 200001 occurs twice, and the two spellings
    // of Zoltán are one value under the case-insensitive collation. That collation also puts Ábel
    // before Béla.
    const struct {
        const char* column;
        QStringList values;
    } cases[] = {
        {"BIZSZAM", {QStringLiteral("200001"), QStringLiteral("200002"), QStringLiteral("200003")}},
        {"NEV", {QStringLiteral("Ábel"), QStringLiteral("Béla"), QStringLiteral("zoltán")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        TUniSQLQuery& values = module->sqlMezoErtekek;
        // A column name cannot be bound like a value, so it is set into the statement's text. The
        // list passed along limits it to the names of voucher columns.
        values.SetParamName(QStringLiteral("PMEZONEV"), QString::fromLatin1(c.column), VoucherColumnNames());
        const std::int64_t before = temporaryTables();
        values.Open();
        QStringList listed;
        for (values.First(); !values.Eof(); values.Next())
            listed << values.Fields(0).AsString();
        values.Close();
        EXPECT_EQ(temporaryTables(), before);
        // Equal lengths are a condition for the loop below, which uses one index for both lists.
        ASSERT_EQ(listed.size(), c.values.size());
        // Of names equal but for case the server keeps either.
        for (qsizetype i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed.at(i).compare(c.values.at(i), Qt::CaseInsensitive), 0) << listed.at(i).toStdString();
    }
}

TEST_F(CompanyDatabase, TheMaintenanceStatementsRunOnTheCompanyTables)
{
    const TestDatabase db;
    StartAndCreate(QStringLiteral("DB=") + db.name());
    db.exec(QStringLiteral("INSERT INTO penztar (bizszam, nev) VALUES ('200001', 'Zoltán'), ('200002', 'O''Brien'), "
                           "('200003', 'Zoltán'); INSERT INTO partner (PAZON) VALUES ('00000100');"));

    TUniSQLQuery& values = module->sqlMezoErtekek;
    values.SetParamName(QStringLiteral("PMEZONEV"), QStringLiteral("NEV"), VoucherColumnNames());
    values.Open();
    QStringList names;
    for (values.First(); !values.Eof(); values.Next())
        names << values.Fields(0).AsString();
    values.Close();
    EXPECT_EQ(names, (QStringList{QStringLiteral("O'Brien"), QStringLiteral("Zoltán")}));

    TUniSQLQuery& search = module->sqlStringKereses;
    // The column is given in small letters here and in capitals above; both are accepted as the
    // same name.
    search.SetParamName(QStringLiteral("PMEZONEV"), QStringLiteral("nev"), VoucherColumnNames());
    // The value holds an apostrophe and must arrive as data, not end a string in the statement. It
    // finds O'Brien although the capital letters are missing.
    search.SetParam(QStringLiteral("PERTEK"), QStringLiteral("o'b"));
    search.Open();
    ASSERT_EQ(search.RecordCount(), 1);
    EXPECT_EQ(search.FieldByName(QStringLiteral("bizszam")).AsString(), QStringLiteral("200002"));
    search.Close();

    // A table name outside the company's own list is refused while the statement is being put
    // together, so nothing is executed.
    EXPECT_THROW(module->sqlDelTbl.SetParamName(QStringLiteral("PTABLA"), QStringLiteral("mysql.user"),
                                                CompanyTableNames()),
                 DatabaseError);
    // The tables are closed before rows are deleted and tables repaired, and opened again
    // afterwards, so the data sets do not go on showing rows from before.
    CloseTables();
    EXPECT_FALSE(VoucherTable->Active());
    module->sqlDelTbl.SetParamName(QStringLiteral("PTABLA"), QStringLiteral("PARTNER"), CompanyTableNames());
    module->sqlDelTbl.ExecSQL();
    module->sqlRepair.ExecSQL();
    OpenTables();
    EXPECT_TRUE(VoucherTable->Active());
    EXPECT_TRUE(module->tblPartner.Active());
    // The one partner is gone and the three vouchers are still there, so the deletion touched only
    // the table named in the parameter.
    EXPECT_EQ(module->tblPartner.RecordCount(), 0);
    EXPECT_EQ(VoucherTable->RecordCount(), 3);
    EXPECT_FALSE(VoucherTableEmpty());
}

TEST(CompanyDatabaseName, FollowsTheCompanyNameRule)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // Letters without accents, digits, hyphen and underscore are valid. The server's own schemas
    // are refused although their characters would pass, and "Sys" shows that case makes no
    // difference there.
    const Case cases[] = {
        {"lodrim", true},       {"Ceg_01", true},      {"lodrim-2", true}, {"LODRIM_KIS_CEG", true},
        {"", false},            {"kis ceg", false},    {"cég", false},     {"a.b", false},
        {"x;drop", false},      {"mysql", false},      {"Sys", false},     {"performance_schema", false},
        {"information_schema", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCompanyDatabaseName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // Blanks at the ends are dropped and the inner one becomes an underscore, so a name refused in
    // the list above turns into a valid one.
    EXPECT_EQ(NormalizeCompanyDatabaseName(QStringLiteral("  kis ceg ")), QStringLiteral("kis_ceg"));
}

} // namespace
} // namespace karvo::test
