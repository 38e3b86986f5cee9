/*
 * Writes numbers as text by working on decimal digits instead of binary arithmetic. ToDecimal
 * turns a finite double into digits and a point position, the rounding helpers shorten those
 * digits, and the layout functions read them back. FormatFloat splits its format into sections,
 * scans the chosen one, rounds for it and renders it; FloatToStrF and PascalStr share FixedText
 * and ScientificText. NaN and infinities are handled before any digits are made. The layout
 * helpers write no sign for the value, so their callers add it.
 */
#include "platform/pascalfmt.h"

#include "platform/numconv.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace karvo {

namespace {

const QChar kThousands = u' ';
const QChar kDecimal = u'.';

// A finite value as decimal digits: value = 0.<digits> * 10^point. Built from
// the shortest text that reads back as the same double, so 1.005 is the
// digits "1005" and rounds the way a person rounds it.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    // May be negative or exceed the digit count: 1234.5 is "12345" with point 4, 0.05 is "5" with
    // point -1, and 1200 is "12" with point 4.
    int point = 0;

    bool isZero() const { return digits.empty(); }
};

// Needs a finite value, because the text is taken apart at its "e". 1.005 comes as "1.005e+00",
// which gives digits "1005" and point 1. Both zeros return early with no digits, though the sign
// of -0 is kept.
Decimal ToDecimal(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific);
    const std::string text(buffer, ec == std::errc() ? end : buffer);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    int exponent = 0;
    const std::string expText = text.substr(e + 1);
    // std::from_chars takes a leading "-" but not a "+", so the plus is stepped over.
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    d.digits = mantissa;
    // Scientific text has one digit before the point and Decimal has none, hence the one more.
    d.point = exponent + 1;
    return d;
}

// Restores the form ToDecimal delivers after rounding has left zeros behind. Dropping trailing
// zeros leaves `point` alone, since it counts from the front of the digits.
void Normalize(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.point = 0;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundToDigits(Decimal& d, int keep)
{
    if (keep >= int(d.digits.size()))
        return;
    // The rounding place lies more than one position before the first digit, so the value is below
    // half a unit: 0.004 to one decimal has point -2, keep -1, and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    // Zero digits kept is still a real case: 0.05 to one decimal has `keep` 0, rounds up on the
    // "5" and becomes "1" with point 0, which is 0.1.
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        // The carry ran through every kept digit, so the number gains a place: 9.96 to two digits
        // turns "99" into "100" and point 1 into 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    Normalize(d);
}

// The digits to keep are those before the point plus the decimals: 1.005 to two decimals keeps 1 +
// 2 digits and becomes 1.01.
void RoundToDecimals(Decimal& d, int decimals)
{
    RoundToDigits(d, d.point + decimals);
}

// Positions outside the stored digits read as "0". This supplies the trailing zeros of 1200 and,
// through negative indexes, the zeros after the point in 0.05.
char DigitAt(const Decimal& d, int index) // index 0 is the first digit after 0.
{
    return index >= 0 && index < int(d.digits.size()) ? d.digits[size_t(index)] : '0';
}

// The integer digits of a rounded decimal ("" for a value below 1).
QString IntegerDigits(const Decimal& d)
{
    QString text;
    for (int i = 0; i < d.point; ++i)
        text += QLatin1Char(DigitAt(d, i));
    return text;
}

QString FractionDigits(const Decimal& d, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(DigitAt(d, d.point + i));
    return text;
}

QString GroupThousands(const QString& digits)
{
    QString text;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Groups are counted from the right by the digits still to come, so 12345 breaks before
        // the "3". The input must hold digits only, without sign or point.
        if (i > 0 && (n - i) % 3 == 0)
            text += kThousands;
        text += digits[i];
    }
    return text;
}

// "ddd.ddd" with `decimals` digits after the point and at least one before.
QString FixedText(const Decimal& rounded, int decimals, bool grouped)
{
    QString integer = IntegerDigits(rounded);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString text = grouped ? GroupThousands(integer) : integer;
    if (decimals > 0)
        text += kDecimal + FractionDigits(rounded, decimals);
    return text;
}

