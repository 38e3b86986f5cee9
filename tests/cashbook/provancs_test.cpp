#include "cashbook/provancs.h"

#include "tests/cashbook/printouts_helper.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// The first argument is the number of decimals. Grouping hangs on the first character of the
// finished text: -1234 begins with a minus sign, so it stays "-1234.00" while 1234567.891 becomes
// "1 234 567.89".
TEST(FormatAmount, ThousandsOnlyForTextsThatBeginWithADigit)
{
    EXPECT_EQ(FormatAmount(0, 20000), u"20 000");
    EXPECT_EQ(FormatAmount(2, 1234567.891), u"1 234 567.89");
    EXPECT_EQ(FormatAmount(2, 0.5), u"0.50");
    EXPECT_EQ(FormatAmount(0, 999), u"999");
    EXPECT_EQ(FormatAmount(2, -1234), u"-1234.00");
}

class CashCount : public ::testing::Test {
protected:
    // Must stay declared before the dialog: members are built in this order and destroyed in
    // reverse, and the dialog's source reads this fixture's context through a captured pointer.
    PrintoutFixture fixture;
    TfrmProvancs dialog{fixture.Source()};

    void SetUp() override
    {
        // The date comes first because BookBalance counts only up to the date in this field.
        dialog.dteDatum->SetValue(EncodeDate(2004, 1, 31));
        dialog.cedKonyvszerint->SetValue(dialog.BookBalance());
    }
};

TEST_F(CashCount, BookBalanceLeavesOutCancelledAndLaterVouchers)
{
    // 10000 + 5000 + 12345 + 1000000 - 2500 - 100; the cancelled 700.40 and
    // February's 300 do not count.
    EXPECT_DOUBLE_EQ(dialog.BookBalance(), 1024745);
    // Up to 5 January the 1000000 and the 100 drop out: 10000 + 5000 + 12345 - 2500 = 24845.
    dialog.dteDatum->SetValue(EncodeDate(2004, 1, 5));
    EXPECT_DOUBLE_EQ(dialog.BookBalance(), 24845);
    // Before the counted vouchers only the 10000 is left.
    dialog.dteDatum->SetValue(EncodeDate(2003, 1, 1));
    EXPECT_DOUBLE_EQ(dialog.BookBalance(), 10000);
}

