/*
 * A pocket calculator dialog that works strictly from left to right. The entry line holds the
 * current operand as text, m_accumulator the left operand and m_operator the operation waiting
 * between them; Evaluate combines the three and logs the step on the tape list. Buttons and typed
 * characters end in the same handlers, since Edit1KeyUp strips operator characters from the entry
 * and passes them on. m_resultShown remembers the text of the last result, so that an operator
 * pressed right after it does not calculate again. On acceptance the caller fetches the entry
 * through ResultText.
 */
#include "foundation/calcunit.h"

#include "platform/guard.h"
#include "platform/numconv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace karvo {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 28;
constexpr int kGap = 4;
constexpr int kGridTop = 128;
// Five columns with four gaps between them: 2*8 + 5*40 + 4*4 = 232 pixels.
constexpr int kWidth = 2 * kMargin + 5 * kButtonWidth + 4 * kGap;

const QString kResultHint = QStringLiteral("\"B\" Eredmény -> inpumezőbe");

} // namespace

TFormCalculator::TFormCalculator(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormCalculator"));
    setWindowTitle(QStringLiteral("Számológép"));

    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 28);
    QFont entryFont(QStringLiteral("Courier"));
    entryFont.setPixelSize(16);
    entryFont.setBold(true);
    m_edit1->setFont(entryFont);
    m_edit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette entryPalette = m_edit1->palette();
    entryPalette.setColor(QPalette::Base, Qt::black);
    entryPalette.setColor(QPalette::Text, QColor(0, 255, 0));
    m_edit1->setPalette(entryPalette);
    // The entry and the tape are the only controls that take the focus, so filters on these two
    // see the dialog's key presses.
    m_edit1->installEventFilter(this);

    m_listBox1 = new QListWidget(this);
    m_listBox1->setObjectName(QStringLiteral("ListBox1"));
    m_listBox1->setGeometry(kMargin, 42, kWidth - 2 * kMargin, 80);
    m_listBox1->setFocusPolicy(Qt::ClickFocus); // no tab stop
    m_listBox1->installEventFilter(this);

    struct Digit {
        const char* name;
        const char* caption;
        int column, row;
    };
    // The caption is also the text DigitClick appends to the entry, so it cannot be changed for
    // looks alone.
    static constexpr Digit kDigits[] = {
        {"Button7", "7", 1, 1},  {"Button8", "8", 2, 1},  {"Button9", "9", 3, 1},
        {"Button12", "4", 1, 2}, {"Button13", "5", 2, 2}, {"Button14", "6", 3, 2},
        {"Button17", "1", 1, 3}, {"Button18", "2", 2, 3}, {"Button19", "3", 3, 3},
        {"Button22", "0", 1, 4}, {"Button23", ".", 2, 4},
    };
    for (const Digit& d : kDigits) {
        QPushButton* b = AddButton(QString::fromLatin1(d.name), QString::fromLatin1(d.caption), {},
                                   d.column, d.row);
        connect(b, &QPushButton::clicked, this, Guarded([this, b] { DigitClick(b); }));
    }

    // The first character of these captions becomes m_operator and must match a case in Evaluate;
    // the multiplication sign is a capital X.
    m_plus = AddButton(QStringLiteral("Button20"), QStringLiteral("+"), QStringLiteral("Plusz"), 4, 3);
    m_minus = AddButton(QStringLiteral("Button15"), QStringLiteral("-"), QStringLiteral("Minusz"), 4, 2);
    m_times = AddButton(QStringLiteral("Button10"), QStringLiteral("X"), QStringLiteral("Szorzás"), 4, 1);
    m_divide = AddButton(QStringLiteral("Button5"), QStringLiteral("/"), QStringLiteral("Osztás"), 4, 0);
    for (QPushButton* b : {m_plus, m_minus, m_times, m_divide})
        connect(b, &QPushButton::clicked, this, Guarded([this, b] { OperatorClick(b); }));

    // Connects a button to a handler that does not need to know which button was clicked.
    auto wire = [this](QPushButton* b, void (TFormCalculator::*handler)()) {
        connect(b, &QPushButton::clicked, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    wire(AddButton(QStringLiteral("Button24"), QStringLiteral("="), QStringLiteral("Egyenlő"), 3, 4),
         &TFormCalculator::Button24Click);
    wire(AddButton(QStringLiteral("Button11"), QStringLiteral("+/-"), {}, 0, 2),
         &TFormCalculator::Button11Click);
    wire(AddButton(QStringLiteral("Button21"), QStringLiteral("C"),
                   QStringLiteral("utolsó szám törlése"), 0, 4),
         &TFormCalculator::Button21Click);
    wire(AddButton(QStringLiteral("Button16"), QStringLiteral("AC"),
                   QStringLiteral("Mindkét szám törlése"), 0, 3),
         &TFormCalculator::Button16Click);
    wire(AddButton(QStringLiteral("Button25"), QStringLiteral("MC"),
                   QStringLiteral("Memoria törlése"), 4, 4),
         &TFormCalculator::Button25Click);
    wire(AddButton(QStringLiteral("Button2"), QStringLiteral("MR"),
                   QStringLiteral("Olvas memoriából"), 1, 0),
         &TFormCalculator::Button2Click);
    wire(AddButton(QStringLiteral("Button3"), QStringLiteral("M-"),
                   QStringLiteral("Memoriából kivon"), 2, 0),
         &TFormCalculator::Button3Click);
    wire(AddButton(QStringLiteral("Button4"), QStringLiteral("M+"),
                   QStringLiteral("Memóriához hozzáaad"), 3, 0),
         &TFormCalculator::Button4Click);

    QPushButton* result = AddButton(QStringLiteral("Button1"), {}, kResultHint, 0, 0);
    result->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    wire(result, &TFormCalculator::Button1Click);
    QPushButton* close = AddButton(QStringLiteral("BitBtn1"), {}, QStringLiteral("Bezárás"), 0, 1);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    wire(close, &TFormCalculator::BitBtn1Click);

    // The grid has five rows of 32 pixels, so the label starts at 128 + 160 = 288.
    const int labelTop = kGridTop + 5 * (kButtonHeight + kGap);
    m_label1 = new QLabel(QStringLiteral("\"B\" Eredmény -> input mezőbe"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setGeometry(kMargin, labelTop, kWidth - 2 * kMargin, 16);

    setFixedSize(kWidth, labelTop + 16 + kMargin);
}

// Places a button by grid cell, counted from 0: column 3, row 4 lies at x = 8 + 3*44 = 140, y =
// 128 + 4*32 = 256. The dialog is the parent and deletes the button.
QPushButton* TFormCalculator::AddButton(const QString& name, const QString& caption,
                                        const QString& hint, int column, int row)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(kMargin + column * (kButtonWidth + kGap), kGridTop + row * (kButtonHeight + kGap),
                        kButtonWidth, kButtonHeight);
    // A click must not take the focus from the entry line, where typing goes on.
    button->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then click
    // one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QString TFormCalculator::ResultText() const
{
    return m_edit1->text();
}

void TFormCalculator::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormActivate(); });
}

