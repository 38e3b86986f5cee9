#pragma once

#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

namespace karvo {

// Without a window manager nobody hands the keyboard to a window: these do.

// A window the program shows while none of its windows has the keyboard
// takes it; the application passes every event through here.
void TakeKeyboardWhenShown(QObject* receiver, const QEvent* event);

// The window gets the keyboard, also when another program had it last.
void GiveKeyboardTo(QWidget* window);

// The control that has the keyboard when this is made gets it back when this
// ends: another program, a dialog or a work form had it meanwhile. Nothing
// moves while another modal window is up or the control cannot take it.
class KeyboardComesBack {
public:
    KeyboardComesBack();
    explicit KeyboardComesBack(QWidget* control);
    ~KeyboardComesBack();
    KeyboardComesBack(const KeyboardComesBack&) = delete;
    KeyboardComesBack& operator=(const KeyboardComesBack&) = delete;

private:
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_window;
};

} // namespace karvo
