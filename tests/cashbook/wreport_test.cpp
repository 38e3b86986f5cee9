/*
 * Checks the two outputs of a report tree: the template pair of WriteLayout and the XML data file
 * that WriteReportData fills from a query. The first group of tests runs on a fixture with a small
 * real table and compares whole files or single lines, covering group breaks, footer sums, scaling
 * and failures. The second group needs no database: it damages a sound tree and checks which
 * message boxes the run shows and that the file is still finished. In both groups the printer
 * needs its output folder and the report its printer before data is written, and ScriptedDialogs
 * has to exist before a run that may show a box.
 */
#include "cashbook/wreport.h"

#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "tests/cashbook/wreport_helper.h"
#include "tests/dbaccess/dbtest.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Reads an expected file by its name inside the cashbook/wreport fixture folder, as raw bytes.
QByteArray Fixture(const QString& name)
{
    return ReadFileBytes(FixturePath(QStringLiteral("cashbook/wreport/") + name));
}

// The file's text (code page 1250 bytes, CR LF) as lines, for readable failures.
QStringList Lines(const QByteArray& bytes)
{
    QString text;
    // Each byte becomes the character of the same value, without decoding, so no byte is lost or
    // merged. Accented letters of code page 1250 may therefore look different in a failure
    // message, but equal bytes give equal text.
    for (char c : bytes)
        text += c == '\r' ? QStringLiteral("<CR>") : QString(QChar(static_cast<unsigned char>(c)));
    return text.split(u'\n');
}

// The comparison by lines comes first because its failure message is readable; the comparison of
// bytes then settles it.
void ExpectSameBytes(const QByteArray& actual, const QByteArray& expected)
{
    EXPECT_EQ(Lines(actual), Lines(expected));
    EXPECT_EQ(actual, expected);
}

// Turns expected text into the bytes of a data file, with CR LF after every line, the last one
// too. It knows the Hungarian accented letters and plain ASCII; any other character would lose its
// high byte in the cast.
QByteArray Cp1250Lines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        for (QChar c : line) {
            // The two constants are matched by index and must keep the same order. For "Cím" the í
            // is found at 2 and codes[2] gives the byte ED, while C and m are not found and pass
            // through as they are.
            static const QString hungarian = QStringLiteral("áéíóöőúüűÁÉÍÓÖŐÚÜŰ");
            static const char codes[] = "\xE1\xE9\xED\xF3\xF6\xF5\xFA\xFC\xFB\xC1\xC9\xCD\xD3\xD6\xD5\xDA\xDC\xDB";
            const int at = hungarian.indexOf(c);
            bytes += at >= 0 ? codes[at] : static_cast<char>(c.unicode());
        }
        bytes += "\r\n";
    }
    return bytes;
}

// The rows of a cash book: two incomes, two expenses (negative amounts), a
// name with a line break.
class ReportOverQuery : public ::testing::Test {
protected:
    // The order of the members matters, as they are destroyed from the last to the first: the
    // dialog with its report components goes before the source and the query they point to, and
    // the connection goes before the test database.
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
    TUniSQLQuery query;
    DataSource source{&query};
    QWidget dialog;
    TempFolder folder;
    TWRPrinterPF printer;

    void SetUp() override
    {
        // The rows are inserted out of order on purpose, so that only the query's ORDER BY can
        // bring the two incomes together before the two expenses. The doubled backslash leaves \n
        // for the SQL text, where the server turns it into the line break.
        database.exec(QStringLiteral(
            "CREATE TABLE penztar (BIZSZAM CHAR(10), KIBE CHAR(10), NEV VARCHAR(60), OSSZEG DECIMAL(12,2), DB INT);"
            "INSERT INTO penztar VALUES ('0000000003', 'Kiadás', 'Szűcs Ürsula', -999.99, 3),"
            " ('0000000001', 'Bevétel', 'Kovács\\nJános', 1000.50, 1),"
            " ('0000000004', 'Kiadás', 'Nagy Béla', -234.51, 4),"
            " ('0000000002', 'Bevétel', 'Őri Ödön', 2.25, 2);"));
        db = ConnectTo(database.name());
        query.SetDatabase(db.get());
        // Sorted by KIBE first, since a group breaks on each change of its key; unsorted rows
        // would open the same kind more than once.
        query.SetSQL({QStringLiteral("SELECT BIZSZAM, KIBE, NEV, OSSZEG, DB FROM penztar"),
                      QStringLiteral("ORDER BY KIBE, BIZSZAM")});
        query.AddField<StringField>(QStringLiteral("BIZSZAM"), 10);
        query.AddField<StringField>(QStringLiteral("KIBE"), 10);
        query.AddField<StringField>(QStringLiteral("NEV"), 60);
        // The currency setting is what gives the amounts two decimals and a space between
        // thousands, as in 1 000.50.
        query.AddField<FloatField>(QStringLiteral("OSSZEG"))->SetCurrency(true);
        query.AddField<IntegerField>(QStringLiteral("DB"));
        printer.OutputFolder = folder.path();
    }

