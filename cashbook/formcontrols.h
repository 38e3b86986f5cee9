#pragma once

// Placing the controls of the cash book's forms at their design geometry.

#include "cashbook/reportlayout.h"

#include <QLabel>
#include <QPushButton>

namespace karvo {

inline QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, int left, int top,
                          int width, int height = 16)
{
    auto* label = PlaceComponent<QLabel>(parent, name, left, top, width, height);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// A button that only Enter on the form's default button presses.
inline QPushButton* PlaceButton(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                                int width, int height = 25)
{
    auto* button = PlaceComponent<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

// Centred over `owner` (the main window), halves truncated.
inline void CentreOver(QWidget* form, const QWidget* owner)
{
    if (owner)
        form->move(owner->x() + (owner->width() - form->width()) / 2,
                   owner->y() + (owner->height() - form->height()) / 2);
}

} // namespace karvo
