/*
 * Runs the cash book's start-up and settings code against real ini files and a test database
 * server. The first group of tests writes a main ini file, starts the program with different
 * parameters and checks which values are read and which file each key ends up in. The second group
 * works on the one-row table pnzbeall: it changes the global PnzBeall or the stored row, calls the
 * load or the save, and compares the two sides. The row is read back through a separate login, so
 * the checks still work when the program's own connection has been given an account with few
 * rights.
 */
#include "cashbook/penzdb.h"
#include "foundation/bigini.h"
#include "foundation/karvodir.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/cashbook/cashbook_testing.h"

#include "tests/dbaccess/dbtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Decodes the file as code page 1250 and splits only at CR LF, so a line ended by a bare LF would
// stay joined to its neighbour and fail the whole-line comparisons. Blank lines are dropped, which
// means positions in the result are not line numbers of the file.
QStringList FileLines(const QString& path)
{
    return FromCp1250(ReadFileBytes(ResolvePath(path))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The name is compared without regard to case because on a case-sensitive file system "karvo.ini"
// could appear beside "KARVO.INI". Such a pair gives 2 here, where the callers expect exactly 1.
int FilesNamedIgnoringCase(const QString& folder, const QString& name)
{
    int count = 0;
    for (const QString& entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

class SettingsFiles : public CashbookStart {
protected:
    void SetUp() override { WriteMainIni(); }
};

TEST_F(SettingsFiles, TheStartWritesTheCashBookKeysIntoOneFileEach)
{
    const TestDatabase db;
    StartAndCreate(QStringLiteral("DB=") + db.name());
    const DbServerAccount& a = TestDbServer();

    const QStringList main = FileLines(MainIniName);
    for (const QString& line : {QStringLiteral("SRVHOST=") + a.host, QStringLiteral("SRVPORT=%1").arg(a.port),
                                QStringLiteral("SRVTYPE=0"), QStringLiteral("SQLUTIL=mysql"),
                                QStringLiteral("DBNAME=") + db.name(), QStringLiteral("[LODRIM]"),
                                QStringLiteral("TOVIIF=")})
        EXPECT_TRUE(main.contains(line)) << line.toStdString() << "\n" << main.join(u'\n').toStdString();
    // The position of a line stands in for its section: DBNAME has to come after the [INI] header,
    // and TOVIIF after [LODRIM].
    EXPECT_LT(main.indexOf(QStringLiteral("[INI]")), main.indexOf(QStringLiteral("DBNAME=") + db.name()));
    EXPECT_LT(main.indexOf(QStringLiteral("[LODRIM]")), main.indexOf(QStringLiteral("TOVIIF=")));
    // The account is stored scrambled, never in the clear.
    for (const QString& line : main) {
        EXPECT_NE(line, QStringLiteral("SRVPSW=") + a.password);
        EXPECT_NE(line, QStringLiteral("SRVUSER=") + a.user);
    }
    // This comparison relies on ScrambleSetting giving the same result for the same input, so the
    // expected line can be computed here from the plain account.
    EXPECT_TRUE(main.contains(QStringLiteral("SRVUSER=") + ScrambleSetting(a.user)));
    EXPECT_TRUE(main.contains(QStringLiteral("SRVPSW=") + ScrambleSetting(a.password)));

    const QStringList user = FileLines(UserIniName);
    EXPECT_TRUE(user.contains(QStringLiteral("[USERINI]")));
    // The path already ends with a slash, so the backup folder's name is appended directly.
    EXPECT_TRUE(user.contains(QStringLiteral("lo_mnt_dir=") + program.path() + QStringLiteral("MENTES/")))
        << user.join(u'\n').toStdString();
    EXPECT_TRUE(user.contains(QStringLiteral("DBNAME=") + db.name()));

    EXPECT_EQ(FilesNamedIgnoringCase(program.path(), QStringLiteral("KARVO.INI")), 1);
    EXPECT_EQ(FilesNamedIgnoringCase(WorkDir, QStringLiteral("KarvoUser.ini")), 1);
    EXPECT_EQ(ExtractFilePath(ResolvePath(UserIniName)), WorkDir);
}

TEST_F(SettingsFiles, TheDatabasePrefixOfTheFirstParameterIsRecognisedInAnyCase)
{
    struct Case {
        const char* parameter;
        const char* database;
    };
    // The prefix counts in any case but only at the start, so "XDB=other" falls back to "lodrim"
    // just like an empty parameter. Blanks around the parameter are dropped, a blank inside the
    // name becomes an underscore ("kis ceg" gives "kis_ceg"), and the name keeps its own upper and
    // lower case.
    const Case cases[] = {
        {"DB=Ceg_01", "Ceg_01"},       {"db=Ceg_01", "Ceg_01"},   {"  dB=MixedCase ", "MixedCase"},
        {"DB=kis ceg", "kis_ceg"},     {"CEGVALTAS", "lodrim"},   {"XDB=other", "lodrim"},
        {"", "lodrim"},
    };
    for (const Case& c : cases) {
        Start(QString::fromLatin1(c.parameter));
        ReadIniSettings();
        EXPECT_EQ(DatabaseName, QString::fromLatin1(c.database)) << c.parameter;
    }
}

TEST_F(SettingsFiles, MissingKeysGiveTheirDefaults)
{
    // Replaces the file from SetUp with an empty one before the start, so none of the values below
    // can come from a stored key.
    WriteFileBytes(program.file(QStringLiteral("KARVO.INI")), "");
    Start({});
    ReadIniSettings();
    EXPECT_EQ(ServerHost, QStringLiteral("localhost"));
    EXPECT_EQ(ServerPort, QStringLiteral("3306"));
    EXPECT_EQ(ServerUser, QStringLiteral("root"));
    EXPECT_EQ(ServerPassword, QString());
    EXPECT_EQ(StartupSettings.ServerType, 0);
    EXPECT_EQ(StartupSettings.SqlUtilProgram, QStringLiteral("mysql"));
    EXPECT_EQ(DatabaseName, QStringLiteral("lodrim"));
    EXPECT_EQ(SuiteProgramPath, QString());
    EXPECT_EQ(BackupDir, program.path() + QStringLiteral("MENTES/"));
    EXPECT_FALSE(SuiteMode);
    EXPECT_EQ(StartupSettings.DataAlias, QStringLiteral("lodrim"));
    EXPECT_EQ(CompanyFolderName, QStringLiteral("lodrim/"));
}

TEST_F(SettingsFiles, InSuiteModeTheUserFileGivesTheDataAliasAndKeepsItsOwnKeys)
{
    // An empty file of this name in the program folder is enough to switch SuiteMode on, since
    // only its presence can matter. It has to be there before Start; the test above starts without
    // it and finds SuiteMode off.
    WriteFileBytes(program.file(QStringLiteral("talvoke.exe")), "");
    Start({});
    ASSERT_TRUE(SuiteMode);
    {
        // The block ends the life of this ini object after UpdateFile, so ReadIniSettings works
        // from the file on disk. DATALIAS and DBNAME get different values to show which of them
        // wins.
        TBigIniFile ini(UserIniName);
        ini.WriteString(QStringLiteral("USERINI"), QStringLiteral("DATALIAS"), QStringLiteral("KARVODAT007"));
        ini.WriteString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), QStringLiteral("ignored"));
        ini.UpdateFile();
    }
    ReadIniSettings();
    EXPECT_EQ(DatabaseName, QStringLiteral("KARVODAT007"));
    // A name changed in memory shows where the save puts it: the main file gets KARVODAT008, while
    // both keys of the user file keep what was written above.
    DatabaseName = QStringLiteral("KARVODAT008");
    WriteIniSettings();
    TBigIniFile user(UserIniName);
    EXPECT_EQ(user.ReadString(QStringLiteral("USERINI"), QStringLiteral("DATALIAS"), {}), QStringLiteral("KARVODAT007"));
    EXPECT_EQ(user.ReadString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), {}), QStringLiteral("ignored"));
    EXPECT_EQ(TBigIniFile(MainIniName).ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), {}),
              QStringLiteral("KARVODAT008"));
}

