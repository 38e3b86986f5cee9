/*
 * Drives the voucher print dialog from a number range to the call of the external designer program
 * and compares what comes out. SetRange picks rows of the penztar table, and PrintVouchers fills
 * the report's fields, writes a data file to the work folder and a template pair to sema/alap,
 * then starts the designer with their paths. The fixture supplies the data source, the settings
 * and folders, and the captured designer run. Settings, DirectPrint and the range have to be in
 * place before PrintVouchers, since that call does the printing. Several tests print twice or look
 * at the bands afterwards, because the dialog's report is changed for a run and must come back
 * unchanged.
 */
#include "cashbook/nyomtat.h"

#include "tests/cashbook/printouts_helper.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// GoogleTest builds a new object of this class for each test, so changed settings, inserted rows
// and band sizes do not carry over from one test to the next.
class VoucherPrint : public ::testing::Test {
protected:
    // Must stay declared before dialog: members are built in declaration order and dialog takes
    // fixture.Source(). Destruction runs the other way, so the dialog goes first.
    PrintoutFixture fixture;
    TfrmNyomtat dialog{fixture.Source()};

    // Reads the text a report field holds after a print. The name has to be that of a TWField
    // below Wreport1, because the pointer from findChild is used at once. The fields are shared by
    // all vouchers of a run, so the callers print a range of a single number first.
    QString Hint(const char* name) const
    {
        return dialog.Wreport1->findChild<TWField*>(QString::fromLatin1(name))->Hint();
    }
};

TEST_F(VoucherPrint, PreviewOfARangeUnderTheFirstVouchersKind)
{
    ScriptedDialogs dialogs;
    // Voucher 1 is an income and voucher 2 an expense. They still go into one data file, and its
    // _BE ending follows the first of them.
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000002"));
    dialog.PrintVouchers();

    const TReportContext& c = fixture.context;
    // List equality checks the order too: data file, the sema/lodrim folder, the sema/alap folder,
    // then the mode word.
    EXPECT_EQ(fixture.DesignerArguments(),
              (QStringList{c.WorkDir + QStringLiteral("biznyomtat_BE.xml"), c.ProgramDir + QStringLiteral("sema/lodrim/"),
                           c.ProgramDir + QStringLiteral("sema/alap/"), QStringLiteral("PREVIEW")}));
    // The template pair goes to the common folder; the designer finds it there.
    EXPECT_TRUE(QFile::exists(c.ProgramDir + QStringLiteral("sema/alap/biznyomtat_BE.frm")));
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_BE.xml"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_BE.frm"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_BE.def"));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(dialog.WHeader1->MinSpaceInpage, 100);
}

TEST_F(VoucherPrint, DirectPrintRepeatsEachVoucherAndRestoresTheBands)
{
    ScriptedDialogs dialogs;
    fixture.context.Settings.ebizszam = QStringLiteral("N");
    // A blank line is worth 17 units of height: 2 before give the header 34 more, 1 after gives
    // the footer 17 more.
    fixture.context.Settings.ureselotte = 2;
    fixture.context.Settings.uresutana = 1;
    fixture.context.Settings.bizperlap = 0;
    // A value unlike the 100 of the preview test. With bizperlap at 0 the run has to leave it
    // alone, so 65 is expected again at the end.
    dialog.WHeader1->MinSpaceInpage = 65;
    dialog.DirectPrint = true;
    dialog.SetRange(QStringLiteral("0000000004"), QStringLiteral("0000000005"));
    dialog.PrintVouchers();

    const TReportContext& c = fixture.context;
    EXPECT_EQ(fixture.DesignerArguments(),
              (QStringList{c.WorkDir + QStringLiteral("biznyomtat_KI.xml"), c.ProgramDir + QStringLiteral("sema/lodrim/"),
                           c.ProgramDir + QStringLiteral("sema/alap/"), QStringLiteral("PRINT")}));
    // Two copies of each: A, A, B, B; the header 34 higher, the footer 17.
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_KI.xml"));
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_KI.frm"));
    // The captured template has the enlarged bands, while the dialog's own must be back at 137 and
    // 113. Otherwise a second print from the same dialog would add the blank lines once more.
    EXPECT_EQ(dialog.WHeader1->height(), 137);
    EXPECT_EQ(dialog.WFooter1->height(), 113);
    EXPECT_EQ(dialog.Wreport1->findChild<TWField*>(QStringLiteral("wfdCimsor"))->y(), 16);
    EXPECT_EQ(dialog.WHeader1->MinSpaceInpage, 65);
}