// `minDigits` pads but never cuts: 5 with a sign and four digits is "+0005", and 123 with two
// digits stays "123".
QString ExponentText(int exponent, bool alwaysSign, int minDigits)
{
    QString text;
    if (exponent < 0)
        text += u'-';
    else if (alwaysSign)
        text += u'+';
    text += QString::number(std::abs(exponent)).rightJustified(minDigits, u'0');
    return text;
}

QString SpecialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// --- FormatFloat -----------------------------------------------------------

QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString current;
    // A null character means outside quotes; otherwise it holds the quote that must close the
    // text, so the other kind of quote can stand inside.
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        // The quotes stay in the section, because ScanSection and RenderSection need them to tell
        // literal text from placeholders.
        current += c;
    }
    sections << current;
    return sections;
}

// The counts RoundForSection and RenderSection work from. "#,##0.0#" has four integer places with
// one mandatory, two decimals with one mandatory, and grouping on.
struct SectionShape {
    bool scientific = false;
    bool grouped = false;
    int integerPlaces = 0;   // "0" and "#" before the point
    int minInteger = 0;      // from the first "0" before the point on
    int decimals = 0;        // "0" and "#" after the point
    int minDecimals = 0;     // up to the last "0" after the point
    bool hasPlaceholder = false;
};

SectionShape ScanSection(const QString& section)
{
    SectionShape shape;
    bool afterPoint = false;
    bool seenZero = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            shape.hasPlaceholder = true;
            if (afterPoint) {
                ++shape.decimals;
                if (c == u'0')
                    shape.minDecimals = shape.decimals;
            } else {
                ++shape.integerPlaces;
                if (c == u'0')
                    seenZero = true;
                // After the first "0" each further place is mandatory, even a "#": "0##" asks for
                // three digits.
                if (seenZero)
                    ++shape.minInteger;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            shape.grouped = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // Scanning ends here, so the zeros of "E+00" are not taken for decimals.
            shape.scientific = true;
            break;
        }
    }
    return shape;
}

// Writes one section with the rounded value's digits put into its placeholders.
QString RenderSection(const QString& section, const SectionShape& shape, const Decimal& value,
                      int exponent)
{
    QString integer = IntegerDigits(value);
    // In the scientific form the leading digits fill the integer places whatever the size of the
    // value; the exponent makes up for the shift.
    if (shape.scientific) {
        integer.clear();
        for (int i = 0; i < shape.integerPlaces; ++i)
            integer += QLatin1Char(DigitAt(value, i));
        while (integer.size() > shape.minInteger && integer.startsWith(u'0'))
            integer.remove(0, 1);
    }
    if (integer.size() < shape.minInteger)
        integer = integer.rightJustified(shape.minInteger, u'0');
    const int fractionStart = shape.scientific ? shape.integerPlaces : value.point;
    QString fraction;
    for (int i = 0; i < shape.decimals; ++i)
        fraction += QLatin1Char(DigitAt(value, fractionStart + i));
    // Optional decimals go only from the end: 1.50 under "0.0#" keeps "5", and under "0.00" keeps
    // "50".
    while (fraction.size() > shape.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString out;
    int integerPlace = 0;
    int integerUsed = 0; // digits of `integer` written so far
    int fractionUsed = 0;
    bool afterPoint = false;
    QChar quote;
    auto writeIntegerDigits = [&](int count) {
        for (int k = 0; k < count; ++k) {
            out += integer[integerUsed];
            ++integerUsed;
            // Grouping follows the digits left to write, not the place in the format, so literals
            // between placeholders do not disturb it.
            const int left = int(integer.size()) - integerUsed;
            if (shape.grouped && left > 0 && left % 3 == 0)
                out += kThousands;
        }
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (fractionUsed < fraction.size())
                    out += fraction[fractionUsed++];
            } else {
                // Digits beyond the placeholders go in at the first one.
                const int placesLeft = shape.integerPlaces - integerPlace;
                const int digitsLeft = int(integer.size()) - integerUsed;
                ++integerPlace;
                // 12345 in "##0" has 5 digits for 3 places, so the first place writes 3 and the
                // others one each. With 7 the first two places write nothing and the last writes
                // the digit.
                if (digitsLeft >= placesLeft)
                    writeIntegerDigits(digitsLeft - placesLeft + 1);
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                // Integer digits not yet written must come out before the point: ".00" has no
                // integer place, and 12.5 still gives "12.50".
                writeIntegerDigits(int(integer.size()) - integerUsed);
                afterPoint = true;
                // When all optional decimals were dropped the point goes too, so 3 under "0.##" is
                // "3".
                if (!fraction.isEmpty())
                    out += kDecimal;
            }
        } else if (c == u',') {
            // grouping switch only
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            writeIntegerDigits(int(integer.size()) - integerUsed);
            const bool alwaysSign = section[i + 1] == u'+';
            i += 2;
            int minDigits = 0;
            while (i < section.size() && section[i] == u'0' && minDigits < 4) {
                ++minDigits;
                ++i;
            }
            // Steps back to the last character used, because the loop moves on by one itself.
            --i;
            out += c;
            out += ExponentText(exponent, alwaysSign, minDigits);
            afterPoint = true; // placeholders after the exponent are spent
            fractionUsed = int(fraction.size());
        } else {
            out += c;
        }
    }
    if (!afterPoint)
        writeIntegerDigits(int(integer.size()) - integerUsed);
    return out;
}

