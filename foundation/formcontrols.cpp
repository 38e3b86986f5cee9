/*
 * Creates labels and buttons as children of the given parent, which deletes them along with
 * itself.
 */
#include "foundation/formcontrols.h"

#include <QLabel>
#include <QPushButton>

namespace karvo {

QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // By default QLabel detects rich text, and a caption containing tags would be shown as markup.
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    // Without a positive width, h is ignored too.
    if (w > 0)
        label->resize(w, h);
    else
        label->adjustSize();
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

} // namespace karvo
