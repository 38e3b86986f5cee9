/*
 * Drives a shown TFormCalculator with mouse clicks and key presses and compares what it displays
 * and stores with worked results. The fixture opens the form and looks up its entry line and tape
 * by object name; Run then turns a compact step string into clicks and typed keys. The table tests
 * reuse one form and call FormActivate before each row, so that accumulator and memory start from
 * zero again. The last test builds a form without showing it and checks its fixed captions, hints
 * and focus policy.
 */
#include "foundation/calcunit.h"

#include "tests/foundation/modal_helper.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// A shown calculator driven as the operator drives it.
class Calculator : public ::testing::Test {
protected:
    // Key presses and focus checks need an active window, so the tests wait for activation instead
    // of assuming it. A failed assertion here keeps the test body from running with null pointers.
    void SetUp() override
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit1 = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        tape = form.findChild<QListWidget*>(QStringLiteral("ListBox1"));
        ASSERT_NE(edit1, nullptr);
        ASSERT_NE(tape, nullptr);
    }

    // Returns the first button with this exact caption, or nullptr. It can't serve for Button1,
    // whose caption is empty like that of BitBtn1, so Run finds that one by object name.
    QPushButton* ButtonWithCaption(const QString& caption)
    {
        for (QPushButton* b : form.findChildren<QPushButton*>()) {
            if (b->text() == caption)
                return b;
        }
        return nullptr;
    }

    // Blank-separated steps: a button caption, "B" for the result button or
    // "t:" followed by text typed into the entry line.
    void Run(const QString& steps)
    {
        // A blank ends a step, so typed text can't contain one: "t:5 +/-" types 5 and then clicks
        // the "+/-" button.
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step.startsWith(QStringLiteral("t:"))) {
                QTest::keyClicks(edit1, step.mid(2));
                continue;
            }
            QPushButton* b = step == QStringLiteral("B")
                                 ? form.findChild<QPushButton*>(QStringLiteral("Button1"))
                                 : ButtonWithCaption(step);
            // The assertion leaves Run but not the calling test; the streamed step tells which
            // button was not found.
            ASSERT_NE(b, nullptr) << step.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    QStringList TapeLines() const
    {
        QStringList lines;
        for (int i = 0; i < tape->count(); ++i)
            lines << tape->item(i)->text();
        return lines;
    }

    TFormCalculator form{nullptr};
    QLineEdit* edit1 = nullptr;
    QListWidget* tape = nullptr;
};

// One row of a table test: the steps for Run, the text then expected in the entry line, and the
// two stored numbers. The typed-entry test doesn't compare the memory column.
struct Sequence {
    const char* steps;
    const char* shown;
    double accumulator;
    double memory;
};

} // namespace

