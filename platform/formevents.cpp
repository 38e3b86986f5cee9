#include "platform/formevents.h"

#include "platform/controls.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QWidget>

namespace karvo {

namespace {

constexpr const char* kEventsName = "karvoFormEvents";

QList<QPointer<QWidget>>& Stacking()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The nearest form (from the control up) that has form events.
FormEvents* EventsFor(QWidget* control, QWidget** formOut)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (FormEvents* events = FormEvents::Find(w)) {
            *formOut = w;
            return events;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Returns true when the key is consumed.
bool ApplyKeyResult(const FormKey& key, int original)
{
    if (key.handled)
        return true;
    if (key.key == 0)
        return true;
    if (key.key == Qt::Key_Tab && original != Qt::Key_Tab) {
        FormEvents::FocusNextControl(key.target);
        return true;
    }
    return false;
}

// The key a caption names in its first word ("PgDn &Rendben", "F7 &Keresés",
// "Fel &Előző"), 0 when it names none. Enter and Escape are left out: the
// ordinary dialog-key handling gives them to the default and the cancel button.
int KeyNamedByCaption(QString caption)
{
    caption.remove(u'&');
    const qsizetype blank = caption.indexOf(u' ');
    if (blank <= 0 || caption.mid(blank).trimmed().isEmpty())
        return 0;
    const QString word = caption.left(blank);
    static const struct {
        const char* name;
        int key;
    } kNames[] = {{"PgDn", Qt::Key_PageDown}, {"PgUp", Qt::Key_PageUp}, {"Home", Qt::Key_Home},
                  {"End", Qt::Key_End},       {"Fel", Qt::Key_Up},      {"Le", Qt::Key_Down},
                  {"Ins", Qt::Key_Insert},    {"Del", Qt::Key_Delete}};
    for (const auto& name : kNames)
        if (word.compare(QLatin1String(name.name), Qt::CaseInsensitive) == 0)
            return name.key;
    if (word.size() >= 2 && (word[0] == u'F' || word[0] == u'f')) {
        bool number = false;
        const int n = word.mid(1).toInt(&number);
        if (number && n >= 1 && n <= 12)
            return Qt::Key_F1 + n - 1;
    }
    return 0;
}

// The first visible, enabled button on the form whose caption names the key.
QAbstractButton* ButtonNamingKey(QWidget* form, const QKeyEvent& event)
{
    if (event.modifiers() & ~Qt::KeypadModifier)
        return nullptr;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (FormOf(button) == form && button->isVisible() && button->isEnabled() &&
            KeyNamedByCaption(button->text()) == event.key())
            return button;
    }
    return nullptr;
}

// The keyboard walks a menu bar (an item of it is lit): its keys are the
// menu bar's own, as in the system's menu loop. Esc leaves the bar instead of
// closing the window, Enter chooses the item instead of moving on.
bool MenuBarWalked()
{
    auto* menuBar = qobject_cast<QMenuBar*>(QApplication::focusWidget());
    return menuBar && menuBar->activeAction();
}

class FormKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate) {
            if (auto* window = qobject_cast<QWidget*>(receiver); window && window->isWindow()) {
                auto& list = Stacking();
                list.removeIf([window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
                list.prepend(window);
            }
            return false;
        }
        if (type == QEvent::Shortcut)
            return ClickAtOnce(receiver, static_cast<QShortcutEvent*>(event));
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || MenuBarWalked())
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && event != m_formFirst) {
            // A key that the focused control passed on reaches its form.
            QWidget* focused = QApplication::focusWidget();
            if (focused && focused != widget && FormOf(focused) == widget)
                return PressButtonNamingKey(widget, keyEvent);
        }
        // The shortcut handler runs before the program's shortcuts (menu
        // items), so it runs when Qt asks whether the key is a shortcut; the
        // key press that follows then goes on from there, wherever the focus
        // is by then.
        bool shortCutDone = false;
        if (type != QEvent::ShortcutOverride && m_pending.valid) {
            const Pending pending = m_pending;
            m_pending = {};
            if (type == QEvent::KeyPress && pending.key == keyEvent->key() &&
                pending.timestamp == keyEvent->timestamp()) {
                shortCutDone = true;
                if (pending.consumed) {
                    if (pending.tab)
                        FormEvents::FocusNextControl(widget);
                    return true;
                }
            }
        }
        // Key events travel up the parents; the form sees each key once, when
        // it reaches the control that has the focus (or the form itself).
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        QWidget* form = nullptr;
        FormEvents* events = EventsFor(widget, &form);
        if (!events)
            return type == QEvent::KeyPress && event != m_formFirst && IsForm(widget) &&
                   PressButtonNamingKey(widget, keyEvent);
        FormKey key;
        key.key = keyEvent->key();
        key.modifiers = keyEvent->modifiers();
        key.autoRepeat = keyEvent->isAutoRepeat();
        key.target = widget;
        const int original = key.key;
        bool consumed = false;
        if (type == QEvent::ShortcutOverride) {
            if (!events->onShortCut)
                return false;
            bool tab = false;
            RunGuarded([&] {
                events->onShortCut(key);
                tab = !key.handled && key.key == Qt::Key_Tab && original != Qt::Key_Tab;
                consumed = key.handled || key.key == 0 || tab;
            });
            m_pending = {true, keyEvent->key(), keyEvent->timestamp(), consumed, tab};
            if (consumed)
                event->accept(); // no shortcut runs; the key press is swallowed
            return consumed;
        }
        RunGuarded([&] {
            const bool seesKeys = events->keyPreview || widget == form;
            if (type == QEvent::KeyPress) {
                if (events->onShortCut && !shortCutDone) {
                    events->onShortCut(key);
                    if (ApplyKeyResult(key, original)) {
                        consumed = true;
                        return;
                    }
                }
                if (seesKeys && events->onKeyDown) {
                    events->onKeyDown(form, key);
                    consumed = ApplyKeyResult(key, original);
                }
            } else if (seesKeys && events->onKeyUp) {
                events->onKeyUp(form, key);
                consumed = ApplyKeyResult(key, original);
            }
        });
        // A handler that showed a box took the keyboard from the control the
        // key was meant for: the key is spent. Passed on, it would reach the
        // window (no control has the keyboard yet) and be handled again.
        if (!consumed && QApplication::focusWidget() != focus)
            consumed = true;
        // The form itself has the focus: what its handlers left over.
        if (!consumed && type == QEvent::KeyPress && event != m_formFirst && widget == form)
            consumed = PressButtonNamingKey(widget, keyEvent);
        return consumed;
    }

