/*
 * Checks input masks written in three parts, the places, a literal flag and a blank character,
 * from their translation into Qt's mask syntax to text going in and out of a line edit. A text has
 * two forms: the edit text has one character for each position, with the blank where nothing was
 * typed, while the stored text has spaces there and may leave the literals out. The tables cover
 * both directions, typing by key, and formatting without an edit.
 */
#include "platform/editmask.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;

struct MaskTranslation {
    const char* mask;
    const char* qtInputMask;
    bool saveLiterals;
    char16_t blank;
    // Set by the ! mark, at either end of the mask; a short text is then aligned to the right.
    bool leadingBlanks;
};

TEST(EditMask, TranslatesTheSystemsMaskCharactersToQt)
{
    // In Qt's syntax 9 requires a digit and 0 permits one, so the two change places. A slash comes
    // out as a literal dot and an underscore as a literal space. Absent parts fall back to stored
    // literals and an underscore as blank, and an escaped semicolon does not end the first part.
    const MaskTranslation cases[] = {
        {"!9999/99/99;1;_", "0000\\.00\\.00;_", true, u'_', true},
        {"00:00;0; ", "99\\:99; ", false, u' ', false},
        {">LL-0000;1;*", ">AA\\-9999;*", true, u'*', false},
        {"<>aAcC#9;0", "!nNxX#0;_", false, u'_', false},
        {"ll<lL>", "aa<aA>;_", true, u'_', false},
        {"\\9\\\\0", "\\9\\\\9;_", true, u'_', false},
        {"_00", "\\ 99;_", true, u'_', false},
        {"(000)!", "\\(999\\);_", true, u'_', true},
        {"0\\;0;0;#", "9\\;9;#", false, u'#', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const EditMask mask = ParseEditMask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.qtInputMask, QString::fromUtf8(c.qtInputMask));
        EXPECT_EQ(mask.saveLiterals, c.saveLiterals);
        EXPECT_EQ(mask.blank, QChar(c.blank));
        EXPECT_EQ(mask.leadingBlanks, c.leadingBlanks);
        EXPECT_TRUE(mask.isMasked());
    }
}

TEST(EditMask, AnEmptyMaskOrOneWithoutPositionsLeavesTheEditUnmasked)
{
    // Marks for alignment or case take up no position, so a mask made of them alone is no mask,
    // and text passes through unchanged.
    for (const char* source : {"", "!", "><"}) {
        const EditMask mask = ParseEditMask(QString::fromUtf8(source));
        EXPECT_FALSE(mask.isMasked()) << source;
        EXPECT_TRUE(mask.qtInputMask.isEmpty()) << source;
        EXPECT_EQ(MaskedTextFromEditText(mask, QStringLiteral("abc")), QStringLiteral("abc"));
    }
}

struct TextCase {
    const char* mask;
    const char* editText; // one character a position, the blank where nothing is
    const char* text;     // the system's text
};

TEST(EditMask, TheSystemsTextKeepsLiteralsAndPutsBlanksWhereNothingWasTyped)
{
    // With literals stored, the text keeps the mask's full length. Without them, blanks at the
    // open end are dropped: 12_-4__ gives 12 4, and under ! ___-_45 gives 45. Blanks between typed
    // characters stay, so 1__-_45 becomes 1, three spaces and 45.
    const TextCase cases[] = {
        {"!9999/99/99;1;_", "____.__.__", "    .  .  "},
        {"!9999/99/99;1;_", "2024.05.17", "2024.05.17"},
        {"!9999/99/99;1;_", "24__.5_.17", "24  .5 .17"},
        {"!9999/99/99;1;_", "____.__.17", "    .  .17"},
        {"!9999/99/99;1;_", "2024.05.1_", "2024.05.1 "},
        {"000-000;1;_", "12_-4__", "12 -4  "},
        {"000-000;1;_", "_12-___", " 12-   "},
        {"000-000;0;_", "12_-4__", "12 4"},
        {"!000-000;0;_", "___-_45", "45"},
        {"!000-000;0;_", "1__-_45", "1   45"},
        {"00:00;1;*", "1*:3*", "1 :3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.editText);
        const EditMask mask = ParseEditMask(QString::fromUtf8(c.mask));
        EXPECT_EQ(MaskedTextFromEditText(mask, QString::fromUtf8(c.editText)), QString::fromUtf8(c.text));
    }
}

TEST(EditMask, ASystemTextGoesBackToTheSamePositions)
{
    // Under ! the stored 1234 fills the six places from the right, giving __1-234; without the
    // mark, 12345 fills them from the left.
    const TextCase cases[] = {
        {"!9999/99/99;1;_", "2024.05.17", "2024.05.17"},
        {"!9999/99/99;1;_", "__24._5.17", "  24. 5.17"},
        {"!9999/99/99;1;_", "____.__.__", ""},
        {"000-000;0;_", "123-45_", "12345"},
        {"!000-000;0;_", "__1-234", "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.text);
        const EditMask mask = ParseEditMask(QString::fromUtf8(c.mask));
        EXPECT_EQ(EditTextFromMaskedText(mask, QString::fromUtf8(c.text)), QString::fromUtf8(c.editText));
        QLineEdit edit;
        ApplyEditMask(edit, mask);
        SetMaskedText(edit, mask, QString::fromUtf8(c.text));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.editText));
        // The same text again (the edit shows it already), then another.
        edit.setCursorPosition(3);
        SetMaskedText(edit, mask, QString::fromUtf8(c.text));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.editText));
        // The cursor, moved to 3 above, returns to the start even though the text did not change.
        EXPECT_EQ(edit.cursorPosition(), 0);
        SetMaskedText(edit, mask, QStringLiteral("1"));
        SetMaskedText(edit, mask, QString::fromUtf8(c.text));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.editText));
    }
}

struct TypingCase {
    const char* mask;
    const char* typed;
    const char* text;
};

TEST(EditMask, TypingIntoAMaskedLineEditGivesTheSystemsText)
{
    // Keys that fit no place are ignored, like ab among digits. A typed separator moves on past
    // the next literal: in 2024.5.17 the 5 takes the first month place and the dot leaves the
    // second one blank.
    const TypingCase cases[] = {
        {"!9999/99/99;1;_", "20240517", "2024.05.17"},
        {"!9999/99/99;1;_", "2024.5.17", "2024.5 .17"},
        {"!9999/99/99;1;_", "2024ab0517", "2024.05.17"},
        {"!9999/99/99;1;_", "", "    .  .  "},
        {">LL-0000;1;_", "ab1234", "AB-1234"},
        {"<LL;1;_", "AB", "ab"},
        {"00:00;0;_", "0930", "0930"},
        {"#00;1;_", "-12", "-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.typed);
        const EditMask mask = ParseEditMask(QString::fromUtf8(c.mask));
        QLineEdit edit;
        ApplyEditMask(edit, mask);
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(MaskedText(edit, mask), QString::fromUtf8(c.text));
    }
}

TEST(EditMask, FormatsStoredTextThroughTheMask)
{
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
    };
    // Open places show as spaces, not as the mask's blank character: AB gives AB, four spaces, the
    // hyphen and two spaces. A case mark holds until the next one, so AbCdEf turns into ab, CD and
    // an unchanged Ef.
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

