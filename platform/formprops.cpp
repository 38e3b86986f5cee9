/*
 * Keeps extra control state in Qt dynamic properties and turns button presses into modal results.
 * A key never set reads back as zero, false or empty, which the enums use as their default. A
 * click passes the button's result through FormOf to SetFormModalResult, which ends a visible
 * modal dialog. The state lives and dies with its object, so nothing is freed here.
 */
#include "platform/formprops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

namespace karvo {

namespace {

constexpr const char* kHelpContext = "karvoHelpContext";
constexpr const char* kHelpFile = "karvoHelpFile";
constexpr const char* kTag = "karvoTag";
constexpr const char* kKind = "karvoKind";
constexpr const char* kBitKind = "karvoBitButtonKind";
// Shared by two roles: on a button, the result a click will give; on a form, the result it has
// received.
constexpr const char* kModalResult = "karvoModalResult";
constexpr const char* kModalConnected = "karvoModalResultConnected";
constexpr const char* kCancel = "karvoCancel";
constexpr const char* kAutoSize = "karvoAutoSize";

} // namespace

int HelpContext(const QObject* object) { return object->property(kHelpContext).toInt(); }
void SetHelpContext(QObject* object, int context) { object->setProperty(kHelpContext, context); }

QString FormHelpFile(const QWidget* form) { return form->property(kHelpFile).toString(); }
void SetFormHelpFile(QWidget* form, const QString& fileName) { form->setProperty(kHelpFile, fileName); }

long long Tag(const QObject* object) { return object->property(kTag).toLongLong(); }
void SetTag(QObject* object, long long tag) { object->setProperty(kTag, tag); }

ControlKind KindOf(const QWidget* control)
{
    return static_cast<ControlKind>(control->property(kKind).toInt());
}
void SetKind(QWidget* control, ControlKind kind) { control->setProperty(kKind, static_cast<int>(kind)); }

BitButtonKind BitButtonKindOf(const QWidget* button)
{
    return static_cast<BitButtonKind>(button->property(kBitKind).toInt());
}
void SetBitButtonKind(QWidget* button, BitButtonKind kind)
{
    // Marks the widget as a BitButton even for Custom, whose value 0 equals an unset property.
    SetKind(button, ControlKind::BitButton);
    button->setProperty(kBitKind, static_cast<int>(kind));
}

int ButtonModalResult(const QWidget* button) { return button->property(kModalResult).toInt(); }

void SetButtonModalResult(QAbstractButton* button, int result)
{
    button->setProperty(kModalResult, result);
    // The value is already stored, so later calls only change what the single connection reads:
    // mrOk, then mrNone, then mrYes leaves one handler, and a click gives 6.
    if (result == mrNone || button->property(kModalConnected).toBool())
        return;
    button->setProperty(kModalConnected, true);
    // Like the system's buttons: a click hands the button's result to its
    // form (read at click time, so a later change counts).
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        const int current = ButtonModalResult(button);
        if (current != mrNone)
            SetFormModalResult(FormOf(button), current);
    });
}

int FormModalResult(const QWidget* form) { return form->property(kModalResult).toInt(); }

void SetFormModalResult(QWidget* form, int result)
{
    if (!form)
        return;
    form->setProperty(kModalResult, result);
    if (result == mrNone)
        return;
    // Only a modal dialog already on screen is ended; otherwise the result just stays stored on
    // the form.
    if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isModal() && dialog->isVisible())
        dialog->done(result);
}

bool IsCancelButton(const QWidget* button) { return button->property(kCancel).toBool(); }
void SetCancelButton(QWidget* button, bool cancel) { button->setProperty(kCancel, cancel); }

bool PressCancelButton(QWidget* form)
{
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (IsCancelButton(button) && button->isVisible() && button->isEnabled()) {
            // Click handlers may destroy the button or the form, so neither is touched afterwards.
            button->click();
            return true;
        }
    }
    return false;
}

bool PressFocusedButton(QWidget* form, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Shift+Enter or
    // Ctrl+Enter is refused.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != 0)
        return false;
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!button || FormOf(button) != form || !button->isVisible() || !button->isEnabled())
        return false;
    event->accept();
    button->click();
    return true;
}

bool AutoSize(const QWidget* control) { return control->property(kAutoSize).toBool(); }
void SetAutoSize(QWidget* control, bool autoSize) { control->setProperty(kAutoSize, autoSize); }

QWidget* FormOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w;
        // A form inside an MDI child is not a window itself, so without this test the walk would
        // go on to the enclosing window. Comparing with widget() passes over the subwindow's other
        // children.
        if (qobject_cast<QMdiSubWindow*>(w->parentWidget()) &&
            static_cast<QMdiSubWindow*>(w->parentWidget())->widget() == w)
            return w;
    }
    return nullptr;
}

} // namespace karvo