// Rounds `value` as the section wants it; returns the exponent for the
// scientific form.
Decimal RoundForSection(Decimal value, const SectionShape& shape, int& exponent)
{
    // `value` is a copy, so the caller keeps the unrounded digits and can round again for another
    // section.
    exponent = 0;
    if (shape.scientific) {
        const int mantissaDigits = std::max(1, shape.integerPlaces + shape.decimals);
        RoundToDigits(value, mantissaDigits);
        // The exponent is taken after rounding, since a carry can raise it: 9.996 under "0.00E+00"
        // rounds to point 2, which with one integer place gives 1.00E+01. Zero keeps exponent 0.
        if (!value.isZero())
            exponent = value.point - shape.integerPlaces;
    } else {
        RoundToDecimals(value, shape.decimals);
    }
    return value;
}

// --- Str scientific --------------------------------------------------------

QString ScientificText(const Decimal& value, int significant, int exponentDigits, bool alwaysSign)
{
    Decimal rounded = value;
    RoundToDigits(rounded, significant);
    // One digit stands before the point, so the exponent is one less than `point`. It too is read
    // after rounding, to include a carry.
    const int exponent = rounded.isZero() ? 0 : rounded.point - 1;
    QString text;
    text += QLatin1Char(DigitAt(rounded, 0));
    if (significant > 1) {
        text += kDecimal;
        for (int i = 1; i < significant; ++i)
            text += QLatin1Char(DigitAt(rounded, i));
    }
    text += u'E' + ExponentText(exponent, alwaysSign, exponentDigits);
    return text;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    const Decimal decimal = ToDecimal(value);
    // Values from 1e18 upwards have point 19 or more and use the general form whatever the format
    // says.
    if (format.isEmpty() || (!decimal.isZero() && decimal.point > 18))
        return FloatToStr(value);
    const QStringList sections = SplitSections(format);
    auto sectionAt = [&](int index) {
        return index < sections.size() ? sections[index] : QString();
    };

    int index = 0;
    if (decimal.isZero())
        index = 2;
    else if (decimal.negative)
        index = 1;
    QString section = sectionAt(index);
    // A missing or empty section hands over to the first, and index 0 then tells the end of the
    // function that a minus may be needed.
    if (section.isEmpty()) {
        index = 0;
        section = sections[0];
    }
    SectionShape shape = ScanSection(section);
    int exponent = 0;
    Decimal rounded = RoundForSection(decimal, shape, exponent);
    // A value that rounds to zero is written by the zero section, when there is one.
    if (rounded.isZero() && index != 2 && !sectionAt(2).isEmpty()) {
        index = 2;
        section = sectionAt(2);
        shape = ScanSection(section);
        // Rounding starts again from the full digits because the zero section may have more
        // decimals: 0.4 under "0;-0;0.00" ends as "0.40".
        rounded = RoundForSection(decimal, shape, exponent);
    }
    QString text = RenderSection(section, shape, rounded, exponent);
    // A negative section carries its own sign, so only the first gets a minus. Testing the rounded
    // value avoids "-0.00" for -0.001.
    if (index == 0 && decimal.negative && !rounded.isZero())
        text.prepend(u'-');
    return text;
}

