/*
 * Checks dates held as a double: whole days counted from 1899.12.30, with the time of day as the
 * fraction. Encoding and decoding are checked first, and later tests use EncodeDate and EncodeTime
 * to build the values they format or expect from parsing. Refused input is checked in two forms:
 * the Try functions answer false, the others throw ConversionError. The tests of short dates and
 * of the clock depend on the current date.
 */
#include "platform/errors.h"
#include "platform/pascaldate.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace karvo;

struct DateCase {
    int year, month, day;
    double value;
};

TEST(PascalDate, EncodeAndDecodeDateTable)
{
    // The table spans the allowed range, from year 1 to year 9999, and both sides of day 0. Whole
    // days are exact in a double, so plain equality will do.
    const DateCase cases[] = {
        {1899, 12, 30, 0},      {1899, 12, 31, 1},      {1900, 1, 1, 2},
        {1899, 12, 29, -1},     {2004, 3, 15, 38061},   {2024, 2, 29, 45351},
        {1, 1, 1, -693593},     {9999, 12, 31, 2958465}, {2000, 2, 29, 36585},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value) << c.year << "-" << c.month;
        int y = 0, m = 0, d = 0;
        // before day 0 the time part counts away from zero
        DecodeDate(c.value + (c.value < 0 ? -0.75 : 0.75), y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(PascalDate, BadDatesAreRefused)
{
    // 1900 is refused for February 29 because a century year is a leap year only when 400 divides
    // it. The rest step just outside the range of day, month or year.
    const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                          {2024, 0, 1},  {0, 1, 1},     {10000, 1, 1}, {2024, 1, 0}};
    for (const auto& b : bad) {
        // A value no call here would produce, to show that a refused date leaves the caller's
        // variable as it was.
        TDateTime value = -7;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], value)) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(value, -7);
        EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), ConversionError);
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
}

TEST(PascalDate, TimeOfDay)
{
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Hour 24 is refused and not carried over into the next day.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), ConversionError);
    EXPECT_THROW(EncodeTime(1, 60, 0, 0), ConversionError);
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(EncodeDate(2004, 3, 15) + EncodeTime(23, 59, 58, 999), h, n, s, z);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(n, 59);
    EXPECT_EQ(s, 58);
    EXPECT_EQ(z, 999);
    // A time before day 0 still counts forwards from midnight.
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(n, 0);
    // A hair before midnight is the next day at 00:00:00.000.
    int y = 0, m = 0, d = 0;
    // The value is far less than half a millisecond short of midnight, so it rounds up to it. Date
    // and time must round alike: if only the time did, the result would be midnight at the start
    // of the 15th, a whole day too early.
    DecodeDate(38061.99999999999, y, m, d);
    EXPECT_EQ(d, 16);
    DecodeTime(38061.99999999999, h, n, s, z);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(z, 0);
}

TEST(PascalDate, TextOfDatesAndTimes)
{
    const TDateTime day = EncodeDate(2004, 3, 15);
    // Hour, minute and second have one digit each, so padded and unpadded forms give different
    // texts. Month 3 and minute 5 differ, which shows which of them "mm" stood for.
    const TDateTime moment = day + EncodeTime(7, 5, 9, 42);
    EXPECT_EQ(DateToStr(day), QStringLiteral("2004.03.15"));
    EXPECT_EQ(DateToStr(moment), QStringLiteral("2004.03.15"));
    EXPECT_EQ(DateToStr(0), QStringLiteral("1899.12.30"));
    EXPECT_EQ(TimeToStr(moment), QStringLiteral("07:05:09"));
    // With no fraction the time is left out altogether.
    EXPECT_EQ(DateTimeToStr(day), QStringLiteral("2004.03.15"));
    EXPECT_EQ(DateTimeToStr(moment), QStringLiteral("2004.03.15 07:05:09"));

    // A slash in the format comes out as the date separator, a dot here. Capitals work like small
    // letters, and text in either kind of quotes is copied, so the quoted "mm" is not replaced.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd", "2004.03.15"},
        {"yyyy.mm.dd hh:nn:ss.zzz", "2004.03.15 07:05:09.042"},
        {"yy/m/d", "04.3.15"},
        {"h:mm", "7:05"}, // m after h is minutes
        {"hh:mm:ss", "07:05:09"},
        {"d.m.yyyy", "15.3.2004"},
        {"'Kelt: 'yyyy", "Kelt: 2004"},
        {"\"mm\"mm", "mm03"},
        {"YYYYMMDD", "20040315"},
        {"n s z", "5 9 42"},
        {"[yyyy]", "[2004]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), moment), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(PascalDate, StrToDateTable)
{
    // Dots, slashes, hyphens and blanks separate the parts, and a blank may follow a dot. A comma,
    // a dot at the end, a time after the date or digits without separators are refused.
    const struct {
        const char* text;
        bool ok;
        int year, month, day;
    } cases[] = {
        {"2004.03.15", true, 2004, 3, 15},
        {"2004/3/5", true, 2004, 3, 5},
        {"2004-03-15", true, 2004, 3, 15},
        {"2004 03 15", true, 2004, 3, 15},
        {"  2004.03.15  ", true, 2004, 3, 15},
        {"2004. 03. 15", true, 2004, 3, 15},
        {"2024.02.29", true, 2024, 2, 29},
        {"2023.02.29", false, 0, 0, 0},
        {"2004.13.01", false, 0, 0, 0},
        {"2004.03.15.", false, 0, 0, 0},
        {"2004.03.15 12:00", false, 0, 0, 0},
        {"2004,03,15", false, 0, 0, 0},
        {"abc", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"20040315", false, 0, 0, 0},
        {"2004", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TDateTime value = 0;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day)) << c.text;
        }
    }
    try {
        StrToDate(QStringLiteral("2004.02.30"));
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'2004.02.30' is not a valid date"));
    }
}

TEST(PascalDate, ShortFormsTakeTheCurrentYearAndCentury)
{
    const int thisYear = QDate::currentDate().year();
    TDateTime value = 0;
    // Two numbers are read as month and day, and the year comes from the clock.
    ASSERT_TRUE(TryStrToDate(QStringLiteral("03.15"), value));
    EXPECT_EQ(value, EncodeDate(thisYear, 3, 15));
    const int twoDigits = thisYear % 100;
    // The year is padded to two digits, so 2004 would give "04.1.31".
    ASSERT_TRUE(TryStrToDate(QStringLiteral("%1.1.31").arg(twoDigits, 2, 10, QChar(u'0')), value));
    EXPECT_EQ(value, EncodeDate(thisYear, 1, 31));
    // Years more than 50 back belong to the next century.
    const int farBack = (thisYear - 51) % 100;
    ASSERT_TRUE(TryStrToDate(QStringLiteral("%1.1.31").arg(farBack, 2, 10, QChar(u'0')), value));
    EXPECT_EQ(value, EncodeDate(thisYear - 51 + 100, 1, 31));
}

TEST(PascalDate, TodayAndNowAreTheClock)
{
    const QDate date = QDate::currentDate();
    const TDateTime today = Today();
    EXPECT_EQ(today, EncodeDate(date.year(), date.month(), date.day()));
    const TDateTime now = Now();
    EXPECT_GE(now, today);
    // The extra 0.0001 day, about nine seconds, lets the test pass when midnight falls between the
    // two clock readings.
    EXPECT_LT(now, today + 1.0001);
}