// Runs at each show, so neither the memory nor the tape lasts from one opening to the next. With 0
// and "+" as the starting state, the first evaluation gives the entry itself: 0 + 12 = 12.
void TFormCalculator::FormActivate()
{
    m_accumulator = 0;
    m_memory = 0;
    m_operator = u'+';
    m_resultShown.clear();
    m_listBox1->clear();
    m_edit1->clear();
    m_edit1->setFocus();
}

bool TFormCalculator::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees the keys first: Enter evaluates wherever the focus is.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RunGuarded([this] { Evaluate(); });
            // The key stops here, so neither the entry line nor the dialog acts on Enter.
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && watched == m_edit1) {
        // The release is used because the character typed is in the entry's text by then, ready
        // for Edit1KeyUp to sort out.
        RunGuarded([this] { Edit1KeyUp(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCalculator::AddTapeLine(const QString& line)
{
    m_listBox1->addItem(line);
}

void TFormCalculator::SelectLastTapeLine()
{
    m_listBox1->setCurrentRow(m_listBox1->count() - 1);
}

void TFormCalculator::AfterButton()
{
    m_edit1->setFocus();
}

void TFormCalculator::DigitClick(QPushButton* button)
{
    // A lone 0 is replaced, so 0 followed by 5 shows 5 and not 05.
    if (m_edit1->text() == QStringLiteral("0"))
        m_edit1->setText(button->text());
    else
        m_edit1->setText(m_edit1->text() + button->text());
    // The entry no longer counts as a finished result, so the next operator evaluates it.
    m_resultShown.clear();
    AfterButton();
}

// Applies the waiting operator to the accumulator and the entry, in that order: with 12, "-" and
// an entry of 5 the result is 7. The result goes into both the accumulator and the entry line. An
// entry that is not a number changes neither and only beeps.
void TFormCalculator::Evaluate()
{
    AddTapeLine(m_edit1->text() + QStringLiteral(" ="));
    double x = 0;
    if (TryStrToFloat(m_edit1->text(), x)) {
        switch (m_operator.unicode()) {
        case u'+': m_accumulator = x + m_accumulator; break;
        case u'-': m_accumulator = m_accumulator - x; break;
        case u'X': m_accumulator = x * m_accumulator; break;
        case u'/':
            // Checked before dividing. The early return leaves m_resultShown null, so "Error" is
            // not taken for a result, and the accumulator starts again from 0.
            if (x == 0) {
                m_accumulator = 0;
                m_edit1->setText(QStringLiteral("Error"));
                AddTapeLine(QStringLiteral("Error *** "));
                SelectLastTapeLine();
                QApplication::beep();
                m_resultShown.clear();
                return;
            }
            m_accumulator = m_accumulator / x;
            break;
        default: break;
        }
        m_edit1->setText(FloatToStr(m_accumulator));
    } else {
        QApplication::beep();
    }
    AddTapeLine(m_edit1->text() + QStringLiteral(" *** "));
    SelectLastTapeLine();
    // OperatorClick compares the entry with this text to tell an untouched result from a new
    // operand.
    m_resultShown = m_edit1->text();
}

void TFormCalculator::Button24Click()
{
    Evaluate();
    AfterButton();
}

// Finishes the waiting operation, then makes the shown value the left operand of the new one.
// There is no precedence: 2 + 3 X 4 = first makes 5 at the X and then 20.
void TFormCalculator::OperatorClick(QPushButton* button)
{
    // Right after "=" the result is still on show and must not go in twice: with 5 X 4 = 20 on
    // display, evaluating again at the next operator would make 400.
    if (m_resultShown.isNull() || m_edit1->text() != m_resultShown)
        Evaluate();
    m_resultShown.clear();
    m_operator = button->text().at(0);
    AddTapeLine(m_edit1->text() + u' ' + m_operator);
    double x = 0;
    if (TryStrToFloat(m_edit1->text(), x)) {
        // The left operand is read back from the entry, so the calculation goes on with the number
        // as displayed. The entry is emptied for the next operand.
        m_accumulator = x;
        m_edit1->clear();
    } else {
        // The text stays for correction and the accumulator keeps its value, but the new operator
        // is already set.
        QApplication::beep();
    }
    // Blanks the two top rows and keeps them in place. After a first entry of 12 and "+" these are
    // "12 =" and "12 *** ", the steps of 0 + 12, which leaves "12 +" as the first visible line.
    for (int row = 0; row < 2 && row < m_listBox1->count(); ++row)
        m_listBox1->item(row)->setText(QString());
    SelectLastTapeLine();
    AfterButton();
}

// Flips the sign in the text without converting it, so the digits stay exactly as entered: 5
// becomes -5 and then 5 again.
void TFormCalculator::Button11Click()
{
    QString text = m_edit1->text();
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    else
        text.prepend(u'-');
    m_edit1->setText(text);
    m_resultShown.clear();
    AfterButton();
}

// Clears only the operand being entered; the accumulator and the operator wait on. After 12 - 5,
// this button, then 3 and "=" give 9. The 0 put here is replaced by the next digit.
void TFormCalculator::Button21Click()
{
    m_edit1->setText(QStringLiteral("0"));
    m_resultShown.clear();
    AfterButton();
}

// Drops the left operand along with the entry. The memory and the tape are not touched.
void TFormCalculator::Button16Click()
{
    m_accumulator = 0;
    m_edit1->clear();
    m_resultShown.clear();
    AfterButton();
}

void TFormCalculator::Button25Click()
{
    m_memory = 0;
    AddTapeLine(QStringLiteral("MC"));
    SelectLastTapeLine();
    AfterButton();
}

// The recalled value replaces the entry and counts as a new operand, not as a result.
void TFormCalculator::Button2Click()
{
    AddTapeLine(QStringLiteral("MR"));
    m_edit1->setText(FloatToStr(m_memory));
    m_resultShown.clear();
    SelectLastTapeLine();
    AfterButton();
}

// Subtracts the entry as it stands, without evaluating first. The entry and m_resultShown stay as
// they are, so a result can be stored and then calculated with further. An unreadable entry beeps
// and leaves the memory alone.
void TFormCalculator::Button3Click()
{
    AddTapeLine(QStringLiteral("M-"));
    double x = 0;
    if (TryStrToFloat(m_edit1->text(), x))
        m_memory = m_memory - x;
    else
        QApplication::beep();
    SelectLastTapeLine();
    AfterButton();
}

void TFormCalculator::Button4Click()
{
    AddTapeLine(QStringLiteral("M+"));
    double x = 0;
    if (TryStrToFloat(m_edit1->text(), x))
        m_memory = m_memory + x;
    else
        QApplication::beep();
    SelectLastTapeLine();
    AfterButton();
}

// Hands over the text as shown; a waiting operation is not carried out first. An empty entry keeps
// the dialog open.
void TFormCalculator::Button1Click()
{
    if (!m_edit1->text().isEmpty())
        accept();
    else
        AfterButton();
}

void TFormCalculator::BitBtn1Click()
{
    reject();
}

// Rebuilds the entry from digits and points, and takes other characters out, keeping the last of
// them as a command. Typing "12*" leaves "12" and then acts like a click on the X button.
void TFormCalculator::Edit1KeyUp()
{
    const QString typed = m_edit1->text();
    QString rebuilt;
    QChar command;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            rebuilt += c;
        } else if (c == u',') {
            // A decimal comma is accepted and turned into the point the entry uses.
            rebuilt += u'.';
        } else if (c == u'C' || c == u'c') {
            // Typing C works like the AC button: the accumulator goes too, and whatever follows
            // the letter is ignored.
            rebuilt.clear();
            m_accumulator = 0;
            break;
        } else if (c == u'-' && i == 0) {
            // a leading minus is not an operator; it is dropped
        } else {
            command = c;
        }
    }
    if (rebuilt != typed) {
        // setText moves the caret to the end, so its position is put back, limited to the new
        // length in case characters were removed.
        const int caret = m_edit1->cursorPosition();
        m_edit1->setText(rebuilt);
        m_edit1->setCursorPosition(qMin(caret, int(rebuilt.size())));
    }
    m_edit1->deselect();

    // The entry has to be cleaned before this point, because the handlers read it as a number. A
    // character with no case here has simply been removed, and with no command at all nothing
    // happens.
    switch (command.unicode()) {
    case u'=': Evaluate(); break;
    case u'X':
    case u'x':
    // Passing the button makes the caption supply the operator, so "x" and "*" both arrive in
    // Evaluate as "X".
    case u'*': OperatorClick(m_times); break;
    case u'/': OperatorClick(m_divide); break;
    case u'+': OperatorClick(m_plus); break;
    case u'-': OperatorClick(m_minus); break;
    case u'B':
    case u'b': Button1Click(); break;
    default: break;
    }
}

} // namespace karvo