    // The bytes of a finished data file. The name is given without its extension, as it is to
    // WriteReportData.
    QByteArray DataFile(const QString& name = QStringLiteral("penzjel")) const
    {
        return ReadFileBytes(folder.file(name + QStringLiteral(".xml")));
    }
};

// The full sample over all four rows, compared with a stored file: two kinds with two rows each,
// and both levels of footers.
TEST_F(ReportOverQuery, DataFileOfGroupsBandsAndSums)
{
    // Stands in for the message boxes and records them, so an unexpected box fails the check below
    // and does not wait for a click.
    ScriptedDialogs dialogs;
    SampleReport sample(&dialog, &source);
    sample.report->Printer = &printer;
    query.Open();
    sample.report->WriteReportData(QStringLiteral("penzjel"));

    ExpectSameBytes(DataFile(), Fixture(QStringLiteral("penzjel.xml")));
    EXPECT_TRUE(dialogs.shown().empty());
    // Left on the last row; a bound field shows that row's display text.
    EXPECT_EQ(query.FieldByName(QStringLiteral("BIZSZAM")).AsString(), u"0000000004");
    // The field still holds the text of the last row processed, the expense 0000000004.
    EXPECT_EQ(sample.detail->findChild<TWField*>(QStringLiteral("wfdOsszeg"))->text(), u"-234.51");
}

// An empty result still gives a complete file: the header and the footer are written once, there
// is no DETAIL, and the sum is 0.00.
TEST_F(ReportOverQuery, NoRowsGiveTheGroupsOpenedAndClosedOnce)
{
    // The rows must go before the query is opened, or it would still deliver the four of SetUp.
    database.exec(QStringLiteral("DELETE FROM penztar"));
    ScriptedDialogs dialogs;
    auto* report = Make<TWreport>(&dialog, QStringLiteral("WReport1"));
    report->Datasource = &source;
    report->Printer = &printer;
    auto* group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
    group->Datasource = &source;
    group->DataField = QStringLiteral("KIBE");
    auto* header = Make<TWHeader>(group, QStringLiteral("WHeader1"));
    Make<TWField>(header, QStringLiteral("wfdCim"))->SetHint(QStringLiteral("Cím"));
    auto* detail = Make<TWDetail>(group, QStringLiteral("WDetail1"));
    // A source without a column name. The band is not written when there are no rows, so this
    // field leaves no line in the expected file.
    Make<TWField>(detail, QStringLiteral("wfdNev"))->SetDataSource(&source);
    auto* footer = Make<TWFooter>(group, QStringLiteral("WFooter1"));
    auto* sum = Make<TWField>(footer, QStringLiteral("wfdOsszeg"));
    sum->SetDataSource(&source);
    sum->SetDataField(QStringLiteral("OSSZEG"));
    query.Open();
    report->WriteReportData(QStringLiteral("ures"));

    // The whole file is spelled out here, its head included, which the other tests cut off with
    // DataLines.
    EXPECT_EQ(DataFile(QStringLiteral("ures")),
              Cp1250Lines({QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>"), QStringLiteral("<REPORT>"),
                           QStringLiteral("<info Title=\"\" Email=\"\" Fax=\"\">"), QStringLiteral("</info>"),
                           QStringLiteral("<GROUP ID=\"WGroup1\">"), QStringLiteral("<HEADER ID=\"WHeader1\">"),
                           QStringLiteral("wfdCim=Cím"), QStringLiteral("</HEADER>"),
                           QStringLiteral("<FOOTER ID=\"WFooter1\">"), QStringLiteral("wfdOsszeg=0.00"),
                           QStringLiteral("</FOOTER>"), QStringLiteral("</GROUP>"), QStringLiteral("</REPORT>")}));
    EXPECT_TRUE(dialogs.shown().empty());
}

// A small tree: one group with a detail of the number and a footer of the
// sum; `key` is the group's key field (empty: none).
struct FlatReport {
    // Builds the tree under the dialog, which owns it. The printer is left out, so each test sets
    // it before writing data.
    FlatReport(QWidget* dialog, DataSource* source, const QString& key)
    {
        report = Make<TWreport>(dialog, QStringLiteral("WReport1"));
        report->Datasource = source;
        group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
        group->Datasource = source;
        group->DataField = key;
        // The band is never resized, and its default height is the height="025" in the expected
        // lines.
        detail = Make<TWDetail>(group, QStringLiteral("WDetail1"));
        auto* number = Make<TWField>(detail, QStringLiteral("wfdBizszam"));
        number->SetDataSource(source);
        number->SetDataField(QStringLiteral("BIZSZAM"));
        footer = Make<TWFooter>(group, QStringLiteral("WFooter1"));
        auto* sum = Make<TWField>(footer, QStringLiteral("wfdOsszeg"));
        sum->SetDataSource(source);
        sum->SetDataField(QStringLiteral("OSSZEG"));
    }
    TWreport* report;
    TWGroup* group;
    TWDetail* detail;
    TWFooter* footer;
};

