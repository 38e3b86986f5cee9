#pragma once

#include "cashbook/reportrun.h"

#include <QString>

class QWidget;

namespace karvo {

class TfrmNyomtat;
class TUniSQLDatabase;

// The printouts' context of the running cash book: the data module's company
// connection, the program's folders and the settings record as they stand.
TReportContext CompanyReportContext();

// While it lives, the printouts read the vouchers of another connection
// (the command-file import's company) instead of the company connection.
class ReportDatabaseScope {
public:
    ReportDatabaseScope(TUniSQLDatabase& database, const QString& databaseName);
    ~ReportDatabaseScope();
    ReportDatabaseScope(const ReportDatabaseScope&) = delete;
    ReportDatabaseScope& operator=(const ReportDatabaseScope&) = delete;

private:
    TUniSQLDatabase* m_savedDatabase;
    QString m_savedName;
};

// The voucher print dialog of the run, created once under `owner` (the main
// window) and kept while its owner lives; null before the first use.
TfrmNyomtat* VoucherPrintDialog();
TfrmNyomtat* PrepareVoucherPrint(QWidget* owner);

// Prints one stored voucher (its number and kind) at once with the
// configured copies.
void PrintVoucherAtOnce(QWidget* owner, const QString& number, const QString& kind);
// The same in two steps: the read while the store still holds the voucher
// tables, so another copy renumbering or changing it after the unlock cannot
// change what is printed; the print after the unlock.
TfrmNyomtat* ReadVoucherToPrint(QWidget* owner, const QString& number, const QString& kind);
void PrintReadVoucher(TfrmNyomtat& form);

} // namespace karvo
