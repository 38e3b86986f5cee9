#pragma once

#include <QString>

#include <cstdint>

namespace karvo {

// Locale-free number conversions with the Pascal run time's rules. Decimal
// separator is always ".".

// Val(): leading blanks skipped, optional sign, "$" or "0x"/"0X" or "x"/"X"
// for hexadecimal. Returns 0 on success, else the 1-based position of the
// first character that does not belong to the number.
int PascalValInt(const QString& text, std::int64_t& value);

// Raise ConversionError "'<text>' is not a valid integer value" /
// "'<text>' is not a valid floating point value".
int StrToInt(const QString& text);
// A 64-bit whole number, with the same conversion error.
std::int64_t StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);
bool TryStrToFloat(const QString& text, double& value);
double StrToFloat(const QString& text);

// Round(): halves to even.
std::int64_t RoundHalfEven(double value);
// FloatToStr(): general format, 15 significant digits, "E" exponent.
QString FloatToStr(double value);

} // namespace karvo
