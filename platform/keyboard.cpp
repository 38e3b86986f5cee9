#include "platform/keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

namespace karvo {

namespace {

bool TakesKeyboard(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !window->testAttribute(Qt::WA_ShowWithoutActivating)
        && !window->testAttribute(Qt::WA_DontShowOnScreen);
}

} // namespace

void TakeKeyboardWhenShown(QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::Show || !receiver->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    if (!widget->isWindow() || !TakesKeyboard(widget))
        return;
    // A modal box or dialog takes it whatever had it: Qt's own request may
    // come too early or too old for the X server (a menu closing, a busy
    // machine), and a key meant for the box then goes to the window under it.
    const bool modal = widget->windowModality() != Qt::NonModal;
    if (!modal && QApplication::activeWindow())
        return;
    // Once it is on the screen.
    const QPointer<QWidget> window(widget);
    QMetaObject::invokeMethod(
        widget,
        [window, modal] {
            if (!window || !window->isVisible())
                return;
            if (modal && QApplication::activeModalWidget() == window)
                GiveKeyboardTo(window);
            else if (!QApplication::activeWindow())
                window->activateWindow();
        },
        Qt::QueuedConnection);
}

// Qt asks with the time of the last event it saw, which the X server ignores
// once another program's window (the designer's preview) had the keyboard
// since; the server's current time is never too old.
void GiveKeyboardTo(QWidget* window)
{
    window->activateWindow();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window->isVisible())
        return;
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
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
    GiveKeyboardTo(window);
    if (control && m_control)
        m_control->setFocus(Qt::OtherFocusReason);
}

} // namespace karvo
