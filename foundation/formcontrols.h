#pragma once

// Controls the forms place at design-pixel positions.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace karvo {

// A plain-text label; without a width it takes the width of its text.
QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 0, int h = 17);
// A button that Enter does not press by itself.
QPushButton* PlaceButton(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 110,
                         int h = 25);

} // namespace karvo
