#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace karvo {

// The application's key handling for forms: the form events below, and the
// rule that a button whose caption names a key ("PgDn &Rendben") answers that
// key when the form leaves it. Installed once, with the application.
void InstallFormKeyFilter();

// A key as a form's handlers see it. A handler may set `handled` (the key goes
// no further), change `key` to Qt::Key_Tab (the focus moves to the next
// control) or set it to 0 (swallowed).
struct FormKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat = false;
    bool handled = false;
    QWidget* target = nullptr; // the control the key was meant for
};

// The system's form events that Qt has no slot for, one object per form: the
// shortcut handler (every key press on the form before the focused control
// sees it), key down and key up (when the form itself has the focus or
// previews its controls' keys), destroy (at the start of the form's
// destruction) and resize. Handlers are plain functions, so a hook keeps the
// one it replaces and calls it.
class FormEvents : public QObject {
public:
    using KeyHandler = std::function<void(QWidget* sender, FormKey& key)>;
    using ShortCutHandler = std::function<void(FormKey& key)>;
    using FormHandler = std::function<void(QWidget* sender)>;

    // The form's object, created on first use.
    static FormEvents* Of(QWidget* form);
    static FormEvents* Find(const QWidget* form);
    // Runs the destroy handler once; forms call it first thing in their
    // destructor, and it runs by itself when the form goes without it.
    static void FireDestroy(QWidget* form);
    // The focus moves from `from` to the next control of its form that takes
    // the focus by Tab.
    static void FocusNextControl(QWidget* from);
    // Puts `own` in front of the form's shortcut handler: a key `own` leaves
    // unhandled goes on to the handler that was there.
    static void ShortCutFirst(QWidget* form, ShortCutHandler own);
    // The program's top-level windows, the most recently active first.
    static QList<QWidget*> StackingOrder();

    ShortCutHandler onShortCut;
    KeyHandler onKeyDown;
    KeyHandler onKeyUp;
    FormHandler onDestroy;
    FormHandler onResize;
    bool keyPreview = false;

    ~FormEvents() override;

private:
    explicit FormEvents(QWidget* form);
    QWidget* m_form;
    bool m_destroyFired = false;
};

} // namespace karvo
