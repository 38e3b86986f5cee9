/*
 * Converts between day-count doubles, calendar fields and text. Dates pass through whole day
 * numbers counted from 1970, shifted by kEpochOffset to the run time's day 0. DecodeDate and
 * DecodeTime both split the value with SplitValue, so the two halves of one value agree after
 * rounding. The text functions build on FormatDateTime for output, and parsing ends in
 * TryEncodeDate, which holds the range checks. Today, Now and the year rules of TryStrToDate read
 * the local clock.
 */
#include "platform/pascaldate.h"

#include "platform/errors.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>

namespace karvo {

namespace {

constexpr std::int64_t kMsecsPerDay = 86400000;
// Day 0 of the run time (1899-12-30) counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February are counted with the year before, which puts the leap day at the very
    // end of the shifted year.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are moved down first to get the floor;
    // `yoe` then stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Months run from March as 0, and the formula gives the days before each: April is (153 + 2) /
    // 5 = 31. Adding -3 to an unsigned month wraps round to the intended result.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2000-03-01 this is 5 * 146097 - 719468 = 11017.
    return era * 146097 + std::int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year era, then the year in it, then the day of a
// year that starts in March.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365; otherwise the last day of a leap year would
    // be counted into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the following calendar year, undoing the shift made when
    // counting from March.
    year = int(y + (month <= 2));
}

// The value rounded to whole milliseconds, split into the day number and the
// milliseconds of the day (the time part of a date before 1899-12-30 is
// still counted forwards, as the run time does).
void SplitValue(TDateTime value, std::int64_t& day, std::int64_t& msecs)
{
    // Rounding before the split lets a time just short of midnight carry into the next day:
    // 1.9999999999 becomes 172800000 ms, which is day 2 at 00:00 and not day 1 at 23:59:59.999.
    const std::int64_t total = std::llround(value * double(kMsecsPerDay));
    // Truncation towards zero goes with the absolute remainder below: -1.25 gives day -1 and
    // 21600000 ms, which is 06:00.
    day = total / kMsecsPerDay;
    msecs = (total < 0 ? -total : total) % kMsecsPerDay;
}

QString Two(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QChar Lower(QChar c)
{
    return c.toLower();
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// On failure `value` keeps what it held. Years outside 1 to 9999 are refused even though the day
// arithmetic could handle them.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // The offset is negative, so subtracting it adds 25569: 1970-01-01 is 0 here and 25569 in the
    // result.
    value = TDateTime(DaysFromCivil(year, unsigned(month), unsigned(day)) - kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitValue(value, days, msecs);
    CivilFromDays(days + kEpochOffset, year, month, day);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw ConversionError(QStringLiteral("Invalid argument to time encode"));
    // For 06:00 this is 21600000, which divided by the length of a day gives 0.25.
    const std::int64_t msecs = ((std::int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    return TDateTime(msecs) / TDateTime(kMsecsPerDay);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitValue(value, days, msecs);
    msec = int(msecs % 1000);
    msecs /= 1000;
    second = int(msecs % 60);
    msecs /= 60;
    minute = int(msecs % 60);
    hour = int(msecs / 60);
}

TDateTime Today()
{
    const QDate today = QDate::currentDate();
    return EncodeDate(today.year(), today.month(), today.day());
}

TDateTime Now()
{
    // The clock is read once for both parts. Two readings could straddle midnight and join the old
    // date to the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    const QDate date = now.date();
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("yyyy/mm/dd"), value);
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    // Up to three numbers in the order year, month, day; two numbers are the
    // month and day of the current year.
    int numbers[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    auto isSeparator = [](QChar c) { return c == u'.' || c == u'/' || c == u'-' || c == u' '; };
    skipBlanks();
    while (i < n && count < 3) {
        if (text[i].unicode() < u'0' || text[i].unicode() > u'9')
            return false;
        int number = 0;
        int length = 0;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            // Digits past the ninth are counted but not added, which keeps the int from
            // overflowing; the length test below then refuses the number.
            if (length < 9)
                number = number * 10 + (text[i].unicode() - u'0');
            ++length;
            ++i;
        }
        if (length > 4)
            return false;
        numbers[count] = number;
        lengths[count] = length;
        ++count;
        const qsizetype afterNumber = i;
        skipBlanks();
        // A separator is looked for only after the first two numbers. "03.15." is therefore
        // accepted as month and day, while "2004.03.15." leaves a dot over and fails.
        if (i < n && count < 3) {
            if (isSeparator(text[i])) {
                ++i;
                skipBlanks();
            } else if (i == afterNumber) {
                return false; // blanks alone separate as well
            }
        }
    }
    skipBlanks();
    if (i < n || count < 2)
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    int yearLength = 4;
    if (count == 3) {
        year = numbers[0];
        yearLength = lengths[0];
        month = numbers[1];
        day = numbers[2];
    } else {
        year = QDate::currentDate().year();
        month = numbers[0];
        day = numbers[1];
    }
    // The length decides, not the value: "04" goes through the window, "0004" is the year 4. If
    // the current year is 2020 the base is 1970, so 70 becomes 1970 and 69 becomes 2069.
    if (yearLength <= 2 && year <= 99) {
        // The run time's two-digit year window: the 100 years ending 50
        // years after this one.
        const int centuryBase = QDate::currentDate().year() - 50;
        year += centuryBase / 100 * 100;
        if (year < centuryBase)
            year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}

TDateTime StrToDate(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return value;
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("hh:nn:ss"), value);
}

QString DateTimeToStr(TDateTime value)
{
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitValue(value, days, msecs);
    // Tested after rounding to milliseconds, so a time that rounds up to midnight also prints as a
    // bare date, that of the next day.
    if (msecs == 0)
        return DateToStr(value);
    return DateToStr(value) + u' ' + TimeToStr(value);
}

// Letters are matched in either case, and a run of the same letter selects the padded or the short
// form. Where `run` is capped, the letters left over start a new specifier.
QString FormatDateTime(const QString& format, TDateTime value)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    QString out;
    const qsizetype n = format.size();
    // Literals, quoted text and separators leave this set, so "hh:mm" prints minutes across the
    // colon. The first "m" group, or another specifier, clears it.
    bool afterHour = false; // "m" right after "h" means minutes
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote without its partner takes the rest of the format as literal text.
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = Lower(c);
        qsizetype run = 1;
        while (i + run < n && Lower(format[i + run]) == lower)
            ++run;
        switch (lower.unicode()) {
        case u'y':
            out += run <= 2 ? Two(year % 100) : QString::number(year).rightJustified(4, u'0');
            afterHour = false;
            break;
        case u'm':
            if (afterHour) {
                out += run == 1 ? QString::number(minute) : Two(minute);
                afterHour = false;
            } else {
                out += run == 1 ? QString::number(month) : Two(month);
            }
            run = std::min<qsizetype>(run, 2);
            break;
        case u'd':
            out += run == 1 ? QString::number(day) : Two(day);
            run = std::min<qsizetype>(run, 2);
            afterHour = false;
            break;
        case u'h':
            out += run == 1 ? QString::number(hour) : Two(hour);
            run = std::min<qsizetype>(run, 2);
            afterHour = true;
            break;
        case u'n':
            out += run == 1 ? QString::number(minute) : Two(minute);
            run = std::min<qsizetype>(run, 2);
            afterHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(second) : Two(second);
            run = std::min<qsizetype>(run, 2);
            afterHour = false;
            break;
        case u'z':
            out += run < 3 ? QString::number(msec) : QString::number(msec).rightJustified(3, u'0');
            run = std::min<qsizetype>(run, 3);
            afterHour = false;
            break;
        case u'/':
            out += u'.';
            run = 1;
            break;
        default:
            out += c;
            run = 1;
            break;
        }
        i += run;
    }
    return out;
}

} // namespace karvo
