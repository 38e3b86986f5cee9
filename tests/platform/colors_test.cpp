/*
 * Checks how stored colour numbers become Qt colours and back, including numbers that name a
 * system colour, looked up in a palette, and two marks that yield no valid colour. Setting a
 * label's text colour takes the same numbers.
 */
#include "platform/colors.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace karvo;

TEST(Colors, StoredColoursAreBlueGreenRed)
{
    // Red sits in the lowest byte: 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    const struct {
        std::uint32_t stored;
        QColor expected;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},   {0x008000, QColor(0, 128, 0)},
        {0xFF0000, QColor(0, 0, 255)},   {0x123456, QColor(0x56, 0x34, 0x12)},
        {0x000000, QColor(0, 0, 0)},     {0xFFFFFF, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorFromStored(c.stored), c.expected) << std::hex << c.stored;
        EXPECT_EQ(StoredFromColor(c.expected), c.stored) << std::hex << c.stored;
    }
    EXPECT_FALSE(ColorFromStored(kColorDefault).isValid());
    EXPECT_FALSE(ColorFromStored(kColorNone).isValid());
}

TEST(Colors, SystemColoursComeFromThePalette)
{
    // Each role gets a different colour, so a lookup of the wrong role shows up.
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
    EXPECT_EQ(ColorFromStored(0x8000000F, palette), QColor(1, 2, 3)); // button face
    EXPECT_EQ(ColorFromStored(0x80000008, palette), QColor(4, 5, 6)); // window text
    EXPECT_EQ(ColorFromStored(0x8000000D, palette), QColor(7, 8, 9)); // highlight
}

TEST(Colors, TheDefaultMarkGivesTheInheritedTextColourBack)
{
    QWidget parent;
    QPalette p = parent.palette();
    p.setColor(QPalette::WindowText, QColor(10, 20, 30));
    parent.setPalette(p);
    auto* label = new QLabel(&parent);
    SetTextColor(label, 0x0000FF);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The label has a red of its own by now, so the mark has to remove it before the parent's
    // colour can show through again.
    SetTextColor(label, kColorDefault);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));
}
