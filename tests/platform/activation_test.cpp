/*
 * Checks that a delayed activation helper sends a window no activation of its own when the window
 * is already active or has been hidden again. A counting window tells the sources apart by the
 * event's spontaneous flag, and each test waits well past the delay before reading the count.
 */
#include "platform/activation.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class CountingWindow : public QWidget {
public:
    int activations = 0;
    int sentByUs = 0; // activations that did not come from the window system

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate) {
            ++activations;
            if (!e->spontaneous())
                ++sentByUs;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(Activation, AnActiveWindowIsSentNothing)
{
    CountingWindow window;
    karvo::EnsureFirstActivation(&window, 50);
    window.show();
    QApplication::setActiveWindow(&window);
    QTest::qWait(200);
    EXPECT_EQ(window.sentByUs, 0);
}

TEST(Activation, NothingIsSentToAWindowHiddenAgainBeforeTheDelay)
{
    CountingWindow window;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    // Activation by the window system is kept out, so the hiding has to account for the zero.
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    karvo::EnsureFirstActivation(&window, 100);
    window.show();
    window.hide();
    QTest::qWait(250);
    EXPECT_EQ(window.sentByUs, 0);
}
