/*
 * Finds the named controls on a form, classifies them by the Qt class they are built on, and
 * widens captions that are too narrow. OwnControls() is the shared way to walk a form: it returns
 * one level, and a caller such as FitCaptionWidths() recurses for nested controls. The kind tests
 * compare meta-objects found by NearestQtClass(), so a subclass with its own meta-object still
 * counts as its Qt base.
 */
#include "platform/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QRadioButton>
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
        // Qt's widget classes start with Q and have no namespace; a class in a namespace has "::"
        // in its name and is passed over for its base.
        if (name[0] == 'Q' && std::strchr(name, ':') == nullptr)
            return meta;
        meta = meta->superClass();
    }
    return nullptr;
}

bool IsOwnControl(const QWidget* widget)
{
    // The name is the mark of an own control: Qt leaves its internal children unnamed or gives
    // them a "qt_" name.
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
    // A scroll area without a content widget is searched itself.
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
        // A central widget with a name falls through to the next branch and is listed as a control
        // itself, without its children.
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
    // A qobject_cast would also accept a QLabel, which derives from QFrame; its nearest Qt class
    // is QLabel, so it is no panel here.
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

namespace karvo {

namespace {

// The width the control's caption needs, or 0 when it is no caption that can
// be clipped.
int NeededCaptionWidth(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return label->sizeHint().width();
    }
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
        return static_cast<const QAbstractButton*>(control)->text().isEmpty() ? 0 : control->sizeHint().width();
    return 0;
}

Qt::Alignment HorizontalAlignment(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->alignment() & Qt::AlignHorizontal_Mask;
    return Qt::AlignLeft;
}

} // namespace

void FitCaptionWidth(QWidget* control)
{
    if (!control)
        return;
    const int needed = NeededCaptionWidth(control);
    // A needed width of 0 can never exceed the current width, so controls without a clippable
    // caption drop out here.
    const int missing = needed - control->width();
    if (missing <= 0)
        return;
    QRect bounds = control->geometry();
    const Qt::Alignment alignment = HorizontalAlignment(control);
    if (alignment & Qt::AlignRight)
        bounds.setLeft(bounds.left() - missing);
    else if (alignment & Qt::AlignHCenter)
        bounds.adjust(-missing / 2, 0, missing - missing / 2, 0);
    else
        bounds.setWidth(needed);
    control->setGeometry(bounds);
}

void FitCaptionWidths(QWidget* form)
{
    // A hidden control is skipped together with what is nested in it. isHidden() tells the
    // control's own state, not whether the form is on screen yet.
    for (QWidget* control : OwnControls(form)) {
        // What the form keeps hidden (a report's layout among it) is not on screen.
        if (control->isHidden())
            continue;
        FitCaptionWidth(control);
        FitCaptionWidths(control);
    }
}

} // namespace karvo
