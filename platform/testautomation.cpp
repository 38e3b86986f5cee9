#include "platform/testautomation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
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

QLineEdit* FindTypable(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>(name)) {
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
                return edit;
        }
    }
    return nullptr;
}

// One step: "name" clicks the button of that name, "name=text" types the
// text into the edit of that name. True once the step was taken.
bool TakeStep(const QString& step)
{
    const qsizetype at = step.indexOf(u'=');
    if (at > 0) {
        QLineEdit* edit = FindTypable(step.left(at));
        if (!edit)
            return false;
        edit->setText(step.mid(at + 1));
        return true;
    }
    QAbstractButton* button = FindPressable(step);
    if (!button)
        return false;
    // Queued, so a modal loop the click opens does not run inside this
    // timer's handler.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return true;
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
        QString name = QString::fromUtf8(line).remove(u'\r');
        if (!name.contains(u'='))
            name = name.trimmed();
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
        if (TakeStep(names[next]))
            ++next;
    });
    timer->start();
}

} // namespace karvo
