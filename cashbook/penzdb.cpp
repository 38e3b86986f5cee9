/*
 * Holds the cashbook's settings and its database access: two ini files and the PnzBeall record
 * feed the globals below, and the data module owns the connections, tables and prepared
 * statements. Start with InitCashGlobals, which fixes the folders and ini names; FormCreate then
 * reads the ini files, tests the server, makes sure that the company database and its tables
 * exist, adds late columns and loads the settings row. The global pointers refer to members of the
 * module, so the free functions work between FormCreate and the destructor. Repair, full delete,
 * record search and voucher number checks build on the same connection.
 */
#include "cashbook/penzdb.h"

#include "cashbook/main.h"
#include "cashbook/tablelock.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqltext.h"
#include "foundation/bigini.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "foundation/uzeno.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/formprops.h"
#include "platform/numconv.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QMap>

#include <optional>

#include <algorithm>

namespace karvo {

// InitCashGlobals sets the folders, the ini names and the two mode flags; ReadIniSettings sets the
// server values, DatabaseName, SuiteProgramPath and BackupDir. Code that runs between the two sees
// the latter still unset.
QString ProgramDir;
QString WorkDir;
bool SuiteMode = false;
QString CompanyFolderName;
QString MainIniName;
QString UserIniName;
bool ServiceMode = false;
QString DatabaseName;
QString ServerHost;
QString ServerPort;
QString ServerUser;
QString ServerPassword;
QString SuiteProgramPath;
QString BackupDir;
QString FirstStartParameter;
// Set by EnsureDatabase when the name is unusable or the user declines to create the database.
// FormCreate then stops before it opens a table or writes an ini file.
bool CompanyChooserPending = false;

// The settings row in memory. Changes here reach the table through StorePnzBeall or SavePnzBeall,
// and LoadPnzBeall overwrites them with what the table holds.
TPnzBeall PnzBeall;

// FormCreate points these four at one module and its members, and that module's destructor sets
// them back to null. Nobody may delete the tables through them.
TfrmPenzDb* frmPenzDb = nullptr;
TUniSQLTable* VoucherTable = nullptr;
TUniSQLTable* SettingsTable = nullptr;
TUniSQLQuery* StatQuery = nullptr;

namespace {

const QString kIni = QStringLiteral("INI");
const QString kLodrim = QStringLiteral("LODRIM");
const QString kUserIni = QStringLiteral("USERINI");
const QString kIncome = QStringLiteral("Bevétel");
const QString kExpense = QStringLiteral("Kiadás");
// The one server code on which ProbeColumn adds a column instead of passing the error on.
constexpr int kUnknownColumn = 1054;
// Codes from 2000 on are the client library's own: the server never answered.
constexpr int kFirstClientErrorCode = 2000;

void ShowError(const QString& text)
{
    MessageBoxKind(text, kMsgError);
}

// Closes a dataset when the scope ends, also on an error.
struct CloseOnExit {
    // A reference, so the dataset has to outlive the guard: declare the guard after the dataset in
    // the same or an inner scope.
    DataSet& dataset;
    ~CloseOnExit() { dataset.Close(); }
};

void SetupQuery(TUniSQLQuery& query, TUniSQLDatabase& database, const QStringList& sql)
{
    query.SetDatabase(&database);
    query.SetSQL(sql);
}

void SetupTable(TUniSQLTable& table, TUniSQLDatabase& database, const QString& name)
{
    table.SetDatabase(&database);
    table.SetTablename(name);
}

// Statistics of one kind; the kind column tells the rows apart.
QString StatsSelect(int kindNumber, const QString& kind)
{
    // The number goes in first and takes %1, then value and kind fill %2 and %3 in one pass. The
    // date marks stay in the text to be filled before each run. The range is half open: with
    // 20240101 and 20240201 the rows of 1 February are left out.
    const QString value = VoucherNumberValueSql();
    // The driver reads a NULL number as 0: a kind without numbers says -1.
    return QStringLiteral("select %1 tipus, count(*) cntbsz, coalesce(max(%2), -1) maxbsz, "
                          "coalesce(min(%2), -1) minbsz from penztar "
                          "where kibe='%3' and datum>=':datumtol' and datum<':datumig'")
        .arg(kindNumber)
        .arg(value, kind);
}

} // namespace

// ---- Globals and settings files ----

void InitCashGlobals()
{
    const QStringList arguments = QCoreApplication::arguments();
    // Without a start parameter value(1) gives an empty string rather than failing.
    InitCashGlobals(ProgramFolder(), arguments.value(1));
}

void InitCashGlobals(const QString& programFolder, const QString& firstStartParameter)
{
    FirstStartParameter = firstStartParameter;
    ProgramDir = AddTrailingSeparator(programFolder.trimmed());
    // Suite mode is decided purely by whether the program talvoke is found from the program
    // folder.
    SuiteMode = !FindProgramFile(ProgramDir, QStringLiteral("talvoke")).isEmpty();
    // Must come before CompanyFolderName is built: outside the suite the alias is replaced by the
    // default database name, and the folder name follows it.
    if (!SuiteMode)
        StartupSettings.DataAlias = kDefaultDatabaseName;
    WorkDir = StartupSettings.WorkDir;
    CompanyFolderName = StartupSettings.DataAlias + u'/';
    // The program folder is the current folder; the full name keeps it so.
    MainIniName = ProgramDir + QStringLiteral("karvo.ini");
    // WorkDir is joined as it stands, so StartupSettings.WorkDir has to end with a separator
    // already.
    UserIniName = WorkDir + QStringLiteral("karvouser.ini");
    ServiceMode = false;
}

void ReadIniSettings()
{
    // Carried from the main ini file into the second block, where it is the database name for a
    // user whose own file has none.
    QString mainDatabase;
    {
        TBigIniFile ini(MainIniName);
        ServerHost = ini.ReadString(kIni, QStringLiteral("SRVHOST"), QStringLiteral("localhost"));
        ServerPort = ini.ReadString(kIni, QStringLiteral("SRVPORT"), QStringLiteral("3306"));
        // The default is scrambled first because whatever ReadString returns goes through
        // UnscrambleSetting; a plain root would come out altered.
        ServerUser = UnscrambleSetting(
            ini.ReadString(kIni, QStringLiteral("SRVUSER"), ScrambleSetting(QStringLiteral("root"))));
        ServerPassword = UnscrambleSetting(ini.ReadString(kIni, QStringLiteral("SRVPSW"), QString()));
        StartupSettings.ServerType = ini.ReadInteger(kIni, QStringLiteral("SRVTYPE"), 0);
        StartupSettings.SqlUtilProgram =
            ini.ReadString(kIni, QStringLiteral("SQLUTIL"), StartupSettings.SqlUtilProgram);
        mainDatabase = ini.ReadString(kIni, QStringLiteral("DBNAME"), kDefaultDatabaseName);
        SuiteProgramPath = ini.ReadString(kLodrim, QStringLiteral("TOVIIF"), QString());
    }
    {
        // The first ini object has gone out of scope by now, so the two files are never open
        // together.
        TBigIniFile ini(UserIniName);
        BackupDir = AddTrailingSeparator(
            ini.ReadString(kUserIni, QStringLiteral("lo_mnt_dir"), ProgramDir + QStringLiteral("MENTES")));
        // The suite and the standalone program keep the company under different keys of the user
        // file, so switching modes does not mix up the two choices.
        DatabaseName = ini.ReadString(kUserIni, SuiteMode ? QStringLiteral("DATALIAS") : QStringLiteral("DBNAME"),
                                      mainDatabase);
    }
    // A start parameter beginning with DB= in any case beats both ini files. The prefix is tested
    // on the trimmed text but cut from the untrimmed one, hence the search for its position: in "
    // db=Kis Bolt" it is found at 1, mid(4) gives "Kis Bolt", and normalizing makes "Kis_Bolt".
    const QString parameter = FirstStartParameter.trimmed();
    if (parameter.toUpper().startsWith(QStringLiteral("DB="))) {
        const qsizetype at = FirstStartParameter.indexOf(QStringLiteral("DB="), 0, Qt::CaseInsensitive);
        DatabaseName = FirstStartParameter.mid(at + 3);
    }
    DatabaseName = NormalizeCompanyDatabaseName(DatabaseName);
}

TServerSettingsAccess CashbookServerSettings()
{
    // Hands out the addresses of the live globals, so what the dialog writes through them takes
    // effect at once. The callback saves them by WriteIniSettings, which writes the other settings
    // as well.
    return {&ServerHost,      &ServerPort,           &ServerUser, &ServerPassword, &StartupSettings.ServerType,
            &StartupSettings.SqlUtilProgram, [] { WriteIniSettings(); }};
}

int ShowStartupServerSettings(QWidget* parent)
{
    TFormMySQLsetup dialog(parent);
    const int result = dialog.exec();
    // The dialog leaves its values in StartupSettings; they become the cashbook's own only on OK.
    // After any other answer the globals keep what they had.
    if (result == mrOk) {
        ServerHost = StartupSettings.SuiteServerHost;
        ServerPort = StartupSettings.SuiteServerPort;
        ServerUser = StartupSettings.SuiteServerUser;
        ServerPassword = StartupSettings.SuiteServerPassword;
    }
    return result;
}

void WriteIniSettings()
{
    {
        // Writes the whole set of globals, so ReadIniSettings must have run before, or unset
        // values would replace the stored ones.
        TBigIniFile ini(MainIniName);
        ini.SetNewFileMode(kMainSettingsFileMode);
        ini.WriteString(kIni, QStringLiteral("SRVHOST"), ServerHost);
        ini.WriteString(kIni, QStringLiteral("SRVPORT"), ServerPort);
        // User and password are scrambled here and unscrambled in ReadIniSettings; the two sides
        // have to change together.
        ini.WriteString(kIni, QStringLiteral("SRVUSER"), ScrambleSetting(ServerUser));
        ini.WriteString(kIni, QStringLiteral("SRVPSW"), ScrambleSetting(ServerPassword));
        ini.WriteInteger(kIni, QStringLiteral("SRVTYPE"), StartupSettings.ServerType);
        ini.WriteString(kIni, QStringLiteral("SQLUTIL"), StartupSettings.SqlUtilProgram);
        // The current company also goes into the main file, where it serves as the fallback for
        // users without a name of their own.
        ini.WriteString(kIni, QStringLiteral("DBNAME"), DatabaseName);
        ini.WriteString(kLodrim, QStringLiteral("TOVIIF"), SuiteProgramPath);
        ini.UpdateFile();
    }
    {
        TBigIniFile ini(UserIniName);
        ini.WriteString(kUserIni, QStringLiteral("lo_mnt_dir"), AddTrailingSeparator(BackupDir));
        // In suite mode the user file's DATALIAS key is read but not written here, so the name in
        // use does not replace the suite's choice.
        if (!SuiteMode)
            ini.WriteString(kUserIni, QStringLiteral("DBNAME"), DatabaseName);
        ini.UpdateFile();
    }
}

void RememberBackupFolder(const QString& folder)
{
    // Saves this one key alone, so remembering a folder does not store other globals that may have
    // changed in the meantime.
    BackupDir = AddTrailingSeparator(folder);
    TBigIniFile ini(UserIniName);
    ini.WriteString(kUserIni, QStringLiteral("lo_mnt_dir"), BackupDir);
    ini.UpdateFile();
}

// ---- Company database names ----

QString NormalizeCompanyDatabaseName(const QString& name)
{
    // Outer blanks go first, so just inner ones turn into underscores, one for one: " Kis  Bolt "
    // becomes "Kis__Bolt". Normalizing a second time changes nothing, and IsCompanyDatabaseName
    // relies on that.
    QString result = name.trimmed();
    result.replace(u' ', u'_');
    return result;
}

bool IsCompanyDatabaseName(const QString& name)
{
    // The server's own schemas are refused in any letter case, since the company tables would
    // otherwise be created in them.
    static const QStringList systemSchemas{QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                           QStringLiteral("performance_schema"), QStringLiteral("sys")};
    // The name has to be in normalized form already: "Kis Bolt" is refused while "Kis_Bolt" can
    // pass. Callers normalize first; nothing is corrected here.
    return name == NormalizeCompanyDatabaseName(name) && IsValidDatabaseName(name) &&
           !systemSchemas.contains(name, Qt::CaseInsensitive);
}

bool CreationNeedsConsent(const QString& name)
{
    // LODRIM in any letter case is created without a question; EnsureDatabase asks before creating
    // any other name.
    return name.trimmed().toUpper() != u"LODRIM";
}

// ---- The settings record ----

void DefaultPnzBeall()
{
    // Resets the record in memory only; InsertDefaultSettingsRow saves it afterwards. Text without
    // a value is filled with blanks, so test such fields after trimming, not with isEmpty.
    TPnzBeall& p = PnzBeall;
    p.cegnev = QString(60, u' ');
    p.cegcim = QString(70, u' ');
    p.cegadoszam = QString(14, u' ');
    p.tovidir = QString(40, u' ');
    // The next numbers start equal to the first numbers elsoki and elsobe, expense from 100000 and
    // income from 200000. DeleteAllData returns to the same state.
    p.kovki = 100000;
    p.kovbe = 200000;
    p.lpt = QStringLiteral("LPT1");
    p.lptkod = QStringLiteral("852");
    p.winstilus = false;
    p.elsoki = 100000;
    p.elsobe = 200000;
    p.nyitosszeg = 0;
    p.nyitdatum = QString(8, u' ');
    p.naplo = QStringLiteral("P1");
    p.peldany = 1;
    p.bizperlap = 3;
    p.ureselotte = 0;
    p.uresutana = 0;
    p.prini = QString(22, u' ');
    p.ebizszam = u'I';
    p.azonnalnyomtat = QStringLiteral("N");
    p.penznem = QStringLiteral("HUF");
    p.autopartner = 0;
    p.tartalek = QString(20, u' ');
}

namespace {

void RunSettingsFlush()
{
    // Does nothing without a module. Other than database errors, what the statement raises still
    // reaches the caller.
    if (frmPenzDb) {
        try {
            frmPenzDb->sqlPnzBeallFlush.ExecSQL();
        } catch (const DatabaseError&) {
            // The flush only hurried the old engine's writes to disk; an
            // account without the privilege for it loses nothing.
        }
    }
}

void ReadSettingsRow(DataSet& t)
{
    // Fills PnzBeall from the current row. The three columns that FormCreate adds later are read
    // by name too, so the probes have to run before the first load.
    TPnzBeall& p = PnzBeall;
    // Cuts the value to the field's width, so the record never holds more characters than given
    // here.
    auto text = [&t](const char* column, int width) {
        return t.FieldByName(QString::fromLatin1(column)).AsString().left(width);
    };
    auto whole = [&t](const char* column) {
        return StrToInt64(t.FieldByName(QString::fromLatin1(column)).AsString());
    };
    // The record keeps these as single bytes, so the stored number has to lie between 0 and 255.
    auto count = [&t](const char* column) {
        return static_cast<std::uint8_t>(t.FieldByName(QString::fromLatin1(column)).AsInteger());
    };
    p.cegnev = text("cegnev", 60);
    p.cegcim = text("cegcim", 70);
    p.cegadoszam = text("cegadoszam", 14);
    p.tovidir = text("tovidir", 255);
    p.kovki = whole("kovki");
    p.kovbe = whole("kovbe");
    p.lpt = text("lpt", 4);
    p.lptkod = text("lptkod", 3);
    p.winstilus = t.FieldByName(QStringLiteral("winstilus")).AsString() == u"I";
    p.elsoki = whole("elsoki");
    p.elsobe = whole("elsobe");
    p.nyitosszeg = t.FieldByName(QStringLiteral("nyitosszeg")).AsFloat();
    p.nyitdatum = text("nyitdatum", 8);
    p.naplo = text("naplo", 2);
    p.peldany = count("peldany");
    p.bizperlap = count("bizperlap");
    p.ureselotte = count("ureselotte");
    p.uresutana = count("uresutana");
    p.prini = text("prini", 22);
    const QString ebizszam = t.FieldByName(QStringLiteral("ebizszam")).AsString();
    // The record holds a single character, and an empty string has no first one to take, so a
    // blank stands in.
    p.ebizszam = ebizszam.isEmpty() ? QChar(u' ') : ebizszam.at(0);
    p.azonnalnyomtat = t.FieldByName(QStringLiteral("azonnalnyomtat")).AsString().trimmed().toUpper();
    p.penznem = t.FieldByName(QStringLiteral("penznem")).AsString().trimmed().toUpper();
    p.autopartner = t.FieldByName(QStringLiteral("autopartner")).AsInteger();
    p.tartalek = text("tartalek", 20);
    // A stored 0 becomes 1, so after a load the record holds at least 1 here.
    if (p.peldany == 0)
        p.peldany = 1;
}

void WriteSettingsRow(DataSet& t)
{
    // Copies PnzBeall into the dataset's current row. The dataset has to be in edit or append
    // state already, and the caller posts. A new setting needs a line here, one in ReadSettingsRow
    // and a default.
    const TPnzBeall& p = PnzBeall;
    auto set = [&t](const char* column, const QString& value) {
        t.FieldByName(QString::fromLatin1(column)).SetAsString(value);
    };
    // For small counts; the voucher numbers are wider and go through set as decimal text, as
    // ReadSettingsRow also reads them by text.
    auto setInt = [&t](const char* column, int value) {
        t.FieldByName(QString::fromLatin1(column)).SetAsInteger(value);
    };
    set("cegnev", p.cegnev);
    set("cegcim", p.cegcim);
    set("cegadoszam", p.cegadoszam);
    set("tovidir", p.tovidir);
    set("kovki", QString::number(p.kovki));
    set("kovbe", QString::number(p.kovbe));
    set("lpt", p.lpt);
    set("lptkod", p.lptkod);
    set("winstilus", p.winstilus ? QStringLiteral("I") : QStringLiteral("N"));
    set("elsoki", QString::number(p.elsoki));
    set("elsobe", QString::number(p.elsobe));
    t.FieldByName(QStringLiteral("nyitosszeg")).SetAsFloat(p.nyitosszeg);
    set("nyitdatum", p.nyitdatum);
    set("naplo", p.naplo);
    setInt("peldany", p.peldany);
    setInt("bizperlap", p.bizperlap);
    setInt("ureselotte", p.ureselotte);
    setInt("uresutana", p.uresutana);
    set("prini", p.prini);
    set("ebizszam", QString(p.ebizszam));
    set("azonnalnyomtat", p.azonnalnyomtat.trimmed().toUpper());
    set("penznem", p.penznem.trimmed().toUpper());
    setInt("autopartner", p.autopartner);
    set("tartalek", p.tartalek);
}

// The default row for a settings table that held none, written under the
// table's write lock after counting again inside it: another copy starting
// on the same new company may have written it meanwhile.
void InsertDefaultSettingsRow(TUniSQLTable& table)
{
    table.Close();
    // The lock belongs to the connection, so the count and the save below have to run on the same
    // database object.
    TableLock lock(*table.Database(), QStringLiteral("lock tables pnzbeall write"));
    TUniSQLQuery count;
    count.SetDatabase(table.Database());
    count.SetSQL({QStringLiteral("select count(*) from pnzbeall")});
    count.Open();
    // Still empty under the lock means that nobody else wrote the row, so the insert cannot make a
    // second one.
    const bool empty = count.Fields(0).AsString().trimmed() == u"0";
    count.Close();
    if (empty) {
        // SavePnzBeall writes whatever PnzBeall holds, so the defaults have to be in the record
        // first.
        DefaultPnzBeall();
        SavePnzBeall();
    }
    lock.Release();
}

} // namespace

void LoadPnzBeall()
{
    TUniSQLTable& table = *SettingsTable;
    // The settings table is open just for the length of a load or a save; whoever reads settings
    // uses PnzBeall, not the table.
    CloseOnExit closer{table};
    // Closing before opening forces a fresh read, also when OpenTables had left the table open.
    table.Close();
    table.Open();
    RunSettingsFlush();
    // An error above leaves the row alone: only a table that answered with
    // no row at all gets the defaults.
    if (table.RecordCount() == 0) {
        // Returns with the table closed, hence the second Open: without it the row just written
        // would not be seen.
        InsertDefaultSettingsRow(table);
        table.Open();
    }
    // If there are several rows the first one counts. If there is still none, because the save
    // failed, PnzBeall keeps the defaults set on the way.
    if (table.RecordCount() >= 1) {
        table.First();
        ReadSettingsRow(table);
    }
}

namespace {

// Writes the record into the settings row. A failed post raises its error
// only when `reportPost` is off; otherwise the box tells, nothing is raised
// and false is returned. (More than one row fails at the first field
// assignment, which is raised.)
bool WritePnzBeall(bool reportPost)
{
    TUniSQLTable& table = *SettingsTable;
    CloseOnExit closer{table};
    // Reopened so that the row count below is the present one and not that of an earlier read.
    table.Close();
    table.Open();
    // The count picks the way: one row is edited in place, none leads to an append, and more than
    // one puts the table into neither state.
    const int rows = table.RecordCount();
    if (rows == 1) {
        table.First();
        table.Edit();
    } else if (rows == 0) {
        table.Append();
    }
    WriteSettingsRow(table);
    try {
        table.Post();
    } catch (const KarvoError&) {
        // The bare throw keeps the original error and its type for StorePnzBeall, whose caller
        // DeleteAllData has to undo its work on it.
        if (!reportPost)
            throw;
        // Under the voucher lock the box waits for the unlock.
        TellAfterUnlock([text = SettingsWriteFailedText()] { ShowError(text); });
        return false;
    }
    // Reached only after a successful post.
    RunSettingsFlush();
    return true;
}

} // namespace

// For callers that handle the failure themselves: an error is raised and no box is shown.
void StorePnzBeall() { WritePnzBeall(false); }

QString SettingsWriteFailedText()
{
    // Needs SettingsTable, so it may be called only while the module exists.
    return QStringLiteral("Nem lehet írni a \"%1: %2\" táblába.")
        .arg(SettingsTable->Database()->Databasename(), SettingsTable->Tablename());
}

// For callers without error handling of their own: a failed post shows its box and gives false,
// but errors from opening the table or filling the row are still raised.
bool SavePnzBeall() { return WritePnzBeall(true); }

// ---- Table repair ----

namespace {

// The kinds of the answer rows of a repair statement ("status", "error",
// "warning", "note" ...), by table (the name without its database, lower
// case). The rows' texts are long text columns, which datasets leave out.
QMap<QString, QStringList> RunRepair(TUniSQLQuery& query)
{
    QMap<QString, QStringList> kinds;
    CloseOnExit closer{query};
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        // The server names the table with its database: of "lodrim.penztar" the last part
        // "penztar" is kept, in lower case to match CompanyTableNames.
        const QString table = query.FieldByName(QStringLiteral("Table")).AsString().section(u'.', -1).toLower();
        // A table can have several answer rows, so their kinds are collected in a list and no row
        // overwrites an earlier one.
        kinds[table].append(query.FieldByName(QStringLiteral("Msg_type")).AsString().trimmed().toLower());
    }
    return kinds;
}

bool Complained(const QStringList& kinds) { return kinds.contains(QStringLiteral("error")); }

// Warning and info rows are taken as a sign that something was mended. A table with nothing but
// status or note rows counts as sound.
bool HadWork(const QStringList& kinds)
{
    return Complained(kinds) || kinds.contains(QStringLiteral("warning")) || kinds.contains(QStringLiteral("info"));
}

// Whether the table opens now; `reason` gets the server's word when not.
bool TableOpens(TUniSQLDatabase& database, const QString& table, QString& reason)
{
    // Counting the rows makes the server really open the table, which the answer of the repair
    // statement alone does not prove.
    TUniSQLQuery probe;
    probe.SetDatabase(&database);
    probe.SetSQL({QStringLiteral("select count(*) from ") + table});
    try {
        CloseOnExit closer{probe};
        probe.Open();
        return true;
    } catch (const DatabaseError& error) {
        reason = error.message();
        // Takes off the 12 characters of "MySQL Error ", so the report shows just the number and
        // the text after it.
        if (reason.startsWith(QStringLiteral("MySQL Error ")))
            reason.remove(0, 12);
        return false;
    }
}

} // namespace

