#include "platform/keyboard.h"

#include <QApplication>
#include <QEvent>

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

KeyboardComesBack::KeyboardComesBack(QWidget* control) : m_control(control) {}

KeyboardComesBack::~KeyboardComesBack()
{
    if (!m_control || !m_control->isVisible() || !m_control->isEnabled())
        return;
    QWidget* window = m_control->window();
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window)
        return;
    window->activateWindow();
    m_control->setFocus(Qt::OtherFocusReason);
}

} // namespace karvo
