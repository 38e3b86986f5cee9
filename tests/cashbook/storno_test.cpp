/*
 * Checks that vouchers whose storno is NULL or empty count like those marked "N", and that only
 * the reversed one is left out. The fixture opens one company, puts five vouchers in by SQL and
 * rereads them. The voucher form, the period report, the daily list and the cash count then each
 * have to reach the same balance of 1307. The two reports are judged by the data files they write
 * into the company's work folder.
 */
#include "cashbook/bizbe.h"
#include "cashbook/companyreport.h"
#include "cashbook/pjelento.h"
#include "cashbook/pnapi.h"
#include "cashbook/provancs.h"
#include "cashbook/storno.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"
#include "platform/codec1250.h"
#include "tests/cashbook/company_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace karvo::test {
namespace {

// Case and a trailing blank do not matter, while a blank alone is no mark. The null string is
// tried apart from the empty one.
TEST(ReversalMark, OnlyIMarksAReversedVoucher)
{
    for (const char* mark : {"I", "i", "I "})
        EXPECT_TRUE(IsReversed(QString::fromLatin1(mark))) << mark;
    for (const char* mark : {"", "N", " ", "X"})
        EXPECT_FALSE(IsReversed(QString::fromLatin1(mark))) << mark;
    EXPECT_FALSE(IsReversed(QString()));
}

// One company whose vouchers written by other programs carry a NULL or an
// empty storno: every balance, total and report counts them.
class VouchersWithoutAMark : public ::testing::Test {
protected:
    // The company is opened first because the SQL needs its tables. Direct SQL is used so that
    // storno can be NULL or empty.
    void SetUp() override
    {
        m_company = std::make_unique<CompanyScope>(m_db.name());
        m_db.exec(QStringLiteral(
            "update pnzbeall set nyitosszeg=1000, ebizszam='N';"
            "insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, storno) values"
            " ('200000', '20040105', 'Bevétel', 'Jelölt', 'a', 500, 500, ' 0', 'N'),"
            " ('200001', '20040106', 'Bevétel', 'Más program', 'b', 77, 77, ' 0', NULL),"
            " ('200002', '20040107', 'Bevétel', 'Üres jel', 'c', 30, 30, ' 0', ''),"
            " ('200003', '20040108', 'Bevétel', 'Stornózott', 'd', 999, 999, ' 0', 'I'),"
            " ('100000', '20040110', 'Kiadás', 'Kiadott', 'e', 300, 300, ' 0', 'N');"));
        // The SQL went past the program's own objects, so the opening amount of 1000 and the
        // voucher rows have to be read again.
        LoadPnzBeall();
        VoucherTable->Close();
        VoucherTable->Open();
    }
    // Closes the company while its database and the scripted dialogs still exist.
    void TearDown() override { m_company.reset(); }

    // The printouts' context of the company; the designer only ends.
    ReportContextSource Context() const
    {
        // A function and not a finished context, so the company's data is taken when a form asks
        // for it. The "true" program exits at once with success, which lets a printout finish
        // without a window and leave its data file behind.
        return [] {
            TReportContext context = CompanyReportContext();
            context.DesignerProgram = QStandardPaths::findExecutable(QStringLiteral("true"));
            return context;
        };
    }
    // The data files are in code page 1250 and must be decoded before they are compared with the
    // accented or plain text here. Call it after the report has run.
    static QString WrittenData(const QString& name)
    {
        return FromCp1250(ReadFileBytes(CompanyReportContext().WorkDir + name));
    }

