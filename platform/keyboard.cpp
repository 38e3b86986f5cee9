#include "platform/keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace karvo {

namespace {

bool TakesKeyboard(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !window->testAttribute(Qt::WA_ShowWithoutActivating)
        && !window->testAttribute(Qt::WA_DontShowOnScreen);
}

} // namespace

void ActivateAfterAnotherProgram(QWidget* window)
{
    // Without a window manager the X server ignores a focus request stamped
    // before the other program's own; the first request brings the server's
    // time in (the window's user-time property changes), the second one holds.
    const QPointer<QWidget> guarded(window);
    window->activateWindow();
    QGuiApplication::sync();
    if (guarded && guarded->isVisible())
        guarded->activateWindow();
}

void TakeKeyboardWhenShown(QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::Show || !receiver->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    if (!widget->isWindow() || !TakesKeyboard(widget) || QApplication::activeWindow())
        return;
    // Once it is on the screen.
    const QPointer<QWidget> window(widget);
    QMetaObject::invokeMethod(
        widget,
        [window] {
            if (window && window->isVisible() && !QApplication::activeWindow())
                window->activateWindow();
        },
        Qt::QueuedConnection);
}

KeyboardComesBack::KeyboardComesBack() : KeyboardComesBack(QApplication::focusWidget()) {}

KeyboardComesBack::KeyboardComesBack(QWidget* control)
    : m_control(control), m_window(control ? control->window() : QApplication::activeWindow())
{
}

KeyboardComesBack::~KeyboardComesBack()
{
    // With no control (the window's one was busy) the window takes the
    // keyboard back, to the control it last had.
    const bool control = m_control && m_control->isVisible() && m_control->isEnabled();
    if (!control && (m_control || !m_window || !m_window->isVisible()))
        return;
    QWidget* window = control ? m_control->window() : m_window.data();
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window)
        return;
    ActivateAfterAnotherProgram(window);
    if (control && m_control)
        m_control->setFocus(Qt::OtherFocusReason);
}

} // namespace karvo
