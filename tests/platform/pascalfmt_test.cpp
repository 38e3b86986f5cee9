/*
 * Checks three ways of turning a number into text, each with a table of inputs and exact results:
 * FormatFloat with a format string, FloatToStrF with a format kind and digit counts, and PascalStr
 * with a width and decimals. The same rules show up across the tables: halves go away from zero,
 * and a negative value that rounds to zero loses its minus.
 */
#include "platform/pascalfmt.h"

#include <gtest/gtest.h>

using namespace karvo;

struct FormatCase {
    // Up to three sections parted by semicolons: positive, negative, zero. An empty section falls
    // back to the first, so "0.00;" writes -2 as "-2.00", with its minus. A filled negative
    // section supplies its own sign, as in "(3.10)". A semicolon inside quotes does not part
    // sections.
    const char* format;
    // 1.005 is stored slightly below that value, so rounding the binary number would give 1.00;
    // rounding its decimal text gives 1.01. This differs from RoundHalfEven: 2.5 becomes 3 here
    // and 2 there.
    double value;
    const char* expected;
};

TEST(PascalFmt, FormatFloatTable)
{
    // The zero section is chosen after rounding: -0.001 at two decimals is zero and gives "nulla".
    // In the scientific formats "E+" always writes the exponent's sign while "E-" writes it just
    // for negative ones, so 12 gives "1.2E1".
    const FormatCase cases[] = {
        // rounding on the decimal text, halves away from zero
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"0.00", -2.675, "-2.68"},
        {"0.00", 0.125, "0.13"},
        {"0.00", 0.285, "0.29"},
        {"0.0", 1.45, "1.5"},
        {"0.00", 9.995, "10.00"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -0.5, "-1"},
        {"0.00", 1.004999, "1.00"},
        // placeholders
        {"00000", 12, "00012"},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"0.##", 1.2, "1.2"},
        {"#0.00", 0.5, "0.50"},
        {"0.000", 1e-10, "0.000"},
        {"0", 123456789, "123456789"},
        // thousands separator is a blank
        {",0.00;-,0.00", 1234.5, "1 234.50"},
        {",0.00;-,0.00", -1234.5, "-1 234.50"},
        {"#,##0.00", 1234567.891, "1 234 567.89"},
        {",0", 999, "999"},
        {",0", 1000, "1 000"},
        {",0", 999.5, "1 000"},
        {",0", -1234567, "-1 234 567"},
        {"#,##0", 0, "0"},
        // sections
        {"0.00;(0.00)", -3.1, "(3.10)"},
        {"0.00;-0.00;nulla", 0, "nulla"},
        {"0.00;;nulla", -0.001, "nulla"},
        {"0.00;(0.00);", 0, "0.00"},
        {"0.00", -0.001, "0.00"},
        {"0.00;", -2, "-2.00"},
        // literals
        {"\"Ft \",0", 1234567, "Ft 1 234 567"},
        {"0.00' Ft'", 3, "3.00 Ft"},
        {"'a;b' 0", 7, "a;b 7"},
        {"[0]", 4, "[4]"},
        // scientific
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 1235, "1.24E+03"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        {"0.0E-0", 12, "1.2E1"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -0.5, "-5.00E-01"},
        // empty format: general text
        {"", 1.5, "1.5"},
        {"", 0, "0"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " / " << c.value;
}

struct FloatToStrFCase {
    double value;
    FloatFormat format;
    // Significant digits, applied first: 1234.5678 at precision 4 becomes 1235, and the two
    // decimals are then filled with zeros.
    int precision;
    // Decimals for Fixed, Number and Currency, but the least number of exponent digits for
    // Exponent and General: 123456789 at precision 4 gives "1.235E+8" with 0 and "1.235E+08" with
    // 2.
    int digits;
    const char* expected;
};

