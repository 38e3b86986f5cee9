/*
 * Shows a modal message that ignores attempts to dismiss it until a timer has run out. The
 * constructor starts the timer and routes the events of the window, label and button through
 * eventFilter, which turns a finished key press or click into a call of CloseIfReady. That call
 * ends the dialog once Timer1Timer has set m_ready. ShowTimedMessage wraps it all in one blocking
 * call and traces the message whether or not a window appears.
 */
#include "designer/uzenoform.h"

#include "platform/dialogs.h"
#include "platform/exitservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace karvo {

namespace {

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TFormTimedMessage::TFormTimedMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormUzeno"));
    setFixedSize(377, 238);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 16, 377, 169);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);

    BitBtn1 = new QPushButton(QStringLiteral("&Bezárás - ENTER"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(113, 196, 151, 30);
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);

    // The wait counts from construction, not from showing, but the timeout is delivered only once
    // an event loop such as exec() runs.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kReadyAfterMs);
    connect(Timer1, &QTimer::timeout, this, &TFormTimedMessage::Timer1Timer);
    Timer1->start();

    // The window sees every key first, and the button's own clicks.
    installEventFilter(this);
    // The filters go on after BitBtn1 is set, because eventFilter compares the watched object with
    // it.
    BitBtn1->installEventFilter(this);
    Label1->installEventFilter(this);
}

void TFormTimedMessage::SetMessage(const QString& text)
{
    Label1->setText(text);
}

void TFormTimedMessage::Timer1Timer()
{
    Timer1->stop();
    m_ready = true;
}

void TFormTimedMessage::CloseIfReady()
{
    // An attempt made too early is dropped, not remembered; the user has to press again.
    if (m_ready)
        done(QDialog::Accepted);
}

bool TFormTimedMessage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter turns into F2 and Esc belongs to no button: neither acts
        // on its press. Space only acts on its release, below.
        if (IsEnter(key->key()) || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Space)
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases on some platforms; only the real one may close the
        // window.
        if (key->isAutoRepeat())
            return true;
        // Enter counts wherever the focus is, Space only on the button.
        if (IsEnter(key->key()) || (key->key() == Qt::Key_Space && watched == BitBtn1)) {
            CloseIfReady();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == BitBtn1) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The position is relative to the button, as is rect(), so dragging off it before
            // letting go cancels the click.
            if (BitBtn1->rect().contains(mouse->position().toPoint()))
                CloseIfReady();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched == BitBtn1)
            return true; // the release decides
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowTimedMessage(const QString& text)
{
    const QString caption = QApplication::applicationName();
    // In either case no window opens and nothing waits; the trace records OK as the answer.
    if (TerminateRequested() || NextEnvironmentAnswer() != NoButton) {
        TraceDialog(caption, text, DialogButtonName(OkButton));
        return;
    }
    TFormTimedMessage form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.SetMessage(text);
    form.exec();
    TraceDialog(caption, text, DialogButtonName(OkButton));
}

} // namespace karvo
