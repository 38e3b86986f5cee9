#pragma once

#include "cashbook/wreport.h"

#include <QFont>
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

inline QFont ReportFont(const QString& family, int points, bool bold = false)
{
    QFont font(family, points);
    font.setBold(bold);
    return font;
}

} // namespace karvo
