#pragma once

// Partner codes: eight digits, a six-digit partner number and a two-digit
// variant ("00" the partner itself). Proposals follow the numeric maximum of
// the stored digit-string codes, so codes of different widths never make a
// code be proposed twice.

#include <QString>

namespace karvo {

class TUniSQLDatabase;

// The next partner number with variant 00: "00000100" in an empty table,
// "00000400" after 00000305; empty when the numbers are used up.
QString NextPartnerCode(TUniSQLDatabase& database);
// The next free variant of the partner `code` belongs to: the highest code
// below its variant 99, plus one; its variant 99 when there is none below.
QString NextVariantCode(TUniSQLDatabase& database, const QString& code);
// Whether a partner with the code `code` is stored.
bool PartnerCodeTaken(TUniSQLDatabase& database, const QString& code);

} // namespace karvo