// The lines of a data file without its head. The head is four lines long: the XML declaration,
// REPORT, and the opening and closing info lines. The text ends in CR LF, so the split leaves an
// empty last item that has to go first.
QStringList DataLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last CR LF
    return lines.mid(4); // after the head
}

// Covers the name of the file, the attributes of the info line and a very long value in a single
// run.
TEST_F(ReportOverQuery, TheDataFileTakesTheNameItIsGiven)
{
    // An older run's file spelled otherwise gives way to the one spelling
    // the designer is started with.
    WriteFileBytes(folder.file(QStringLiteral("PENZJEL.XML")), "old\r\n");
    ScriptedDialogs dialogs;
    FlatReport flat(&dialog, &source, QString());
    flat.report->Printer = &printer;
    flat.report->Title = QStringLiteral("Cím");
    flat.report->Email = QStringLiteral("a@b.hu");
    // A line break inside an attribute: the expected info line has a single space in its place,
    // Fax="1 2".
    flat.report->Fax = QStringLiteral("1\r\n2");
    const QString longName = QString(250, u'x');
    auto* hinted = Make<TWField>(flat.detail, QStringLiteral("wfdHosszu"));
    hinted->SetHint(longName);
    query.Open();
    flat.report->WriteReportData(QStringLiteral("penzjel"));

    // Comparing the whole folder shows both things at once: the new file is there under its
    // lower-case name and the upper-case one is gone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("penzjel.xml")});
    const QStringList lines = QString::fromLatin1(DataFile()).split(QStringLiteral("\r\n"));
    // Index 2 is the info line, after the declaration and REPORT. The í is expected as the one
    // byte ED, since the bytes were read as Latin-1.
    EXPECT_EQ(lines.value(2), QStringLiteral("<info Title=\"C\xEDm\" Email=\"a@b.hu\" Fax=\"1 2\">"));
    // Written whole; the reader keeps what it can.
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdHosszu=") + longName));
}

// Compares both files of the pair, .frm and .def, byte by byte with stored ones, after the form
// has gone through the usual preparation.
TEST_F(ReportOverQuery, TemplatePairOfThePreparedDialog)
{
    // Prepared like every dialog; the default factors keep the design sizes.
    FormPrepScope prep;
    QDialog form;
    form.setObjectName(QStringLiteral("frmPenzjel"));
    form.resize(700, 400);
    // The report sits in a hidden panel and the form is not shown either, so the layout has to
    // come from the set geometry alone.
    auto* panel = Make<QFrame>(&form, QStringLiteral("pnlReport"));
    panel->setGeometry(0, 0, 700, 400);
    panel->hide();
    SampleReport sample(panel, &source);
    // The preparation works on the form with its children, so it runs after the tree is built and
    // before the layout is written.
    SetupFormOwnColours(&form);
    // The target folder is made beforehand, and the test stops here if that fails, as the
    // comparisons would then say nothing.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("sema/alap"))));

    sample.report->WriteLayout(folder.path() + QStringLiteral("sema/alap/"), QStringLiteral("penzjel"));
    // The folder and the separator always inserted: the doubled one is harmless.
    ExpectSameBytes(ReadFileBytes(folder.file(QStringLiteral("sema/alap/penzjel.frm"))),
                    Fixture(QStringLiteral("penzjel.frm")));
    ExpectSameBytes(ReadFileBytes(folder.file(QStringLiteral("sema/alap/penzjel.def"))),
                    Fixture(QStringLiteral("penzjel.def")));
}

