#pragma once

// "Adatimport": vouchers another program exported into a semicolon-separated
// file. A scan shows what the file holds; the import deletes the vouchers of
// that period and kinds, inserts one voucher per row, can take over the
// opening balance and sets the next numbers after the highest stored ones.

#include "dbaccess/sqltext.h"
#include "foundation/csv.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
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

// What a scan found in the file.
struct ImportScan {
    QString earliest; // date texts as in the file, compared byte-wise
    QString latest;
    std::int64_t count = 0; // voucher rows
    bool income = false;
    bool expense = false;
    QString openingBalance; // "" without an opening-balance line
};

// Reads the whole file through `csv` (opened by the caller at its first line).
ImportScan ScanImportRows(TCSVEXPIMP& csv);
// "Bevételi", "Kiadási" or both joined by " és "; "" when neither was seen.
QString ImportKindWords(const ImportScan& scan);
// The summary lines shown after a scan.
QString ImportSummary(const QString& fileName, const ImportScan& scan);

// The exported voucher number as stored: its digits, "K" as 1, "B" as 2.
QString ImportVoucherNumber(const QString& exported);

// One voucher row of the file as the statement gets it.
struct ImportRow {
    QString bizszam;
    QString datum;
    QString kibe;
    QString nev;
    QString szoveg1;
    QString amount; // a checked "." decimal
};
// The row under the reader; an amount that is no "." decimal raises
// ConversionError.
ImportRow ReadImportRow(const TCSVEXPIMP& csv, bool externalNumbers);

// Inserts rows into penztar, many to a statement. A statement that fails is
// run again row by row so that every row before the failing one is stored;
// `onRowError` then decides whether the import goes on.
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

private:
    SqlFragment Values(const ImportRow& row) const;
    static SqlFragment InsertValues(const std::vector<SqlFragment>& rows, std::size_t from, std::size_t to);
    static SqlFragment InsertStatement(const SqlFragment& values);
    // Sends the rows gathered so far as one statement.
    bool Send();
    // Waits for the statement on its way; a failed one is run again row by row.
    bool Settle();

    TUniSQLDatabase& m_database;
    RowErrorHandler m_onRowError;
    std::vector<int> m_widths; // bizszam, datum, kibe, nev, szoveg1
    std::vector<SqlFragment> m_pending; // escaped literals and checked numbers only
    qsizetype m_rowsPerStatement;
    qsizetype m_pendingCharacters = 0;
    std::vector<SqlFragment> m_inFlightRows;
    std::future<void> m_inFlight;
    std::int64_t m_stored = 0;
    bool m_stopped = false;
};

// Reads the voucher rows from the reader's current line to the end of the
// file into `writer`, `afterRow` after each; false when the import stopped.
bool ImportVoucherRows(TCSVEXPIMP& csv, VoucherImportWriter& writer, bool externalNumbers,
                       const std::function<void(std::int64_t row)>& afterRow = {});

// Deletes the vouchers of the scanned period and kinds (nothing when the scan
// saw neither kind).
void DeleteImportPeriod(TUniSQLDatabase& database, const ImportScan& scan);

// Sets the next numbers of both kinds after the highest stored numbers and
// writes them into the settings row.
void SetNextNumbersAfterImport(TUniSQLDatabase& database);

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

private:
    void TakeOpeningBalance();
    void ImportRows();

    ImportScan m_scan;
    bool m_firstShow = true;
};

} // namespace karvo
