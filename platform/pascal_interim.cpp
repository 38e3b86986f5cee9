// INTERIM - delete at merge. A minimal implementation of only those routines
// of pascalfmt.h and pascaldate.h that the currency and date edits call, so
// that this branch links and tests before the full run-time routines arrive.

#include "platform/errors.h"
#include "platform/pascaldate.h"
#include "platform/pascalfmt.h"

#include <QDate>

#include <cmath>

namespace karvo {

namespace {

// Subtracting this from a Julian day number gives the run time's day count: 1900-01-01 is Julian
// day 2415021 and so becomes 2.
constexpr qint64 kDayZeroJulian = 2415019; // 1899-12-30

// One section of a float format: literal text around the digit placeholders.
struct Section {
    QString prefix, suffix;
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
};

// Everything between the first and the last placeholder is the number pattern, and the text
// outside it becomes prefix and suffix. "#,##0.00" gives thousands, one mandatory integer digit
// and two mandatory decimals. Other characters inside the pattern are dropped.
Section ParseSection(const QString& s)
{
    Section section;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'0' || s[i] == u'#' || s[i] == u'.' || s[i] == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        section.prefix = s;
        return section;
    }
    section.prefix = s.left(first);
    section.suffix = s.mid(last + 1);
    bool afterPoint = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = s[i];
        if (c == u'.')
            afterPoint = true;
        else if (c == u',' && !afterPoint)
            section.thousands = true;
        else if (c == u'0' && !afterPoint)
            ++section.minIntDigits;
        else if (c == u'0') {
            ++section.maxDecimals;
            // A "0" makes the "#" places before it mandatory too: ".#0" needs two decimals, while
            // ".0#" needs one and allows two.
            section.minDecimals = section.maxDecimals;
        } else if (c == u'#' && afterPoint)
            ++section.maxDecimals;
    }
    return section;
}

// Expects a magnitude without sign, since FormatFloat deals with the minus. 1234.5 with "#,##0.00"
// is rounded at scale 100, printed as "1234.50" and grouped to "1 234.50".
QString FormatMagnitude(const Section& section, double magnitude)
{
    const double scale = std::pow(10.0, section.maxDecimals);
    const double rounded = std::round(magnitude * scale) / scale; // halves away from zero
    QString digits = QString::number(rounded, 'f', section.maxDecimals);
    QString intPart = digits.section(u'.', 0, 0);
    QString decimals = digits.section(u'.', 1);
    // The text has maxDecimals digits at this point; zeros are taken off the end only down to the
    // mandatory count, so 1.50 under "0.0#" becomes 1.5.
    while (decimals.size() > section.minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // Without a mandatory integer digit a lone zero disappears, so 0.5 under "#.##" is written
    // ".5".
    if (intPart == QStringLiteral("0") && section.minIntDigits == 0)
        intPart.clear();
    while (intPart.size() < section.minIntDigits)
        intPart.prepend(u'0');
    if (section.thousands) {
        // Working from the right keeps the positions still to come valid after each insertion:
        // 1234567 gets blanks at 4 and then at 1, giving "1 234 567".
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u' ');
    }
    return section.prefix + intPart + (decimals.isEmpty() ? QString() : u'.' + decimals) +
           section.suffix;
}

} // namespace

// Sections are positive;negative;zero. A missing or empty second or third section falls back to
// the first. A negative section receives the magnitude and must bring its own sign, while the
// first section gets a "-" put in front of a negative value.
QString FormatFloat(const QString& format, double value)
{
    const QStringList sections = format.split(u';');
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return FormatMagnitude(ParseSection(sections[2]), 0);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return FormatMagnitude(ParseSection(sections[1]), -value);
    const QString text = FormatMagnitude(ParseSection(sections[0]), std::fabs(value));
    return value < 0 ? u'-' + text : text;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Leaves `value` untouched when it returns false. The month is tested before DaysInMonth is asked,
// and QDate is built only from a date known to exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - kDayZeroJulian);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

// The fraction is cut towards zero, so the time of day never moves the date: 2.75 is day 2, and
// -1.25 is day -1, 1899-12-29.
void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = QDate::fromJulianDay(qint64(std::trunc(value)) + kDayZeroJulian);
    year = date.year();
    month = date.month();
    day = date.day();
}

TDateTime Today()
{
    return double(QDate::currentDate().toJulianDay() - kDayZeroJulian);
}

QString DateToStr(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1.%2.%3")
        .arg(y, 4, 10, QChar(u'0'))
        .arg(m, 2, 10, QChar(u'0'))
        .arg(d, 2, 10, QChar(u'0'));
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    // Three numbers, year first, blanks before each number and separator.
    int numbers[3] = {};
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == u' ')
            ++i;
    };
    for (int n = 0; n < 3; ++n) {
        if (n > 0) {
            skipBlanks();
            if (i >= text.size() || !(text[i] == u'.' || text[i] == u'/' || text[i] == u'-'))
                return false;
            ++i;
        }
        skipBlanks();
        const qsizetype start = i;
        // Stopping at five digits keeps the number far from overflow. A five-digit year is then
        // refused by TryEncodeDate unless leading zeros keep it in range, and a sixth digit fails
        // where a separator or the end is expected.
        while (i < text.size() && text[i].isDigit() && i - start < 5)
            numbers[n] = numbers[n] * 10 + text[i++].digitValue();
        // Each number needs at least one digit, so "2004..15" is refused.
        if (i == start)
            return false;
    }
    skipBlanks();
    if (i < text.size())
        return false;
    return TryEncodeDate(numbers[0], numbers[1], numbers[2], value);
}

// Each turn takes the longest matching specifier and moves on by its length. "yyyy/mm/dd" for 15
// March 2004 gives "2004.03.15", and a single "m" or "d" is copied as it stands.
QString FormatDateTime(const QString& format, TDateTime value)
{
    // Only "yyyy", "mm", "dd" and literal characters.
    int y, m, d;
    DecodeDate(value, y, m, d);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(y, 4, 10, QChar(u'0'));
            i += 4;
        } else if (rest.startsWith(u"mm")) {
            out += QStringLiteral("%1").arg(m, 2, 10, QChar(u'0'));
            i += 2;
        } else if (rest.startsWith(u"dd")) {
            out += QStringLiteral("%1").arg(d, 2, 10, QChar(u'0'));
            i += 2;
        } else {
            out += format[i] == u'/' ? QChar(u'.') : format[i];
            ++i;
        }
    }
    return out;
}

} // namespace karvo
