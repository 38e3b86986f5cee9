/*
 * Translates between 32-bit stored colours and QColor, and applies stored colours to widgets
 * through their palettes. ColorFromStored() sorts a value into mark, system colour or plain RGB;
 * the two setters build on it and take an invalid result as a mark. They differ in the palette
 * that answers system colours: for text it is the parent's, for the background the widget's own.
 */
#include "platform/colors.h"

#include <QApplication>
#include <QWidget>

namespace karvo {

namespace {

// The desktop's colour table, by index, answered from the palette.
QColor SystemColor(unsigned index, const QPalette& p)
{
    using R = QPalette::ColorRole;
    // An index without a case, such as 25, ends at the window colour. Roles asked for without a
    // group come from the palette's current colour group.
    switch (index) {
    case 0: return p.color(R::Mid);                              // scroll bar
    case 1: return p.color(R::Dark);                             // desktop
    case 2: case 27: return p.color(QPalette::Active, R::Highlight);  // active caption
    case 3: case 28: return p.color(QPalette::Inactive, R::Highlight); // inactive caption
    case 4: return p.color(R::Window);                           // menu
    case 5: return p.color(R::Base);                             // window
    case 6: return p.color(R::Shadow);                           // window frame
    case 7: return p.color(R::WindowText);                       // menu text
    case 8: return p.color(R::Text);                             // window text
    case 9: return p.color(QPalette::Active, R::HighlightedText); // caption text
    case 10: case 11: return p.color(R::Mid);                    // borders
    case 12: return p.color(R::Dark);                            // MDI background
    case 13: return p.color(R::Highlight);
    case 14: return p.color(R::HighlightedText);
    case 15: return p.color(R::Button);                          // button face
    case 16: return p.color(R::Dark);                            // button shadow
    case 17: return p.color(QPalette::Disabled, R::Text);        // grey text
    case 18: return p.color(R::ButtonText);
    case 19: return p.color(QPalette::Inactive, R::HighlightedText);
    case 20: return p.color(R::Light);                           // button highlight
    case 21: return p.color(R::Shadow);                          // 3D dark shadow
    case 22: return p.color(R::Midlight);                        // 3D light
    case 23: return p.color(R::ToolTipText);
    case 24: return p.color(R::ToolTipBase);
    case 26: return p.color(R::Link);                            // hot light
    case 29: return p.color(R::Highlight);                       // menu highlight
    case 30: return p.color(R::Window);                          // menu bar
    default: break;
    }
    return p.color(R::Window);
}

} // namespace

QColor ColorFromStored(std::uint32_t stored, const QPalette& palette)
{
    // The marks lack the top bit, so they must be caught first: read as RGB, 0x20000000 would be
    // black and 0x1FFFFFFF white.
    if (stored == kColorDefault || stored == kColorNone)
        return {};
    // For example 0x8000000F has the top bit set and index 15, the button face.
    if (stored & 0x80000000u)
        return SystemColor(stored & 0xFFu, palette);
    // Red sits in the low byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

// Alpha is dropped and the top byte stays 0, so the result never reads back as a mark or a system
// colour.
std::uint32_t StoredFromColor(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
           (std::uint32_t(color.blue()) << 16);
}

void SetTextColor(QWidget* widget, std::uint32_t stored)
{
    // The base is not the widget's own palette, which may hold a colour from an earlier call; a
    // mark has to get past that to the inherited one.
    const QPalette base = widget->parentWidget() ? widget->parentWidget()->palette()
                                                 : QApplication::palette(widget);
    const QColor color = ColorFromStored(stored, base);
    QPalette palette = widget->palette();
    // setColor() without a group writes the active, inactive and disabled groups alike, so a
    // disabled widget shows this colour too.
    palette.setColor(QPalette::WindowText, color.isValid() ? color : base.color(QPalette::WindowText));
    palette.setColor(QPalette::Text, color.isValid() ? color : base.color(QPalette::Text));
    widget->setPalette(palette);
}

void SetBackgroundColor(QWidget* widget, std::uint32_t stored)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    const QColor color = ColorFromStored(stored, palette);
    if (!color.isValid())
        return;
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

} // namespace karvo
