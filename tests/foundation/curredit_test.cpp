/*
 * Types, pastes and clicks in an amount field the way an operator does and checks its value, text
 * and signals. Typed text becomes the value only when the focus leaves: the field then either
 * reformats the number and emits OnExit, or shows a box and puts the old value back. The K key
 * opens a modal calculator and its key press returns only after that dialog has closed, so
 * WhenModal has to be set up before the key is sent.
 */
#include "foundation/curredit.h"

#include "foundation/calcunit.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::ActiveWindow;
using karvo::test::ScriptedDialogs;
using karvo::test::WhenModal;

namespace {

// An amount field and a second control to move the focus to.
class AmountField : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit = new TCurrencyEdit(&window);
        edit->setObjectName(QStringLiteral("edtOsszeg"));
        edit->move(10, 10);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 100, 25);
        // The window has to be active before setFocus, otherwise the field would not report the
        // focus and the key tests would start from a wrong state.
        ASSERT_TRUE(window.showActive());
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }

    // Sends Tab to whichever widget holds the focus and expects the second control to receive it.
    // A failed ASSERT in here ends only this helper; the calling test runs on.
    void Leave()
    {
        // After a modal dialog the offscreen platform leaves no window active.
        if (!window.isActiveWindow()) {
            ASSERT_TRUE(window.showActive());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(other->hasFocus());
    }

    // The window is the Qt parent of both controls and deletes them, so the plain pointers below
    // own nothing.
    ActiveWindow window;
    TCurrencyEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

// The keys sent, the value expected after leaving, and the text the display format makes of that
// value.
struct Typing {
    const char* typed;
    double value;
    const char* shown;
};

} // namespace