TEST(PascalFmt, FloatToStrFTable)
{
    // General changes to an exponent when the whole part has more digits than the precision, as
    // nine digits do against 4, and for small values such as 1e-6. Currency adds no currency sign
    // here.
    const FloatToStrFCase cases[] = {
        {1234.5678, FloatFormat::Fixed, 15, 2, "1234.57"},
        {1.005, FloatFormat::Fixed, 15, 2, "1.01"},
        {-1.005, FloatFormat::Fixed, 15, 2, "-1.01"},
        {-0.004, FloatFormat::Fixed, 15, 2, "0.00"},
        {0.5, FloatFormat::Fixed, 15, 0, "1"},
        {3, FloatFormat::Fixed, 15, 3, "3.000"},
        {0.25, FloatFormat::Fixed, 15, 2, "0.25"},
        // precision limits the significant digits before the decimals are filled
        {1234.5678, FloatFormat::Fixed, 4, 2, "1235.00"},
        {1234.5678, FloatFormat::Number, 15, 2, "1 234.57"},
        {-1234567.5, FloatFormat::Number, 15, 0, "-1 234 568"},
        {999.999, FloatFormat::Number, 15, 2, "1 000.00"},
        {1234.5, FloatFormat::Currency, 15, 2, "1 234.50"},
        {1234.5, FloatFormat::Exponent, 4, 2, "1.235E+03"},
        {-0.000123, FloatFormat::Exponent, 3, 0, "-1.23E-4"},
        {0, FloatFormat::Exponent, 3, 2, "0.00E+00"},
        {0.5, FloatFormat::General, 15, 0, "0.5"},
        {100, FloatFormat::General, 15, 0, "100"},
        {1e-6, FloatFormat::General, 15, 0, "1E-6"},
        {123456789, FloatFormat::General, 4, 0, "1.235E+8"},
        {123456789, FloatFormat::General, 4, 2, "1.235E+08"},
        {2.675, FloatFormat::General, 3, 0, "2.68"},
        {0, FloatFormat::General, 15, 0, "0"},
        {-12.5, FloatFormat::General, 15, 0, "-12.5"},
    };
    // The format is printed as a number because a scoped enum has no text output of its own.
    for (const FloatToStrFCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString::fromUtf8(c.expected))
            << c.value << " format " << int(c.format) << " " << c.precision << ":" << c.digits;
}

struct StrCase {
    double value;
    // The least width, filled with blanks on the left. A longer result is kept whole.
    int width;
    // -1 asks for the scientific form, with a four-digit exponent and a blank where a minus would
    // stand.
    int decimals;
    const char* expected;
};

TEST(PascalFmt, StrWithWidthAndDecimals)
{
    // In the scientific form the width also sets the number of digits: 1.5 at width 12 keeps three
    // decimals, as " 1.500E+0000" is exactly 12 characters. Width 0 gives 14 decimals.
    const StrCase cases[] = {
        {1.005, 0, 2, "1.01"},
        {2.5, 0, 0, "3"},
        {-2.5, 0, 0, "-3"},
        {3.14159, 8, 2, "    3.14"},
        {1234.5, 3, 1, "1234.5"}, // never cut to the width
        {-0.001, 6, 2, "  0.00"},
        {0, 5, 1, "  0.0"},
        {1e20, 0, 0, "100000000000000000000"},
        {1.5, 0, -1, " 1.50000000000000E+0000"},
        {-1234.5, 0, -1, "-1.23450000000000E+0003"},
        {1.5, 12, -1, " 1.500E+0000"},
    };
    for (const StrCase& c : cases)
        EXPECT_EQ(PascalStr(c.value, c.width, c.decimals), QString::fromUtf8(c.expected))
            << c.value << ":" << c.width << ":" << c.decimals;
    // Whole numbers follow the same width rule: 42 at width 5 gets three blanks, and 123456 at
    // width 3 is not cut.
    EXPECT_EQ(PascalStr(42LL, 5), QStringLiteral("   42"));
    EXPECT_EQ(PascalStr(-42LL), QStringLiteral("-42"));
    EXPECT_EQ(PascalStr(123456LL, 3), QStringLiteral("123456"));
}