// The layout must show the sizes the user gets after preparation, not the design sizes. Both
// factors are 1.5, for geometry and for fonts.
TEST_F(ReportOverQuery, PreparationScalesWhatTheTemplateShows)
{
    FormPrepScope prep;
    // The factors have to be set before SetupFormOwnColours below, which applies them to the form.
    prep.settings().screenFactor = 1.5;
    prep.settings().fontFactor = 1.5;
    QDialog form;
    form.setObjectName(QStringLiteral("frmScaled"));
    auto* panel = Make<QFrame>(&form, QStringLiteral("pnlReport"));
    panel->hide();
    auto* report = Make<TWreport>(panel, QStringLiteral("WReport1"));
    auto* group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
    auto* detail = Make<TWDetail>(group, QStringLiteral("WDetail1"));
    detail->resize(645, 57);
    // Most of these numbers are odd, so that multiplying by 1.5 ends in a half and the rounding
    // becomes visible.
    Place<TWLabel>(detail, QStringLiteral("WLabel1"), 8, 3, 101, 17, Font(QStringLiteral("Arial"), 8))->setText(
        QStringLiteral("x"));
    SetupFormOwnColours(&form);

    report->WriteLayout(folder.path(), QStringLiteral("skala"));
    const QStringList lines = QString::fromLatin1(ReadFileBytes(folder.file(QStringLiteral("skala.frm"))))
                                  .split(QStringLiteral("\r\n"));
    // 645 * 1.5 = 967.5 and 101 * 1.5 = 151.5: halves to even; 57 * 1.5 = 85.5.
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "<block ID=\"WDetail1\" top=\"0\" left=\"0\" width=\"968\" height=\"86\" minspace=\"0\" border-width=\"0\">")))
        << lines.join(u'\n').toStdString();
    // The top is the telling value: 3 * 1.5 = 4.5 becomes 4, where rounding halves up would give
    // 5. The height 17 * 1.5 = 25.5 becomes 26, and the left edge 8 * 1.5 is exactly 12.
    EXPECT_TRUE(lines.contains(QStringLiteral("<block  top=\"4\" left=\"12\" width=\"152\" height=\"26\" border-width=\"0\">")))
        << lines.join(u'\n').toStdString();
    // The font size follows its own factor: 8 * 1.5 = 12.
    EXPECT_TRUE(lines.contains(QStringLiteral("<inline-sequence font-family=\"Arial\" font-size=\"12\" text-align=\"left\">")));
}

// With an empty key the change from Bevétel to Kiadás does not matter: all four rows fall into one
// group with one footer.
TEST_F(ReportOverQuery, AGroupWithoutKeyNeverBreaks)
{
    ScriptedDialogs dialogs;
    FlatReport flat(&dialog, &source, QString());
    flat.report->Printer = &printer;
    query.Open();
    flat.report->WriteReportData(QStringLiteral("egy"));
    const QStringList lines = DataLines(DataFile(QStringLiteral("egy")));
    EXPECT_EQ(lines.count(QStringLiteral("<GROUP ID=\"WGroup1\">")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("</GROUP>")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"025\">")), 4);
    // The sum over both kinds: 1000.50 + 2.25 - 999.99 - 234.51 = -231.75.
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdOsszeg=-231.75")));
    // A group without a key does not record one either, so LastKey still has its starting value
    // after four rows.
    EXPECT_EQ(flat.group->LastKey, TWGroup::kNoKey);
}

// Drives the report by hand, without WriteReportData: the same row is written twice, each time in
// a group of its own, as for two copies of one voucher.
TEST_F(ReportOverQuery, ForcedBreaksBetweenCopies)
{
    ScriptedDialogs dialogs;
    FlatReport flat(&dialog, &source, QString());
    flat.report->Printer = &printer;
    query.Open();
    flat.report->BeginReportData(QStringLiteral("masolat"));
    for (int copy = 0; copy < 2; ++copy) {
        // The first group is already opened by BeginReportData and the last one is closed by
        // EndReportData, so only the break between copies is made here. Doing it for copy 0 as
        // well would put an extra group at the front.
        if (copy > 0) {
            flat.group->CloseGroup(&printer);
            flat.group->OpenGroup(&printer);
        }
        // The query is not moved between the copies, so both show the first row, 0000000001.
        flat.group->ProcessRecord(&printer);
    }
    flat.report->EndReportData();
    // Each footer has 1 000.50. If the sum were not cleared at the forced break, the second copy
    // would show 2 001.00.
    EXPECT_EQ(DataLines(DataFile(QStringLiteral("masolat"))),
              (QStringList{QStringLiteral("<GROUP ID=\"WGroup1\">"), QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"025\">"),
                           QStringLiteral("wfdBizszam=0000000001"), QStringLiteral("</DETAIL>"),
                           QStringLiteral("<FOOTER ID=\"WFooter1\">"), QStringLiteral("wfdOsszeg=1 000.50"),
                           QStringLiteral("</FOOTER>"), QStringLiteral("</GROUP>"), QStringLiteral("<GROUP ID=\"WGroup1\">"),
                           QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"025\">"),
                           QStringLiteral("wfdBizszam=0000000001"), QStringLiteral("</DETAIL>"),
                           QStringLiteral("<FOOTER ID=\"WFooter1\">"), QStringLiteral("wfdOsszeg=1 000.50"),
                           QStringLiteral("</FOOTER>"), QStringLiteral("</GROUP>"), QStringLiteral("</REPORT>")}));
}

