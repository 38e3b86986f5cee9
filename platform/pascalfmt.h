#pragma once

#include <QString>

namespace karvo {

// Number formatting of the Pascal run time with the process formats fixed at
// start: decimal separator ".", thousands separator " ", currency text empty.
// All of it is locale-free. Str, FormatFloat and FloatToStrF round halves away
// from zero.

// FormatFloat: up to three sections "positive;negative;zero" of "0", "#",
// ".", ",", "E+"/"E-" and quoted literals (",0.00;-,0.00" -> "1 234.50").
QString FormatFloat(const QString& format, double value);

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };
// FloatToStrF(value, format, precision, digits).
QString FloatToStrF(double value, FloatFormat format, int precision, int digits);

// Str(value:width:decimals): fixed notation right-aligned in `width`
// (decimals < 0: the run time's scientific form).
QString PascalStr(double value, int width, int decimals);
QString PascalStr(long long value, int width = 0);

} // namespace karvo
