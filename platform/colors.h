#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

class QWidget;

namespace karvo {

// Colours as the system stores them: 0x00BBGGRR, the system colours
// 0x80000000 + index (the desktop's colour table), and two marks.
inline constexpr std::uint32_t kColorDefault = 0x20000000; // the control's own colour
inline constexpr std::uint32_t kColorNone = 0x1FFFFFFF;

// The colour to paint; an invalid QColor for the two marks, meaning "leave
// the control's palette as it is".
QColor ColorFromStored(std::uint32_t stored, const QPalette& palette = QPalette());
std::uint32_t StoredFromColor(const QColor& color);

// Sets the text colour of a widget from a stored colour (the marks restore
// the inherited palette).
void SetTextColor(QWidget* widget, std::uint32_t stored);
// Paints a widget's background (and an edit's base) in a stored colour.
void SetBackgroundColor(QWidget* widget, std::uint32_t stored);

} // namespace karvo