private:
    // A button's Alt letter clicks it while the key is handled. Qt's own
    // handling only shows the button pressed and clicks it a tenth of a
    // second later: the keys typed meanwhile went to the control that had
    // the keyboard, and what the click then did was done over them. An
    // ambiguous letter keeps Qt's handling (the focus moves to the button).
    // A radio button or check box also takes the keyboard, so Tab goes on
    // from the choice just made.
    static bool ClickAtOnce(QObject* receiver, QShortcutEvent* event)
    {
        auto* button = qobject_cast<QAbstractButton*>(receiver);
        if (!button || event->isAmbiguous() || !button->isEnabled())
            return false;
        if (button->isCheckable() && !qobject_cast<QPushButton*>(button) && button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        RunGuarded([button] { button->click(); });
        return true;
    }

    // A button whose caption names the key answers it, after the form's own
    // key handling has had it and left it (every form, hooked or not). A held
    // key presses the button once.
    bool PressButtonNamingKey(QWidget* form, QKeyEvent* event)
    {
        QAbstractButton* button = ButtonNamingKey(form, *event);
        if (!button)
            return false;
        event->accept();
        m_formFirst = event;
        static_cast<QObject*>(form)->event(event);
        m_formFirst = nullptr;
        if (event->isAccepted() || event->isAutoRepeat())
            return true;
        event->accept();
        RunGuarded([button] { button->click(); });
        return true;
    }

    QEvent* m_formFirst = nullptr; // the key the form is handling itself now

    // The outcome of the shortcut handler for the key press under way.
    struct Pending {
        bool valid = false;
        int key = 0;
        quint64 timestamp = 0;
        bool consumed = false;
        bool tab = false; // the key became Tab
    };
    Pending m_pending;
};

} // namespace

void InstallFormKeyFilter()
{
    static QPointer<FormKeyFilter> filter;
    if (!filter && qApp) {
        filter = new FormKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

FormEvents::FormEvents(QWidget* form) : QObject(form), m_form(form)
{
    setObjectName(QString::fromLatin1(kEventsName));
    InstallFormKeyFilter();
}

FormEvents::~FormEvents()
{
    // The form is being destroyed without having fired its destroy handler.
    if (!m_destroyFired) {
        m_destroyFired = true;
        if (onDestroy)
            RunGuarded([&] { onDestroy(m_form); });
    }
}

FormEvents* FormEvents::Of(QWidget* form)
{
    if (FormEvents* events = Find(form))
        return events;
    return new FormEvents(form);
}

FormEvents* FormEvents::Find(const QWidget* form)
{
    if (!form)
        return nullptr;
    for (QObject* child : form->children()) {
        if (child->objectName() == QLatin1String(kEventsName))
            if (auto* events = dynamic_cast<FormEvents*>(child))
                return events;
    }
    return nullptr;
}

void FormEvents::FireDestroy(QWidget* form)
{
    FormEvents* events = Find(form);
    if (!events || events->m_destroyFired)
        return;
    events->m_destroyFired = true;
    if (events->onDestroy)
        RunGuarded([&] { events->onDestroy(form); });
}

void FormEvents::ShortCutFirst(QWidget* form, ShortCutHandler own)
{
    FormEvents* events = Of(form);
    events->onShortCut = [own = std::move(own), previous = events->onShortCut](FormKey& key) {
        own(key);
        if (!key.handled && previous)
            previous(key);
    };
}

void FormEvents::FocusNextControl(QWidget* from)
{
    if (!from)
        return;
    QWidget* form = FormOf(from);
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !next->isVisible() ||
            !next->isEnabled() || next->focusProxy())
            continue;
        if (FormOf(next) != form)
            continue;
        next->setFocus(Qt::TabFocusReason);
        return;
    }
}

QList<QWidget*> FormEvents::StackingOrder()
{
    QList<QWidget*> result;
    for (const QPointer<QWidget>& w : Stacking())
        if (w)
            result << w.data();
    return result;
}

} // namespace karvo
