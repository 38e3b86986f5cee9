#pragma once

// Voucher numbers are digit strings whose width the numbering keeps. The
// highest number of a kind is the numeric maximum among the kind's digit
// strings, so numbers of different widths (999999 -> 1000000, an imported
// short number) never make a number be drawn twice.

#include <QString>

#include <cstdint>

namespace karvo {

class TUniSQLDatabase;

// SQL expression over penztar.bizszam: its value when it is made of digits
// alone (surrounding blanks aside), else NULL.
QString VoucherNumberValueSql();

struct HighestVoucherNumber {
    std::int64_t value = -1; // -1: the kind has no digit-string number
    int width = 0;           // characters of that number, blanks aside
};

// The highest number of `kind` ("Bevétel" or "Kiadás") stored in penztar; of
// equal values the widest row gives the width.
HighestVoucherNumber QueryHighestVoucherNumber(TUniSQLDatabase& database, const QString& kind);

// The number of a new voucher: one more than the highest, in its width (at
// least 6) with leading zeros; with no number yet, `nextSetting` padded to
// 6 digits.
QString NextVoucherNumber(const HighestVoucherNumber& highest, std::int64_t nextSetting);

// The width a stored number is written in: the highest's, at least 6.
int VoucherNumberWidth(const HighestVoucherNumber& highest);

// The next numbers as the settings row holds them now (read inside the
// voucher lock) into the settings record.
void ReadNextNumbers(TUniSQLDatabase& database);

// Writes one kind's next number ("kovbe" or "kovki"; none when `next` is
// negative) and the print switch into the settings row, leaving the rest as
// other copies saved it.
void SaveNextNumber(TUniSQLDatabase& database, const QString& column, std::int64_t next, const QString& printAtOnce);

} // namespace karvo
