#pragma once

#include "cashbook/reportrun.h"

#include <QString>

class QWidget;

namespace karvo {

class TfrmNyomtat;

// The printouts' context of the running cash book: the data module's company
// connection, the program's folders and the settings record as they stand.
TReportContext CompanyReportContext();

// The voucher print dialog of the run, created once under `owner` (the main
// window) and kept while its owner lives; null before the first use.
TfrmNyomtat* VoucherPrintDialog();
TfrmNyomtat* PrepareVoucherPrint(QWidget* owner);

// Prints one stored voucher at once with the configured copies.
void PrintVoucherAtOnce(QWidget* owner, const QString& number);

} // namespace karvo
