/*
 * Checks the date, amount, padding and folder text helpers, mostly with tables of inputs and exact
 * expected results. A loop passes each row to the helper and prints the input on failure, so a new
 * case needs just a new row. The helpers are called directly and share no state between tests,
 * apart from the clock that a date falls back to when its text is unusable.
 */
#include "foundation/uzeno.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace karvo;

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(UzenoText, NormalizeDateTextTable)
{
    // Separators and outer blanks go first, and the length left decides: eight characters get dots
    // after the fourth and sixth, fewer give an empty text, more stay without dots. So "2024.1.31"
    // shrinks to seven characters and gives nothing, while "abcdefgh" passes because digits are
    // not required.
    const TextCase cases[] = {
        {"  2024-01-31  ", "2024.01.31"},
        {"20240131", "2024.01.31"},
        {"2024.01.31", "2024.01.31"},
        {"2024/01/31", "2024.01.31"},
        {"2024\\01\\31", "2024.01.31"},
        {"2024_01_31", "2024.01.31"},
        {"2024,01;31", "2024.01.31"},
        {"2024 01:31", "2024.01.31"},
        {"\t2024.01.31\r\n", "2024.01.31"},
        {"24.1.31", ""},
        {"2024.1.31", ""},
        {"", ""},
        {"abcdefgh", "abcd.ef.gh"},
        {"2024013112", "2024013112"},
        {"2024.01.31.12", "2024013112"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NormalizeDateText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << "'" << c.input << "'";
    EXPECT_EQ(StripDateSeparators(QStringLiteral(" 1.2/3\\4-5_6,7:8;9 0 ")), QStringLiteral("1234567890"));
}

TEST(UzenoText, DateTextToDateTable)
{
    // Text longer than a date is read at fixed places: characters 1-4, 6-7 and 9-10. "2024011012"
    // thus gives 2024, 11 and 12, skipping the zeros at places 5 and 8.
    const struct {
        const char* input;
        int year, month, day; // 0: the current date and time
    } cases[] = {
        {"2024.01.31", 2024, 1, 31},
        {" 2024-02-29 ", 2024, 2, 29},
        {"20040315", 2004, 3, 15},
        {"2024.02.30", 0, 0, 0},
        {"2023.02.29", 0, 0, 0},
        {"2024.13.01", 0, 0, 0},
        {"2024.00.10", 0, 0, 0},
        {"24.1.31", 0, 0, 0},
        {"", 0, 0, 0},
        {"2024.ab.01", 0, 0, 0},
        {"2024+1.-1", 0, 0, 0},
        {"0000.01.01", 0, 0, 0},
        {"2024013112", 0, 0, 0}, // month "13"
        {"2024011012", 2024, 11, 12}, // longer text: read at the places of yyyy.mm.dd
    };
    // The fallback is the current moment, which no table can hold, so it is bracketed by two clock
    // readings.
    for (const auto& c : cases) {
        const TDateTime before = Now();
        const TDateTime value = DateTextToDate(QString::fromUtf8(c.input));
        const TDateTime after = Now();
        if (c.year != 0) {
            EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day)) << c.input;
        } else {
            EXPECT_GE(value, before) << c.input;
            EXPECT_LE(value, after) << c.input;
        }
    }
}

TEST(UzenoText, FormatThousandsTable)
{
    // The double nearest to 1.005 lies slightly below it, so rounding the stored value directly
    // would give 1.00; the expected 1.01 needs rounding that allows for this.
    const struct {
        double amount;
        const char* expected;
    } cases[] = {
        {1234567.891, "1 234 567.89"},
        {999.5, "999.50"},
        {1000, "1 000.00"},
        {-1234.5, "-1234.50"},
        {0, "0.00"},
        {1.005, "1.01"},
        {0.125, "0.13"},
        {999999.995, "1 000 000.00"},
        {123456789012.34, "123 456 789 012.34"},
        {12345678901234.5, "12 345 678 901 234.50"}, // longer than the field, not cut
        {100, "100.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.amount), QString::fromUtf8(c.expected)) << c.amount;
}

TEST(UzenoText, RoundToFillerTable)
{
    const struct {
        double amount;
        double expected;
    } cases[] = {
        {0.0 + 1000.30 - 1000.10 - 0.20, 0.0},           // a hair below zero
        {0.1 + 0.2, 0.3},                                // a hair above
        {50000.0 + 1001005983185.10 - 1013357805229.17, -12351772044.07},
        {-1234.5, -1234.5},
        {999999999999.99, 999999999999.99},
        {0.004, 0.0},
        {-0.006, -0.01},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToFiller(c.amount), c.expected) << c.amount;
        EXPECT_EQ(FormatThousands(RoundToFiller(c.amount)), FormatThousands(c.expected)) << c.amount;
    }
    // Negative zero compares equal to zero, so the table cannot notice it; the sign has to be
    // checked separately.
    EXPECT_FALSE(std::signbit(RoundToFiller(0.0 + 1000.30 - 1000.10 - 0.20)));
}

TEST(UzenoText, PaddingTable)
{
    // Zeros go in front of the finished number, sign included, so -5 in width 4 becomes "00-5".
    // The width is a minimum and never cuts. INT64_MIN has no positive counterpart, so it cannot
    // be handled by negating it.
    const struct {
        int width;
        std::int64_t value;
        const char* expected;
    } zero[] = {
        {4, 5, "0005"}, {4, -5, "00-5"}, {2, 123, "123"}, {0, 7, "7"},
        {3, 0, "000"}, {6, -120, "00-120"}, {20, INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : zero)
        EXPECT_EQ(ZeroPad(c.width, c.value), QString::fromUtf8(c.expected)) << c.width << "/" << c.value;
    EXPECT_EQ(LeftPad(QStringLiteral("ab"), 5, u'*'), QStringLiteral("***ab"));
    EXPECT_EQ(LeftPad(QStringLiteral("abcdef"), 3, u' '), QStringLiteral("abcdef"));
    EXPECT_EQ(LeftPad(QString(), 2, u'x'), QStringLiteral("xx"));
    EXPECT_EQ(LeftPad(QStringLiteral("ab"), -1, u'x'), QStringLiteral("ab"));
}

TEST(UzenoText, FoldersAndDateDigits)
{
    // Blanks are trimmed before the slash is looked for. A blank path stays empty, since a slash
    // added to it would name the root folder.
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/data/ceg ")), QStringLiteral("/data/ceg/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("  /data/ceg/")), QStringLiteral("/data/ceg/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("   ")), QString());
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    // The half is noon; the time of day must not change the digits.
    EXPECT_EQ(DateToDigits(EncodeDate(2004, 3, 15) + 0.5), QStringLiteral("20040315"));
    EXPECT_EQ(PassValue(QStringLiteral("ignored"), 42), 42);
}
