/*
 * Checks whether decimal texts fit a column of given precision and scale, by running tables of
 * texts and expected answers through DecimalTextFits. Rounding comes before the range check, so a
 * text just under the limit can still fail.
 */
#include "foundation/numericlimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvo {
namespace {

TEST(DecimalTextFits, RoundsToTheColumnsDecimalsHalfAwayFromZeroAsTheServerKeepsIt)
{
    // Fourteen digits with two decimals leave twelve before the point.
    const NumericLimit amount = DecimalLimit(14, 2);
    // 999999999999.994999999 rounds down to .99 and fits, while 999999999999.995 rounds up to a
    // thirteenth whole digit. Leading zeros and a plus sign don't count.
    const std::vector<std::pair<std::string, bool>> cases{
        {"0", true},
        {"12.5", true},
        {"999999999999.99", true},
        {"-999999999999.99", true},
        {"999999999999.994999999", true},
        {"999999999999.995", false},
        {"-999999999999.995", false},
        {"+000000000999999999999.985", true},
        {"999999999999.9", true},
        {"1000000000000", false},
        {"999999999998.999", true},
        {"123456789012345678.00", false},
        {"1" + std::string(400, '0'), false},
        {"-0.001", true},
    };
    for (const auto& [text, fits] : cases)
        EXPECT_EQ(DecimalTextFits(QString::fromStdString(text), amount), fits) << text.substr(0, 40);
    // A whole-number column rounds at the point.
    const NumericLimit whole = DecimalLimit(3, 0);
    for (const auto& [text, fits] : std::vector<std::pair<const char*, bool>>{
             {"999", true}, {"999.4", true}, {"999.5", false}, {"-999.49", true}, {"-999.5", false}})
        EXPECT_EQ(DecimalTextFits(QString::fromLatin1(text), whole), fits) << text;
}

} // namespace
} // namespace karvo