TEST_F(Calculator, OperationsAndMemoryKeys)
{
    // Operators work from left to right without precedence: 5 + 3 X 2 is 8 * 2 = 16, not 11. A
    // further "=" repeats the pending operation with the shown number, so 2 X 3 = gives 6 and the
    // next "=" gives 6 * 6 = 36. An operator straight after "=" just continues from the result: 42
    // X 2 = 84. The accumulator stays 0 while a first number is merely entered.
    const Sequence cases[] = {
        {"5 =", "5", 5, 0},
        {"5 = =", "10", 10, 0},
        {"5 + 3 X 2 =", "16", 16, 0},
        {"1 2 + 3 0 =", "42", 42, 0},
        {"9 - 4 =", "5", 5, 0},
        {"1 0 / 4 =", "2.5", 2.5, 0},
        {"2 X 3 = =", "36", 36, 0},
        {"7 / 0 =", "Error", 0, 0},
        {"1 / 3 =", "0.333333333333333", 1.0 / 3, 0},
        {"1 2 + 3 0 = X 2 =", "84", 84, 0},
        {"0 7", "7", 0, 0},
        {"0", "0", 0, 0},
        {"C 7", "7", 0, 0},
        {". 5 + 1 =", "1.5", 1.5, 0},
        {"5 + 3 AC", "", 0, 0},
        {"4 C", "0", 0, 0},
        {"5 +/-", "-5", 0, 0},
        {"5 +/- +/-", "5", 0, 0},
        {"5 +/- + 8 =", "3", 3, 0},
        {"5 M+ C 3 M+ MR", "8", 0, 8},
        {"5 M+ C 3 M- MR", "2", 0, 2},
        {"5 M+ MC MR", "0", 0, 0},
        {"MR", "0", 0, 0},
        {"4 M+ AC MR + 1 =", "5", 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Without this reset the rows would depend on each other: the memory of 8 left by one row
        // would make the next one show 8 + 5 - 3 = 10 instead of 2.
        form.FormActivate();
        Run(QString::fromUtf8(c.steps));
        EXPECT_EQ(edit1->text(), QString::fromUtf8(c.shown));
        // The text is cut to 15 digits for 1 / 3 while the accumulator keeps the full double, so
        // the two are compared separately.
        EXPECT_DOUBLE_EQ(form.Accumulator(), c.accumulator);
        EXPECT_DOUBLE_EQ(form.Memory(), c.memory);
        EXPECT_TRUE(edit1->hasFocus()); // every button gives the focus back
    }
}

TEST_F(Calculator, TypedEntryKeepsNumbersAndRunsTheCommandKeys)
{
    // A typed key stands for the button of the same meaning, with "*", "x" and "X" all multiplying
    // and a comma taken as the decimal point. A leading "-" is an operator and not a sign, so "-5"
    // shows 5; a negative entry needs "+/-". Typed "c" acts like AC here: "5+3c" leaves the line
    // blank, and a following 4 starts a new number.
    const Sequence cases[] = {
        {"t:12+30=", "42", 42, 0},
        {"t:7*6=", "42", 42, 0},
        {"t:7x6=", "42", 42, 0},
        {"t:7X6=", "42", 42, 0},
        {"t:8/2=", "4", 4, 0},
        {"t:9-4=", "5", 5, 0},
        {"t:3,5+1=", "4.5", 4.5, 0},
        {"t:-5", "5", 0, 0},
        {"t:5 +/-", "-5", 0, 0},
        {"t:12a", "12", 0, 0},
        {"t:5+3c", "", 0, 0},
        {"t:5+3c4", "4", 0, 0},
        {"t:7/0=", "Error", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        form.FormActivate();
        Run(QString::fromUtf8(c.steps));
        EXPECT_EQ(edit1->text(), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(form.Accumulator(), c.accumulator);
        // Selected text would be replaced by the next typed digit, so the entry line must be left
        // without a selection.
        EXPECT_EQ(edit1->selectedText(), QString());
    }
}

TEST_F(Calculator, TheTapeRecordsEachStep)
{
    Run(QStringLiteral("t:12+30="));
    // The first two lines of the first "=" are blanked by the operator.
    EXPECT_EQ(TapeLines(), (QStringList{QString(), QString(), QStringLiteral("12 +"),
                                        QStringLiteral("30 ="), QStringLiteral("42 *** ")}));
    // Row 4 is the last of the five lines: the tape keeps its newest line current.
    EXPECT_EQ(tape->currentRow(), 4);

    form.FormActivate();
    EXPECT_TRUE(TapeLines().isEmpty());
    Run(QStringLiteral("7 / 0 ="));
    // Skips the two blank lines that the first "=" leaves at the top, as in the list above.
    EXPECT_EQ(TapeLines().mid(2), (QStringList{QStringLiteral("7 /"), QStringLiteral("0 ="),
                                               QStringLiteral("Error *** ")}));
    EXPECT_EQ(tape->currentRow(), 4);

    form.FormActivate();
    Run(QStringLiteral("5 M+ MR MC"));
    // The memory keys write just their own caption. The entered 5 gets no line, and no blank lines
    // appear because "=" was not pressed.
    EXPECT_EQ(TapeLines(), (QStringList{QStringLiteral("M+"), QStringLiteral("MR"), QStringLiteral("MC")}));
    EXPECT_EQ(tape->currentRow(), 2);
}

TEST_F(Calculator, EnterEvaluatesWhereverTheFocusIs)
{
    Run(QStringLiteral("t:5+3"));
    // In a dialog Enter can trigger a default button and close it; here it must act as "=" and
    // leave the form open.
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_EQ(edit1->text(), QStringLiteral("8"));
    EXPECT_TRUE(form.isVisible());
    tape->setFocus();
    QTest::keyClick(tape, Qt::Key_Enter);
    EXPECT_EQ(edit1->text(), QStringLiteral("16")); // the pending "+" once more, with 8
}

TEST_F(Calculator, TheResultButtonClosesOnlyWithANumberShown)
{
    // With no number in the entry line the result button does nothing. After 6*7= the same button
    // accepts the dialog and hands out 42 through ResultText.
    Run(QStringLiteral("B"));
    EXPECT_TRUE(form.isVisible());
    Run(QStringLiteral("t:6*7= B"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ResultText(), QStringLiteral("42"));
}

TEST_F(Calculator, TypedBIsTheResultButtonAndTheCloseButtonCancels)
{
    Run(QStringLiteral("t:9b"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ResultText(), QStringLiteral("9"));

    // The same form is shown again after it was accepted, so the click on BitBtn1 has to replace
    // that result with Rejected.
    form.show();
    auto* close = form.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(CalculatorForm, ShowsItsControlsWithTheirCaptionsAndHints)
{
    TFormCalculator form(nullptr);
    EXPECT_EQ(form.objectName(), QStringLiteral("FormCalculator"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Számológép"));
    struct Control {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Control controls[] = {
        {"Button7", "7", ""},         {"Button23", ".", ""},
        {"Button20", "+", "Plusz"},   {"Button15", "-", "Minusz"},
        {"Button10", "X", "Szorzás"}, {"Button5", "/", "Osztás"},
        {"Button24", "=", "Egyenlő"}, {"Button11", "+/-", ""},
        {"Button21", "C", "utolsó szám törlése"},
        {"Button16", "AC", "Mindkét szám törlése"},
        {"Button25", "MC", "Memoria törlése"},
        {"Button2", "MR", "Olvas memoriából"},
        {"Button3", "M-", "Memoriából kivon"},
        {"Button4", "M+", "Memóriához hozzáaad"},
        {"Button1", "", "\"B\" Eredmény -> inpumezőbe"},
        {"BitBtn1", "", "Bezárás"},
    };
    for (const auto& c : controls) {
        auto* b = form.findChild<QPushButton*>(QString::fromUtf8(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        // Buttons that take no focus leave it in the entry line, so typing can go on after a
        // click.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << c.name;
    }
    // The table names 16 buttons; the total also catches one that was added or lost outside it.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 25);
    auto* label = form.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("\"B\" Eredmény -> input mezőbe"));
    // By default a QLabel guesses whether its text is rich text; the plain format shows the
    // characters as they stand.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}
