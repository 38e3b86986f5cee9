/*
 * Checks the list of daily balances by driving its dialog on the fixture's vouchers. Each test
 * sets the period and the list date through Dates, calls BTnOkClick and examines the captured
 * report files, the dialog's table of days or the message shown. Refused input must leave no
 * report file, no designer run and no wait cursor. Impossible dates are reported in a message box
 * that ScriptedDialogs records, whereas a refused period opens a form of its own that WhenModal
 * has to close.
 */
#include "cashbook/pnapi.h"

#include "foundation/formuzeno.h"
#include "platform/fields.h"
#include "tests/cashbook/printouts_helper.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

class DailyBalances : public ::testing::Test {
protected:
    PrintoutFixture fixture;
    // Declared after fixture because it is built from fixture.Source(). Members are initialised in
    // order and destroyed in reverse, so the source outlives the dialog.
    TFormPnapi dialog{fixture.Source()};

    void Dates(TDateTime from, TDateTime to, TDateTime listDate)
    {
        dialog.dateEditTol->SetValue(from);
        dialog.dateEditIg->SetValue(to);
        dialog.dateEditdatum->SetValue(listDate);
    }
    QString Data() const { return FromCp1250(fixture.Captured(QStringLiteral("PnzNapi.xml"))); }
};

TEST_F(DailyBalances, CarryOverRowDaysWithMovementAndAverages)
{
    ScriptedDialogs dialogs;
    // Starts from 0 so that the 2 checked below must have been set by the run and is not left from
    // before.
    SetCurrencyDecimals(0);
    Dates(EncodeDate(2004, 1, 3), EncodeDate(2004, 1, 31), EncodeDate(2004, 2, 1));
    dialog.BTnOkClick();

    const TReportContext& c = fixture.context;
    EXPECT_EQ(fixture.DesignerArguments(),
              (QStringList{c.WorkDir + QStringLiteral("PnzNapi.xml"), c.ProgramDir + QStringLiteral("sema/alap/"),
                           c.ProgramDir + QStringLiteral("sema/") + fixture.DatabaseName() + QStringLiteral("/")}));
    // Carried over 15 000; the 5th and the 20th listed; the cancelled voucher
    // counts nowhere, the one marked neither "N" nor "I" like any other.
    fixture.ExpectCapturedAsFixture(QStringLiteral("PnzNapi.xml"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("PnzNapi.frm"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("PnzNapi.def"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CurrencyDecimals(), 2);
    // Null means that no wait cursor is left in force after the run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DailyBalances, NoCarryOverRowWhenThePeriodsFirstDayOfTheYearHasMovement)
{
    ScriptedDialogs dialogs;
    // An expense of 1 000 on 1 January brings the carried 15 000 down to 14 000. That day is then
    // the first row, no carry-over row is needed, and the days with movement are the 1st, the 5th
    // and the 20th.
    fixture.Exec(QStringLiteral("INSERT INTO penztar (bizszam, datum, kibe, nev, osszeg, storno)"
                                " VALUES ('0000000008', '20040101', 'Kiadás', 'Újévi', 1000, 'N')"));
    Dates(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), EncodeDate(2004, 1, 31));
    dialog.BTnOkClick();
    const QString data = Data();
    EXPECT_FALSE(data.contains(QStringLiteral("Áthozat")));
    EXPECT_TRUE(data.contains(QStringLiteral("WFNO=1\r\nWFDatum=2004.01.01\r\nWBevetel=0\r\nWKiadas=1 000\r\n"
                                             "WForgalom=1 000\r\nWFEgyenleg=14 000\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("Wforgalmasnap=3\r\n")));
}

TEST_F(DailyBalances, PeriodWithoutMovementCarriesTheBalanceOfItsLastDay)
{
    ScriptedDialogs dialogs;
    Dates(EncodeDate(2004, 3, 1), EncodeDate(2004, 3, 31), EncodeDate(2004, 3, 31));
    dialog.BTnOkClick();
    const QString data = Data();
    // The balance up to March is 15 000 + 12 345 + 1 000 000 - 2 500 - 100 - 300 = 1 024 445. It
    // fills the one detail row, and with no days of movement to divide by, the averages below stay
    // blank.
    EXPECT_TRUE(data.contains(QStringLiteral("WFNO=\r\nWFDatum=Áthozat\r\nWBevetel=\r\nWKiadas=\r\nWForgalom=\r\nWFEgyenleg=1 024 445\r\n")));
    EXPECT_EQ(data.count(QStringLiteral("<DETAIL")), 1);
    for (const char* line : {"WFForgalom2=0\r\n", "WFEgyenleg2=0\r\n", "Wforgalmasnap=\r\n", "WFATLAG2=\r\n", "WFAtlagF=\r\n"})
        EXPECT_TRUE(data.contains(QString::fromUtf8(line))) << line;
}

TEST_F(DailyBalances, TheYearTableEndsOnTheLastDayOfALeapYear)
{
    ScriptedDialogs dialogs;
    Dates(EncodeDate(2004, 12, 1), EncodeDate(2004, 12, 31), EncodeDate(2004, 12, 31));
    dialog.BTnOkClick();
    EXPECT_EQ(dialog.Days[0].key, u"          "); // no movement on 1 January
    Dates(EncodeDate(2003, 12, 31), EncodeDate(2003, 12, 31), EncodeDate(2003, 12, 31));
    dialog.BTnOkClick();
    // The index is the day of the year counted from 0, so 31 December is 364 in 2003 and would be
    // 365 in the leap year 2004. The same dialog is used twice, so the second run must also
    // replace the table of the first.
    EXPECT_EQ(dialog.Days[364].key, u"20031231");
    EXPECT_EQ(dialog.FindDay(QStringLiteral("20031231")), 364);
    EXPECT_EQ(dialog.FindDay(QStringLiteral("20040101")), -1); // outside the period: blank
    EXPECT_TRUE(Data().contains(QStringLiteral("WFDatum=2003.12.31\r\nWBevetel=5 000\r\n")));
}

TEST_F(DailyBalances, AnImpossibleOrPartialDateIsRefusedAndNothingIsQueried)
{
    for (TdateEdit* refused : {dialog.dateEditTol, dialog.dateEditIg, dialog.dateEditdatum}) {
        for (const char* text : {"2004.02.30", "2004.1"}) {
            SCOPED_TRACE(refused->objectName().toStdString() + " " + text);
            ScriptedDialogs dialogs;
            // Sets all three dates again in each pass, so that the field spoiled in the pass
            // before is valid and only one is wrong.
            Dates(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), EncodeDate(2004, 2, 1));
            refused->SetText(QString::fromLatin1(text));
            dialog.BTnOkClick();
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].text, u"Érvénytelen dátum!");
            EXPECT_FALSE(fixture.DesignerRan());
            EXPECT_FALSE(QFile::exists(fixture.context.WorkDir + QStringLiteral("PnzNapi.xml")));
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
}

TEST_F(DailyBalances, RefusedPeriods)
{
    // Each case breaks one rule: reversed dates, a period across two years, and a list date one
    // day before the end. A list date equal to the end is accepted, as the tests above use it.
    const struct {
        TDateTime from, to, listDate;
        const char* message;
        const char* focus;
    } cases[] = {
        {EncodeDate(2004, 2, 1), EncodeDate(2004, 1, 1), EncodeDate(2004, 3, 1), "Az Időszak megadása hibás", "dateEditTol"},
        {EncodeDate(2003, 12, 1), EncodeDate(2004, 1, 31), EncodeDate(2004, 3, 1), "Az Időszak nem nyúlhat át éven!", "dateEditTol"},
        {EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), EncodeDate(2004, 1, 30),
         "A Lista kelte nem lehet kisebb mint az időszak vége", "dateEditdatum"},
    };
    // The test checks which field gets the focus, so the dialog is shown first.
    dialog.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Dates(c.from, c.to, c.listDate);
        QString shown;
        // Armed before the click, because the message form blocks inside BTnOkClick until done
        // ends it. The cast is unchecked and relies on the open modal being a TFormUzeno.
        WhenModal([&](QWidget* modal) {
            shown = static_cast<TFormUzeno*>(modal)->Memo1->toPlainText();
            static_cast<QDialog*>(modal)->done(0);
        });
        dialog.BTnOkClick();
        EXPECT_EQ(shown.trimmed(), QString::fromUtf8(c.message));
        EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(),
                  QString::fromLatin1(c.focus));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(fixture.DesignerRan());
        EXPECT_FALSE(QFile::exists(fixture.context.WorkDir + QStringLiteral("PnzNapi.xml")));
    }
}

} // namespace
} // namespace karvo::test