class SettingsRecord : public CashbookStart {
protected:
    // As a member it is constructed before SetUp runs, so the database name is ready for the start
    // parameter.
    TestDatabase db;
    void SetUp() override
    {
        WriteMainIni();
        StartAndCreate(QStringLiteral("DB=") + db.name());
        ASSERT_TRUE(SettingsTable);
    }
    // Joins the columns of the row into one text, so a whole record can be compared at once.
    // CONCAT_WS skips NULL values, so a column that is NULL shortens the text instead of leaving
    // an empty place between two bars.
    QString Row(const QString& columns) const
    {
        return Sql(QStringLiteral("SELECT CONCAT_WS('|', %1) FROM pnzbeall").arg(columns), db.name());
    }
    // Reconnects the program's own connection under an account with limited rights. It is closed
    // first because user and password are used at login, so the new rights apply from the
    // reconnection on. Row and Sql do not go through this connection and can still read the table.
    void UseAccount(const ScratchAccount& account)
    {
        module->dbLodrim.SetConnected(false);
        module->dbLodrim.SetUser(account.name());
        module->dbLodrim.Setpassword(ScratchAccount::password());
        module->dbLodrim.SetConnected(true);
    }
};

TEST_F(SettingsRecord, LoadingMendsCountsAndCodes)
{
    // Each odd value exercises one mending step: 0 copies become 1, 'i' becomes "I", ' eu' loses
    // its blank and turns into "EU", and the empty ebizszam becomes a single blank. The value 2 of
    // autopartner has to pass through unchanged.
    db.exec(QStringLiteral("UPDATE pnzbeall SET peldany=0, azonnalnyomtat='i', penznem=' eu', ebizszam='', "
                           "winstilus='I', autopartner=2, cegnev='Kovács és Társa Bt.';"));
    LoadPnzBeall();
    EXPECT_EQ(PnzBeall.peldany, 1);
    EXPECT_EQ(PnzBeall.azonnalnyomtat, QStringLiteral("I"));
    EXPECT_EQ(PnzBeall.penznem, QStringLiteral("EU"));
    EXPECT_EQ(PnzBeall.ebizszam, u' ');
    EXPECT_TRUE(PnzBeall.winstilus);
    EXPECT_EQ(PnzBeall.autopartner, 2);
    EXPECT_EQ(PnzBeall.cegnev, QStringLiteral("Kovács és Társa Bt."));
    EXPECT_FALSE(SettingsTable->Active());
}

