#pragma once

// The cash book's data module: the two server connections, the three company
// tables and every schema and maintenance statement of a company database;
// beside it the program-wide globals of the cash book, the settings record
// held in memory and the cash book's keys of the settings files.

#include "dbaccess/mysqlsetup.h"
#include "dbaccess/unisqltable.h"
#include "foundation/numericlimit.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace karvo {

// --- Program-wide globals ----------------------------------------------------

extern QString ProgramDir;        // ends with "/"
extern QString WorkDir;           // ends with "/"
extern bool SuiteMode;            // the suite's "talvoke" stands beside the program
extern QString CompanyFolderName; // DataAlias + "/"
extern QString MainIniName;       // karvo.ini in the program folder
extern QString UserIniName;       // karvouser.ini in the work folder
extern bool ServiceMode;
extern QString DatabaseName;      // the current company database
extern QString ServerHost;
extern QString ServerPort;
extern QString ServerUser;
extern QString ServerPassword;
extern QString SuiteProgramPath;
extern QString BackupDir;         // ends with "/"
// The program's first start parameter ("DB=name", "CEGVALTAS" ...).
extern QString FirstStartParameter;
// Set when the operator refused to create a missing company database (or it
// has a name no company database may have): the company chooser opens.
extern bool CompanyChooserPending;

inline const QString kDefaultDatabaseName = QStringLiteral("lodrim");

// The unit's start, after the start-up configuration: for the running program
// (its folder and first argument) or for a given program folder.
void InitCashGlobals();
void InitCashGlobals(const QString& programFolder, const QString& firstStartParameter);

void ReadIniSettings();
void WriteIniSettings();
// The folder of the last backup becomes BackupDir, kept in the per-user settings file.
void RememberBackupFolder(const QString& folder);
// The cash book's own server settings, for the server settings dialog.
TServerSettingsAccess CashbookServerSettings();
// The start-up server settings dialog; after a save the cash book's own
// server settings take the new values, so a later settings write keeps
// them. Returns the dialog's modal result.
int ShowStartupServerSettings(QWidget* parent);

// --- Company database names ---------------------------------------------------

// The message for a name that breaks the rule below.
inline const QString kInvalidCompanyNameText = QStringLiteral(
    "A megadott adatbázisnév nem megfelelő! A névben csak számok, ékezet nélküli betük, kötőjel (-) ill. "
    "aláhúzásjel (_) szerepelhetnek!");

// Trimmed, each remaining blank replaced by "_".
QString NormalizeCompanyDatabaseName(const QString& name);
// A normalised name that follows the company-name rule (A-Z in either case,
// digits, "-", "_", not empty) and names no system schema of the server.
bool IsCompanyDatabaseName(const QString& name);

// Whether a missing database of that name is created only after asking:
// every name but the default one.
bool CreationNeedsConsent(const QString& name);

// What an amount column (numeric(14,2): the voucher amounts, the opening
// balance) holds.
inline NumericLimit AmountColumnLimit() { return DecimalLimit(14, 2); }

// --- The settings record --------------------------------------------------------

struct TPnzBeall {
    QString cegnev;
    QString cegcim;
    QString cegadoszam;
    QString tovidir;
    std::int64_t kovki = 0;
    std::int64_t kovbe = 0;
    QString lpt;
    QString lptkod;
    bool winstilus = false;
    std::int64_t elsoki = 0;
    std::int64_t elsobe = 0;
    double nyitosszeg = 0;
    QString nyitdatum;
    QString naplo;
    std::uint8_t peldany = 0;
    std::uint8_t bizperlap = 0;
    std::uint8_t ureselotte = 0;
    std::uint8_t uresutana = 0;
    QString prini;
    QChar ebizszam;
    QString azonnalnyomtat;
    QString penznem;
    std::int32_t autopartner = 0;
    QString tartalek;
};

extern TPnzBeall PnzBeall;

void DefaultPnzBeall();
// Reads the settings row; only a table without rows gets the defaults.
void LoadPnzBeall();
// Writes the record into the settings row; false when the row could not be
// written (the error box is shown once the tables are unlocked).
bool SavePnzBeall();
// SavePnzBeall without its message: a failed post raises the dataset's error.
void StorePnzBeall();
// The text SavePnzBeall shows for a settings row it could not write.
QString SettingsWriteFailedText();

// --- Voucher statistics -----------------------------------------------------------

struct VoucherStats {
    std::int64_t incomeCount = 0;
    std::int64_t incomeLowest = -1;
    std::int64_t incomeHighest = -1;
    std::int64_t expenseCount = 0;
    std::int64_t expenseLowest = -1;
    std::int64_t expenseHighest = -1;
};

// --- Table repair -------------------------------------------------------------------