// An error in one row must not end the report: it is shown once, the row is left out of the file
// and of the sum, and the rows after it are written.
TEST_F(ReportOverQuery, ARowWhoseDetailFailsIsReportedAndNotSummed)
{
    ScriptedDialogs dialogs;
    FlatReport flat(&dialog, &source, QStringLiteral("KIBE"));
    flat.report->Printer = &printer;
    // The handler runs as the detail begins a row. It throws for the second income only, so each
    // kind still has at least one good row.
    flat.detail->OnEnter = [this] {
        if (query.FieldByName(QStringLiteral("BIZSZAM")).AsString() == u"0000000002")
            throw KarvoError(QStringLiteral("nem megy"));
    };
    query.Open();
    flat.report->WriteReportData(QStringLiteral("hibas"));

    // Fatal, because the next lines read the first box.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.shown()[0].text, u"Hiba Wgroup.newdeatil -ban");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::None);
    const QStringList lines = DataLines(DataFile(QStringLiteral("hibas")));
    // Three of four rows: the failed one does not leave even its opening line in the file.
    EXPECT_EQ(lines.count(QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"025\">")), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdOsszeg=1 000.50"))); // 2.25 left out
    // The second group is untouched by the error in the first: -999.99 - 234.51 = -1234.50. The
    // negative amount is expected without a space between its thousands.
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdOsszeg=-1234.50")));
}

// A file that cannot be created comes to the caller as an InOutError with its code, and the same
// report must work again once the folder is right.
TEST_F(ReportOverQuery, AMissingOutputFolderRaisesTheFileError)
{
    FlatReport flat(&dialog, &source, QString());
    printer.OutputFolder = folder.path() + QStringLiteral("nincs/");
    flat.report->Printer = &printer;
    query.Open();
    try {
        flat.report->WriteReportData(QStringLiteral("x"));
        // Reached only when nothing was thrown. An exception of another type is not caught here,
        // so it fails the test too.
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 32); // the driver's code once every attempt failed
    }
    // The next run is not hindered by the failed one.
    printer.OutputFolder = folder.path();
    // The same report, printer and open query are used again, so any state left behind by the
    // failed run would show here.
    flat.report->WriteReportData(QStringLiteral("x"));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("x.xml"))));
}

// Footer sums: integers and floats are summed, strings and dates give their
// shown text; currency fields write the currency text.
TEST_F(ReportOverQuery, FooterSumsByFieldType)
{
    // One column for each field type, in two rows whose values differ, so that a sum can be told
    // from the text of either row.
    database.exec(QStringLiteral("CREATE TABLE t (S CHAR(5), I INT, F DOUBLE, C DECIMAL(14,2), D DATE);"
                                 "INSERT INTO t VALUES ('a', 7, 0.1, 999999.99, '2004-03-15'),"
                                 " ('b', -2, 0.2, 0.01, '2004-03-16')"));
    TUniSQLQuery sums;
    sums.SetDatabase(db.get());
    // The order makes row 'b' the last one, which decides the text expected for the string and the
    // date.
    sums.SetSQL({QStringLiteral("SELECT S, I, F, C, D FROM t ORDER BY S")});
    sums.AddField<StringField>(QStringLiteral("S"), 5);
    sums.AddField<IntegerField>(QStringLiteral("I"));
    sums.AddField<FloatField>(QStringLiteral("F"));
    sums.AddField<FloatField>(QStringLiteral("C"))->SetCurrency(true);
    sums.AddField<DateField>(QStringLiteral("D"));
    DataSource sumSource(&sums);
    {
        ScriptedDialogs dialogs;
        auto* report = Make<TWreport>(&dialog, QStringLiteral("WReport1"));
        report->Datasource = &sumSource;
        report->Printer = &printer;
        auto* group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
        group->Datasource = &sumSource;
        auto* footer = Make<TWFooter>(group, QStringLiteral("WFooter1"));
        // One footer field for each column, named after it: wfdS, wfdI and so on.
        for (const char* name : {"S", "I", "F", "C", "D"}) {
            auto* field = Make<TWField>(footer, QStringLiteral("wfd") + QLatin1String(name));
            field->SetDataSource(&sumSource);
            field->SetDataField(QLatin1String(name));
        }
        // Bound to another data source: the shown text, not a sum.
        auto* other = Make<TWField>(footer, QStringLiteral("wfdMasik"));
        // This source is the fixture's own query. The report moves only through its own rows, so
        // the query opened below stays on its first one and the field shows 1 000.50.
        other->SetDataSource(&source);
        other->SetDataField(QStringLiteral("OSSZEG"));
        query.Open();
        sums.Open();
        report->WriteReportData(QStringLiteral("osszeg"));
        // The integers give 7 - 2 = 5 and the currency column 999999.99 + 0.01 = 1 000 000.00. In
        // binary floating point 0.1 + 0.2 is slightly more than 0.3, yet the short text 0.3 is
        // expected. The string and the date come from the last row.
        EXPECT_EQ(DataLines(DataFile(QStringLiteral("osszeg"))),
                  (QStringList{QStringLiteral("<GROUP ID=\"WGroup1\">"), QStringLiteral("<FOOTER ID=\"WFooter1\">"),
                               QStringLiteral("wfdS=b"), QStringLiteral("wfdI=5"),
                               QStringLiteral("wfdF=0.3"), QStringLiteral("wfdC=1 000 000.00"),
                               QStringLiteral("wfdD=2004.03.16"), QStringLiteral("wfdMasik=1 000.50"),
                               QStringLiteral("</FOOTER>"), QStringLiteral("</GROUP>"), QStringLiteral("</REPORT>")}));
        EXPECT_TRUE(dialogs.shown().empty());
        // The report is a child of the fixture's dialog and would outlive this test's query and
        // source. It is deleted while both still exist; Qt then takes it off the dialog's list of
        // children.
        delete report;
    }
}

