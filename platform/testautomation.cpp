#include "platform/testautomation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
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

// One step; true once it was taken. Whichever of "=" and ":" comes first
// decides what the line is, so a typed text may hold the other.
bool TakeStep(const QString& step)
{
    const qsizetype equals = step.indexOf(u'=');
    const qsizetype colon = step.indexOf(u':');
    if (equals > 0 && (colon < 0 || equals < colon)) {
        QLineEdit* edit = FindTypable(step.left(equals));
        if (!edit)
            return false;
        edit->setText(step.mid(equals + 1));
        return true;
    }
    QAbstractButton* button = FindPressable(colon < 0 ? step : step.left(colon));
    if (!button)
        return false;
    if (colon >= 0) {
        TypeKey(button, step.mid(colon + 1));
        return true;
    }
    // Queued, so a modal loop the click opens does not run inside this
    // timer's handler.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return true;
}

// The control that has the keyboard, as the program names it (Qt's own
// parts of a control, a combo box's edit say, stand for the control; none
// for an unnamed one such as a message box's button), the caption of its
// window, and its text when it is an edit. A window that has the keyboard
// with no control in it is named alone.
QString KeyboardState()
{
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) {
        const QWidget* active = QApplication::activeWindow();
        return active ? u'\t' + active->windowTitle() + u'\t' : QString();
    }
    QWidget* control = focus;
    while (control && (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_")))
        control = control->isWindow() ? nullptr : control->parentWidget();
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        text = combo->currentText();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        text = memo->toPlainText();
    return (control ? control->objectName() : QString()) + u'\t' + focus->window()->windowTitle() + u'\t' + text;
}

// Set when another program may have written the state file meanwhile.
bool g_stateOverwritten = false;

// Keeps the state file current; replaced whole, so a reader never sees half
// a line.
void StartStateFile(const QString& path)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [path, written = QString(u'\n')]() mutable {
        const QString state = KeyboardState();
        if (state == written && !g_stateOverwritten)
            return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(state.toUtf8() + '\n');
        if (file.commit()) {
            written = state;
            g_stateOverwritten = false;
        }
    });
    timer->start();
}

} // namespace

void TestStateMayBeOverwritten()
{
    g_stateOverwritten = true;
}

void StartTestAutomation()
{
    const QString statePath = qEnvironmentVariable("KARVO_TEST_STATE");
    if (!statePath.isEmpty())
        StartStateFile(statePath);
    const QString file = qEnvironmentVariable("KARVO_TEST_PRESS");
    if (file.isEmpty())
        return;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return;
    QStringList names;
    for (const QByteArray& line : input.readAll().split('\n')) {
        // A typed text keeps its blanks; a button name does not.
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