QString FloatToStrF(double value, FloatFormat format, int precision, int digits)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    precision = std::clamp(precision, 1, 18);
    const Decimal decimal = ToDecimal(value);
    Decimal significant = decimal;
    RoundToDigits(significant, precision);
    const QString sign = significant.isZero() || !decimal.negative ? QString() : QStringLiteral("-");

    auto exponentForm = [&](int exponentDigits) {
        return sign + ScientificText(decimal, precision, std::clamp(exponentDigits, 0, 4), true);
    };

    switch (format) {
    case FloatFormat::General: {
        if (significant.isZero())
            return QStringLiteral("0");
        // Plain notation needs the integer part to fit in the precision and the value to be at
        // least 0.00001. With precision 15, 1e14 is written out and 1e15 gets an exponent.
        if (significant.point <= precision && std::fabs(value) >= 0.00001) {
            QString text = IntegerDigits(significant);
            if (text.isEmpty())
                text = QStringLiteral("0");
            const int decimals = std::max(0, int(significant.digits.size()) - significant.point);
            if (decimals > 0)
                text += kDecimal + FractionDigits(significant, decimals);
            return sign + text;
        }
        Decimal trimmed = significant;
        // Only the digits that remain are written, without padding, so 1e20 with `digits` 0 is
        // "1E+20".
        const int used = std::max(1, int(trimmed.digits.size()));
        QString text = sign + ScientificText(trimmed, used, std::clamp(digits, 0, 4), true);
        return text;
    }
    case FloatFormat::Exponent:
        return exponentForm(digits);
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        if (significant.point > precision)
            return exponentForm(0);
        digits = std::clamp(digits, 0, 18);
        Decimal rounded = decimal;
        // Rounds once, from the full digits. Going through `significant` would round twice: 1.449
        // with precision 3 and one decimal would pass 1.45 and end as 1.5 instead of 1.4.
        RoundToDigits(rounded, std::min(precision, rounded.point + digits));
        // The sign is decided anew because this rounding can reach zero where the first did not:
        // -0.004 with two decimals is "0.00".
        const QString rsign = rounded.isZero() || !decimal.negative ? QString() : QStringLiteral("-");
        return rsign + FixedText(rounded, digits, format != FloatFormat::Fixed);
    }
    }
    return {};
}

// A negative `decimals` selects the scientific form. `width` is a minimum: shorter text is padded
// on the left, longer text is not cut.
QString PascalStr(double value, int width, int decimals)
{
    QString text;
    if (!std::isfinite(value)) {
        text = SpecialText(value);
    } else if (decimals >= 0) {
        Decimal rounded = ToDecimal(value);
        RoundToDecimals(rounded, decimals);
        text = (rounded.isZero() || !rounded.negative ? QString() : QStringLiteral("-")) +
               FixedText(rounded, decimals, false);
    } else {
        // The run time's scientific form: a blank or "-", d.ddd, a four-digit
        // exponent; the width decides how many digits fit (15 at most).
        const int significant = width > 0 ? std::clamp(width - 8, 2, 15) : 15;
        const Decimal decimal = ToDecimal(value);
        text = (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
               ScientificText(decimal, significant, 4, true);
    }
    return text.rightJustified(width, u' ');
}

QString PascalStr(long long value, int width)
{
    return QString::number(value).rightJustified(width, u' ');
}

} // namespace karvo