QList<TableRepairOutcome> TfrmPenzDb::RepairTables()
{
    // One statement covers the three tables; the loop then judges each by its own answer rows and
    // by whether it opens.
    const QMap<QString, QStringList> first = RunRepair(sqlRepair);
    QList<TableRepairOutcome> outcomes;
    for (const QString& table : CompanyTableNames()) {
        TableRepairOutcome outcome;
        outcome.table = table;
        // A table missing from the answer gives an empty list, which is no complaint, so the
        // opening test alone decides about it.
        const QStringList kinds = first.value(table);
        // After a complaint the opening test is skipped and the table goes straight to the
        // rebuild.
        if (!Complained(kinds) && TableOpens(dbLodrim, table, outcome.serverText)) {
            outcome.state = HadWork(kinds) ? TableRepairOutcome::State::Repaired : TableRepairOutcome::State::Sound;
        } else {
            // The index could not be mended from itself: rebuilt from the
            // table's definition and its data.
            TUniSQLQuery again;
            again.SetDatabase(&dbLodrim);
            again.SetSQL({QStringLiteral("repair table ") + table + QStringLiteral(" use_frm")});
            const QStringList second = RunRepair(again).value(table);
            // Tested in its own statement, not inside the condition below, so the server's reason
            // is fetched even when the second repair complained.
            const bool opens = TableOpens(dbLodrim, table, outcome.serverText);
            outcome.state = !Complained(second) && opens ? TableRepairOutcome::State::Repaired
                                                         : TableRepairOutcome::State::Broken;
            // The table can open although the repair complained; then there is no reason from the
            // server, and this text keeps the report's brackets from being empty.
            if (outcome.state == TableRepairOutcome::State::Broken && outcome.serverText.isEmpty())
                outcome.serverText = QStringLiteral("a szerver hibát jelzett");
        }
        // The first test may have left its reason behind although the rebuild then succeeded.
        if (outcome.state != TableRepairOutcome::State::Broken)
            outcome.serverText.clear();
        outcomes << outcome;
    }
    return outcomes;
}