    FormPrepScope m_prep;
    TestDatabase m_db;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
};

// 1000 opening + 500 + 77 (NULL) + 30 (empty) - 300; the 999 marked "I" is out.
TEST_F(VouchersWithoutAMark, CountInTheVoucherFormsBalance)
{
    auto form = std::make_unique<TfrmBizbe>();
    form->show();
    // Switched off so that working with the form prints nothing.
    form->chbNyomtat->setChecked(false);
    form->StartNew();
    EXPECT_EQ(form->CEEgyenleg->text(), QStringLiteral("1 307.00"));
    form.reset();

    form = std::make_unique<TfrmBizbe>();
    form->show();
    form->StartBrowse();
    // The table runs by number over both kinds: 100000, 200000, 200001, 200002, 200003. The
    // expense therefore comes first, and two steps lead to the NULL row.
    VoucherTable->First(); // 100000
    VoucherTable->Next();
    VoucherTable->Next(); // 200001, storno NULL
    ASSERT_EQ(form->lblBizszam->text(), QStringLiteral("200001"));
    EXPECT_FALSE(form->lblStorno->isVisibleTo(form.get()));
    VoucherTable->Next();
    VoucherTable->Next(); // 200003, "I"
    ASSERT_EQ(form->lblBizszam->text(), QStringLiteral("200003"));
    EXPECT_TRUE(form->lblStorno->isVisibleTo(form.get()));
}

TEST_F(VouchersWithoutAMark, CountInThePeriodReport)
{
    TfrmPjelento dialog(Context());
    dialog.dteTol->SetValue(EncodeDate(2004, 1, 1));
    dialog.dteIg->SetValue(EncodeDate(2004, 1, 31));
    dialog.bbnKerOkClick();
    const QString data = WrittenData(QStringLiteral("penztarjelento.xml"));
    // Income is 500 + 77 + 30 = 607, and the closing balance is 1000 + 607 - 300 = 1307.
    EXPECT_TRUE(data.contains(QStringLiteral("wfdOsszesBev=607.00\r\n"))) << data.toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("wfdZaroBev=1 307.00\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("WlbNumero=2\r\nWFStorno=\r\n")));
    // The reversed voucher is still listed, as row 4 with an S, although its 999 is in neither
    // sum.
    EXPECT_TRUE(data.contains(QStringLiteral("WlbNumero=4\r\nWFStorno=S\r\n")));
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(VouchersWithoutAMark, CountInTheDailyList)
{
    TFormPnapi dialog(Context());
    dialog.dateEditTol->SetValue(EncodeDate(2004, 1, 1));
    dialog.dateEditIg->SetValue(EncodeDate(2004, 1, 31));
    dialog.dateEditdatum->SetValue(EncodeDate(2004, 1, 31));
    dialog.BTnOkClick();
    const QString data = WrittenData(QStringLiteral("PnzNapi.xml"));
    EXPECT_TRUE(data.contains(QStringLiteral("WFDatum=2004.01.06\r\nWBevetel=77\r\n"))) << data.toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("WFDatum=2004.01.07\r\nWBevetel=30\r\n")));
    // The only voucher of this day is reversed, so the day is missing from the list and the count
    // below is four days: the 5th, 6th, 7th and 10th.
    EXPECT_FALSE(data.contains(QStringLiteral("WFDatum=2004.01.08")));
    // A day with only an expense still shows an income of 0, and its balance is the running one
    // after all earlier days.
    EXPECT_TRUE(data.contains(QStringLiteral("WFDatum=2004.01.10\r\nWBevetel=0\r\nWKiadas=300\r\nWForgalom=300\r\n"
                                             "WFEgyenleg=1 307\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("Wforgalmasnap=4\r\n")));
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(VouchersWithoutAMark, CountInTheCashCount)
{
    TfrmProvancs dialog(Context());
    dialog.dteDatum->SetValue(EncodeDate(2004, 1, 31));
    EXPECT_DOUBLE_EQ(dialog.BookBalance(), 1307);
    // The balance goes up to and including the chosen day: 1000 + 500 + 77 = 1577, without the 30
    // of the 7th and the expense of the 10th.
    dialog.dteDatum->SetValue(EncodeDate(2004, 1, 6));
    EXPECT_DOUBLE_EQ(dialog.BookBalance(), 1577);
}

} // namespace
} // namespace karvo::test
