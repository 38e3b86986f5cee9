#include "platform/editmask.h"

#include <gtest/gtest.h>

namespace karvo {
namespace {

TEST(EditMask, FormatsStoredTextThroughTheMask)
{
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
    };
    const Case cases[] = {
        {">AAAAAA-AA;0;_", "abcdef12", "ABCDEF-12"},   // literals not stored: put in
        {">AAAAAA-AA;0;_", "AB", "AB    -  "},         // missing characters are blanks
        {"AAAAAA-AA;1;_", "abcdef-12", "abcdef-12"},   // literals stored: kept in place
        {"!9999/99/99;1;_", "2004/03/05", "2004.03.05"}, // "/" is the date separator
        {"!999;0;_", "12", " 12"},                     // "!" aligns a short text right
        {"<LL>LL<>LL;0", "AbCdEf", "abCDEf"},
        {"\\A00;0;_", "12", "A12"},                    // an escaped place character is a literal
        {"00:00;0;_", "1230", "12:30"},
        {"000;0;_", "12345", "123"},                   // longer text is cut
        {"", "szabad", "szabad"},              // no mask: the text as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace karvo