// Fields beyond the 151st are not summed.
TEST_F(ReportOverQuery, OnlyTheFirst151FieldsAreSummed)
{
    // Builds "1 AS c1" up to "152 AS c152", where arg replaces both places of %1. Each column
    // holds its own number, so a value read from the wrong column is noticed, and a SELECT without
    // a table gives exactly one row.
    QStringList columns;
    for (int i = 0; i < 152; ++i)
        columns << QStringLiteral("%1 AS c%1").arg(i + 1);
    TUniSQLQuery wide;
    wide.SetDatabase(db.get());
    wide.SetSQL({QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))});
    DataSource wideSource(&wide);
    ScriptedDialogs dialogs;
    auto* report = Make<TWreport>(&dialog, QStringLiteral("WReport1"));
    report->Datasource = &wideSource;
    report->Printer = &printer;
    auto* group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
    group->Datasource = &wideSource;
    auto* footer = Make<TWFooter>(group, QStringLiteral("WFooter1"));
    // The first field, the last one that is summed and the first one beyond the limit.
    for (const char* name : {"c1", "c151", "c152"}) {
        auto* field = Make<TWField>(footer, QStringLiteral("wfd") + QLatin1String(name));
        field->SetDataSource(&wideSource);
        field->SetDataField(QLatin1String(name));
    }
    wide.Open();
    report->WriteReportData(QStringLiteral("szeles"));
    const QStringList lines = DataLines(DataFile(QStringLiteral("szeles")));
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdc1=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdc151=151")));
    // The field past the limit is still written, but as 0 and not as its value 152.
    EXPECT_TRUE(lines.contains(QStringLiteral("wfdc152=0")));
    // Deleted here because the report, owned by the fixture's dialog, points to a source that ends
    // with this function.
    delete report;
}

// The height in the data file has exactly three characters: short numbers get zeros in front, as 5
// gives 005, and longer ones keep their first three digits, as 1200 gives 120.
TEST(DetailHeight, ThreeCharacters)
{
    const std::vector<std::pair<int, QString>> cases{{5, QStringLiteral("005")},    {57, QStringLiteral("057")},
                                                     {137, QStringLiteral("137")},  {0, QStringLiteral("000")},
                                                     {1200, QStringLiteral("120")}, {1000, QStringLiteral("100")}};
    for (const auto& [height, text] : cases)
        EXPECT_EQ(DetailHeightText(height), text) << height;
}

// --- Structure checks ----------------------------------------------------------

struct Shown {
    // Caption and text are all that the structure checks compare of a message box; the icon and
    // buttons are the same for each and are checked in ShownBoxes.
    QString caption;
    QString text;
    // Lets whole vectors of boxes be compared, which checks their number and order as well.
    bool operator==(const Shown&) const = default;
};

// Used by the test framework to print the boxes readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.caption.toStdString() << " | " << shown.text.toStdString();
}

// Reduces the recorded boxes to caption and text, and checks on the way that each has no icon and
// only an OK button. The checks are the non-fatal kind because the fatal ones cannot be used in a
// function that returns a value.
std::vector<Shown> ShownBoxes(const ScriptedDialogs& dialogs)
{
    std::vector<Shown> shown;
    for (const MessageBoxRequest& request : dialogs.shown()) {
        EXPECT_EQ(request.icon, DialogIcon::None);
        EXPECT_EQ(request.buttons, OkButton);
        shown.push_back({request.caption, request.text});
    }
    return shown;
}

// A sound tree: root, main group with header, detail and footer.
struct Tree {
    // No data source and no fields: the structure checks need only the bands and their parents.
    // The dialog owns everything created here.
    explicit Tree(QWidget* dialog)
    {
        report = Make<TWreport>(dialog, QStringLiteral("WReport1"));
        group = Make<TWGroup>(report, QStringLiteral("WGroup1"));
        header = Make<TWHeader>(group, QStringLiteral("WHeader1"));
        detail = Make<TWDetail>(group, QStringLiteral("WDetail1"));
        footer = Make<TWFooter>(group, QStringLiteral("WFooter1"));
    }
    TWreport* report;
    TWGroup* group;
    TWHeader* header;
    TWDetail* detail;
    TWFooter* footer;
};

