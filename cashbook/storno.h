#pragma once

// Only "I" in penztar.storno marks a reversed voucher. A NULL, empty or any
// other mark (rows written by other programs) is not reversed, in every
// balance, total and report alike.

#include <QString>

namespace karvo {

// SQL condition over penztar.storno that holds for the vouchers that count.
QString NotReversedSql();

// Whether a voucher whose storno column reads `storno` is reversed.
bool IsReversed(const QString& storno);

} // namespace karvo
