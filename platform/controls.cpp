#include "platform/controls.h"

#include <QFrame>
#include <QGroupBox>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScrollArea>
#include <QWidget>

#include <cstring>

namespace karvo {

namespace {

// The first class in the widget's chain that Qt defines.
const QMetaObject* NearestQtClass(const QWidget* widget)
{
    const QMetaObject* meta = widget->metaObject();
    while (meta) {
        const char* name = meta->className();
        if (name[0] == 'Q' && std::strchr(name, ':') == nullptr)
            return meta;
        meta = meta->superClass();
    }
    return nullptr;
}

bool IsOwnControl(const QWidget* widget)
{
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    // Menus and separate windows are not controls placed on the form.
    return !widget->isWindow() && !qobject_cast<const QMenuBar*>(widget) &&
           !qobject_cast<const QMenu*>(widget);
}

} // namespace

QList<QWidget*> OwnControls(QWidget* parent)
{
    QWidget* holder = parent;
    if (auto* area = qobject_cast<QScrollArea*>(parent); area && area->widget())
        holder = area->widget();
    QWidget* central = nullptr;
    if (auto* window = qobject_cast<QMainWindow*>(parent))
        central = window->centralWidget();
    QList<QWidget*> controls;
    for (QObject* child : holder->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget == central && !IsOwnControl(widget)) {
            // an unnamed central widget only holds the form's controls
            for (QObject* inner : central->children()) {
                auto* control = qobject_cast<QWidget*>(inner);
                if (control && IsOwnControl(control))
                    controls << control;
            }
        } else if (IsOwnControl(widget)) {
            controls << widget;
        }
    }
    return controls;
}

bool IsPanel(const QWidget* widget)
{
    return NearestQtClass(widget) == &QFrame::staticMetaObject;
}

bool IsScrollBox(const QWidget* widget)
{
    return NearestQtClass(widget) == &QScrollArea::staticMetaObject;
}

bool IsGroupBox(const QWidget* widget)
{
    return NearestQtClass(widget) == &QGroupBox::staticMetaObject;
}

bool IsForm(const QWidget* widget)
{
    return widget->isWindow() || qobject_cast<const QMdiSubWindow*>(widget->parentWidget());
}

} // namespace karvo
