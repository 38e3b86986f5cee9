#pragma once

#include "cashbook/wreport.h"
#include "platform/formprops.h"

#include <QFont>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

namespace karvo {

// Building the report trees of the printout dialogs.
template <class T>
T* MakeComponent(QWidget* parent, const QString& name)
{
    auto* component = new T(parent);
    component->setObjectName(name);
    return component;
}

template <class T>
T* PlaceComponent(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    T* component = MakeComponent<T>(parent, name);
    component->setGeometry(left, top, width, height);
    return component;
}

template <class T>
T* PlaceElement(QWidget* band, const QString& name, int left, int top, int width, int height,
                const QFont& font, Qt::Alignment align = Qt::AlignLeft, const QString& text = {})
{
    T* element = PlaceComponent<T>(band, name, left, top, width, height);
    element->setFont(font);
    element->setAlignment(align | Qt::AlignVCenter);
    element->setTextFormat(Qt::PlainText);
    if (!text.isEmpty())
        element->setText(text);
    return element;
}

// The hidden scroll box "ScrollBox1" a printout dialog keeps its report
// components in; returns the widget the report tree is built on.
inline QWidget* PlaceReportHolder(QWidget* dialog, QScrollArea*& scrollBox, int width, int height)
{
    scrollBox = PlaceComponent<QScrollArea>(dialog, QStringLiteral("ScrollBox1"), 0, 0, 10, 10);
    scrollBox->hide();
    auto* holder = new QWidget;
    holder->resize(width, height);
    scrollBox->setWidget(holder);
    return holder;
}

// The dialog's "PgDn &Rendben" (default, OK) and, 130 pixels to its right,
// "ESC &Mégsem" (the cancel button).
inline void PlaceOkCancelButtons(QWidget* dialog, QPushButton*& ok, const QString& okName,
                                 QPushButton*& cancel, int left, int top)
{
    ok = PlaceComponent<QPushButton>(dialog, okName, left, top, 110, 28);
    ok->setText(QStringLiteral("PgDn &Rendben"));
    ok->setDefault(true);
    SetButtonModalResult(ok, 1);
    cancel = PlaceComponent<QPushButton>(dialog, QStringLiteral("bbnKerMegse"), left + 130, top, 110, 28);
    cancel->setText(QStringLiteral("ESC &Mégsem"));
    SetCancelButton(cancel, true);
}

inline QFont ReportFont(const QString& family, int points, bool bold = false)
{
    QFont font(family, points);
    font.setBold(bold);
    return font;
}

} // namespace karvo
