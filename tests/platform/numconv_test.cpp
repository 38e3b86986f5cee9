#include "platform/errors.h"
#include "platform/numconv.h"

#include <gtest/gtest.h>

using namespace karvo;

struct ValCase {
    const char* text;
    int errorPos;
    std::int64_t value;
};

TEST(NumConv, PascalValTable)
{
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
