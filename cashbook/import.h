#pragma once

// "Adatimport": vouchers another program exported into a semicolon-separated
// file. A scan shows what the file holds; the import deletes the vouchers of
// that period and kinds, inserts one voucher per row, can take over the
// opening balance and sets the next numbers after the highest stored ones.

#include "cashbook/vouchernumber.h"
#include "dbaccess/sqltext.h"
#include "foundation/csv.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
#include <unordered_set>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace karvo {

class KarvoError;
class TUniSQLDatabase;

inline constexpr char kOpeningBalanceMark[] = "@@NYITO";

// A line of the file that cannot be imported, and why.
struct ImportLineError {
    std::int64_t line = 0; // from 1, as an editor counts them
    QString reason;
};

// What a scan found in the file.
struct ImportScan {
    QString earliest; // date texts as in the file
    QString latest;
    std::int64_t count = 0; // voucher rows
    bool income = false;
    bool expense = false;
    QString openingBalance; // "" without an opening-balance line
    std::vector<ImportLineError> errors; // the first few lines that cannot be imported
    std::int64_t errorCount = 0;         // all of them
    std::vector<ImportLineError> cuts;   // the first few lines whose texts the columns cut
    std::int64_t cutCount = 0;           // all of them
};

// The characters the voucher columns hold of a line's partner name and text
// (0: no limit); with external numbers the text follows a 12-character number.
struct ImportTextWidths {
    int name = 0;
    int text = 0;
    bool externalNumbers = false;
};
// The widths of the company's voucher table.
ImportTextWidths ReadImportTextWidths(TUniSQLDatabase& database, bool externalNumbers);

// Why the voucher line under the reader cannot be imported; "" when it can.
QString ImportLineProblem(const TCSVEXPIMP& csv);
// Whether a date text of the file is a real date written year.month.day
// ("2026.06.01", also with the closing "." of Hungarian writing).
bool IsImportDate(const QString& text);

// Reads the whole file through `csv` (opened by the caller at its first line).
ImportScan ScanImportRows(TCSVEXPIMP& csv, const ImportTextWidths& widths = {});
// The refusal of a file that has lines the import cannot use: each named by
// its line number and why.
QString ImportLineErrorsText(const ImportScan& scan);
// "Bevételi", "Kiadási" or both joined by " és "; "" when neither was seen.
QString ImportKindWords(const ImportScan& scan);
// The summary lines shown after a scan.
QString ImportSummary(const QString& fileName, const ImportScan& scan);

// The exported voucher number as stored: its digits, "K" as 1, "B" as 2.
QString ImportVoucherNumber(const QString& exported);

// One voucher row of the file as the statement gets it.
struct ImportRow {
    std::int64_t line = 0; // of the file, from 1
    QString bizszam;
    QString datum;
    QString kibe;
    QString nev;
    QString szoveg1;
    QString amount; // a checked "." decimal
};
// The row under the reader, line `line` of the file; a line that cannot be
// imported raises ConversionError naming the line and why.
ImportRow ReadImportRow(const TCSVEXPIMP& csv, bool externalNumbers, std::int64_t line);

// Inserts rows into penztar, many to a statement. A statement that fails is
// run again row by row so that every row before the failing one is stored;
// `onRowError` then decides whether the import goes on. A row whose number
// the column cannot hold, or that a stored voucher of its kind or an
// earlier row has, is such an error. Made under the voucher lock.
class VoucherImportWriter {
public:
    using RowErrorHandler = std::function<bool(const KarvoError& error)>;
    VoucherImportWriter(TUniSQLDatabase& database, RowErrorHandler onRowError);
    ~VoucherImportWriter();
    VoucherImportWriter(const VoucherImportWriter&) = delete;
    VoucherImportWriter& operator=(const VoucherImportWriter&) = delete;

    // False once the import was stopped.
    bool Add(const ImportRow& row);
    // Reports a row that could not be read; false when the import stops.
    bool RowFailed(const KarvoError& error);
    // Stores every row given so far; false when the import stopped.
    bool Flush();
    std::int64_t Stored() const { return m_stored; }
    // The connection went: the import stopped without a question, and the
    // rows of the statement on its way then may or may not be stored.
    bool ConnectionLost() const { return m_lost; }
    std::int64_t RowsUnsure() const { return m_unsure; }
    // The highest number of each kind the table holds now, as the server
    // would find it: those stored before the writer began and those of the
    // rows it stored since.
    const HighestVoucherNumbers& Highest() const { return m_highest; }

private:
    // One key for a kind's number.
    static std::int64_t NumberKey(const QString& kind, std::int64_t value);
    void ReadTakenNumbers();
    // Raises ConversionError, naming the row's line, for a number that
    // cannot be given; else keeps it as taken and gives its key (-1: no number).
    std::int64_t TakeNumber(const ImportRow& row);
    // A row of that key was stored.
    void NoteStored(std::int64_t key);
    SqlFragment Values(const ImportRow& row) const;
    static SqlFragment InsertValues(const std::vector<SqlFragment>& rows, std::size_t from, std::size_t to);
    static SqlFragment InsertStatement(const SqlFragment& values);
    // Sends the rows gathered so far as one statement.
    bool Send();
    // Waits for the statement on its way; a failed one is run again row by row.
    bool Settle();
    // Tells the operator about a row's error; false when the import stops.
    bool RowError(const KarvoError& error, std::int64_t rowsUnsure);