// Gives one line for each table and a closing line; a single broken table is enough to change the
// closing line.
QString TableRepairReport(const QList<TableRepairOutcome>& outcomes)
{
    QStringList lines;
    bool allSound = true;
    for (const TableRepairOutcome& outcome : outcomes) {
        switch (outcome.state) {
        case TableRepairOutcome::State::Sound:
            lines << outcome.table + QStringLiteral(": ép, nem kellett javítani");
            break;
        case TableRepairOutcome::State::Repaired:
            lines << outcome.table + QStringLiteral(": kijavítva");
            break;
        case TableRepairOutcome::State::Broken:
            allSound = false;
            lines << outcome.table + QStringLiteral(": nem sikerült kijavítani (") + outcome.serverText + u')';
            break;
        }
    }
    lines << (allSound ? QStringLiteral("Az adatbázistáblák ellenőrzése, javítása befejeződött.")
                       : QStringLiteral("Az adatbázistáblák ellenőrzése, javítása befejeződött, de nem minden tábla "
                                        "javult meg."));
    return lines.join(u'\n');
}

// ---- Full delete ----

namespace {

// Runs on the given connection, which matters for autocommit and the transaction statements: they
// hold for one session.
void RunStatement(TUniSQLDatabase& database, const QString& statement)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({statement});
    query.ExecSQL();
}

