#include "platform/testautomation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

namespace karvo {

namespace {

QAbstractButton* FindPressable(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>(name)) {
            if (button->isVisible() && button->isEnabled())
                return button;
        }
    }
    return nullptr;
}

// "name:Key" waits for the button like a press, then types the key (a
// QKeySequence name such as "Return") into the focused control of its window.
void TypeKey(QAbstractButton* button, const QString& keyName)
{
    const QKeyCombination combination = QKeySequence::fromString(keyName)[0];
    QWidget* target = button->window()->focusWidget();
    if (!target)
        target = button->window();
    QTimer::singleShot(0, target, [target, combination] {
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });
}

} // namespace

void StartTestAutomation()
{
    const QString file = qEnvironmentVariable("KARVO_TEST_PRESS");
    if (file.isEmpty())
        return;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return;
    QStringList names;
    for (const QByteArray& line : input.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return;
    auto* timer = new QTimer(qApp);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, names, next = 0]() mutable {
        if (next >= names.size()) {
            timer->stop();
            return;
        }
        const QString step = names[next];
        const qsizetype colon = step.indexOf(u':');
        if (QAbstractButton* button = FindPressable(colon < 0 ? step : step.left(colon))) {
            ++next;
            if (colon >= 0) {
                TypeKey(button, step.mid(colon + 1));
                return;
            }
            // Queued, so a modal loop the click opens does not run inside
            // this timer's handler.
            QTimer::singleShot(0, button, &QAbstractButton::click);
        }
    });
    timer->start();
}

} // namespace karvo