TEST_F(VoucherPrint, BandsComeBackAlsoWhenTheRunFails)
{
    ScriptedDialogs dialogs;
    // Blank lines are asked for so that the bands have something to restore. With both settings at
    // 0 the height checks below would prove nothing.
    fixture.context.Settings.ureselotte = 3;
    fixture.context.Settings.uresutana = 2;
    // The work folder is gone: the data file cannot be created.
    fixture.context.WorkDir = fixture.InstallFolder() + QStringLiteral("nincs/");
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000001"));
    // The exception has to reach the caller, and the bands must be restored on that way out as
    // well, before the designer is started.
    EXPECT_THROW(dialog.PrintVouchers(), InOutError);
    EXPECT_EQ(dialog.WHeader1->height(), 137);
    EXPECT_EQ(dialog.WFooter1->height(), 113);
    EXPECT_EQ(dialog.Wreport1->findChild<TWField*>(QStringLiteral("wfdNev"))->y(), 48);
    EXPECT_FALSE(fixture.DesignerRan());
}

TEST_F(VoucherPrint, PageDownInTheRangePressesPgDnRendben)
{
    ScriptedDialogs dialogs;
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000002"));
    QString focused;
    // Set up ahead of exec, which blocks until the dialog closes. The focused name is copied
    // inside the callback because the focus is gone once exec has returned.
    WhenModal([&](QWidget*) {
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    });
    const int result = dialog.exec();
    EXPECT_EQ(focused, u"medTol");
    EXPECT_EQ(dialog.bbnOk->text(), u"PgDn &Rendben");
    EXPECT_TRUE(fixture.DesignerRan());
    EXPECT_EQ(fixture.DesignerArguments().value(0), fixture.context.WorkDir + QStringLiteral("biznyomtat_BE.xml"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(VoucherPrint, EmptyRangeIsRefusedAndNothingRuns)
{
    ScriptedDialogs dialogs;
    dialog.SetRange(QStringLiteral("0000000090"), QStringLiteral("0000000099"));
    dialog.PrintVouchers();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, u"HIBA!");
    // The message names the upper end of the range, 99, not the lower one, 90.
    EXPECT_EQ(dialogs.shown()[0].text, u"Nincs ilyen bizonylat: \"0000000099\"!");
    EXPECT_FALSE(fixture.DesignerRan());
    // The refusal comes before the data file is created, so no file without vouchers is left in
    // the work folder.
    EXPECT_FALSE(QFile::exists(fixture.context.WorkDir + QStringLiteral("biznyomtat_BE.xml")));
}

TEST_F(VoucherPrint, HeaderTextsOfAnIncomeAndAnExpense)
{
    ScriptedDialogs dialogs;
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000001"));
    dialog.PrintVouchers();
    EXPECT_EQ(Hint("wfdCimsor"), u"BEVÉTELI PÉNZTÁRBIZONYLAT");
    EXPECT_EQ(Hint("wfdAzaz"), u"azaz ***Tizenkettőezer-háromszáznegyvenöt*** HUF készpénzt");
    EXPECT_EQ(Hint("wfdOsszeg"), u"12 345.00");
    EXPECT_EQ(Hint("wfdNev"), u"Kovács János -által (megbízásából) fizetett");
    EXPECT_EQ(Hint("wfdSzoveg1"), u"K-2004/00001 Áruértékesítés január");
    // The third line has no external number. Its place stays blank: 12 columns for the number and
    // 1 for the separator make the 13 spaces, so the text lines up with that of the first line.
    EXPECT_EQ(Hint("wfdSzoveg3"), QString(13, u' ') + QStringLiteral("megjegyzés a harmadik sorban"));
    EXPECT_EQ(Hint("wfdDb"), u"3 db");

    // The same dialog prints again on purpose: a text the expense does not use, such as wfdBev,
    // must be emptied and not keep the income's words.
    dialog.SetRange(QStringLiteral("0000000004"), QStringLiteral("0000000004"));
    dialog.PrintVouchers();
    EXPECT_EQ(Hint("wfdCimsor"), u"KIADÁSI PÉNZTÁRBIZONYLAT STORNÓ");
    EXPECT_EQ(Hint("wfdAzaz"), u"azaz ***Hétszáz*** HUF készpénzt.");
    EXPECT_EQ(Hint("wfdNev"), u"Pénztár fizessen Szűcs Ürsula részére");
    EXPECT_EQ(Hint("Wfdceg"), u"Utalványozó:");
    EXPECT_EQ(Hint("wfdAtvevo"), u"Átvevő");
    EXPECT_EQ(Hint("wfdBev"), u"");
    EXPECT_EQ(Hint("wfdDb"), u"0 db");
}

// With external numbers a text line is its number, a blank and the text:
// the text's last letter, at the column's full length, is printed too.
TEST_F(VoucherPrint, AnExternalNumberLineAtFullLengthKeepsItsLastLetter)
{
    ScriptedDialogs dialogs;
    // The first 12 characters, up to "12", are the number and the other 28 the text. With the
    // blank put between them the printed line has 41 characters, one more than the column, so
    // cutting it at 40 would lose the final "ű".
    const QString full = QStringLiteral("ÉŐŰ-ÁÍÓÖÚÜ12áéíóöőúüű ÁÉÍÓÖŐÚÜŰ tükörfúű");
    ASSERT_EQ(full.size(), 40);
    fixture.Exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, szoveg2, osszeg2, "
                                "osszeg, storno) values ('0000000009', '20240105', 'Bevétel', 'Őrző Bt', '%1', 5, "
                                "'%1', 5, 10, 'N')")
                     .arg(full));
    dialog.SetRange(QStringLiteral("0000000009"), QStringLiteral("0000000009"));
    dialog.PrintVouchers();
    const QString shown = QStringLiteral("ÉŐŰ-ÁÍÓÖÚÜ12 áéíóöőúüű ÁÉÍÓÖŐÚÜŰ tükörfúű");
    EXPECT_EQ(Hint("wfdSzoveg1"), shown);
    EXPECT_EQ(Hint("wfdSzoveg2"), shown);
    const QByteArray data = fixture.Captured(QStringLiteral("biznyomtat_BE.xml"));
    // The data file holds one byte per letter in the Central European encoding, for example D5 for
    // Ő and DB for Ű. The literal is split before "12" because a hex escape would otherwise take
    // the digits in as part of itself.
    const QByteArray line = QByteArrayLiteral("wfdSzoveg1=\xC9\xD5\xDB-\xC1\xCD\xD3\xD6\xDA\xDC" "12 \xE1\xE9\xED\xF3\xF6"
                                              "\xF5\xFA\xFC\xFB \xC1\xC9\xCD\xD3\xD6\xD5\xDA\xDC\xDB t\xFCk\xF6rf\xFA\xFB\r\n");
    EXPECT_TRUE(data.contains(line)) << data.toHex().toStdString();
}

