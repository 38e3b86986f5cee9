/*
 * Checks conversions between text and numbers: Pascal-style integers with an error position,
 * floats that take no notice of the locale, and rounding of halves to even. The last test compares
 * FloatToStr with a slower conversion kept here as the reference, over a table of edge values and
 * then a million generated ones.
 */
#include "platform/errors.h"
#include "platform/numconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace karvo;

struct ValCase {
    const char* text;
    // 0 for success, otherwise the position of the first character that does not fit, counted from
    // 1.
    int errorPos;
    std::int64_t value;
};

TEST(NumConv, PascalValTable)
{
    // In "12abc" the third character fails, so the answer is 3. A text that ends too soon fails
    // one past its end: 1 for the empty text, 2 for "-", 3 for "0x". Leading blanks are skipped
    // but a trailing one is an error. One more than INT64_MAX fails at its nineteenth and last
    // digit, where the value overflows.
    const ValCase cases[] = {
        {"42", 0, 42},      {"  42", 0, 42},    {"-17", 0, -17},  {"+5", 0, 5},
        {"$1F", 0, 31},     {"0x1f", 0, 31},    {"0X1F", 0, 31},  {"x10", 0, 16},
        {"12abc", 3, 0},    {"42 ", 3, 0},      {"", 1, 0},       {"0x", 3, 0},
        {"-", 2, 0},        {"9223372036854775807", 0, INT64_MAX},
        {"9223372036854775808", 19, 0},
    };
    for (const ValCase& c : cases) {
        std::int64_t value = -1;
        EXPECT_EQ(PascalValInt(QString::fromLatin1(c.text), value), c.errorPos) << c.text;
        if (c.errorPos == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(NumConv, StrToIntRaisesTheConversionText)
{
    EXPECT_EQ(StrToInt(QStringLiteral("123")), 123);
    EXPECT_EQ(StrToIntDef(QStringLiteral("12x"), -1), -1);
    // 3000000000 is a well-formed number but above 2147483647, the largest int, so the default is
    // returned.
    EXPECT_EQ(StrToIntDef(QStringLiteral("3000000000"), 9), 9);
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

TEST(NumConv, FloatsAreLocaleFree)
{
    double v = 0;
    // Blanks are allowed on both sides here, while PascalValInt refuses a trailing one.
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" 1234.50 "), v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("-1e3"), v));
    EXPECT_DOUBLE_EQ(v, -1000);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1,5"), v));
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("inf"), v));
    EXPECT_FALSE(TryStrToFloat(QString(), v));
    EXPECT_THROW(StrToFloat(QStringLiteral("x")), ConversionError);
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(FloatToStr(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToStr(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(-2.5e-7), QStringLiteral("-2.5E-7"));
}

TEST(NumConv, RoundGoesHalfToEven)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

namespace {

// FloatToStr as it was written over QString::number: the reference the
// faster conversion must match text for text.
QString FloatToStrThroughQString(double value)
{
    // Negative zero also equals 0, so it gives "0" and not "-0".
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    // No exponent to rewrite. Infinities and NaN leave here too, as their texts contain no "e".
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const bool negativeExponent = exponent.startsWith(u'-');
    if (exponent.startsWith(u'+') || negativeExponent)
        exponent.remove(0, 1);
    // Leading zeros go, but one digit always stays. 2.5e-7 comes as "2.5e-07": the sign is taken
    // off, "07" becomes "7", and the result is "2.5E-7".
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + (negativeExponent ? QStringLiteral("-") : QString()) + exponent;
}

} // namespace

TEST(NumConv, FloatToStrKeepsTheQStringTexts)
{
    // Many values lie on edges of the 15-digit format: 1e14 is written out while 1e15 takes an
    // exponent, and 1e-4 is written out while 1e-5 is not. 686077685565114.5 is an exact half at
    // the sixteenth digit, which tests the rounding of ties.
    const double table[] = {0.1, 1234.5, 1e15, 1e-5, -0.0, 0.0, 123456789012.34, 1e14, 999999999999999.0,
                            1e16, 9.99999999999999e14, 1e-4, 0.0001234, 1e-5 * 3, -1e15, -0.1, 1.0 / 3, 2.0 / 3,
                            100, 1e21, 1e100, -1e-300, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                            0.5, 12345.675, 99.995, 1e15 + 0.3, 123456789012345.6, 0.000099999999999999999,
                            686077685565114.5, -284404340609736.5, 132713164919.8125, 0.0001220703125,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double v : table)
        EXPECT_EQ(FloatToStr(v), FloatToStrThroughQString(v)) << v;

    // A million random doubles: half any bit pattern, half amounts with
    // two decimals as the vouchers hold them.
    std::mt19937_64 random(20261226);
    int mismatches = 0;
    for (int i = 0; i < 1000000; ++i) {
        double v = 0;
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
        } else {
            // The remainder becomes signed before the subtraction, which would wrap around in
            // unsigned arithmetic. The amounts run from -500000000000.00 to 499999999999.99.
            v = static_cast<double>(static_cast<std::int64_t>(random() % 100000000000000ULL) - 50000000000000LL) / 100;
        }
        const QString fast = FloatToStr(v);
        const QString reference = FloatToStrThroughQString(v);
        // All mismatches are counted but only the first ten are printed, so a broken conversion
        // does not flood the log.
        if (fast != reference && ++mismatches <= 10)
            ADD_FAILURE() << fast.toStdString() << " != " << reference.toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}