// One case of the table: a name for the failure trace, a change made to a sound tree, and the
// boxes expected from it in their order.
struct BrokenTree {
    const char* what;
    std::function<void(Tree&)> damage;
    std::vector<Shown> expected;
};

// Each case gets a new folder, printer, dialog and tree, so no fault carries over into the next
// one. The first case changes nothing and proves that the tree itself gives no box.
TEST(ReportStructure, EveryFaultIsShownAndTheRunGoesOn)
{
    const QString group = QStringLiteral("Group Hiba");
    const QString report = QStringLiteral("Report Hiba");
    const QString band = QStringLiteral("ReportHeader Hiba");
    const QString hiba = QStringLiteral("Hiba");
    const std::vector<BrokenTree> cases{
        {"sound", [](Tree&) {}, {}},
        {"two page headers",
         [](Tree& t) {
             SetTag(Make<TWHeader>(t.report, QStringLiteral("WPH1")), kTagPageHeader);
             SetTag(Make<TWHeader>(t.report, QStringLiteral("WPH2")), kTagPageHeader);
         },
         {{report, QStringLiteral("Több PageHeader van!")}}},
        {"two page footers",
         [](Tree& t) {
             SetTag(Make<TWFooter>(t.report, QStringLiteral("WPF1")), kTagPageFooter);
             // A TWHeader with the footer's tag: it counts as the second page footer, so the tag
             // decides the role of a page band and not its class.
             SetTag(Make<TWHeader>(t.report, QStringLiteral("WPF2")), kTagPageFooter);
         },
         {{report, QStringLiteral("Több PageFooter van!")}}},
        {"second main group", [](Tree& t) { Make<TWGroup>(t.report, QStringLiteral("WGroup9")); },
         {{report, QStringLiteral("Több MainGroup van!")}}},
        {"detail on the root", [](Tree& t) { Make<TWDetail>(t.report, QStringLiteral("WDetail9")); },
         {{report, QStringLiteral("Nem megengedett elem: WDetail9")}}},
        {"label on the root", [](Tree& t) { Make<TWLabel>(t.report, QStringLiteral("WLabel9")); },
         {{report, QStringLiteral("Nem megengedett elem: WLabel9")}}},
        {"band in a page header",
         [](Tree& t) {
             auto* page = Make<TWHeader>(t.report, QStringLiteral("WPH1"));
             SetTag(page, kTagPageHeader);
             // Fields, labels and page numbers are allowed in a page band, so of the four children
             // only the detail is reported.
             Make<TWField>(page, QStringLiteral("wfdA"));
             Make<TWLabel>(page, QStringLiteral("WLabelA"));
             Make<TWPageNo>(page, QStringLiteral("WPageNoA"));
             Make<TWDetail>(page, QStringLiteral("WDetail9"));
         },
         {{band, QStringLiteral("Nem megengedett elem: WDetail9")}}},
        {"group in a page footer",
         [](Tree& t) {
             auto* page = Make<TWFooter>(t.report, QStringLiteral("WPF1"));
             SetTag(page, kTagPageFooter);
             Make<TWGroup>(page, QStringLiteral("WGroup9"));
         },
         {{band, QStringLiteral("Nem megengedett elem: WGroup9")}}},
        {"two group headers", [](Tree& t) { Make<TWHeader>(t.group, QStringLiteral("WHeader9")); },
         {{hiba, QStringLiteral("Több group header!")}}},
        {"two group footers", [](Tree& t) { Make<TWFooter>(t.group, QStringLiteral("WFooter9")); },
         {{hiba, QStringLiteral("Több group Footer!")}}},
        {"two details", [](Tree& t) { Make<TWDetail>(t.group, QStringLiteral("WDetail9")); },
         {{hiba, QStringLiteral("Több Detail!")}}},
        {"two subgroups and a detail",
         [](Tree& t) {
             // The tree's own detail is still there, so two boxes follow: one for the second
             // subgroup and one for having a subgroup beside a detail.
             Make<TWGroup>(t.group, QStringLiteral("WGroupA"));
             Make<TWGroup>(t.group, QStringLiteral("WGroupB"));
         },
         {{hiba, QStringLiteral("Több SubGroup!")}, {group, QStringLiteral("nem lehet SubGroup és Detail együtt!")}}},
        {"element right in a group", [](Tree& t) { Make<TWField>(t.group, QStringLiteral("wfdX")); },
         {{group, QStringLiteral("Nem megengedett elem: wfdX")}}},
        {"page band in a group",
         [](Tree& t) { SetTag(Make<TWHeader>(t.group, QStringLiteral("WPH1")), kTagPageHeader); },
         {{group, QStringLiteral("Nem megengedett elem: WPH1")}}},
        {"page number and band in a detail",
         [](Tree& t) {
             Make<TWField>(t.detail, QStringLiteral("wfdOk"));
             Make<TWLabel>(t.detail, QStringLiteral("WLabelOk"));
             // A page number is refused in a detail, although a page band accepts it. The two
             // faults are reported in the order of the children.
             Make<TWPageNo>(t.detail, QStringLiteral("WPageNo9"));
             Make<TWHeader>(t.detail, QStringLiteral("WHeader9"));
         },
         {{band, QStringLiteral("Nem megengedett elem: WPageNo9")}, {band, QStringLiteral("Nem megengedett elem: WHeader9")}}},
        {"faults of a subgroup",
         [](Tree& t) {
             // The detail has to go first, or the new subgroup beside it would add a box of its
             // own.
             delete t.detail;
             auto* sub = Make<TWGroup>(t.group, QStringLiteral("WGroup2"));
             auto* detail = Make<TWDetail>(sub, QStringLiteral("WDetail2"));
             // Created before the second footer but reported after it: the group's own bands are
             // checked before the contents of each band.
             Make<TWPageNo>(detail, QStringLiteral("WPageNo2"));
             Make<TWFooter>(sub, QStringLiteral("WFooter2"));
             Make<TWFooter>(sub, QStringLiteral("WFooter3"));
         },
         {{hiba, QStringLiteral("Több group Footer!")}, {band, QStringLiteral("Nem megengedett elem: WPageNo2")}}},
    };
    for (const BrokenTree& broken : cases) {
        SCOPED_TRACE(broken.what);
        TempFolder folder;
        TWRPrinterPF printer;
        printer.OutputFolder = folder.path();
        QWidget dialog;
        Tree tree(&dialog);
        tree.report->Printer = &printer;
        broken.damage(tree);
        // Set up after the damage and before the run, so the recorded boxes all come from
        // WriteReportData.
        ScriptedDialogs dialogs;
        tree.report->WriteReportData(QStringLiteral("r"));
        EXPECT_EQ(ShownBoxes(dialogs), broken.expected);
        // The run went on to the end of the file.
        EXPECT_TRUE(ReadFileBytes(folder.file(QStringLiteral("r.xml"))).endsWith("</GROUP>\r\n</REPORT>\r\n"));
    }
}