TEST_F(SettingsRecord, SavingWritesEveryFieldOfTheRecordIntoTheOneRow)
{
    // The values differ from the defaults, so a field left out of the save would show up in the
    // row. Two are given in a raw form that the save has to tidy: " i " is stored as "I" and "eur"
    // as "EUR". The amount -12.5 reads back as "-12.50" because the column has two decimals.
    PnzBeall.cegnev = QStringLiteral("Őszi Kft");
    PnzBeall.cegcim = QStringLiteral("Budapest");
    PnzBeall.kovki = 1234567890;
    PnzBeall.kovbe = 200099;
    PnzBeall.winstilus = true;
    PnzBeall.nyitosszeg = -12.5;
    PnzBeall.nyitdatum = QStringLiteral("20040301");
    PnzBeall.peldany = 2;
    PnzBeall.bizperlap = 4;
    PnzBeall.uresutana = 3;
    PnzBeall.ebizszam = u'N';
    PnzBeall.azonnalnyomtat = QStringLiteral(" i ");
    PnzBeall.penznem = QStringLiteral("eur");
    PnzBeall.autopartner = 1;
    SavePnzBeall();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Row(QStringLiteral("cegnev, cegcim, kovki, kovbe, winstilus, nyitosszeg, nyitdatum, peldany, bizperlap, "
                                 "uresutana, ebizszam, azonnalnyomtat, penznem, autopartner")),
              QStringLiteral("Őszi Kft|Budapest|1234567890|200099|I|-12.50|20040301|2|4|3|N|I|EUR|1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM pnzbeall"), db.name()), QStringLiteral("1"));

    // The record is reset before loading, so the values compared below must have come from the row
    // and not from what was left in memory.
    const TPnzBeall saved = PnzBeall;
    PnzBeall = TPnzBeall{};
    LoadPnzBeall();
    EXPECT_EQ(PnzBeall.cegnev, saved.cegnev);
    EXPECT_EQ(PnzBeall.kovki, saved.kovki);
    EXPECT_DOUBLE_EQ(PnzBeall.nyitosszeg, saved.nyitosszeg);
    EXPECT_EQ(PnzBeall.azonnalnyomtat, QStringLiteral("I"));
}

TEST_F(SettingsRecord, AFailedLoadNeverWritesTheDefaults)
{
    // With the table empty and inserting allowed, a load that mistook the failed opening for an
    // empty table could add the default row. The count staying at 0 rules that out.
    db.exec(QStringLiteral("DELETE FROM pnzbeall;"));
    // May add rows but not read them: the table cannot be opened.
    const ScratchAccount account({QStringLiteral("INSERT ON `%1`.pnzbeall").arg(db.name())});
    UseAccount(account);
    EXPECT_THROW(LoadPnzBeall(), DatabaseError);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM pnzbeall"), db.name()), QStringLiteral("0"));
    EXPECT_FALSE(SettingsTable->Active());
}