// The company tables locked for the full delete, inside one transaction
// where `transactional`: what is not committed is rolled back before the
// lock ends.
class FullDeleteSession {
public:
    FullDeleteSession(TUniSQLDatabase& database, bool keepPartners, bool transactional)
        : m_database(database), m_transactional(transactional)
    {
        // Autocommit is switched off before the lock is taken. Opening a transaction by start
        // transaction after locking would release the table locks.
        if (m_transactional)
            RunStatement(m_database, QStringLiteral("set autocommit = 0"));
        // While tables are locked the session may use just the tables named in the lock, so
        // partner is listed even when it is kept, then with a read lock.
        m_lock.emplace(m_database, keepPartners
                                       ? QStringLiteral("lock tables penztar write, pnzbeall write, partner read")
                                       : QStringLiteral("lock tables penztar write, pnzbeall write, partner write"));
    }
    // The order matters: roll back first, then unlock, then switch autocommit on. Unlocking and
    // switching on both commit an open transaction, so either of them done earlier would make a
    // half-finished delete final. Errors are swallowed because a destructor must not throw.
    ~FullDeleteSession()
    {
        try {
            if (m_transactional && !m_committed)
                RunStatement(m_database, QStringLiteral("rollback"));
        } catch (const KarvoError&) {
            // A lost connection has rolled it back already.
        }
        m_lock.reset();
        try {
            if (m_transactional)
                RunStatement(m_database, QStringLiteral("set autocommit = 1"));
        } catch (const KarvoError&) {
        }
    }
    FullDeleteSession(const FullDeleteSession&) = delete;
    FullDeleteSession& operator=(const FullDeleteSession&) = delete;

    void Commit()
    {
        if (m_transactional)
            RunStatement(m_database, QStringLiteral("commit"));
        // Set after the statement has succeeded, so if the commit raises, the destructor still
        // rolls back.
        m_committed = true;
    }

private:
    TUniSQLDatabase& m_database;
    bool m_transactional;
    bool m_committed = false;
    // Optional so that the lock can start after autocommit is off and be ended by hand in the
    // middle of the destructor.
    std::optional<TableLock> m_lock;
};

} // namespace

