#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include <functional>

namespace karvo::test {

// Runs `action` on the modal dialog of type T as soon as it is shown (it is
// opened by whatever the test does next). A dialog that does not come within
// two seconds fails the test, and so does one still open three seconds after
// the action; either is then closed, so the test never hangs.
template <class T>
void WhenModal(std::function<void(T*)> action, bool* ran = nullptr)
{
    auto* timer = new QTimer(qApp);
    auto started = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            if (ran)
                *ran = true;
            QPointer<T> guard(dialog);
            action(dialog);
            // A dialog the action left open would hang the test.
            QTimer::singleShot(3000, qApp, [guard] {
                if (guard && guard->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open";
                    guard->reject();
                }
            });
            return;
        }
        if (++*started > 200) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected dialog did not open";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
        }
    });
    timer->start();
}

// A shown, active top-level window for focus and key tests.
class ActiveWindow : public QWidget {
public:
    ActiveWindow() { resize(400, 200); }
    // Shows the window and waits until it is active.
    bool showActive();
};

} // namespace karvo::test
