/*
 * Runs the period report dialog on a prepared cash book and checks the files it hands to the
 * report designer: the data, the page template and the definition. The fixture supplies the
 * vouchers and settings, stands in for the designer, and keeps what the designer was given, so the
 * tests read the captured files after the dialog's OK handler has run. Dialog answers are scripted
 * before each run, because an invalid date brings up a message in the middle of it.
 */
#include "cashbook/pjelento.h"

#include "foundation/uzeno.h"
#include "tests/cashbook/printouts_helper.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

class PeriodReport : public ::testing::Test {
protected:
    PrintoutFixture fixture;

    // One use of the dialog, as the menu item makes it.
    void Run(TDateTime from, TDateTime to, bool textLines)
    {
        // The dialog is built anew for each use, so no date or tick carries over from a previous
        // run; whatever a test changes in the fixture has to be changed before this call.
        TfrmPjelento dialog(fixture.Source());
        dialog.dteTol->SetValue(from);
        dialog.dteIg->SetValue(to);
        dialog.chbSzoveg->setChecked(textLines);
        dialog.bbnKerOkClick();
    }
};

TEST_F(PeriodReport, JanuaryWithCarriedOverBalanceAndACancelledVoucher)
{
    ScriptedDialogs dialogs;
    Run(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), false);

    const TReportContext& c = fixture.context;
    // The data file comes first, then the folder with the common templates, then the company's
    // own, and last the word that asks for a preview.
    EXPECT_EQ(fixture.DesignerArguments(),
              (QStringList{c.WorkDir + QStringLiteral("penztarjelento.xml"), c.ProgramDir + QStringLiteral("sema/alap/"),
                           c.ProgramDir + QStringLiteral("sema/lodrim/"), QStringLiteral("PREVIEW")}));
    // Opening 10000 + 5000 of 2003; the cancelled expense is listed with "S"
    // and its running balance repeats the row before.
    fixture.ExpectCapturedAsFixture(QStringLiteral("penztarjelento.xml"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("penztarjelento.frm"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("penztarjelento.def"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PeriodReport, TheBalanceColumnHoldsTheWidestAmountUnderItsHeading)
{
    ScriptedDialogs dialogs;
    Run(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), false);
    // The template's block of the balance: as wide as the widest amount a
    // voucher can carry, negative, in the font the designer draws it with.
    const QStringList frm = FileLines(fixture.Captured(QStringLiteral("penztarjelento.frm")));
    // The designer's template puts a field's geometry two lines above its text and the font one
    // line above. The check for more than 1 covers a missing field, where indexOf gives -1, and
    // keeps both look-backs inside the list.
    const qsizetype balance = frm.indexOf(QStringLiteral("[wfdAktEgyenleg]<CR>"));
    ASSERT_GT(balance, 1);
    const QRegularExpressionMatch block =
        QRegularExpression(QStringLiteral("^<block  top=\"4\" left=\"(\\d+)\" width=\"(\\d+)\" height=\"17\""))
            .match(frm[balance - 2]);
    ASSERT_TRUE(block.hasMatch()) << frm[balance - 2].toStdString();
    const int left = block.captured(1).toInt(), width = block.captured(2).toInt();
    QFont drawn(QStringLiteral("Times New Roman"));
    drawn.setPointSize(frm[balance - 1].contains(QStringLiteral("font-size=\"8\"")) ? 8 : 0);
    ASSERT_EQ(drawn.pointSize(), 8) << frm[balance - 1].toStdString();
    // The negative amount is the wider one because of its sign, so a column fitted to positive
    // amounts alone would cut it off.
    for (const double amount : {999999999999.99, -999999999999.99})
        EXPECT_GE(width, QFontMetrics(drawn).horizontalAdvance(FormatThousands(amount))) << amount;
    // Its right edge stays under "Egyenleg".
    EXPECT_EQ(left + width, 592 + 81);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PeriodReport, TextLinesMakeTheDetailSectionHigher)
{
    ScriptedDialogs dialogs;
    // Both ends are the same day and its voucher is still listed, so the period includes its first
    // and its last day.
    Run(EncodeDate(2004, 1, 5), EncodeDate(2004, 1, 5), true);
    const QString frm = FromCp1250(fixture.Captured(QStringLiteral("penztarjelento.frm")));
    EXPECT_TRUE(frm.contains(QStringLiteral("<block ID=\"WDetail1\" top=\"113\" left=\"0\" width=\"681\" height=\"65\"")));
    const QString data = FromCp1250(fixture.Captured(QStringLiteral("penztarjelento.xml")));
    EXPECT_TRUE(data.contains(QStringLiteral("wfdSz1=K-2004/00001Áruértékesítés január\r\n")));
    // The height appears as 065 here and as 65 in the template; the data file pads it to three
    // digits, and the two must agree.
    EXPECT_TRUE(data.contains(QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"065\">")));
}

TEST_F(PeriodReport, NegativeOpeningAndAnEmptyPeriod)
{
    ScriptedDialogs dialogs;
    fixture.context.Settings.nyitosszeg = -1029445;
    // Before March: -1029445 + 5000 + 12345 + 1000000 - 2500 - 100 - 300.
    Run(EncodeDate(2004, 3, 1), EncodeDate(2004, 3, 31), false);
    // The sum is -15000. A negative balance is shown without its sign on the expense side, as 15
    // 000.00. The opposite side reads 0.00 in the opening line but stays empty in the closing
    // line.
    const QString data = FromCp1250(fixture.Captured(QStringLiteral("penztarjelento.xml")));
    for (const char* line : {"wfdNyitoBevetel=0.00\r\n", "wfdNyitoKiadas=15 000.00\r\n", "wfdOsszesBev=0.00\r\n",
                             "wfdOsszesKiad=0.00\r\n", "wfdZaroBev=\r\n", "wfdZaroKiad=15 000.00\r\n"})
        EXPECT_TRUE(data.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(data.contains(QStringLiteral("<DETAIL")));
}

TEST_F(PeriodReport, ABalanceThatComesToZeroIsZeroNotNegative)
{
    ScriptedDialogs dialogs;
    // 1000.30 - 1000.10 - 0.20 leaves nothing in the till; in binary
    // fractions the sum falls a hair below zero.
    fixture.context.Settings.nyitosszeg = 1000.30;
    // The fixture's own vouchers would change the balance, so they make way for the two that
    // produce the rounding case.
    fixture.Exec(QStringLiteral("delete from penztar"));
    fixture.Exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, osszeg1, osszeg, storno) values "
                                "('100001', '20040105', 'Kiadás', 'Egy', 1000.10, 1000.10, 'N'),"
                                "('100002', '20040210', 'Kiadás', 'Kettő', 0.20, 0.20, 'N')"));
    // The period starts in February, so the January voucher only counts in the opening: 1000.30 -
    // 1000.10 = 0.20. The February expense then takes the balance to zero.
    Run(EncodeDate(2004, 2, 1), EncodeDate(2004, 2, 29), false);
    const QString data = FromCp1250(fixture.Captured(QStringLiteral("penztarjelento.xml")));
    // The sign decides which side the closing balance goes to. Zero belongs on the income side, as
    // 0.00 with the expense side empty; an unrounded remainder below zero would swap them.
    for (const char* line : {"wfdNyitoBevetel=0.20\r\n", "wfdNyitoKiadas=0.00\r\n", "wfdAktEgyenleg=0.00\r\n",
                             "wfdOsszesKiad=0.20\r\n", "wfdZaroBev=0.00\r\n", "wfdZaroKiad=\r\n"})
        EXPECT_TRUE(data.contains(QString::fromUtf8(line))) << line;
}

