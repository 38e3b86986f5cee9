/*
 * Parses integers and floating point numbers from text and writes doubles with up to 15
 * significant digits, independent of the locale. PascalValInt does the integer parsing, and the
 * StrToInt functions add the range check and the choice between throwing and a default. FloatToStr
 * takes a fast path through std::to_chars and falls back to QString::number where the two could
 * differ.
 */
#include "platform/numconv.h"

#include "platform/errors.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace karvo {

// Returns 0 on success, else the 1-based position where parsing stopped, with `value` left at 0:
// "12a" gives 3 and an empty text 1. Leading spaces are skipped, trailing ones are an error.
int PascalValInt(const QString& text, std::int64_t& value)
{
    value = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The hex prefix comes after the sign, so "-$1F" is -31. A lone "0" fails the two-character
    // test and stays decimal.
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after blanks, sign and prefix: "$" gives 2.
    if (i >= n)
        return int(i) + 1;
    std::uint64_t magnitude = 0;
    // The negative side reaches one further, which lets -9223372036854775808 in. Hex digits obey
    // the same limit, so sixteen F digits overflow and do not become -1.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return int(i) + 1;
        // Tested before multiplying, so the product cannot wrap. For a positive number at
        // 922337203685477580, a further 7 still fits and an 8 is refused.
        if (magnitude > (limit - digit) / base)
            return int(i) + 1;
        magnitude = magnitude * base + digit;
    }
    // Negated as unsigned, since the magnitude 2^63 has no positive signed counterpart.
    value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return 0;
}

int StrToInt(const QString& text)
{
    std::int64_t value;
    // Parsed in 64 bits first, so 2147483648 is read correctly and then refused for its range.
    if (PascalValInt(text, value) != 0 || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(value);
}

std::int64_t StrToInt64(const QString& text)
{
    std::int64_t value;
    if (PascalValInt(text, value) != 0)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    std::int64_t value;
    // Malformed text and numbers outside int both give the default.
    if (PascalValInt(text, value) != 0 || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

bool TryStrToFloat(const QString& text, double& value)
{
    QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return false;
    // Keeps out "inf" and "nan", which std::from_chars would accept; a decimal comma is refused
    // too.
    for (const char c : bytes) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(),
                                           parsed, std::chars_format::general);
    // The whole text must be used up: "1.5-2" stops at the minus and fails. "1e999" fails as out
    // of range. `value` changes only on success.
    if (ec != std::errc() || end != bytes.constData() + bytes.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

std::int64_t RoundHalfEven(double value)
{
    // Uses the current rounding mode, by default to even: 2.5 gives 2 and 3.5 gives 4. The result
    // must fit in 64 bits, as the cast is undefined otherwise.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

namespace {

// The texts FloatToStr had over QString::number, which the fast path below
// must give too.
QString FloatToStrThroughQString(double value)
{
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // "1e+20" becomes "1E20" and "1e-07" becomes "1E-7".
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const bool negativeExponent = exponent.startsWith(u'-');
    if (exponent.startsWith(u'+') || negativeExponent)
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + (negativeExponent ? QStringLiteral("-") : QString()) + exponent;
}

// Whether the exact decimal expansion of `value` can have just 16
// significant digits, which a half at the 16th digit needs. A value
// m * 2^-q (m odd) is m * 5^q / 10^q: its digits are those of m * 5^q.
bool MayHaveSixteenDigits(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // Scaling by 2^53 makes the fraction a whole number without loss. 2.5 ends up as 5 * 2^-1,
    // whose digits 5 * 5 = 25 are far too few.
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    // Zero must leave here: it has 64 trailing zero bits, and a shift by 64 is undefined.
    if (mantissa == 0)
        return false;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
    if (exponent >= 0)
        return std::fabs(value) >= 1e15; // a whole number
    const int fractionBits = -exponent;
    if (fractionBits > 22) // 5^23 alone has 17 digits
        return false;
    // A 53-bit mantissa times 5^22 needs up to 105 bits.
    unsigned __int128 digits = mantissa;
    for (int i = 0; i < fractionBits; ++i)
        digits *= 5;
    return digits >= 1000000000000000ULL && digits < 10000000000000000ULL;
}

// Whether the 16th significant digit of `value` is exactly a half: there
// std::to_chars rounds to even and QString::number away from zero.
bool IsHalfAtSixteenDigits(double value)
{
    if (!MayHaveSixteenDigits(value))
        return false;
    char sixteen[32];
    // A cheap test first: an exact half reads the same when rounded to 16 digits, so its last
    // digit must be a 5.
    const auto rounded = std::to_chars(sixteen, sixteen + sizeof sixteen, value, std::chars_format::scientific, 15);
    const char* const e = std::find<const char*>(sixteen, rounded.ptr, 'e');
    if (rounded.ec != std::errc() || e == rounded.ptr || e[-1] != '5')
        return false;
    // A double's exact decimal expansion has at most 767 significant digits.
    char exact[800];
    const auto whole = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 780);
    if (whole.ec != std::errc())
        return true; // cannot tell: the slow path is always right
    const char* digit = exact + (exact[0] == '-' ? 1 : 0);
    // d.ddd...: the 16th significant digit stands 16 characters on.
    const char* const sixteenth = digit + 16;
    const char* const end = std::find<const char*>(exact, whole.ptr, 'e');
    // Any nonzero digit after the 5 puts the value above the half, where both ways round alike.
    return *sixteenth == '5' && std::all_of(sixteenth + 1, end, [](char c) { return c == '0'; });
}

} // namespace

QString FloatToStr(double value)
{
    // Negative zero compares equal too and loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    // 100000000000000.5 is such a half: to even it gives 100000000000000, away from zero
    // 100000000000001.
    if (!std::isfinite(value) || IsHalfAtSixteenDigits(value))
        return FloatToStrThroughQString(value);
    // std::to_chars writes the "%.15g" digits without a locale and without
    // the slow arbitrary-precision path; only the exponent is rewritten.
    char digits[32];
    const auto [last, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    if (error != std::errc())
        return FloatToStrThroughQString(value);
    const char* const end = last;
    const char* const e = std::find<const char*>(digits, end, 'e');
    if (e == end)
        return QString::fromLatin1(digits, end - digits);
    // The rewriting swaps one letter and otherwise only drops characters, so the same size is
    // enough.
    char text[32];
    char* out = std::copy<const char*>(digits, e, text);
    *out++ = 'E';
    const char* exponent = e + 1;
    if (*exponent == '-')
        *out++ = '-';
    if (*exponent == '+' || *exponent == '-')
        ++exponent;
    // Stops at the last digit, so an exponent is never left empty.
    while (end - exponent > 1 && *exponent == '0')
        ++exponent;
    out = std::copy(exponent, end, out);
    return QString::fromLatin1(text, out - text);
}

} // namespace karvo
