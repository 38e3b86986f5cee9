/*
 * Sends a window one activation event if it is still inactive some time after its first show. A
 * filter owned by the window waits for that show, starts a timer and then removes itself.
 */
#include "platform/activation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace karvo {

namespace {

class FirstShowWatcher : public QObject {
public:
    FirstShowWatcher(QWidget* window, int delayMs) : QObject(window), m_delayMs(delayMs) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            // The window is the timer's context object, so destroying it cancels the call.
            QTimer::singleShot(m_delayMs, window, [window] {
                if (window && window->isVisible() && !window->isActiveWindow()) {
                    QEvent activate(QEvent::WindowActivate);
                    QCoreApplication::sendEvent(window, &activate);
                }
            });
            watched->removeEventFilter(this);
            // Deletion is deferred because this object's eventFilter is still running.
            deleteLater();
        }
        return false;
    }

private:
    int m_delayMs;
};

} // namespace

void EnsureFirstActivation(QWidget* window, int delayMs)
{
    if (!window)
        return;
    window->installEventFilter(new FirstShowWatcher(window, delayMs));
}

} // namespace karvo