QString TfrmPenzDb::DeleteAllData(bool keepPartners)
{
    // Returns an empty text on success and otherwise the message for the user. It empties the
    // vouchers, and the partners unless they are kept, and sets the next numbers back to the first
    // ones; the other settings survive.
    QStringList emptied{QStringLiteral("penztar")};
    if (!keepPartners)
        emptied << QStringLiteral("partner");
    // The settings table is checked too, as it changes in the same step. This call stands outside
    // the try, so its errors are raised to the caller.
    const bool transactional = TransactionalTables(dbLodrim, emptied + QStringList{QStringLiteral("pnzbeall")});
    // StorePnzBeall writes from the global record, so the record has to change before the save;
    // the copy brings it back if anything fails.
    const TPnzBeall before = PnzBeall;
    // Tells the handler how far the work got, which decides between the settings message and the
    // error's own text.
    bool storing = false;
    try {
        FullDeleteSession session(dbLodrim, keepPartners, transactional);
        for (const QString& table : emptied) {
            // The table name is put into the statement itself, so it is checked against the list
            // of company tables.
            sqlDelTbl.SetParamName(QStringLiteral("PTABLA"), table, CompanyTableNames());
            sqlDelTbl.ExecSQL();
        }
        // With a rollback at hand the settings rows can go completely; StorePnzBeall then finds
        // none and appends one.
        if (transactional) {
            sqlDelTbl.SetParamName(QStringLiteral("PTABLA"), QStringLiteral("pnzbeall"), CompanyTableNames());
            sqlDelTbl.ExecSQL();
        } else {
            // Without transactions the one settings row is rewritten in
            // place; surplus rows go first, one row always stays.
            TUniSQLQuery count;
            count.SetDatabase(&dbLodrim);
            count.SetSQL({QStringLiteral("select count(*) from pnzbeall")});
            count.Open();
            const int rows = count.Fields(0).AsInteger();
            count.Close();
            // With 3 rows this deletes 2, leaving the single row that WritePnzBeall needs in order
            // to edit; with one row or none nothing is deleted.
            if (rows > 1)
                RunStatement(dbLodrim, QStringLiteral("delete from pnzbeall limit ") + QString::number(rows - 1));
        }
        // With the default first numbers the next income voucher is 200000 again and the next
        // expense voucher 100000.
        PnzBeall.kovbe = PnzBeall.elsobe;
        PnzBeall.kovki = PnzBeall.elsoki;
        storing = true;
        StorePnzBeall();
        session.Commit();
    } catch (const KarvoError& error) {
        // By now the session has been destroyed, so the rollback has been tried and the lock
        // released before the record is restored.
        PnzBeall = before;
        QString text = storing ? SettingsWriteFailedText() : error.message();
        if (transactional)
            text += QStringLiteral(" A teljes törlés nem történt meg, minden adat megmaradt.");
        return text;
    }
    return {};
}

// ---- The data module ----

TfrmPenzDb::TfrmPenzDb(QObject* owner) : QObject(owner)
{
    // These connection values are placeholders until FormCreate replaces them with those of the
    // ini files. Nothing connects in the constructor.
    dbLodrim.SetDatabasename(kDefaultDatabaseName);
    dbLodrim.SetUser(QStringLiteral("root"));
    dbLodrim.SetHost(QStringLiteral("Localhost"));
    dbLodrim.SetPort(QStringLiteral("3306"));
    dbMysql.SetDatabasename(QStringLiteral("mysql"));
    dbMysql.SetUser(QStringLiteral("root"));
    dbMysql.SetHost(QStringLiteral("localhost"));
    dbMysql.SetPort(QStringLiteral("3306"));

    SetupTable(tblPenztar2, dbLodrim, QStringLiteral("penztar"));
    // LocateSorted walks by comparing neighbours, so a search by voucher number depends on this
    // order.
    tblPenztar2.SetIndexFields(QStringLiteral("bizszam"));
    // Forwards each scroll to the handler that tells the form about a new current row.
    tblPenztar2.AfterScroll = [this](DataSet&) { tblPenztar2AfterScroll(); };
    SetupTable(tblPartner, dbLodrim, QStringLiteral("partner"));
    SetupTable(tblPnzBeall, dbLodrim, QStringLiteral("pnzbeall"));

    // Dates are eight characters of text and are compared as text. VoucherColumnNames lists the
    // same columns in the same order.
    SetupQuery(sqlPenztarCreate, dbLodrim,
               {QStringLiteral("create table penztar ("),
                QStringLiteral("bizszam char(10), datum char(8), kibe char(7), nev char(30),"),
                QStringLiteral("szoveg1 char(40), osszeg1 numeric(14,2), szoveg2 char(40), osszeg2 numeric(14,2),"),
                QStringLiteral("szoveg3 char(40), osszeg3 numeric(14,2), osszeg numeric(14,2),"),
                QStringLiteral("tipus char(12), pazon char(8), tartalek char(18), storno char(1),"),
                QStringLiteral("foglalt numeric(14, 0), azonnalnyomtat char(1), penznem char(3))")});
    SetupQuery(sqlPartnerCreate, dbLodrim,
               {QStringLiteral("create table partner ("),
                QStringLiteral("PAZON CHAR(8), PNEV1 CHAR(40), PNEV2 CHAR(39), EVALL CHAR(1), BANK CHAR(10),"),
                QStringLiteral("BANKSZ1_1 CHAR(30), BANKSZ2 CHAR(30), BANKSZ3 CHAR(30), ADOSZAM_1 CHAR(15),"),
                QStringLiteral("IRSZ CHAR(10), ORSZAG CHAR(2), MEGYE CHAR(2), VAROS CHAR(35), CIM CHAR(40),"),
                QStringLiteral("JELLEG CHAR(2), FIZMOD CHAR(2), HATIDO SMALLINT, PENZNEM CHAR(3), NYELV CHAR(2),"),
                QStringLiteral("MEGJ CHAR(39), AMENTES CHAR(1), ALLAPOT CHAR(1), FELDAT DATE, MODDAT DATE,"),
                QStringLiteral("FELH CHAR(6), GEP CHAR(1))")});
    // The columns azonnalnyomtat, penznem and autopartner are not in this statement: a new table
    // gets them from the probes in FormCreate, in the same way as an older one.
    SetupQuery(sqlPnzBeallCreate, dbLodrim,
               {QStringLiteral("create table pnzbeall ("),
                QStringLiteral("cegnev char(60), cegcim char(70), cegadoszam char(14), tovidir char(255),"),
                QStringLiteral("kovki numeric(10, 0), kovbe numeric(10, 0), lpt char(4), lptkod char(3),"),
                QStringLiteral("winstilus char(1), elsoki numeric(10, 0), elsobe numeric(10, 0),"),
                QStringLiteral("nyitosszeg numeric(14, 2), nyitdatum char(8), naplo char(2), peldany numeric(3, 0),"),
                QStringLiteral("bizperlap numeric(3, 0), ureselotte numeric(3, 0), uresutana numeric(3, 0),"),
                QStringLiteral("prini char(22), ebizszam char(1), tartalek char(20))")});
    // Runs over the mysql connection, because the company connection cannot open a database that
    // does not exist yet.
    SetupQuery(sqlLodrimCreate, dbMysql,
               {QStringLiteral("create database :PDBNEV character set utf8mb4 collate utf8mb4_hungarian_ci")});
    SetupQuery(sqlMysqlDatabases, dbMysql, {QStringLiteral("show databases")});
    SetupQuery(sqlMysqlTables, dbLodrim, {QStringLiteral("show tables")});
    SetupQuery(sqlFlushTables, dbLodrim, {QStringLiteral("flush tables penztar, partner, pnzbeall")});
    SetupQuery(sqlPnzBeallFlush, dbLodrim, {QStringLiteral("flush tables pnzbeall")});
    SetupQuery(sqlRepair, dbLodrim, {QStringLiteral("repair table partner, penztar, pnzbeall;")});
    SetupQuery(sqlDelTbl, dbLodrim, {QStringLiteral("delete from :PTABLA")});
    // The two selects differ by their tipus value, 1 for income and 2 for expense; the reader
    // needs it to tell the two result rows apart.
    SetupQuery(sqlStatBeKi, dbLodrim,
               {StatsSelect(1, kIncome), QStringLiteral("union all"), StatsSelect(2, kExpense)});
    // This and the next two probe for a column by selecting it: the statement fails on a table
    // that lacks it. The value read is not used.
    SetupQuery(sqlAzonnalnyomtat, dbLodrim, {QStringLiteral("select azonnalnyomtat from pnzbeall limit 1")});
    SetupQuery(sqlPenznem, dbLodrim, {QStringLiteral("select penznem from pnzbeall limit 1")});
    SetupQuery(sqlAutopartner, dbLodrim, {QStringLiteral("select autopartner from pnzbeall limit 1")});
    // Existing rows would have no value in the new column, so the second statement fills it with
    // the default that DefaultPnzBeall uses.
    SetupQuery(sqlAddAzonnalNyomtat, dbLodrim,
               {QStringLiteral("alter table pnzbeall add column azonnalnyomtat char(1);"),
                QStringLiteral("update pnzbeall set azonnalnyomtat='N'")});
    SetupQuery(sqlAddPenznem, dbLodrim,
               {QStringLiteral("alter table pnzbeall add column penznem char(3);"),
                QStringLiteral("update pnzbeall set penznem='HUF'")});
    SetupQuery(sqlAddAutopartner, dbLodrim,
               {QStringLiteral("alter table pnzbeall add column autopartner integer;"),
                QStringLiteral("update pnzbeall set autopartner = 0")});
    // Sorted rather than hashed: a hashed DISTINCT of years of voucher
    // numbers outgrows the server's memory table and goes to disk.
    SetupQuery(sqlMezoErtekek, dbLodrim,
               {QStringLiteral("select SQL_BIG_RESULT DISTINCT :PMEZONEV from penztar order by :PMEZONEV")});
    // Finds the nearest match and not just an equal one: the first value at or after the wanted
    // text, ignoring case. Looking for "kis" among BOLT, KISS and NAGY gives KISS.
    SetupQuery(sqlStringKereses, dbLodrim,
               {QStringLiteral("select bizszam, kibe, upper(:PMEZONEV) ertek from penztar"),
                QStringLiteral("where upper(:PMEZONEV) >= upper(':PERTEK')"),
                QStringLiteral("order by upper(:PMEZONEV) limit 1")});
}