// Unlike a date that cannot be read, a reversed period does not stop the report: the message is
// shown once and the files are still written, without a single detail line.
TEST_F(PeriodReport, ReversedDatesAreReportedAndGiveAnEmptyReport)
{
    ScriptedDialogs dialogs;
    Run(EncodeDate(2004, 2, 1), EncodeDate(2004, 1, 1), false);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, u"Érvénytelen dátum!");
    EXPECT_FALSE(FromCp1250(fixture.Captured(QStringLiteral("penztarjelento.xml"))).contains(QStringLiteral("<DETAIL")));
}

TEST_F(PeriodReport, AnImpossibleOrPartialDateIsRefusedAndNothingIsQueried)
{
    // The first is complete but does not exist, since February 2004 has 29 days; the second breaks
    // off after the month.
    for (const char* text : {"2004.02.30", "2004.1"}) {
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::string(text) + (first ? " from" : " to"));
            // Created inside the loop, so the count of one message applies to this combination
            // alone.
            ScriptedDialogs dialogs;
            TfrmPjelento dialog(fixture.Source());
            dialog.dteTol->SetValue(EncodeDate(2004, 1, 1));
            dialog.dteIg->SetValue(EncodeDate(2004, 1, 31));
            TdateEdit* refused = first ? dialog.dteTol : dialog.dteIg;
            // The text replaces a valid date set just before, so the other field is in order and
            // the refusal can only come from this one.
            refused->SetText(QString::fromLatin1(text));
            EXPECT_FALSE(dialog.bbnKerOkClick());
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].text, u"Érvénytelen dátum!");
            EXPECT_FALSE(fixture.DesignerRan());
            // The data file is made from the query's result, so its absence shows that the handler
            // stopped before that step.
            EXPECT_FALSE(QFile::exists(fixture.context.WorkDir + QStringLiteral("penztarjelento.xml")));
        }
    }
}

TEST_F(PeriodReport, TheCompanyCopyIsWrittenOnceAndTheCommonOneEveryTime)
{
    ScriptedDialogs dialogs;
    Run(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), false);
    const QString company = fixture.context.CompanyTemplateFolder() + QStringLiteral("penztarjelento.frm");
    const QString common = fixture.context.CommonTemplateFolder() + QStringLiteral("penztarjelento.frm");
    ASSERT_TRUE(QFile::exists(company));
    // Both copies get a marker text between the two runs. The company's copy may hold the user's
    // own changes and must keep it, while the common copy is replaced by the program's current
    // template.
    WriteFileBytes(company, "saját\r\n");
    WriteFileBytes(common, "régi\r\n");
    Run(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 31), true);
    EXPECT_EQ(ReadFileBytes(company), QByteArray("saját\r\n"));
    EXPECT_TRUE(ReadFileBytes(common).startsWith("<?xml"));
}

} // namespace
} // namespace karvo::test