TEST_F(CashCount, ShortageAndSurplus)
{
    dialog.Count(20000)->SetValue(3);
    // A fractional count is cut, not rounded: 7.8 pieces of 5 count as 7 and give 35, where 8
    // would give 40.
    dialog.Count(5)->SetValue(7.8);
    // The count is 60000 + 35 = 60035 in all three cases. A book balance of 60035.50 leaves 0.50
    // short, 60000 leaves 35 over, and an equal one leaves both fields at zero.
    const struct {
        double book, shortage, surplus;
    } cases[] = {{60035.50, 0.50, 0}, {60000, 0, 35}, {60035, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        dialog.cedKonyvszerint->SetValue(c.book);
        dialog.Recalculate();
        EXPECT_DOUBLE_EQ(dialog.RowValue(20000)->Value(), 60000);
        EXPECT_DOUBLE_EQ(dialog.RowValue(5)->Value(), 35);
        EXPECT_DOUBLE_EQ(dialog.cedLeltar->Value(), 60035);
        EXPECT_NEAR(dialog.cedHiany->Value(), c.shortage, 1e-9);
        EXPECT_NEAR(dialog.cedTobblet->Value(), c.surplus, 1e-9);
    }
}

TEST_F(CashCount, ResetMakesTheWholeBookBalanceTheShortage)
{
    dialog.Count(1000)->SetValue(4);
    dialog.Recalculate();
    // Reset has to bring the row values and totals up to date itself, as no Recalculate follows.
    // It keeps the book balance from SetUp, so the shortage is 1024745 - 0.
    dialog.bbnResetClick();
    for (int denomination : TfrmProvancs::Denominations()) {
        EXPECT_DOUBLE_EQ(dialog.Count(denomination)->Value(), 0);
        EXPECT_DOUBLE_EQ(dialog.RowValue(denomination)->Value(), 0);
    }
    EXPECT_DOUBLE_EQ(dialog.cedLeltar->Value(), 0);
    EXPECT_DOUBLE_EQ(dialog.cedHiany->Value(), 1024745);
    EXPECT_DOUBLE_EQ(dialog.cedTobblet->Value(), 0);
}

TEST_F(CashCount, PrintoutListsAllFourteenDenominations)
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(TfrmProvancs::Denominations().size(), 14u);
    // Counted: 60000 + 5500 + 35 = 65535, against the book balance of 1024745 from SetUp.
    dialog.Count(20000)->SetValue(3);
    dialog.Count(500)->SetValue(11);
    dialog.Count(5)->SetValue(7);
    dialog.bbnNyomtatClick();

    const TReportContext& c = fixture.context;
    EXPECT_EQ(fixture.DesignerArguments(),
              (QStringList{c.WorkDir + QStringLiteral("provancs.xml"), c.ProgramDir + QStringLiteral("sema/alap/"),
                           c.ProgramDir + QStringLiteral("sema/alap/")}));
    fixture.ExpectCapturedAsFixture(QStringLiteral("provancs.xml"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("provancs.frm"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("provancs.def"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(CashCount, AnImpossibleOrPartialDateIsRefusedAndNothingIsPrinted)
{
    for (const char* text : {"2004.02.30", "2004.1"}) {
        SCOPED_TRACE(text);
        // Made anew for each text, so that exactly one message is expected per case.
        ScriptedDialogs dialogs;
        dialog.dteDatum->SetText(QString::fromLatin1(text));
        dialog.bbnNyomtatClick();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, u"Érvénytelen dátum!");
        EXPECT_FALSE(fixture.DesignerRan());
        // The refusal must come before the data file is written, not just before the designer
        // starts.
        EXPECT_FALSE(QFile::exists(fixture.context.WorkDir + QStringLiteral("provancs.xml")));
    }
}

TEST_F(CashCount, NegativeBookBalancePrintsWithoutSeparators)
{
    ScriptedDialogs dialogs;
    // With nothing counted the surplus is 0 - (-1234) = 1234. It begins with a digit and is
    // grouped, while the negative balance is not.
    dialog.cedKonyvszerint->SetValue(-1234);
    dialog.bbnNyomtatClick();
    const QString data = FromCp1250(fixture.Captured(QStringLiteral("provancs.xml")));
    EXPECT_TRUE(data.contains(QStringLiteral("wfdKonyvszerint=-1234.00\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("wfdTobblet=1 234.00\r\n")));
}

TEST_F(CashCount, TypedCountsAreWholeNumbersFromZero)
{
    ScriptedDialogs dialogs;
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus needs an active window, so the key events wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // "-3" of 500 is 3 pieces, never -1 500; "2.5" of 100 is 25 pieces.
    const struct {
        int denomination;
        const char* typed;
        double pieces, value;
    } cases[] = {{500, "-3", 3, 1500}, {100, "2.5", 25, 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.Count(c.denomination)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(dialog.Count(c.denomination), QString::fromUtf8(c.typed));
        // The typed text is taken as a value when Tab leaves the field, so the checks come after
        // it.
        QTest::keyClick(dialog.Count(c.denomination), Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(dialog.Count(c.denomination)->Value(), c.pieces);
        EXPECT_DOUBLE_EQ(dialog.RowValue(c.denomination)->Value(), c.value);
    }
    EXPECT_DOUBLE_EQ(dialog.cedLeltar->Value(), 4000);
    // Surplus minus shortage equals counted minus book whichever of the two is filled; here 4000 -
    // 1024745 is negative.
    EXPECT_DOUBLE_EQ(dialog.cedTobblet->Value() - dialog.cedHiany->Value(), 4000 - dialog.cedKonyvszerint->Value());
    EXPECT_TRUE(dialogs.shown().empty());
    // The book balance is an amount: its sign and decimals stay.
    EXPECT_FALSE(dialog.cedKonyvszerint->WholeNumbers());
}

TEST_F(CashCount, TabGoesFromCountToCountAndAnEmptyCountIsZero)
{
    ScriptedDialogs dialogs;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // One count keeps a value, to show that passing through a field does not clear it.
    dialog.Count(100)->SetValue(2);
    dialog.cedKonyvszerint->setFocus(Qt::TabFocusReason);
    // The counts left to right as the rows run, the read-only fields skipped.
    const std::vector<int>& rows = TfrmProvancs::Denominations();
    for (size_t i = 0; i < rows.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops at the first wrong field, since later keys go to whatever widget has the focus.
        ASSERT_EQ(QApplication::focusWidget(), dialog.Count(rows[i])) << rows[i];
        if (rows[i] != 100)
            dialog.Count(rows[i])->clear();
    }
    // Also leaves the last count, so that its emptied text is taken as zero too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.bbnNyomtat);
    EXPECT_EQ(dialogs.shownLines(), QStringList());
    for (int denomination : rows) {
        SCOPED_TRACE(denomination);
        EXPECT_DOUBLE_EQ(dialog.Count(denomination)->Value(), denomination == 100 ? 2 : 0);
        EXPECT_DOUBLE_EQ(dialog.RowValue(denomination)->Value(), denomination == 100 ? 200 : 0);
    }
    EXPECT_DOUBLE_EQ(dialog.cedLeltar->Value(), 200);
    // The emptied field shows a zero again, rather than only reading as one.
    EXPECT_EQ(dialog.Count(20000)->text(), QStringLiteral("0"));
}

// The cash count has no default button: Enter in a count prints nothing;
// Enter on a button that has the keyboard presses that button.
TEST_F(CashCount, EnterInACountPrintsNothingAndEnterOnAButtonPressesIt)
{
    ScriptedDialogs dialogs;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.Count(20000)->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog.Count(20000), QStringLiteral("3"));
    QTest::keyClick(dialog.Count(20000), Qt::Key_Return);
    EXPECT_FALSE(fixture.DesignerRan());
    EXPECT_TRUE(dialog.isVisible());
    dialog.bbnReset->setFocus(Qt::TabFocusReason); // leaving the count takes the 3
    // Makes sure the 3 was taken; otherwise the zero below would not prove that Enter pressed the
    // reset button.
    ASSERT_DOUBLE_EQ(dialog.Count(20000)->Value(), 3);
    QTest::keyClick(dialog.bbnReset, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(dialog.Count(20000)->Value(), 0);
    EXPECT_FALSE(fixture.DesignerRan());
    EXPECT_EQ(dialogs.shownLines(), QStringList());
}

} // namespace
} // namespace karvo::test