TEST_F(AmountField, StartsAtZeroRightAlignedWithItsHint)
{
    EXPECT_EQ(edit->Value(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
    EXPECT_EQ(edit->DisplayFormat(), QStringLiteral(",0.00;-,0.00"));
    // alignment() carries a vertical part as well, so it is masked before the comparison.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(edit->size(), QSize(121, 25));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("c - törlés, k - kalkulátor"));
}

TEST_F(AmountField, ShowsItsValueThroughTheDisplayFormat)
{
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1 234.50"));
    edit->SetValue(-3);
    EXPECT_EQ(edit->text(), QStringLiteral("-3.00"));
    edit->SetValue(1234567.891);
    EXPECT_EQ(edit->text(), QStringLiteral("1 234 567.89"));
    // A new format redraws the text at once: 1234567.891 without decimals rounds up to 1 234 568.
    edit->SetDisplayFormat(QStringLiteral(",0"));
    EXPECT_EQ(edit->text(), QStringLiteral("1 234 568"));
}

TEST_F(AmountField, TypedTextBecomesTheValueOnLeaving)
{
    // Comma and point both work as decimal separator, a minus may stand at the end, spaces between
    // digits are ignored and the "a" in "12a3" is dropped. Rounding touches only the text: 0.456
    // stays the value while 0.46 is shown.
    const Typing cases[] = {
        {"1234,5", 1234.5, "1 234.50"},
        {"1234.5", 1234.5, "1 234.50"},
        {"-3", -3, "-3.00"},
        {"5-", -5, "-5.00"},
        {"12a3", 123, "123.00"},
        {"0.456", 0.456, "0.46"},
        {"5 000", 5000, "5 000.00"},
        {"99c7", 7, "7.00"},   // "c" cleared the field to "0", then 7 replaced the selection
        {"12k", 12, "12.00"}, // "k" itself never reaches the text
    };
    QSignalSpy exits(edit, &TCurrencyEdit::OnExit);
    ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous pass left the field, so it is entered again. Entering selects the old text
        // and the first key replaces it.
        edit->setFocus(Qt::TabFocusReason);
        // Only the rows with a "k" open the calculator. It is rejected at once, so the typed 12
        // stays and the remaining steps can go on.
        if (QString::fromUtf8(c.typed).contains(u'k'))
            WhenModal<TFormCalculator>([](TFormCalculator* calculator) { calculator->reject(); });
        exits.clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        Leave();
        EXPECT_DOUBLE_EQ(edit->Value(), c.value);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(exits.count(), 1);
        EXPECT_FALSE(edit->ConversionFailed());
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(AmountField, EnteringSelectsAllItsText)
{
    edit->SetValue(42);
    // The field has had the focus since SetUp, so it must be left before an entry can be observed.
    Leave();
    QSignalSpy enters(edit, &TCurrencyEdit::OnEnter);
    // QLineEdit selects its text by itself for a Tab reason but not for a mouse reason, so the
    // selection checked here has to come from the field's own handling.
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("42.00"));
    EXPECT_EQ(enters.count(), 1);
}

TEST_F(AmountField, ATextThatIsNoNumberKeepsTheOldValueAndRaisesNoExit)
{
    for (const char* typed : {"", "1.2.3", "-", "ab"}) {
        SCOPED_TRACE(typed);
        edit->SetValue(7);
        edit->setFocus(Qt::TabFocusReason);
        // Emptying the field by hand matters for the "" row: without it the text would still be
        // "7.00" and convert without an error.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromUtf8(typed));
        ScriptedDialogs dialogs;
        QSignalSpy exits(edit, &TCurrencyEdit::OnExit);
        // Leave also asserts that the second control has the focus, so a failed conversion does
        // not hold the operator in the field. The box, the missing OnExit and ConversionFailed are
        // the signs of the failure.
        Leave();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Hibás szám"));
        EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Hiba"));
        EXPECT_EQ(exits.count(), 0);
        EXPECT_TRUE(edit->ConversionFailed());
        EXPECT_EQ(edit->Value(), 7);
        EXPECT_EQ(edit->text(), QStringLiteral("7.00"));
    }
}

TEST_F(AmountField, APastedTextInBracketsIsNegative)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("(100.00)"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Pasted brackets stay in the text until the field is left; only then is "(100.00)" read as
    // -100 and shown with a minus sign.
    EXPECT_EQ(edit->text(), QStringLiteral("(100.00)"));
    Leave();
    EXPECT_EQ(edit->Value(), -100);
    EXPECT_EQ(edit->text(), QStringLiteral("-100.00"));
}

TEST_F(AmountField, CClearsOnlyAnEditableField)
{
    edit->SetValue(55);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_C);
    // The cleared field holds a selected "0", so the next digit replaces it and no leading zero is
    // left.
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0"));

    edit->SetValue(66);
    edit->setReadOnly(true);
    // In a read-only field neither the clearing key, in small or capital form, nor a digit changes
    // the text.
    QTest::keyClicks(edit, QStringLiteral("cC9"));
    EXPECT_EQ(edit->text(), QStringLiteral("66.00"));
}

TEST_F(AmountField, KOpensTheCalculatorWhoseResultComesBack)
{
    edit->SetValue(5);
    QColor colourWhileOpen;
    bool opened = false;
    // This callback runs while the K key press further down is still waiting, so the locals it
    // captures are alive and the colour is read with the calculator open.
    WhenModal<TFormCalculator>(
        [&](TFormCalculator* calculator) {
            colourWhileOpen = edit->palette().color(QPalette::Base);
            auto* entry = calculator->findChild<QLineEdit*>(QStringLiteral("Edit1"));
            // The entry works out 12+30 to 42, and Button1 closes the calculator and hands that
            // result to the field.
            QTest::keyClicks(entry, QStringLiteral("12+30="));
            QTest::mouseClick(calculator->findChild<QPushButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
        },
        &opened);
    // Read before the key press, so the check at the end shows that the green background is taken
    // back after the calculator closes.
    const QColor before = edit->palette().color(QPalette::Base);
    QSignalSpy exits(edit, &TCurrencyEdit::OnExit);
    QSignalSpy enters(edit, &TCurrencyEdit::OnEnter);
    QTest::keyClick(edit, Qt::Key_K);
    ASSERT_TRUE(opened);
    // Going to the calculator and back is neither leaving nor entering.
    EXPECT_EQ(exits.count(), 0);
    EXPECT_EQ(enters.count(), 0);
    EXPECT_EQ(colourWhileOpen, QColor(0, 128, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), before);
    EXPECT_EQ(edit->Value(), 42);
    EXPECT_EQ(edit->text(), QStringLiteral("42.00"));
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
}

TEST_F(AmountField, TheCalculatorsResultReplacesATypedTextEvenWhenTheValueIsTheSame)
{
    edit->SetValue(42);
    edit->selectAll();
    // The text now says 100 while the value is still 42, as nothing is converted before leaving.
    // If taking over the result skipped an equal value, "100" would stay in the text and become
    // the value on leaving.
    QTest::keyClicks(edit, QStringLiteral("100"));
    WhenModal<TFormCalculator>([](TFormCalculator* calculator) {
        // The "b" ends the calculator with its result; no button is clicked here.
        QTest::keyClicks(calculator->findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("42b"));
    });
    QTest::keyClick(edit, Qt::Key_K);
    EXPECT_EQ(edit->text(), QStringLiteral("42.00"));
    Leave();
    EXPECT_EQ(edit->Value(), 42);
}

TEST_F(AmountField, ClosingOrAnErrorInTheCalculatorLeavesTheValue)
{
    edit->SetValue(8);
    WhenModal<TFormCalculator>([](TFormCalculator* calculator) {
        QTest::keyClicks(calculator->findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("99"));
        // BitBtn1 closes the calculator without handing over the 99 that was typed.
        QTest::mouseClick(calculator->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    QTest::keyClick(edit, Qt::Key_K);
    EXPECT_EQ(edit->Value(), 8);

    WhenModal<TFormCalculator>([](TFormCalculator* calculator) {
        QTest::keyClicks(calculator->findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("7/0="));
        // Button1 accepts here as it does after a good result, so the field itself has to cope
        // with a text that is no number.
        QTest::mouseClick(calculator->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QTest::keyClick(edit, Qt::Key_K);
    EXPECT_EQ(edit->Value(), 8); // "Error" converts to nothing
    EXPECT_EQ(edit->text(), QStringLiteral("8.00"));
}

TEST_F(AmountField, ACountTakesOnlyWholeNumbersFromZero)
{
    // In this mode a refused key is simply dropped and the digits around it join up, so "2.5" ends
    // as 25 and not as 2 or 3.
    edit->SetWholeNumbers(true);
    edit->SetDisplayFormat(QStringLiteral(",0;-,0"));
    // Neither the sign nor the decimal separator reaches the text.
    const Typing typed[] = {{"-3", 3, "3"}, {"2.5", 25, "25"}, {"1,5", 15, "15"}, {"0", 0, "0"}, {"1200", 1200, "1 200"}};
    ScriptedDialogs dialogs;
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        Leave();
        EXPECT_DOUBLE_EQ(edit->Value(), c.value);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
    EXPECT_TRUE(dialogs.shown().empty());

    // Pasted, a negative number or a fraction is no count: the old one stays.
    for (const char* pasted : {"-3", "(4)", "2.5"}) {
        SCOPED_TRACE(pasted);
        edit->SetValue(7);
        edit->setFocus(Qt::TabFocusReason);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        // Pasting does not pass the key filter, so the sign or fraction gets into the text and is
        // refused only on leaving.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // A recorder of its own for each pass takes over from the outer one, so exactly one box is
        // counted per pasted text.
        ScriptedDialogs refused;
        QSignalSpy exits(edit, &TCurrencyEdit::OnExit);
        Leave();
        ASSERT_EQ(refused.shown().size(), 1u);
        EXPECT_EQ(refused.shown()[0].text, QStringLiteral("Hibás szám"));
        EXPECT_EQ(exits.count(), 0);
        EXPECT_EQ(edit->Value(), 7);
        EXPECT_EQ(edit->text(), QStringLiteral("7"));
    }
    // A whole number written with decimals is still a count.
    edit->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(QStringLiteral("12.00"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    Leave();
    EXPECT_EQ(edit->Value(), 12);

    // An empty count is none (an empty amount stays "Hibás szám", above).
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    ScriptedDialogs empty;
    QSignalSpy exits(edit, &TCurrencyEdit::OnExit);
    Leave();
    EXPECT_TRUE(empty.shown().empty());
    // An empty count is accepted like any other, so OnExit is raised. The field held 12 before,
    // which shows that the 0 really comes from the empty text.
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(edit->Value(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}
