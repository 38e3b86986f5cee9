#pragma once

// Voucher numbers are digit strings whose width the numbering keeps. The
// highest number of a kind is the numeric maximum among the kind's digit
// strings, so numbers of different widths (999999 -> 1000000, an imported
// short number) never make a number be drawn twice.

#include "platform/errors.h"

#include <QString>

#include <cstdint>

namespace karvo {

class Field;
class TUniSQLDatabase;

// SQL expression over a code column of the program's own (`column` is no
// input): its value when it is made of digits alone (surrounding blanks
// aside), else NULL.
QString DigitStringValueSql(const QString& column);
// The same over penztar.bizszam.
QString VoucherNumberValueSql();

struct HighestVoucherNumber {
    std::int64_t value = -1; // -1: the kind has no digit-string number
    int width = 0;           // characters of that number, blanks aside
};

// The highest number of `kind` ("Bevétel" or "Kiadás") stored in penztar; of
// equal values the widest row gives the width.
HighestVoucherNumber QueryHighestVoucherNumber(TUniSQLDatabase& database, const QString& kind);
// ReadNextNumbers and QueryHighestVoucherNumber in one statement (inside
// the voucher lock).
HighestVoucherNumber ReadNextNumbersAndHighest(TUniSQLDatabase& database, const QString& kind);

// The highest number of each kind as QueryHighestVoucherNumber gives its
// value (-1: none), both read in one pass over penztar.
struct HighestVoucherNumbers {
    std::int64_t income = -1;
    std::int64_t expense = -1;
};
HighestVoucherNumbers QueryHighestVoucherNumbersOfBothKinds(TUniSQLDatabase& database);

// Count, lowest and highest number of the vouchers of one kind dated from
// `fromDate` (empty: from the first) up to before `toDate` (eight-digit date
// texts); -1 for the numbers when there is none. One table reference a
// statement, so it also runs under the voucher lock.
struct VoucherKindStats {
    std::int64_t count = 0;
    std::int64_t lowest = -1;
    std::int64_t highest = -1;
};
// Whether the voucher table holds a row as it stands on the server (another
// copy may have stored or deleted since this one read it).
bool QueryVoucherTableHoldsRows(TUniSQLDatabase& database);

VoucherKindStats QueryVoucherKindStats(TUniSQLDatabase& database, const QString& kind, const QString& fromDate,
                                       const QString& toDate);

// The number of a new voucher: one more than the highest, in its width (at
// least 6) with leading zeros; with no number yet, `nextSetting` padded to
// 6 digits.
QString NextVoucherNumber(const HighestVoucherNumber& highest, std::int64_t nextSetting);

// The width a stored number is written in: the highest's, at least 6.
int VoucherNumberWidth(const HighestVoucherNumber& highest);

// The largest number the number columns hold (ten digits).
inline constexpr std::int64_t kLargestVoucherNumber = 9999999999;
inline constexpr int kVoucherNumberDigits = 10;

// A kind whose next number no longer fits its column: nothing is stored.
class VoucherNumbersExhausted : public KarvoError {
public:
    using KarvoError::KarvoError;
};
// Raises VoucherNumbersExhausted when `number`, the next number of `kind`,
// is wider than the `columnWidth` characters of the number column.
void CheckVoucherNumberFits(const QString& kind, const QString& number, int columnWidth);

// Why a number given from outside (an import, a command file) cannot be a
// voucher's number of `kind`, lower-case to follow a line's name.
QString VoucherNumberTooWideReason(const QString& number, int columnWidth);
QString VoucherNumberTakenReason(const QString& kind, const QString& number);
// Raises VoucherNumberRefused when `number`, given from outside for a new
// voucher of `kind`, is wider than the `columnWidth` characters of the
// number column or is the number of a stored voucher of that kind (compared
// by value when it is a digit string). Under the voucher lock.
class VoucherNumberRefused : public KarvoError {
public:
    using KarvoError::KarvoError;
};
void CheckGivenVoucherNumber(TUniSQLDatabase& database, const QString& kind, const QString& number, int columnWidth);

// The next-number setting after a stored number, within what its column holds.
std::int64_t NextNumberSetting(std::int64_t stored);

// The next numbers as the settings row holds them now (read inside the
// voucher lock) into the settings record.
void ReadNextNumbers(TUniSQLDatabase& database);
// The settings row's next-number columns, read by any statement, into the
// settings record.
void TakeNextNumbers(const Field& kovbe, const Field& kovki);

// Writes one kind's next number ("kovbe" or "kovki"; none when `next` is
// negative) and the print switch into the settings row, leaving the rest as
// other copies saved it.
void SaveNextNumber(TUniSQLDatabase& database, const QString& column, std::int64_t next, const QString& printAtOnce);
// Writes one kind's next number alone.
void SaveNextNumberSetting(TUniSQLDatabase& database, const QString& column, std::int64_t next);

} // namespace karvo
