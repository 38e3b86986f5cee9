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
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget)
            return false;
        // Key events travel up the parents; the form sees each key once, when
        // it reaches the control that has the focus (or the form itself).
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        QWidget* form = nullptr;
        FormEvents* events = EventsFor(widget, &form);
        if (!events)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        FormKey key;
        key.key = keyEvent->key();
        key.modifiers = keyEvent->modifiers();
        key.autoRepeat = keyEvent->isAutoRepeat();
        key.target = widget;
        const int original = key.key;
        bool consumed = false;
        RunGuarded([&] {
            const bool seesKeys = events->keyPreview || widget == form;
            if (type == QEvent::KeyPress) {
                if (events->onShortCut) {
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