// When a kind occurs twice, the one created first is used and the later one is left out of the
// file. The boxes shown for these faults are checked in the test above, not here.
TEST(ReportStructure, TheFirstBandOfEachKindStays)
{
    TempFolder folder;
    TWRPrinterPF printer;
    printer.OutputFolder = folder.path();
    QWidget dialog;
    Tree tree(&dialog);
    tree.report->Printer = &printer;
    Make<TWHeader>(tree.group, QStringLiteral("WHeader9"));
    Make<TWGroup>(tree.report, QStringLiteral("WGroup9"));
    auto* sub = Make<TWGroup>(tree.group, QStringLiteral("WGroup2"));
    Make<TWDetail>(sub, QStringLiteral("WDetail2"));
    ScriptedDialogs dialogs;
    // The bands are looked up at this call, so the pointers can be checked between it and
    // EndReportData.
    tree.report->BeginReportData(QStringLiteral("r"));
    EXPECT_EQ(tree.report->MainGroup, tree.group);
    EXPECT_EQ(tree.group->Header, tree.header);
    EXPECT_EQ(tree.group->SubGroup, sub);
    EXPECT_EQ(tree.group->Detail, tree.detail);
    // The subgroup wins over the detail.
    tree.group->ProcessRecord(&printer);
    tree.report->EndReportData();
    // WHeader9, WGroup9 and WDetail1 do not appear. The subgroup's own detail is written in the
    // place of the main group's, and the subgroup is closed before the main footer.
    EXPECT_EQ(DataLines(ReadFileBytes(folder.file(QStringLiteral("r.xml")))),
              (QStringList{QStringLiteral("<GROUP ID=\"WGroup1\">"), QStringLiteral("<HEADER ID=\"WHeader1\">"),
                           QStringLiteral("</HEADER>"), QStringLiteral("<GROUP ID=\"WGroup2\">"),
                           QStringLiteral("<DETAIL ID=\"WDetail2\" height=\"025\">"), QStringLiteral("</DETAIL>"),
                           QStringLiteral("</GROUP>"), QStringLiteral("<FOOTER ID=\"WFooter1\">"),
                           QStringLiteral("</FOOTER>"), QStringLiteral("</GROUP>"), QStringLiteral("</REPORT>")}));
}

} // namespace
} // namespace karvo::test
