#include "platform/formevents.h"

#include "platform/formprops.h"
#include "platform/guard.h"

#include <QApplication>
#include <QKeyEvent>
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
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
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
            return false;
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
        return consumed;
    }

private:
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

void InstallFilterOnce()
{
    static QPointer<FormKeyFilter> filter;
    if (!filter && qApp) {
        filter = new FormKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

FormEvents::FormEvents(QWidget* form) : QObject(form), m_form(form)
{
    setObjectName(QString::fromLatin1(kEventsName));
    InstallFilterOnce();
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
