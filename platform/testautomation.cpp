#include "platform/testautomation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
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
        if (QAbstractButton* button = FindPressable(names[next])) {
            ++next;
            // Queued, so a modal loop the click opens does not run inside
            // this timer's handler.
            QTimer::singleShot(0, button, &QAbstractButton::click);
        }
    });
    timer->start();
}

} // namespace karvo
