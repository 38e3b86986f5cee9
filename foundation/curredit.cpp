#include "foundation/curredit.h"

#include "foundation/calcunit.h"
#include "platform/dialogs.h"
#include "platform/focusmove.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/pascalfmt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <cmath>

namespace karvo {

namespace {

constexpr QChar kDecimalSeparator = u'.';

// Takes the ASCII digits only; QChar::isDigit would also accept digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

TCurrencyEdit::TCurrencyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(121, 25);
    setToolTip(QStringLiteral("c - törlés, k - kalkulátor"));
    ShowValue();
}

void TCurrencyEdit::SetValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    ShowValue();
}

void TCurrencyEdit::SetDisplayFormat(const QString& format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    ShowValue();
}

void TCurrencyEdit::ShowValue()
{
    setText(FormatFloat(m_displayFormat, m_value));
}

void TCurrencyEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool shortcut =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (shortcut || typed.size() != 1 || !typed[0].isPrint()) {
        // Editing and control keys (backspace, arrows, clipboard) as usual.
        QLineEdit::keyPressEvent(event);
        return;
    }
    RunGuarded([&] {
        QChar c = typed[0];
        if ((c == u'c' || c == u'C') && !isReadOnly() && isEnabled()) {
            // Only the text changes here, and m_value follows on leaving. The "0" is selected so
            // that the next digit replaces it; the letter itself is not passed on below.
            setText(QStringLiteral("0"));
            selectAll();
        }
        if (c == u'.' || c == u',')
            c = kDecimalSeparator;
        if (c == u'k' || c == u'K')
            OpenCalculator();
        const bool signOrPoint = c == u'-' || c == kDecimalSeparator;
        if (IsDigit(c) || (signOrPoint && !m_wholeNumbers)) {
            // The event is rebuilt around c, because the original one still carries the comma that
            // was typed.
            QKeyEvent passed(event->type(), event->key(), event->modifiers(), QString(c),
                             event->isAutoRepeat(), ushort(event->count()));
            QLineEdit::keyPressEvent(&passed);
        }
    });
    event->accept();
}

void TCurrencyEdit::OpenCalculator()
{
    const QPalette oldPalette = palette();
    QPalette green = oldPalette;
    green.setColor(QPalette::Base, QColor(0, 128, 0));
    setPalette(green);
    {
        TFormCalculator calculator(this);
        if (calculator.exec() == QDialog::Accepted) {
            double value = m_value;
            TryStrToFloat(calculator.ResultText(), value);
            SetValue(value);
            // Shown even when the value did not change: the text may hold a
            // number typed before the calculator was opened.
            ShowValue();
        }
    }
    setPalette(oldPalette);
}

void TCurrencyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from the calculator, a message box or another window is no
    // new entering.
    if (m_entered)
        return;
    m_entered = true;
    selectAll();
    emit OnEnter();
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // While m_entered stays set, a return from another window neither selects the text again nor
    // emits OnEnter.
    if (!m_entered || !FocusMovesWithinWindow(*event))
        return;
    m_entered = false;
    RunGuarded([this] { ConvertOnLeaving(); });
}

void TCurrencyEdit::ConvertOnLeaving()
{
    const QString current = text();
    const bool negative = current.contains(u'-') || current.contains(u'(');
    QString digits;
    for (const QChar c : current) {
        if (IsDigit(c) || c == kDecimalSeparator)
            digits += c;
    }
    double value = 0;
    // A count left empty counts none.
    bool converted = (m_wholeNumbers && current.trimmed().isEmpty()) || TryStrToFloat(digits, value);
    if (m_wholeNumbers && (negative || value != std::trunc(value)))
        converted = false;
    if (converted) {
        m_value = negative ? -value : value;
        m_conversionFailed = false;
    } else {
        QApplication::beep();
        ShowMessageBox({QStringLiteral("Hiba"), QStringLiteral("Hibás szám"), DialogIcon::Error});
        m_conversionFailed = true;
    }
    ShowValue();
    if (!m_conversionFailed)
        emit OnExit();
}

} // namespace karvo
