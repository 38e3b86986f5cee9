#include "designer/designerdialog.h"

#include "designer/uzenoform.h"
#include "foundation/atmeretez.h"
#include "foundation/stilus.h"
#include "platform/desktopprograms.h"
#include "platform/guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace karvo {

namespace {

// Wide enough that any typed number reaches the range check with its message.
constexpr int kTypedMinimum = -99999;
constexpr int kTypedMaximum = 99999;

} // namespace

TNumberBox::TNumberBox(int minimum, int maximum, QWidget* parent)
    : QSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    setRange(kTypedMinimum, kTypedMaximum);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only changes made outside SetNumber count as edits. Typing a value and then restoring the
    // old one still leaves the box touched.
    connect(this, &QSpinBox::valueChanged, this, [this] {
        if (!m_setting)
            m_touched = true;
    });
}

// With bounds 1 to 100, SetNumber(250) shows 100 while Number still gives 250 and InRange is true.
// One step down then makes the value 99 and the box touched. m_setting must surround setValue, or
// the clamping itself would count as an edit.
void TNumberBox::SetNumber(int value)
{
    m_original = value;
    m_touched = false;
    m_setting = true;
    setValue(std::clamp(value, m_minimum, m_maximum));
    m_setting = false;
}

int TNumberBox::Number() const
{
    return m_touched ? value() : m_original;
}

bool TNumberBox::InRange() const
{
    return !m_touched || (value() >= m_minimum && value() <= m_maximum);
}

// Steps obey the real bounds, not the wide typed range: after typing 500 in a box of 1 to 100,
// either arrow brings it to 100. A step that changes nothing leaves the box untouched.
void TNumberBox::stepBy(int steps)
{
    const int next = std::clamp(value() + steps, m_minimum, m_maximum);
    if (next != value())
        setValue(next);
}

TDesignerDialog::TDesignerDialog(QWidget* parent) : QDialog(parent)
{
    ShowWarning = [](const QString& text) { ShowTimedMessage(text); };
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
}

int TDesignerDialog::BorderWidth(const QCheckBox* ticked, const TNumberBox* width)
{
    const int kept = width->Number();
    return ticked->isChecked() && kept < width->Minimum() ? width->value() : kept;
}

QPushButton* TDesignerDialog::MakeButton(const QString& name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // Buttons in a dialog are auto-default unless told otherwise; switching it off keeps a focused
    // button from taking Enter, whose meaning KeyDown decides.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

TNumberBox* TDesignerDialog::MakeNumber(const QString& name, int minimum, int maximum, const QRect& geometry)
{
    auto* box = new TNumberBox(minimum, maximum, this);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QLabel* TDesignerDialog::MakeLabel(const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

void TDesignerDialog::Warn(const QString& text) const
{
    if (ShowWarning)
        ShowWarning(text);
}

bool TDesignerDialog::CheckNumbers(std::initializer_list<TNumberBox*> boxes,
                                   std::initializer_list<QString> labels)
{
    auto label = labels.begin();
    for (TNumberBox* box : boxes) {
        // The label advances for boxes that pass as well, which keeps the two lists in step. The
        // first bad box ends the check and gets the focus.
        const QString name = label != labels.end() ? *label++ : QString();
        if (box->InRange())
            continue;
        Warn(QStringLiteral("%1 %2 és %3 közötti egész szám lehet.")
                 .arg(name)
                 .arg(box->Minimum())
                 .arg(box->Maximum()));
        box->setFocus();
        return false;
    }
    return true;
}

void TDesignerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An application-wide filter is needed because a key goes to the focused child first, and the
    // dialog itself would see only what that child ignores.
    qApp->installEventFilter(this);
}

bool TDesignerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == this)
        qApp->removeEventFilter(this);
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window test leaves keys alone that belong to another window, such as a message
        // opened over this dialog. KeyDown runs guarded because an exception must not travel
        // through Qt's event delivery.
        if (widget && widget->window() == this && isVisible()) {
            bool handled = false;
            RunGuarded([&] { handled = KeyDown(static_cast<QKeyEvent*>(event)); });
            return handled;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TDesignerDialog::KeyDown(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_F9:
        if (OkButton && OkButton->isEnabled())
            OkButton->click();
        return true;
    case Qt::Key_F10: StartCalculator(); return true;
    case Qt::Key_F11: StartCalendar(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A multi-line text box takes its own line breaks.
        if (focusWidget() && focusWidget()->inherits("QPlainTextEdit"))
            return false;
        if (StyleSettings.CrTab == 1) {
            focusNextChild();
            return true;
        }
        if (StyleSettings.CrTab == 2 && OkButton) {
            OkButton->click();
            return true;
        }
        return false;
    case Qt::Key_F2:
        if (QWidget* focus = focusWidget()) {
            // The synthetic key passes through eventFilter again, where KeyDown declines it, so it
            // reaches the widget. sendEvent is synchronous, which allows the event to live on the
            // stack.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(focus, &down);
        }
        return true;
    case Qt::Key_F12: StartTerminal(); return true;
    default: return false;
    }
}

void TDesignerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    FollowMinimizedState(*this, *event);
}

} // namespace karvo