TfrmPenzDb::~TfrmPenzDb()
{
    // Tables and connections close while the globals still point here.
    FormDestroy();
    // The globals are cleared only when they refer to this very module; another one that has taken
    // over since then keeps them.
    if (frmPenzDb == this) {
        frmPenzDb = nullptr;
        VoucherTable = nullptr;
        SettingsTable = nullptr;
        StatQuery = nullptr;
    }
}

void TfrmPenzDb::RequestEnd()
{
    // Set before the callback runs, so the callback already sees that the end was requested. An
    // installed callback replaces RequestTerminate and has to end the program itself.
    m_endRequested = true;
    if (OnRequestEnd)
        OnRequestEnd();
    else
        RequestTerminate();
}

void TfrmPenzDb::FormCreate()
{
    // Published first, because loading and saving the settings further down go through these
    // globals and not through the members.
    frmPenzDb = this;
    VoucherTable = &tblPenztar2;
    SettingsTable = &tblPnzBeall;
    StatQuery = &sqlStatBeKi;

    dbLodrim.SetConnected(false);
    dbLodrim.SetDatabasename(StartupSettings.DataAlias);
    // Has to come before the server values are used below; it also settles DatabaseName, which
    // replaces the alias set a line earlier.
    ReadIniSettings();

    dbMysql.SetConnected(false);
    dbMysql.SetHost(ServerHost);
    dbMysql.SetPort(ServerPort);
    dbMysql.SetUser(ServerUser);
    dbMysql.Setpassword(ServerPassword);
    // The mysql database is tried first, so an unreachable server is noticed before any question
    // about the company.
    try {
        dbMysql.SetConnected(true);
    } catch (const KarvoError& error) {
        // A failure the client library or the server did not answer (the
        // engine setting, a missing client library) says what is wrong
        // before the advice. The settings files are not written.
        if (const auto* database = dynamic_cast<const DatabaseError*>(&error); !database || database->serverCode() == 0)
            ShowError(error.message());
        // Ends the start: the advice may launch a new copy, and this one is asked to end in either
        // case.
        AdviseUnreachableServer();
        return;
    }

    dbLodrim.SetHost(ServerHost);
    dbLodrim.SetPort(ServerPort);
    dbLodrim.SetUser(ServerUser);
    dbLodrim.Setpassword(ServerPassword);
    dbLodrim.SetDatabasename(DatabaseName);
    // May connect the company itself, may correct the spelling of its name, or may leave
    // CompanyChooserPending set; the three cases are sorted out below.
    EnsureDatabase();

    bool connected = dbLodrim.Connected();
    // A second try after EnsureDatabase could not connect; its error carries the server code that
    // decides between the advice and a plain message.
    if (!connected && !CompanyChooserPending) {
        try {
            dbLodrim.SetConnected(true);
            connected = true;
        } catch (const DatabaseError& error) {
            // The advice is about reaching the server; a server that answered
            // (a missing database, a missing right) says what is wrong itself.
            if (error.serverCode() >= kFirstClientErrorCode) {
                AdviseUnreachableServer();
                return;
            }
            ShowError(error.message());
        } catch (const KarvoError& error) {
            ShowError(error.message());
        }
    }
    // Leaves without writing the ini files, so a refused name is not stored as the company.
    if (CompanyChooserPending)
        return;
    // The server answered but the company did not open: the program ends, yet the settings read so
    // far are stored.
    if (!connected) {
        RequestEnd();
        WriteIniSettings();
        return;
    }

    tblPenztar2.Open();
    tblPenztar2.First();
    // The probes must precede LoadPnzBeall, which reads these three columns by name and would fail
    // on a table without them.
    ProbeColumn(sqlAzonnalnyomtat, sqlAddAzonnalNyomtat);
    ProbeColumn(sqlPenznem, sqlAddPenznem);
    ProbeColumn(sqlAutopartner, sqlAddAutopartner);

    LoadPnzBeall();
    // Last on purpose: an error in the steps before is raised past this line, and the files stay
    // as they were.
    WriteIniSettings();
}

void TfrmPenzDb::AdviseUnreachableServer()
{
    // The inner block destroys the dialog before a new copy is started.
    int result = mrCancel;
    {
        TFormMySQLSetup3 advice(dbMysql.Host(), dbMysql.Port(), dbMysql.User(), CashbookServerSettings());
        result = advice.exec();
    }
    if (result == mrOk) {
        // The new copy must not inherit a session of this one.
        if (dbMysql.Connected())
            dbMysql.SetConnected(false);
        // Passes the start parameter on, so a company given by DB= is also the one the new copy
        // opens.
        StartProgram(FindSiblingProgram(QStringLiteral("lodrim")), RestartArguments(FirstStartParameter, {}),
                     ProgramDir);
    }
    // Reached after OK and after cancelling alike: without a server this copy cannot go on.
    RequestEnd();
}

void TfrmPenzDb::ProbeColumn(TUniSQLQuery& probe, TUniSQLQuery& upgrade)
{
    try {
        probe.Open();
        probe.Close();
    } catch (const DatabaseError& error) {
        // Closed before the upgrade, which changes the very table that the probe was reading.
        probe.Close();
        // Only a missing column is upgraded; any other failure is no
        // answer about the column and ends the start.
        if (error.serverCode() != kUnknownColumn)
            throw;
        upgrade.ExecSQL();
    }
}