// The values of `name` in the captured data file, in order.
QStringList CapturedValues(const PrintoutFixture& fixture, const QString& file, const QString& name)
{
    QStringList values;
    for (const QString& line : FileLines(fixture.Captured(file)))
        if (line.startsWith(name + u'='))
            values << line.mid(name.size() + 1).remove(QStringLiteral("<CR>"));
    return values;
}

// An income and an expense share the number 0000000002; a voucher prints as
// itself alone, by the menu's range and at once alike.
TEST_F(VoucherPrint, AnIncomeAndAnExpenseOfOneNumberPrintApart)
{
    ScriptedDialogs dialogs;
    // With "N" the text line is printed as stored. With external numbers a blank would follow the
    // 12th character and give "Irodaszer vá sárlás".
    fixture.context.Settings.ebizszam = QStringLiteral("N");
    fixture.Exec(QStringLiteral("INSERT INTO penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, storno)"
                                " VALUES ('0000000002', '20040105', 'Bevétel', 'Kis Anna', 'Befizetés', 900, 900, 'N')"));
    struct Case {
        bool direct;
        QString kind;
        QString file;
        QStringList titles, amounts, lines;
    } const cases[] = {
        {false, QString(), QStringLiteral("biznyomtat_BE.xml"),
         {QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"), QStringLiteral("KIADÁSI PÉNZTÁRBIZONYLAT")},
         {QStringLiteral("900.00"), QStringLiteral("2 500.00")},
         {QStringLiteral("Befizetés"), QStringLiteral("Irodaszer vásárlás a hónap elején")}},
        {true, QStringLiteral("Kiadás"), QStringLiteral("biznyomtat_KI.xml"),
         {QStringLiteral("KIADÁSI PÉNZTÁRBIZONYLAT"), QStringLiteral("KIADÁSI PÉNZTÁRBIZONYLAT")},
         {QStringLiteral("2 500.00"), QStringLiteral("2 500.00")},
         {QStringLiteral("Irodaszer vásárlás a hónap elején"), QStringLiteral("Irodaszer vásárlás a hónap elején")}},
        {true, QStringLiteral("Bevétel"), QStringLiteral("biznyomtat_BE.xml"),
         {QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"), QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT")},
         {QStringLiteral("900.00"), QStringLiteral("900.00")},
         {QStringLiteral("Befizetés"), QStringLiteral("Befizetés")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // Drops the previous run, so that its arguments and files cannot satisfy the checks of
        // this case.
        fixture.ForgetDesignerRun();
        dialog.DirectPrint = c.direct;
        dialog.DirectKind = c.kind;
        dialog.SetRange(QStringLiteral("0000000002"), QStringLiteral("0000000002"));
        dialog.PrintVouchers();
        ASSERT_EQ(fixture.DesignerArguments().value(0), fixture.context.WorkDir + c.file);
        EXPECT_EQ(CapturedValues(fixture, c.file, QStringLiteral("wfdCimsor")), c.titles);
        EXPECT_EQ(CapturedValues(fixture, c.file, QStringLiteral("wfdOsszeg")), c.amounts);
        EXPECT_EQ(CapturedValues(fixture, c.file, QStringLiteral("wfdSzoveg1")), c.lines);
        EXPECT_EQ(CapturedValues(fixture, c.file, QStringLiteral("wfdSorsz")),
                  QStringList(2, QStringLiteral("0000000002")));
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// The largest amount the column holds: its words wrap within their box on a
// line of their own, only in the run that needs it.
TEST_F(VoucherPrint, TheWordsOfTheLargestAmountWrapWithinTheirBox)
{
    ScriptedDialogs dialogs;
    fixture.Exec(QStringLiteral("INSERT INTO penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, storno)"
                                " VALUES ('0000000009', '20040105', 'Bevétel', 'Kis Anna', 'Befizetés',"
                                " 999999999999.99, 999999999999.99, 'N')"));
    dialog.SetRange(QStringLiteral("0000000009"), QStringLiteral("0000000009"));
    dialog.PrintVouchers();
    // The hyphens between the groups are followed by a blank here, unlike in
    // "Tizenkettőezer-háromszáznegyvenöt", which fits one line. Those blanks are where the text
    // can wrap.
    EXPECT_EQ(Hint("wfdAzaz"), QStringLiteral("azaz ***Kilencszázkilencvenkilencmilliárd- kilencszázkilencvenkilencmillió-"
                                              " kilencszázkilencvenkilencezer- kilencszázkilencvenkilenc*** HUF készpénzt"));
    const QStringList frm = FileLines(fixture.Captured(QStringLiteral("biznyomtat_BE.frm")));
    // 154 is the usual 137 plus one more text line of 17.
    EXPECT_TRUE(frm.contains(QStringLiteral("<block ID=\"WHeader1\" top=\"0\" left=\"0\" width=\"650\" height=\"154\" "
                                            "minspace=\"100\" repeatnewpage=\"TRUE\" border-width=\"0\"><CR>")))
        << frm.join(u'\n').toStdString();
    const qsizetype words = frm.indexOf(QStringLiteral("[wfdAzaz]<CR>"));
    // indexOf gives -1 when the field is absent, and the check below reads two lines before the
    // hit.
    ASSERT_GT(words, 1);
    // The box is 34 high, two lines of 17, and the field below it moves from 104 to 121 to make
    // room.
    EXPECT_EQ(frm[words - 2],
              QStringLiteral("<block  top=\"88\" left=\"32\" width=\"601\" height=\"34\" word-wrap=\"I\" border-width=\"0\"><CR>"));
    EXPECT_EQ(frm[words + 3], QStringLiteral("<block  top=\"121\" left=\"8\" width=\"537\" height=\"17\" border-width=\"0\"><CR>"));
    // Every word stays in the box: no part is wider than it.
    const QFontMetrics metrics(dialog.Wreport1->findChild<TWField*>(QStringLiteral("wfdAzaz"))->font());
    for (const QString& part : Hint("wfdAzaz").split(u' '))
        EXPECT_LT(metrics.horizontalAdvance(part), 601 / 2) << part.toStdString();
    // The header is as it was for the next run, whose words fit one line.
    EXPECT_EQ(dialog.WHeader1->height(), 137);
    EXPECT_EQ(dialog.Wreport1->findChild<TWField*>(QStringLiteral("wfdBev"))->y(), 104);
    fixture.ForgetDesignerRun();
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000002"));
    dialog.PrintVouchers();
    // This is the same reference template as in the plain preview test, so anything left over from
    // the wrapped run would show as a difference.
    fixture.ExpectCapturedAsFixture(QStringLiteral("biznyomtat_BE.frm"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(VoucherPrint, DesignerThatCannotBeStartedIsNamed)
{
    ScriptedDialogs dialogs;
    fixture.context.DesignerProgram = fixture.InstallFolder() + QStringLiteral("lapterv");
    dialog.SetRange(QStringLiteral("0000000001"), QStringLiteral("0000000001"));
    // A failed start ends in a message with the program's full path, and PrintVouchers returns
    // normally, unlike the missing work folder, which throws.
    dialog.PrintVouchers();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, u"HIBA!");
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("A nyomtatóprogram nem indítható: ") + fixture.InstallFolder() + QStringLiteral("lapterv"));
}

} // namespace
} // namespace karvo::test