    TUniSQLDatabase& m_database;
    RowErrorHandler m_onRowError;
    std::vector<int> m_widths; // bizszam, datum, kibe, nev, szoveg1
    std::unordered_set<std::int64_t> m_taken; // NumberKey of every stored and given number
    std::vector<SqlFragment> m_pending; // escaped literals and checked numbers only
    qsizetype m_rowsPerStatement;
    qsizetype m_pendingCharacters = 0;
    std::vector<std::int64_t> m_pendingKeys; // NumberKey of each pending row, -1 for none
    std::vector<SqlFragment> m_inFlightRows;
    std::vector<std::int64_t> m_inFlightKeys;
    HighestVoucherNumbers m_highest;
    std::future<void> m_inFlight;
    std::int64_t m_stored = 0;
    std::int64_t m_unsure = 0;
    bool m_stopped = false;
    bool m_lost = false;
};

// Reads the voucher rows from the reader's current line (line `firstLine` of
// the file) to the end of the file into `writer`, `afterRow` after each;
// false when the import stopped.
bool ImportVoucherRows(TCSVEXPIMP& csv, VoucherImportWriter& writer, bool externalNumbers, std::int64_t firstLine,
                       const std::function<void(std::int64_t row)>& afterRow = {});

// Deletes the vouchers of the scanned period and kinds (nothing when the scan
// saw neither kind).
void DeleteImportPeriod(TUniSQLDatabase& database, const ImportScan& scan);
// The vouchers stored in the scanned period and kinds.
std::int64_t CountImportPeriod(TUniSQLDatabase& database, const ImportScan& scan);

// Sets the next numbers of both kinds after the highest stored numbers and
// writes them into the settings row; the second form is given the highest
// numbers (read under the same lock).
void SetNextNumbersAfterImport(TUniSQLDatabase& database);
void SetNextNumbersAfterImport(TUniSQLDatabase& database, const HighestVoucherNumbers& highest);

// The import dialog.
class TfrmImport : public QDialog {
public:
    explicit TfrmImport(QWidget* parent = nullptr);
    ~TfrmImport() override;

    void bbnMegnyitClick();
    void bbnBeolvOkClick();
    void spbImpFileClick();
    // Choosing (true) or reading.
    void SetChoosing(bool choosing);

    QLabel* lblImpFile = nullptr;
    QLineEdit* edtImpFile = nullptr;
    QToolButton* spbImpFile = nullptr;
    QPushButton* bbnMegnyit = nullptr;
    QPushButton* bbnKilep = nullptr;
    QFrame* pnlBeolvasas = nullptr;
    QPlainTextEdit* memBeolv = nullptr;
    QProgressBar* pbBeolv = nullptr;
    QPushButton* bbnBeolvOk = nullptr;
    QPushButton* bbnMegsem = nullptr;
    TCSVEXPIMP csv;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ImportProgress {
        std::int64_t stored = 0;
        std::int64_t unsure = 0;
        bool stopped = false;
        bool lost = false;
        bool periodDeleted = false;
    };
    void TakeOpeningBalance();
    void ImportRows();
    // One pass under the voucher lock from line `line` of the file (the
    // first pass deletes the period first). The refusal of the row it stopped
    // at ("" when it ran to the end or lost the connection); `line` is then
    // the line after that row.
    QString ImportPass(ImportProgress& progress, std::int64_t& line, std::int64_t firstLine);
    // Opens the file again at line `line`; false when it cannot be opened.
    bool SkipToLine(std::int64_t line);
    // After a connection lost in the import: once the server answers again
    // the stored rows are counted (when the period's deletion was done) and
    // the next numbers set after them. What the operator is told about it.
    QString AfterLostConnection(std::int64_t& stored, std::int64_t unsure, bool periodDeleted);

    ImportScan m_scan;
    bool m_firstShow = true;
};

} // namespace karvo