void TfrmPenzDb::FormDestroy()
{
    // Tables close before the connections they use. Each step checks its state first, so a second
    // call, such as the one from the destructor, does nothing.
    if (tblPartner.Active())
        tblPartner.Close();
    if (tblPenztar2.Active())
        tblPenztar2.Close();
    if (tblPnzBeall.Active())
        tblPnzBeall.Close();
    if (dbLodrim.Connected())
        dbLodrim.SetConnected(false);
    if (dbMysql.Connected())
        dbMysql.SetConnected(false);
}

bool TfrmPenzDb::ConnectCompany(const QString& name)
{
    // An open connection counts as success. The name serves the message alone; the database opened
    // is the one set on dbLodrim.
    if (dbLodrim.Connected())
        return true;
    try {
        dbLodrim.SetConnected(true);
        return true;
    } catch (const KarvoError&) {
        ShowError(QStringLiteral("\"%1\" adatbázishoz nem lehet kapcsolódni!").arg(name));
        return false;
    }
}

void TfrmPenzDb::EnsureDatabase()
{
    // Works on the name that FormCreate put on the connection. Failures show their own box and
    // return; FormCreate finds out by looking at the connection and at CompanyChooserPending.
    QString name = dbLodrim.Databasename();
    if (!IsCompanyDatabaseName(name)) {
        // A name no company database may have goes nowhere near the server.
        ShowError(kInvalidCompanyNameText);
        CompanyChooserPending = true;
        return;
    }
    bool made = false;
    QString existing;
    const bool exists = DatabaseExists(name, &existing);
    // With "Lodrim" in the settings and "lodrim" on the server, the connection and DatabaseName
    // both change to "lodrim", and WriteIniSettings later stores that spelling.
    if (exists && existing != name) {
        // One company, whatever case a setting spells its name in: the
        // database on the server keeps its spelling, and so do the settings.
        dbLodrim.SetDatabasename(existing);
        if (DatabaseName.compare(existing, Qt::CaseInsensitive) == 0)
            DatabaseName = existing;
        name = existing;
    }
    // In the suite neither the database nor the partner table is created here; a missing database
    // ends the attempt.
    if (SuiteMode) {
        if (!exists) {
            ShowError(QStringLiteral("\"%1\" adatbázis nem létezik!").arg(name));
            return;
        }
        if (!ConnectCompany(name))
            return;
    } else {
        if (!exists) {
            if (CreationNeedsConsent(name)) {
                MessageBoxRequest question;
                question.caption = QStringLiteral("LODRIM - FIGYELEM!");
                question.text =
                    QStringLiteral("\"%1\" adatbázis nem létezik. Kívánja az adatbázist létrehozni?").arg(name);
                question.icon = DialogIcon::Question;
                question.buttons = YesButton | NoAnswerButton;
                // No is the default, and any answer but Yes, closing the box included, leads to
                // the company chooser and not to a new database.
                question.defaultButton = NoAnswerButton;
                if (ShowMessageBox(question) != YesButton) {
                    CompanyChooserPending = true;
                    return;
                }
            }
            try {
                // The statement object is kept for the module's life, so a name from an earlier
                // run has to go first.
                sqlLodrimCreate.ClearParams();
                sqlLodrimCreate.SetParamDatabase(QStringLiteral("PDBNEV"), name);
                sqlLodrimCreate.ExecSQL();
            } catch (const KarvoError&) {
                ShowError(QStringLiteral("Az adatbázist nem lehet létrehozni: \"%1\".").arg(name));
                return;
            }
        }
        if (!ConnectCompany(name))
            return;
        made = CreateTableIfMissing(sqlPartnerCreate, tblPartner) == TableMade::Made;
    }
    // The call stands to the left of the or: the other way round, a partner table just made would
    // skip creating this one.
    made = (CreateTableIfMissing(sqlPenztarCreate, tblPenztar2) == TableMade::Made) || made;
    made = (CreateTableIfMissing(sqlPnzBeallCreate, tblPnzBeall) == TableMade::Made) || made;
    // The connection's character set follows the company tables' columns, so
    // tables just made in a single-byte database (latin1 by its default) are
    // written through a new connection that sees them.
    if (made) {
        // ConnectCompany returns at once on an open connection, so it has to be cut first to get a
        // new one.
        dbLodrim.SetConnected(false);
        ConnectCompany(name);
    }
}

// False can also mean that the mysql connection failed, in which case the box has been shown and
// existingName is left untouched.
bool TfrmPenzDb::DatabaseExists(const QString& name, QString* existingName)
{
    try {
        dbMysql.SetConnected(false);
        dbMysql.SetConnected(true);
    } catch (const KarvoError&) {
        ShowError(QStringLiteral("\"mysql\" adatbázishoz nem lehet kapcsolódni!"));
        return false;
    }
    CloseOnExit closer{sqlMysqlDatabases};
    sqlMysqlDatabases.Open();
    // Names compare ignoring case; an exact spelling wins over the others.
    QString found;
    for (sqlMysqlDatabases.First(); !sqlMysqlDatabases.Eof(); sqlMysqlDatabases.Next()) {
        const QString listed = sqlMysqlDatabases.Fields(0).AsString();
        // If the server lists "Lodrim" and then "LODRIM", a search for "LODRIM" first notes the
        // former, then takes the exact one and stops.
        if (listed == name) {
            found = listed;
            break;
        }
        if (found.isEmpty() && listed.compare(name, Qt::CaseInsensitive) == 0)
            found = listed;
    }
    if (existingName)
        *existingName = found;
    return !found.isEmpty();
}

// Gives false after an error too, once its box has been shown. CreateTableIfMissing then tries to
// create the table and reports that failure as well.
bool TfrmPenzDb::TableExists(const QString& name)
{
    CloseOnExit closer{sqlMysqlTables};
    try {
        if (!dbLodrim.Connected())
            dbLodrim.SetConnected(true);
        sqlMysqlTables.Open();
    } catch (const KarvoError&) {
        ShowError(QStringLiteral("A tábla nem elérhető: \"%1: mysql\".").arg(dbLodrim.Databasename()));
        return false;
    }
    // The statements name the tables in lower case, which the server
    // compares exactly: so does this lookup.
    for (sqlMysqlTables.First(); !sqlMysqlTables.Eof(); sqlMysqlTables.Next())
        if (sqlMysqlTables.Fields(0).AsString() == name)
            return true;
    return false;
}

TfrmPenzDb::TableMade TfrmPenzDb::CreateTableIfMissing(TUniSQLQuery& createQuery, TUniSQLTable& table)
{
    // Made is kept apart from Existed because EnsureDatabase has to reconnect only after a table
    // was really created. A failure shows its box and does not stop the remaining tables.
    const QString tableName = table.Tablename();
    const QString database = table.Database()->Databasename();
    if (TableExists(tableName))
        return TableMade::Existed;
    try {
        createQuery.ExecSQL();
        createQuery.Close();
        return TableMade::Made;
    } catch (const KarvoError&) {
        createQuery.Close();
        ShowError(QStringLiteral("A táblát nem lehet létrehozni: \"%1: %2\".").arg(database, tableName));
        return TableMade::Failed;
    }
}

void TfrmPenzDb::tblPenztar2AfterScroll()
{
    // The callback is optional, and it is not called for a closed table, whose fields have no
    // current row to show.
    if (OnVoucherRowChanged && tblPenztar2.Active())
        OnVoucherRowChanged();
}