// What the repair did to one company table.
struct TableRepairOutcome {
    enum class State { Sound, Repaired, Broken };
    QString table;
    State state = State::Sound;
    QString serverText; // the server's last word on a table that stays broken
};

// The operator's report of a repair: one line a table, then whether it is done.
QString TableRepairReport(const QList<TableRepairOutcome>& outcomes);

// --- The data module ----------------------------------------------------------------

class TfrmPenzDb : public QObject {
public:
    explicit TfrmPenzDb(QObject* owner = nullptr);
    ~TfrmPenzDb() override;

    // The module's start: connects, makes sure the database and its tables
    // exist, upgrades old settings tables and loads the settings record.
    // Errors it does not handle itself reach the caller.
    void FormCreate();
    void FormDestroy();

    void EnsureDatabase();
    // Compares ignoring case; `existingName` gets the spelling on the server.
    bool DatabaseExists(const QString& name, QString* existingName = nullptr);
    bool TableExists(const QString& name);
    enum class TableMade { Existed, Made, Failed };
    TableMade CreateTableIfMissing(TUniSQLQuery& createQuery, TUniSQLTable& table);

    void MoveNext(DataSet& dataset) { dataset.Next(); }
    void MovePrior(DataSet& dataset) { dataset.Prior(); }
    void MoveFirst(DataSet& dataset) { dataset.First(); }
    void MoveLast(DataSet& dataset) { dataset.Last(); }
    bool LocateSorted(DataSet& dataset, const QString& fieldName, const QString& value);
    // Repairs the company tables (sqlRepair) and reads the server's answer
    // rows; a table still broken is repaired again from its definition
    // (USE_FRM). The company connection must be open.
    QList<TableRepairOutcome> RepairTables();
    // The full delete: vouchers, the partners unless kept, and a settings
    // row whose next numbers are the first ones, as one step: one
    // transaction where the tables have them; otherwise the settings row is
    // rewritten in place, so the company is never without it. The datasets
    // must be closed. Returns what went wrong ("" when nothing did); after a
    // failure PnzBeall holds the settings as they were.
    QString DeleteAllData(bool keepPartners);
    void tblPenztar2AfterScroll();

    // The program was asked to end (the server could not be reached, or the
    // company connection failed): the main window does nothing more.
    bool EndRequested() const { return m_endRequested; }
    // How the module asks the program to end; the terminate request unless
    // replaced.
    std::function<void()> OnRequestEnd;
    // Set by the voucher form: refreshes its fields from the current row.
    std::function<void()> OnVoucherRowChanged;

    TUniSQLDatabase dbLodrim;
    TUniSQLDatabase dbMysql;
    TUniSQLTable tblPenztar2;
    TUniSQLTable tblPartner;
    TUniSQLTable tblPnzBeall;
    TUniSQLQuery sqlPenztarCreate;
    TUniSQLQuery sqlPartnerCreate;
    TUniSQLQuery sqlPnzBeallCreate;
    TUniSQLQuery sqlLodrimCreate;
    TUniSQLQuery sqlMysqlDatabases;
    TUniSQLQuery sqlMysqlTables;
    TUniSQLQuery sqlFlushTables;
    TUniSQLQuery sqlPnzBeallFlush;
    TUniSQLQuery sqlRepair;
    TUniSQLQuery sqlDelTbl;
    TUniSQLQuery sqlStatBeKi;
    TUniSQLQuery sqlAzonnalnyomtat;
    TUniSQLQuery sqlPenznem;
    TUniSQLQuery sqlAutopartner;
    TUniSQLQuery sqlAddAzonnalNyomtat;
    TUniSQLQuery sqlAddPenznem;
    TUniSQLQuery sqlAddAutopartner;
    TUniSQLQuery sqlMezoErtekek;
    TUniSQLQuery sqlStringKereses;

private:
    void RequestEnd();
    // The advice form for a server that cannot be reached; a restart when
    // the operator went through the settings, else the end of the program.
    void AdviseUnreachableServer();
    // Opens and closes the probe; on "unknown column" runs the upgrade.
    void ProbeColumn(TUniSQLQuery& probe, TUniSQLQuery& upgrade);
    bool ConnectCompany(const QString& name);

    bool m_endRequested = false;
};

// Global shortcuts set by the module.
extern TfrmPenzDb* frmPenzDb;
extern TUniSQLTable* VoucherTable;
extern TUniSQLTable* SettingsTable;
extern TUniSQLQuery* StatQuery;

// The table and column names the program itself passes to :PTABLA and
// :PMEZONEV.
const QStringList& CompanyTableNames();
const QStringList& VoucherColumnNames();

// Runs the flush of the company tables; a refused flush is ignored.
void FlushTables();
void CloseTables();
void OpenTables();
bool VoucherTableEmpty();
void GetVoucherStats(const QString& fromDate, const QString& toDate, VoucherStats& stats);
bool CheckNextNumbers();

} // namespace karvo
