/*
 * Runs AmountInWords over a table of amounts and their expected Hungarian words. The table pins
 * two rules: the fraction is dropped, not rounded (1500.75 gives the words of 1500), and an amount
 * that is negative or has no whole part, such as -25 or 0.40, gives one space and not an empty
 * string.
 */
#include "cashbook/nyomtat.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

TEST(AmountInWords, HungarianWordsOfTheWholePart)
{
    const struct {
        double value;
        const char* words;
    } cases[] = {
        {1, "Egy"},
        {10, "Tiz"},
        {11, "Tizenegy"},
        {20, "Husz"},
        {25, "Huszonöt"},
        {100, "Egyszáz"},
        {1000, "Egyezer"},
        {2500, "Kettőezer-ötszáz"},
        {5000, "ötezer"},
        {10000, "Tizezer"},
        {1234567, "Egymillió-kettőszázharmincnégyezer-ötszázhatvanhét"},
        {200000000, "Kettőszázmillió"},
        {1500.75, "Egyezer-ötszáz"},
        {12345, "Tizenkettőezer-háromszáznegyvenöt"},
        {0.40, " "},
        {0, " "},
        {-25, " "},
        {1000000000, "Egymilliárd"},
        {2000000001, "Kettőmilliárd-egy"},
        {21000000, "Huszonegymillió"},
        {999999999999.99, "Kilencszázkilencvenkilencmilliárd-kilencszázkilencvenkilencmillió-"
                          "kilencszázkilencvenkilencezer-kilencszázkilencvenkilenc"},
    };
    for (const auto& c : cases) {
        // One expectation serves the whole table, so the amount is added to a failure to tell
        // which row it was.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AmountInWords(c.value), QString::fromUtf8(c.words));
    }
}

} // namespace
} // namespace karvo::test