// Moves to the record with the wanted value, or to a neighbour when there is none, and returns
// whether the value was met exactly. The dataset has to be sorted upwards by this field in the
// byte order of code page 1250.
bool TfrmPenzDb::LocateSorted(DataSet& dataset, const QString& fieldName, const QString& value)
{
    QString wanted = value;
    // A value may arrive as a quoted literal. The outer quotes go and a doubled quote becomes one:
    // 'O''Neil' gives O'Neil. Reading stops at the first single closing quote and drops what
    // follows.
    if (wanted.startsWith(u'\'') || wanted.startsWith(u'"')) {
        const QChar quote = wanted.at(0);
        QString inner;
        for (qsizetype i = 1; i < wanted.size(); ++i) {
            if (wanted.at(i) == quote) {
                if (i + 1 < wanted.size() && wanted.at(i + 1) == quote) {
                    inner += quote;
                    // Steps over the second quote of the pair, which would otherwise be taken for
                    // the closing one.
                    ++i;
                    continue;
                }
                break;
            }
            inner += wanted.at(i);
        }
        wanted = inner;
    }
    const QByteArray target = ToCp1250(wanted);
    // The walk reads the records where they stand and moves the cursor once
    // at its end: a move for each record passed would show each of them (the
    // form's fields, the grid), which on years of vouchers took minutes.
    const int count = dataset.RecordCount();
    int recNo = dataset.RecNo();
    // Without a current record, as in an empty dataset, there is nothing to walk from.
    if (recNo >= 1 && recNo <= count) {
        QByteArray value;
        // Leaves the field's bytes in value as a side effect. The two loops depend on it:
        // neighbour reads through this, so value already belongs to the new record when the
        // condition is tested again.
        auto read = [&](int at) {
            return dataset.ReadRecordAt(at, [&] { value = ToCp1250(dataset.FieldByName(fieldName).AsString()); });
        };
        // The next record in `step`'s direction that is not deleted (0: none).
        auto neighbour = [&](int from, int step) {
            for (int at = from + step; at >= 1 && at <= count; at += step)
                if (read(at))
                    return at;
            return 0;
        };
        read(recNo);
        // First back while the value is too high, then forward while it is too low. With 100001,
        // 100003 and 100005, starting on 100005 and looking for 100002, it goes back to 100001 and
        // then forward to 100003, the first one not below the target. A number beyond the end
        // stops on the last record.
        for (int before; value > target && (before = neighbour(recNo, -1)) != 0;)
            recNo = before;
        // Read again so that value surely belongs to recNo before the forward walk compares it.
        read(recNo);
        for (int after; value < target && (after = neighbour(recNo, 1)) != 0;)
            recNo = after;
        if (recNo != dataset.RecNo())
            dataset.SetRecNo(recNo);
    }
    // Called even when the cursor stayed where it was, so the form refreshes after each search.
    tblPenztar2AfterScroll();
    // Compares with the text freed of its quotes, exactly and by letter case: stopping on a
    // neighbour gives false.
    return dataset.FieldByName(fieldName).AsString() == wanted;
}

// ---- Table helpers ----

const QStringList& CompanyTableNames()
{
    // Serves both as the list of names allowed in the delete statement and as the order of the
    // repair report. The names are in lower case, as in the statements.
    static const QStringList names{QStringLiteral("penztar"), QStringLiteral("partner"), QStringLiteral("pnzbeall")};
    return names;
}

const QStringList& VoucherColumnNames()
{
    // Has to match the columns of the create statement for penztar, the two being kept by hand.
    static const QStringList names{
        QStringLiteral("bizszam"), QStringLiteral("datum"),   QStringLiteral("kibe"),    QStringLiteral("nev"),
        QStringLiteral("szoveg1"), QStringLiteral("osszeg1"), QStringLiteral("szoveg2"), QStringLiteral("osszeg2"),
        QStringLiteral("szoveg3"), QStringLiteral("osszeg3"), QStringLiteral("osszeg"),  QStringLiteral("tipus"),
        QStringLiteral("pazon"),   QStringLiteral("tartalek"), QStringLiteral("storno"), QStringLiteral("foglalt"),
        QStringLiteral("azonnalnyomtat"), QStringLiteral("penznem")};
    return names;
}

void FlushTables()
{
    if (!frmPenzDb)
        return;
    TUniSQLDatabase& db = frmPenzDb->dbLodrim;
    // The connection is left as it was found. Connecting stands outside the try, so a failed
    // connection is raised to the caller while a refused flush is ignored.
    const bool wasConnected = db.Connected();
    if (!wasConnected)
        db.SetConnected(true);
    try {
        frmPenzDb->sqlFlushTables.ExecSQL();
    } catch (const DatabaseError&) {
        // Needs a privilege an ordinary account lacks; nothing depends on it.
    }
    if (!wasConnected)
        db.SetConnected(false);
}

void CloseTables()
{
    if (!frmPenzDb)
        return;
    // Flushed while the tables are still open. The connection stays up if it was up before;
    // OpenTables is the counterpart.
    FlushTables();
    for (TUniSQLTable* table : {VoucherTable, &frmPenzDb->tblPartner, &frmPenzDb->tblPnzBeall})
        if (table->Active())
            table->Close();
}

void OpenTables()
{
    if (!frmPenzDb)
        return;
    if (!frmPenzDb->dbLodrim.Connected())
        frmPenzDb->dbLodrim.SetConnected(true);
    // Tables already open are left alone and not read again.
    for (TUniSQLTable* table : {VoucherTable, &frmPenzDb->tblPartner, &frmPenzDb->tblPnzBeall})
        if (!table->Active())
            table->Open();
}

// A missing or closed voucher table counts as empty too, so callers skip their statistics and need
// no check of their own.
bool VoucherTableEmpty()
{
    // Asked of the server: the rows this copy read may be another copy's past.
    return !VoucherTable || !VoucherTable->Active() || !QueryVoucherTableHoldsRows(frmPenzDb->dbLodrim);
}

void GetVoucherStats(const QString& fromDate, const QString& toDate, VoucherStats& stats)
{
    // Cleared first, so an empty table leaves the initial values and not the figures of an earlier
    // call.
    stats = VoucherStats{};
    if (VoucherTableEmpty())
        return;
    // By kind, one statement each: a statement naming the voucher table twice
    // cannot run while the voucher lock is held.
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    const VoucherKindStats income = QueryVoucherKindStats(database, kIncome, fromDate, toDate);
    const VoucherKindStats expense = QueryVoucherKindStats(database, kExpense, fromDate, toDate);
    stats.incomeCount = income.count;
    stats.incomeLowest = income.lowest;
    stats.incomeHighest = income.highest;
    stats.expenseCount = expense.count;
    stats.expenseLowest = expense.lowest;
    stats.expenseHighest = expense.highest;
}

// True means that nothing speaks against the next numbers, which includes an empty voucher table.
bool CheckNextNumbers()
{
    if (VoucherTableEmpty())
        return true;
    VoucherStats stats;
    // The upper limit is text that sorts behind any real eight-digit date, so the check takes in
    // the vouchers of all years.
    GetVoucherStats(QString(), QStringLiteral("99999999"), stats);
    // Warns only when a stored number lies above the next one: with kovbe at 200005 a highest
    // number of 200005 passes and 200006 warns. Income comes first, and after its warning the
    // expense side is not checked, so one call gives at most one box.
    if (stats.incomeHighest > PnzBeall.kovbe) {
        // The box waits for the unlock, so this check may run while the voucher lock is held.
        TellAfterUnlock(QStringLiteral("Pénztár Ellenőr: A legnagyobb bevételi bizonylatszám nagyobb mint a "
                                       "felvitelnél használt \"következö bevételi bizonylat\" sorszám!"),
                        kMsgWarning);
        return false;
    }
    if (stats.expenseHighest > PnzBeall.kovki) {
        TellAfterUnlock(QStringLiteral("Pénztár Ellenőr: A legnagyobb kiadási bizonylatszám nagyobb mint a "
                                       "felvitelnél használt \"következö kiadási bizonylat\" sorszám!"),
                        kMsgWarning);
        return false;
    }
    return true;
}

} // namespace karvo