TEST_F(SettingsRecord, AnEmptyTableGetsTheDefaultRowAtTheLoad)
{
    db.exec(QStringLiteral("DELETE FROM pnzbeall;"));
    // A value that is not the default, so a load that inserted the row but did not refresh the
    // record would leave 5 here instead of 200000.
    PnzBeall.kovbe = 5;
    LoadPnzBeall();
    EXPECT_EQ(PnzBeall.kovbe, 200000);
    EXPECT_EQ(Row(QStringLiteral("kovki, kovbe, lpt, lptkod, naplo, peldany, bizperlap, ebizszam, azonnalnyomtat, "
                                 "penznem, autopartner")),
              QStringLiteral("100000|200000|LPT1|852|P1|1|3|I|N|HUF|0"));
}

TEST_F(SettingsRecord, TwoCopiesStartingOnAnEmptySettingsTableWriteOneDefaultRow)
{
    db.exec(QStringLiteral("DELETE FROM pnzbeall"));
    // Ends this process's own copy of the program, so the two probes started below are the ones
    // that load the settings.
    module.reset();
    // Both copies get to read the empty table before either may write: a
    // read lock of this test's own holds their writes until both wait.
    const std::unique_ptr<TUniSQLDatabase> holder = ConnectTo(db.name());
    TUniSQLQuery lock;
    lock.SetDatabase(holder.get());
    lock.SetSQL({QStringLiteral("lock tables pnzbeall read")});
    lock.ExecSQL();
    TempFolder folder;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < 2; ++i) {
        auto copy = std::make_unique<QProcess>();
        copy->setWorkingDirectory(folder.path());
        copy->setProcessChannelMode(QProcess::MergedChannels);
        copy->start(QStringLiteral(KARVO_CASHBOOK_PROBE_PATH), {QStringLiteral("load"), db.name()});
        copies.push_back(std::move(copy));
    }
    // Counts the sessions on this database that are held up by a table lock. The value 2 means
    // both probes are blocked at the same time, which is the moment the test needs before it lets
    // them go on.
    const QString waiting = QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE db='%1' "
                                           "AND state LIKE 'Waiting for table%'")
                                .arg(db.name());
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for at most a minute. The check after the loop does not stop the test when
    // it fails, so the lock is still released and the probes are not left waiting for it.
    while (Sql(waiting) != u"2" && clock.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_EQ(Sql(waiting), QStringLiteral("2"));
    lock.SetSQL({QStringLiteral("unlock tables")});
    lock.ExecSQL();
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->waitForFinished(60000));
        const QString output = QString::fromUtf8(copy->readAll());
        EXPECT_EQ(copy->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("loaded"))) << output.toStdString();
    }
    // Sql separates columns with a tab: one row, and its kovbe is the default 200000.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*), MAX(kovbe) FROM pnzbeall"), db.name()),
              QStringLiteral("1\t200000"));
}

TEST_F(SettingsRecord, ARefusedSaveIsReportedAndLeavesTheRowAsItWas)
{
    // Reading is allowed but writing is not, so the table opens and the refusal comes at the save.
    // It is shown as a box and not thrown; the row keeps 200000 while the record in memory keeps
    // the 200777 the user entered.
    const ScratchAccount account({QStringLiteral("SELECT ON `%1`.pnzbeall").arg(db.name())});
    UseAccount(account);
    PnzBeall.kovbe = 200777;
    SavePnzBeall();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("HIBA!|Nem lehet írni a \"%1: pnzbeall\" táblába.").arg(db.name())});
    EXPECT_EQ(Row(QStringLiteral("kovbe")), QStringLiteral("200000"));
    EXPECT_EQ(PnzBeall.kovbe, 200777);
    EXPECT_FALSE(SettingsTable->Active());
}

TEST_F(SettingsRecord, WithMoreThanOneRowTheSaveFailsAndChangesNoRow)
{
    // A second row makes it unclear which one the record belongs to. Here the save throws, unlike
    // the refused write above, and both 200000 and 300000 must still be there afterwards.
    db.exec(QStringLiteral("INSERT INTO pnzbeall (kovbe) VALUES (300000);"));
    PnzBeall.kovbe = 200555;
    EXPECT_ANY_THROW(SavePnzBeall());
    EXPECT_EQ(Sql(QStringLiteral("SELECT kovbe FROM pnzbeall ORDER BY kovbe"), db.name()),
              QStringLiteral("200000\n300000"));
    EXPECT_FALSE(SettingsTable->Active());
}

} // namespace
} // namespace karvo::test
