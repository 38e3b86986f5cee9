/*
 * Fills report templates from line-based data files and checks the placed pages, the CSV and XML
 * output, and the messages shown. A typical test builds or loads a template model, writes a data
 * file to a temporary folder, passes both to RunFill and inspects the FillResult: the engine holds
 * the pages, the log records what the window was told, and the warnings name unusable pictures.
 * Template sizes are in pixels and page positions in millimetres; down the page one pixel is 0.25
 * mm, and the expected page breaks follow from that. CSV mode writes TMP.csv beside the data file,
 * so those tests first copy their fixtures into a temporary folder.
 */
#include "tests/designer/fill_helper.h"
#include "tests/support/testsupport.h"

#include "designer/ftpreview.h"
#include "designer/laptervmain.h"
#include "designer/reportfill.h"
#include "designer/templatefile.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace karvo {
namespace {

using namespace test;
using test::DataFileLines;
using test::FillResult;
using test::PagesDump;
using test::RunFill;
using test::TextSection;

// Encodes the lines in code page 1250 and ends each with CR LF, the last one included. Accented
// text in a test's data therefore reaches the fill as single bytes, not as UTF-8.
void WriteLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1250(line) + "\r\n";
    WriteFileBytes(path, bytes);
}

// Loads a fresh copy on each call, so a test can hold a scaled and an unscaled model side by side
// and compare them.
TemplateModel LoadFixtureTemplate(TemplateScale scale = {})
{
    TemplateModel model;
    LoadTemplatePair(model, FixturePath(QStringLiteral("designer/fill/report.frm")), scale, {});
    return model;
}

// Decodes as UTF-8, unlike the data files, which are in code page 1250. Expected page dumps must
// be saved as UTF-8 or their accented texts will not match.
QString FixtureText(const QString& relative)
{
    return QString::fromUtf8(ReadFileBytes(FixturePath(relative)));
}

// The texts of the page's text elements, in page order.
QStringList Texts(const TPage& page)
{
    QStringList texts;
    for (const TElem& element : page.elements) {
        // Lines, picture frames and pictures are passed over, so tests built on this list see just
        // the wording and its order, not the positions.
        if (element.kind == kElemText)
            texts.append(element.text);
    }
    return texts;
}

// Compares the whole dump as one string, so any change to a position, font or element order in the
// fill shows up here. The template, the data file and the .pages file belong together: change one
// and the dump has to be worked out again.
TEST(ReportFill, FixtureReportBecomesTheExpectedPages)
{
    const TemplateModel model = LoadFixtureTemplate();
    FillResult result;
    RunFill(result, model, FixturePath(QStringLiteral("designer/fill/report.xml")));
    EXPECT_EQ(PagesDump(*result.engine).toStdString(),
              FixtureText(QStringLiteral("designer/fill/report.pages")).toStdString());
}

// The template pair and the data file as the cash book's report writer
// writes them for the period report.
TEST(ReportFill, CashBookReportWriterOutputFillsTheExpectedPagesAndCsv)
{
    TemplateModel model;
    LoadTemplatePair(model, FixturePath(QStringLiteral("cashbook/wreport/penzjel.frm")), {}, {});
    TempFolder folder;
    const QString data = folder.file(QStringLiteral("penzjel.xml"));
    // The data file is copied because the CSV run further down writes TMP.csv into the folder the
    // data file is in; run from the fixture folder, it would leave its output among the fixtures.
    QFile::copy(FixturePath(QStringLiteral("cashbook/wreport/penzjel.xml")), data);
    FillResult result;
    RunFill(result, model, data);
    EXPECT_EQ(PagesDump(*result.engine).toStdString(),
              FixtureText(QStringLiteral("designer/fill/penzjel.pages")).toStdString());
    EXPECT_EQ(result.engine->ReportTitle, QString());
    EXPECT_EQ(result.log->emailEmphasized, 0);
    // The second run uses the same result and data file but switches to CSV, so the cash book's
    // output is checked in both forms from one template.
    RunFill(result, model, data, QStringLiteral("CSV"));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("TMP.csv"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/fill/penzjel.csv"))));
}

// Covers what a fill leaves behind besides the pages: the title, e-mail and fax taken from the
// info line, the email emphasis switched on once, the busy state ended, the view back on page 0
// and both export callbacks set. The warning list is compared whole, so a second mention of the
// same missing picture fails the test.
TEST(ReportFill, FixtureReportNamesTheMissingPictureOnceAndKeepsTheInfoLine)
{
    const TemplateModel model = LoadFixtureTemplate();
    FillResult result;
    RunFill(result, model, FixturePath(QStringLiteral("designer/fill/report.xml")));
    EXPECT_EQ(result.warnings, QStringList{QStringLiteral("A kép nem található: logo.bmp")});
    EXPECT_EQ(result.engine->ReportTitle, QStringLiteral("Pénztárjelentés"));
    EXPECT_EQ(result.engine->ReportEmail, QStringLiteral("iroda@pelda.hu"));
    EXPECT_EQ(result.engine->ReportFax, QStringLiteral("1234"));
    EXPECT_EQ(result.log->emailEmphasized, 1);
    EXPECT_FALSE(result.log->busy);
    EXPECT_EQ(result.log->statuses.last(), QStringLiteral("Feldolgozva."));
    EXPECT_EQ(result.engine->CurrentPage, 0);
    EXPECT_TRUE(result.engine->XmlExport);
    EXPECT_TRUE(result.engine->CsvExport);
}

// Loads the template enlarged by 1.25 and hands the same factor to the fill, which has to take it
// out again. Both dumps must match to the character, so rounding left over from the scaling would
// show.
TEST(ReportFill, FixtureFillDoesNotDependOnTheFormScale)
{
    FillResult plain;
    RunFill(plain, LoadFixtureTemplate(), FixturePath(QStringLiteral("designer/fill/report.xml")));
    const TemplateScale scale{1.25, 1.25};
    const TemplateModel scaled = LoadFixtureTemplate(scale);
    // Proves that the scale really changed the model. Were the heights equal, the comparison at
    // the end would pass without testing anything. It needs the fixture to have at least three
    // sections.
    ASSERT_NE(scaled.Sections[2].height, LoadFixtureTemplate().Sections[2].height);
    FillResult result;
    RunFill(result, scaled, FixturePath(QStringLiteral("designer/fill/report.xml")), QStringLiteral("GR"), scale);
    EXPECT_EQ(PagesDump(*result.engine).toStdString(), PagesDump(*plain.engine).toStdString());
}

TEST(ReportFill, CsvModeWritesTheExpectedFileBesideTheDataFile)
{
    TempFolder folder;
    QFile::copy(FixturePath(QStringLiteral("designer/fill/report.xml")), folder.file(QStringLiteral("report.xml")));
    // Left in place on purpose: the run has to replace an earlier TMP.csv, not append to it.
    WriteFileBytes(folder.file(QStringLiteral("TMP.csv")), "old content that must go\r\n");
    FillResult result;
    RunFill(result, LoadFixtureTemplate(), folder.file(QStringLiteral("report.xml")), QStringLiteral("CSV"));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("TMP.csv"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/fill/report.csv"))));
    // A CSV run leaves the engine's pages alone.
    EXPECT_TRUE(result.engine->Pages.empty());
    // Either no status was set or the last one was cleared. The isEmpty test has to come first,
    // because last() may not be called on an empty list.
    EXPECT_TRUE(result.log->statuses.isEmpty() || result.log->statuses.last().isEmpty());
}

// A row starts with the section name, then has one cell per text block, each cell closed by a
// semicolon; the LINE_1 block gives no cell. In the first detail PageNo has no value, so its
// caption stays as [PageNo] instead of becoming a page number. In the second, the lower-case key
// osszeg still fills [OSSZEG], 1"2 becomes 1'2, and RESET is written out as plain text.
TEST(ReportFill, CsvCellsFollowTheBracketRuleAndTurnQuotesIntoApostrophes)
{
    TempFolder folder;
    TemplateModel model;
    TemplateSection detail = TextSection(QStringLiteral("WDetail1"), 40, QStringLiteral("Total"));
    // Taken by value, since push_back may move the blocks and leave a reference to the first one
    // dangling. The copy is pushed twice with different captions, so two blocks share the name
    // MEZO_1 and both still get a cell.
    TemplateBlock amount = detail.blocks[0];
    amount.name = QStringLiteral("MEZO_1");
    amount.caption = QStringLiteral("[OSSZEG]");
    detail.blocks.push_back(amount);
    amount.caption = QStringLiteral("[PageNo]");
    detail.blocks.push_back(amount);
    TemplateBlock line;
    line.name = QStringLiteral("LINE_1");
    detail.blocks.push_back(line);
    model.Sections.push_back(detail);
    WriteLines(folder.file(QStringLiteral("lista.xml")),
               DataFileLines({QStringLiteral("<GROUP ID=\"G\">"), QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"040\">"),
                              QStringLiteral("OSSZEG=12"), QStringLiteral("</DETAIL>"),
                              QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"040\">"),
                              QStringLiteral("osszeg=1\"2"), QStringLiteral("PageNo=RESET"), QStringLiteral("</DETAIL>"),
                              QStringLiteral("</GROUP>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("lista.xml")), QStringLiteral("CSV"));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("TMP.csv"))),
              QByteArray("\"WDetail1\";\"Total\";\"12\";\"[PageNo]\";\r\n"
                         "\"WDetail1\";\"Total\";\"1'2\";\"RESET\";\r\n"));
}

// One section per row of data, the page and top of its text after the fill.
struct Placement {
    // Counted from 0, with -1 when the text was not found.
    int page;
    // Millimetres from the top of the page, not template pixels.
    double y1;
};

// Returns the first match in page order, so the text looked for should occur once in the report.
// When nothing matches, both members are -1, which equals no real page and makes the caller's
// comparison fail.
Placement PlacementOf(const TFtPreview& engine, const QString& text)
{
    for (size_t page = 0; page < engine.Pages.size(); ++page) {
        for (const TElem& element : engine.Pages[page].elements) {
            if (element.kind == kElemText && element.text == text)
                return {static_cast<int>(page), element.y1};
        }
    }
    return {-1, -1};
}

// Builds the three lines of one detail that sets the value v. The height attribute is fixed at 040
// whatever the template says, because the fill places sections by the template's height: a 920
// pixel section written with 040 still moves the next one down to 230 mm.
QStringList DetailLines(const QString& section, const QString& value)
{
    return {QStringLiteral("<DETAIL ID=\"") + section + QStringLiteral("\" height=\"040\">"), QStringLiteral("v=") + value, QStringLiteral("</DETAIL>")};
}

// A filler section brings the position to a known height and the section after it either fits or
// opens page 1. Portrait pages take 260 mm: 230 + 30 just fits, 230 + 40 does not. The minimum
// space is in millimetres, not pixels, and counts in place of a smaller height: 215 + 45 fits
// although the section is 10 mm high, 215 + 50 breaks. On landscape pages 175 + 5 = 180 mm fits
// and 175 + 10 breaks.
TEST(ReportFill, PageBreaksAtTheLimitAndForTheMinimumSpace)
{
    struct Case {
        const char* what;
        int fillerHeight; // pixels: the filler sets y
        int height;       // pixels of the section tested
        int minSpace;
        // Pixels; the template's width decides the orientation, 700 giving portrait pages and 1000
        // landscape ones.
        int width;
        int expectedPage;
    };
    const Case cases[] = {
        {"40 mm at 230 mm breaks", 920, 160, 0, 700, 1},
        {"30 mm at 230 mm fits exactly", 920, 120, 0, 700, 0},
        {"minspace 50 at 215 mm breaks", 860, 40, 50, 700, 1},
        {"minspace 45 at 215 mm fits", 860, 40, 45, 700, 0},
        {"landscape: 10 mm at 175 mm breaks", 700, 40, 0, 1000, 1},
        {"landscape: 5 mm at 175 mm fits", 700, 20, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        TemplateModel model;
        model.Sections.push_back(TextSection(QStringLiteral("Filler"), c.fillerHeight, QStringLiteral("[v]"), 0, c.width));
        model.Sections.push_back(TextSection(QStringLiteral("Tested"), c.height, QStringLiteral("[v]"), c.minSpace, c.width));
        QStringList body{QStringLiteral("<GROUP ID=\"G\">")};
        body += DetailLines(QStringLiteral("Filler"), QStringLiteral("filler"));
        body += DetailLines(QStringLiteral("Tested"), QStringLiteral("tested"));
        body.append(QStringLiteral("</GROUP>"));
        WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
        FillResult result;
        RunFill(result, model, folder.file(QStringLiteral("d.xml")));
        const Placement tested = PlacementOf(*result.engine, QStringLiteral("tested"));
        EXPECT_EQ(tested.page, c.expectedPage);
        // On page 0 the section starts where the filler ended, for example 920 * 0.25 = 230 mm.
        // After a break it starts at 0, since the data has no headers to repeat above it.
        EXPECT_DOUBLE_EQ(tested.y1, c.expectedPage == 0 ? c.fillerHeight * 0.25 : 0.0);
        EXPECT_EQ(result.engine->Landscape, c.width > 700);
    }
}

// Two data files must give the same single page. In the first the header has no closing line, so
// the detail that opens page 1 has to print it. In the second the closing line has already printed
// it, and the detail must not print it again.
TEST(ReportFill, ReportHeaderOpensPageOneOnlyWhenNotAlreadyPrinted)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("Head"), 40, QStringLiteral("head")));
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("[v]")));
    // The report header's block comes first but is printed at its closing
    // line; a detail that opens page 1 first brings the header with it.
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<HEADER ID=\"Head\">"), QStringLiteral("<GROUP ID=\"G\">"),
                              QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("v=one"),
                              QStringLiteral("</DETAIL>"), QStringLiteral("</GROUP>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    ASSERT_EQ(result.engine->Pages.size(), 1u);
    EXPECT_EQ(Texts(result.engine->Pages[0]), (QStringList{QStringLiteral("head"), QStringLiteral("one")}));

    WriteLines(folder.file(QStringLiteral("e.xml")),
               DataFileLines({QStringLiteral("<HEADER ID=\"Head\">"), QStringLiteral("</HEADER>"),
                              QStringLiteral("<GROUP ID=\"G\">"), QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"),
                              QStringLiteral("v=one"), QStringLiteral("</DETAIL>"), QStringLiteral("</GROUP>")}));
    FillResult second;
    RunFill(second, model, folder.file(QStringLiteral("e.xml")));
    ASSERT_EQ(second.engine->Pages.size(), 1u);
    EXPECT_EQ(Texts(second.engine->Pages[0]), (QStringList{QStringLiteral("head"), QStringLiteral("one")}));
}

// H1 and H2 take 10 mm each and a detail 120 mm, so two headers and two details fill a page
// exactly: 10 + 10 + 120 + 120 = 260. Closing the group between d3 and d4 does not change the page
// already begun, where d4 still fits. The effect appears when d5 opens the third page and brings
// only h1 with it.
TEST(ReportFill, GroupHeadersRepeatWhileTheirGroupIsOpen)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("H1"), 40, QStringLiteral("h1")));
    model.Sections.push_back(TextSection(QStringLiteral("H2"), 40, QStringLiteral("h2")));
    model.Sections.push_back(TextSection(QStringLiteral("D"), 480, QStringLiteral("[v]"))); // 120 mm
    QStringList body{QStringLiteral("<GROUP ID=\"G\">"), QStringLiteral("<HEADER ID=\"H1\">"), QStringLiteral("</HEADER>"),
                     QStringLiteral("<HEADER ID=\"H2\">"), QStringLiteral("</HEADER>")};
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d1"));
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d2"));
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d3"));
    body.append(QStringLiteral("</GROUP>")); // takes only H2 off the repeat list
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d4"));
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d5"));
    body.append(QStringLiteral("</GROUP>")); // unmatched: ignored
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d6"));
    WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    ASSERT_EQ(result.engine->Pages.size(), 3u);
    EXPECT_EQ(Texts(result.engine->Pages[0]),
              (QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("d1"), QStringLiteral("d2")}));
    EXPECT_EQ(Texts(result.engine->Pages[1]),
              (QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("d3"), QStringLiteral("d4")}));
    EXPECT_EQ(Texts(result.engine->Pages[2]),
              (QStringList{QStringLiteral("h1"), QStringLiteral("d5"), QStringLiteral("d6")}));
}

// Each header is 275 mm high and cannot fit even on an empty page of 260 mm. A section that found
// no room after a break and simply broke again would add pages without end. Instead each one is
// placed once per page regardless: h2 opens the second page below the repeated h1, and d1 and d2
// each open another page below both headers.
TEST(ReportFill, HeadersTallerThanAPageArePlacedOnceAndTheFillGoesOn)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("H1"), 1100, QStringLiteral("h1"))); // 275 mm
    model.Sections.push_back(TextSection(QStringLiteral("H2"), 1100, QStringLiteral("h2")));
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("[v]")));
    QStringList body{QStringLiteral("<GROUP ID=\"G\">"), QStringLiteral("<HEADER ID=\"H1\">"), QStringLiteral("</HEADER>"),
                     QStringLiteral("<HEADER ID=\"H2\">"), QStringLiteral("</HEADER>")};
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d1"));
    body += DetailLines(QStringLiteral("D"), QStringLiteral("d2"));
    body.append(QStringLiteral("</GROUP>"));
    WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    ASSERT_EQ(result.engine->Pages.size(), 4u);
    EXPECT_EQ(Texts(result.engine->Pages[0]), QStringList{QStringLiteral("h1")});
    EXPECT_EQ(Texts(result.engine->Pages[1]), (QStringList{QStringLiteral("h1"), QStringLiteral("h2")}));
    EXPECT_EQ(Texts(result.engine->Pages[2]), (QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("d1")}));
    EXPECT_EQ(Texts(result.engine->Pages[3]), (QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("d2")}));
}

// Pins how a caption in brackets finds its value. Names match without regard to case, a later line
// for the same name wins, and a line is split at its first equals sign, so A=B=C gives B=C. Blanks
// belong to the name: "A =" fills [A ] but not [A]. A field without a value keeps its brackets,
// and a caption that does not start with a bracket is left alone even when a line names it.
TEST(ReportFill, ValueLinesAndBracketedCaptions)
{
    struct Case {
        const char* caption;
        QStringList values;
        const char* expected;
    };
    // Longer than the 200 characters a filled text may have; the last check in this test expects
    // it cut to that length. The detail used there stands outside any group and is placed all the
    // same.
    const QString long250 = QString(250, u'x');
    const Case cases[] = {
        {"[NEV]", {}, "[NEV]"},
        {"[NEV]x", {}, "[NEV]]"},
        {"[NEV]", {QStringLiteral("nev=Kis")}, "Kis"},
        {"[NEV]", {QStringLiteral("NEV=Kis"), QStringLiteral("Nev=Nagy")}, "Nagy"},
        {"[A]", {QStringLiteral("A=B=C")}, "B=C"},
        {"[A ]", {QStringLiteral("A =blank kept")}, "blank kept"},
        {"[A]", {QStringLiteral("A =blank kept")}, "[A]"},
        {"[A]", {QStringLiteral("no equals sign")}, "[A]"},
        {"plain text", {QStringLiteral("plain text=x")}, "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TempFolder folder;
        TemplateModel model;
        model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QString::fromUtf8(c.caption)));
        QStringList body{QStringLiteral("<GROUP ID=\"G\">"), QStringLiteral("<DETAIL ID=\"D\" height=\"040\">")};
        body += c.values;
        body += {QStringLiteral("</DETAIL>"), QStringLiteral("</GROUP>")};
        WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
        FillResult result;
        RunFill(result, model, folder.file(QStringLiteral("d.xml")));
        ASSERT_EQ(result.engine->Pages.size(), 1u);
        EXPECT_EQ(Texts(result.engine->Pages[0]), QStringList{QString::fromUtf8(c.expected)});
    }
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("[L]")));
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("L=") + long250, QStringLiteral("</DETAIL>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    EXPECT_EQ(Texts(result.engine->Pages.at(0)), QStringList{QString(200, u'x')});
}

// Details of 200 mm never share a page, so each of the six prints the number of its own page,
// right-aligned in four characters. The fourth sets PageNo=RESET and starts again at 1. The sixth
// sets PageNo=12345, which is neither printed nor taken as a new start: the count goes on to 3.
TEST(ReportFill, PageNumbersAndTheirReset)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 800, QStringLiteral("[PageNo]"))); // 200 mm
    QStringList body{QStringLiteral("<GROUP ID=\"G\">")};
    for (int i = 0; i < 3; ++i)
        body += DetailLines(QStringLiteral("D"), QString());
    body += {QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("PageNo=RESET"), QStringLiteral("</DETAIL>")};
    body += DetailLines(QStringLiteral("D"), QString());
    body += {QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("PageNo=12345"), QStringLiteral("</DETAIL>")};
    body.append(QStringLiteral("</GROUP>"));
    WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    QStringList numbers;
    for (const TPage& page : result.engine->Pages)
        numbers += Texts(page);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("   1"), QStringLiteral("   2"), QStringLiteral("   3"),
                                    QStringLiteral("   1"), QStringLiteral("   2"), QStringLiteral("   3")}));
}

// Attributes are searched for from left to right, each after the one before. With Email ahead of
// Title, the title is found but the e-mail already lies behind the search, so it stays empty, and
// so does the fax.
TEST(ReportFill, InfoLineAttributesAreFoundOnlyInTheirOrder)
{
    struct Case {
        const char* line;
        const char* title;
        const char* email;
        const char* fax;
    };
    const Case cases[] = {
        {"<info Title=\"T\" Email=\"e\" Fax=\"f\">", "T", "e", "f"},
        {"<info Email=\"e\" Title=\"T\">", "T", "", ""},
        {"<info Title=\"\" Email=\"\" Fax=\"\">", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempFolder folder;
        TemplateModel model;
        model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("[v]")));
        // The line after the info line is dropped unread, even a value line.
        WriteLines(folder.file(QStringLiteral("d.xml")),
                   {QStringLiteral("<REPORT>"), QString::fromUtf8(c.line), QStringLiteral("v=dropped"),
                    QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("</DETAIL>"),
                    QStringLiteral("</REPORT>")});
        FillResult result;
        result.engine = std::make_unique<TFtPreview>();
        RunFill(result, model, folder.file(QStringLiteral("d.xml")));
        EXPECT_EQ(result.engine->ReportTitle, QString::fromUtf8(c.title));
        EXPECT_EQ(result.engine->ReportEmail, QString::fromUtf8(c.email));
        EXPECT_EQ(result.engine->ReportFax, QString::fromUtf8(c.fax));
        // The caption keeps its brackets because v=dropped, the line right after the info line,
        // was never read as a value. Had it been read, the text would be "dropped".
        EXPECT_EQ(Texts(result.engine->Pages.at(0)), QStringList{QStringLiteral("[v]")});
    }
}

// Three details yield one text. X names no section and is skipped; so is the lower-case d, because
// section names are compared with case, unlike the names on value lines. D matches two sections
// and the later one is used.
TEST(ReportFill, TheLastSectionOfANameIsUsedAndUnknownSectionsAreSkipped)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("first")));
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("second")));
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<DETAIL ID=\"X\" height=\"040\">"), QStringLiteral("</DETAIL>"),
                              QStringLiteral("<DETAIL ID=\"d\" height=\"040\">"), QStringLiteral("</DETAIL>"),
                              QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("</DETAIL>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    ASSERT_EQ(result.engine->Pages.size(), 1u);
    EXPECT_EQ(Texts(result.engine->Pages[0]), QStringList{QStringLiteral("second")});
}

// Across the page a pixel is 0.3 mm and down the page 0.25 mm, and the filler puts the section's
// top at 50 mm. The line thus ends at 645 * 0.3 = 193.5 and lies at 50 + 10 * 0.25 = 52.5. The
// picture spans 30 to 60 across and 60 to 80 down, from (40 + 80) * 0.25 = 30 below the top.
TEST(ReportFill, LineAndPictureBlocksAndFontFallback)
{
    TempFolder folder;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.file(QStringLiteral("kep.bmp")), "BMP"));
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("Filler"), 200)); // 50 mm
    TemplateSection section = TextSection(QStringLiteral("D"), 400, QStringLiteral("zero size"));
    // A font without a height falls back to size 8, as the Arial|8 in the expected dump shows.
    section.blocks[0].font.height = 0;
    TemplateBlock line;
    line.name = QStringLiteral("LINE_1");
    line.left = 0, line.top = 10, line.width = 645, line.height = 2;
    section.blocks.push_back(line);
    TemplateBlock image;
    image.name = QStringLiteral("IMG_1");
    image.caption = folder.file(QStringLiteral("kep.bmp"));
    image.left = 100, image.top = 40, image.width = 100, image.height = 80;
    // The border becomes an element of its own with the picture's rectangle, listed before the
    // picture so that the picture follows it in drawing order; its width of 3 appears only there.
    image.border = true, image.borderWidth = 3;
    section.blocks.push_back(image);
    model.Sections.push_back(section);
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<DETAIL ID=\"Filler\" height=\"040\">"), QStringLiteral("</DETAIL>"),
                              QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("</DETAIL>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    ASSERT_EQ(result.engine->Pages.size(), 1u);
    QStringList dump;
    for (const TElem& element : result.engine->Pages[0].elements)
        dump.append(test::ElemDump(element));
    const QString picturePath = folder.file(QStringLiteral("kep.bmp"));
    EXPECT_EQ(dump, (QStringList{
                        QStringLiteral("2|zero size|3|50|63|54|Arial|8|0|0|L|0"),
                        QStringLiteral("3||0|52.5|193.5|52.5||2|0|0|L|0"),
                        QStringLiteral("4||30|60|60|80||3|0|0|L|0"),
                        QStringLiteral("5|") + picturePath + QStringLiteral("|30|60|60|80||0|0|0|L|0"),
                    }));
    EXPECT_TRUE(result.warnings.isEmpty());
}

// Three captions name things that exist but are not plain files: a FIFO, a link to it and a
// folder. Opening a FIFO for reading waits until a writer appears, so the fill has to look at the
// file type first, and look through links when it does. The FIFO and the link are reported as
// unreadable, the folder as not found, and none leaves an element on the page.
TEST(ReportFill, APictureNamingNoPlainFileIsLeftOutAndNamed)
{
    TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("cso.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, folder.file(QStringLiteral("link.bmp"))));
    // Should the fill open the FIFO, writers that come and go after ten
    // seconds end each wait, so the test fails instead of hanging.
    std::atomic<bool> filled = false;
    // From here until the join no ASSERT may be used: it would return from the test, and
    // destroying a thread that has not been joined ends the whole program. The lambda holds filled
    // by reference, which is valid because the join comes before filled goes out of scope.
    std::thread unblock([fifo, &filled] {
        for (int tenth = 0; !filled; ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (tenth < 100)
                continue;
            // With O_NONBLOCK this open fails at once when nobody is reading the FIFO, so the
            // helper thread cannot get stuck itself. If the fill is waiting, the open succeeds,
            // and the close that follows gives the reader an end of file.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    TemplateModel model;
    TemplateSection section = TextSection(QStringLiteral("D"), 400);
    for (const QString& name : {fifo, folder.file(QStringLiteral("link.bmp")), folder.path()}) {
        TemplateBlock image;
        // The count of blocks so far gives IMG_0, IMG_1 and IMG_2, so the pictures have different
        // names.
        image.name = QStringLiteral("IMG_") + QString::number(section.blocks.size());
        image.caption = name;
        image.left = 100, image.top = 40, image.width = 100, image.height = 80;
        section.blocks.push_back(image);
    }
    model.Sections.push_back(section);
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<DETAIL ID=\"D\">"), QStringLiteral("</DETAIL>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    // Must be set before the join, as the thread loops until it sees the flag; it then ends within
    // about a tenth of a second.
    filled = true;
    unblock.join();
    ASSERT_EQ(result.engine->Pages.size(), 1u);
    EXPECT_TRUE(result.engine->Pages[0].elements.empty()) << PagesDump(*result.engine).toStdString();
    EXPECT_EQ(result.warnings, (QStringList{QStringLiteral("A kép nem olvasható: ") + fifo,
                                            QStringLiteral("A kép nem olvasható: ") + folder.file(QStringLiteral("link.bmp")),
                                            QStringLiteral("A kép nem található: ") + folder.path()}));
}

// Aborted is set beforehand as a marker. A fill that really starts clears it, so finding it still
// true shows that the fill turned back before touching the engine. The status line is cleared once
// and no events are pumped.
TEST(ReportFill, MissingDataFileDoesNothing)
{
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("x")));
    FillResult result;
    result.engine = std::make_unique<TFtPreview>(std::make_unique<test::RecordingWindow>(result.log));
    result.engine->Aborted = true;
    RunFill(result, model, QStringLiteral("/nonexistent/folder/lista.xml"));
    EXPECT_TRUE(result.engine->Aborted);
    EXPECT_FALSE(result.engine->XmlExport);
    EXPECT_EQ(result.log->statuses, QStringList{QString()});
    EXPECT_EQ(result.log->pumps, 0);
}

// Details of 100 mm go two to a page, so 50 of them make 25 pages when nothing stops the fill. An
// abort must still leave usable pages: the elements are in order from top to bottom and the final
// status is set.
TEST(ReportFill, AnAbortStopsTheFillWithSortedPages)
{
    TempFolder folder;
    TemplateModel model;
    TemplateSection section = TextSection(QStringLiteral("D"), 400, QStringLiteral("[v]"));
    TemplateBlock upper = section.blocks[0];
    upper.name = QStringLiteral("TXT_upper");
    upper.caption = QStringLiteral("upper");
    upper.top = 0;
    // 20 pixels put this block 5 mm below the one added after it. The template order is therefore
    // the reverse of the order down the page, and the check on y1 fails unless the pages were
    // sorted.
    section.blocks[0].top = 20; // the first block lies below the second
    section.blocks.push_back(upper);
    model.Sections.push_back(section);
    QStringList body;
    for (int i = 0; i < 50; ++i)
        body += DetailLines(QStringLiteral("D"), QString::number(i));
    WriteLines(folder.file(QStringLiteral("d.xml")), DataFileLines(body));
    FillResult result;
    result.log->abortAfterPumps = 25;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    EXPECT_TRUE(result.engine->Aborted);
    ASSERT_FALSE(result.engine->Pages.empty());
    EXPECT_LT(result.engine->PageCount(), 25);
    EXPECT_EQ(result.log->statuses.last(), QStringLiteral("Feldolgozva."));
    for (const TPage& page : result.engine->Pages) {
        for (size_t i = 1; i < page.elements.size(); ++i)
            EXPECT_LE(page.elements[i - 1].y1, page.elements[i].y1);
    }
    // A fill started again clears the flag and runs to the end.
    result.log->abortAfterPumps = -1;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")));
    EXPECT_FALSE(result.engine->Aborted);
    EXPECT_EQ(result.engine->PageCount(), 25);
}

// The mode is compared with case, so "gr" is not "GR". The status stays at the opening message, no
// page is made and no CSV file appears.
TEST(ReportFill, AnyOtherModeBeginsTheReportAndDrawsNothing)
{
    TempFolder folder;
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 40, QStringLiteral("x")));
    WriteLines(folder.file(QStringLiteral("d.xml")),
               DataFileLines({QStringLiteral("<DETAIL ID=\"D\" height=\"040\">"), QStringLiteral("</DETAIL>")}));
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("d.xml")), QStringLiteral("gr"));
    EXPECT_TRUE(result.engine->Pages.empty());
    EXPECT_EQ(result.log->statuses.last(), QStringLiteral("Feldolgozás..."));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("TMP.csv"))));
}

// A value line is split at its first equals sign: the part before it becomes the tag and the rest
// goes between the tags as it stands. Lines without an equals sign, the empty one included, are
// copied unchanged. Source and target may not be the same file; that call only shows a message,
// and the data is still there for the second export.
TEST(ReportFill, ExportDataXmlRefusesTheDataFileAndTagsValueLines)
{
    TempFolder folder;
    const QString data = folder.file(QStringLiteral("d.xml"));
    WriteLines(data, {QStringLiteral("<REPORT>"), QString(), QStringLiteral("NEV=Kis"), QStringLiteral("=x"),
                      QStringLiteral("A=B=<C>&"), QStringLiteral("no equals"), QStringLiteral("</REPORT>")});
    {
        ScriptedDialogs dialogs;
        ExportDataXML(data, data);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("adjon meg más nevet!"));
        EXPECT_EQ(dialogs.shown()[0].text, data + QStringLiteral(" nem használható."));
    }
    // A new recorder after the block above has closed, so the count of one dialog covers the
    // second export alone.
    ScriptedDialogs dialogs;
    const QString target = folder.file(QStringLiteral("ki.xml"));
    ExportDataXML(data, target);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("<REPORT>\r\n\r\n<NEV>Kis</NEV>\r\n<>x</>\r\n<A>B=<C>&</A>\r\n"
                                                "no equals\r\n</REPORT>\r\n"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("XML export"));
    EXPECT_EQ(dialogs.shown()[0].text, target + QStringLiteral(" elkészült"));
}

// The XML declaration has to name windows-1250, the encoding the bytes are really in. An existing
// encoding is replaced whatever its quotes or the blanks round its equals sign, and a missing one
// is added before the closing mark. The version and standalone parts stay as they were, and the
// value's bytes pass through unconverted.
TEST(ReportFill, ExportDataXmlDeclaresTheCodePageItWrites)
{
    const struct {
        const char* declaration;
        const char* written;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>"},
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"},
        {"<?xml version='1.0' encoding = 'latin1' standalone='yes'?>",
         "<?xml version='1.0' encoding=\"windows-1250\" standalone='yes'?>"},
    };
    // "Őrség Kft. – €uró" in code page 1250.
    const QByteArray value("\xD5rs\xE9g Kft. \x96 \x80ur\xF3");
    // When changing the value above, keep the character after each hex escape from being a hex
    // digit: C++ reads such an escape as far as the digits go, so a following letter from a to f
    // would become part of it.
    for (const auto& c : cases) {
        TempFolder folder;
        const QString data = folder.file(QStringLiteral("d.xml"));
        WriteFileBytes(data, QByteArray(c.declaration) + "\r\n<REPORT>\r\nNEV=" + value + "\r\n</REPORT>\r\n");
        ScriptedDialogs dialogs;
        const QString target = folder.file(QStringLiteral("ki.xml"));
        ExportDataXML(data, target);
        EXPECT_EQ(ReadFileBytes(target),
                  QByteArray(c.written) + "\r\n<REPORT>\r\n<NEV>" + value + "</NEV>\r\n</REPORT>\r\n")
            << c.declaration;
    }
}

// The export is started through the callback the fill has set on the engine. It replaces the old
// target with the same CSV that a CSV run gives, reports success, and leaves the page count as it
// was. A target in a folder that does not exist ends in a message saying the file was not made.
TEST(ReportFill, ExportDataCsvCopiesTheFillAndSaysWhenItCannot)
{
    TempFolder folder;
    QFile::copy(FixturePath(QStringLiteral("designer/fill/report.xml")), folder.file(QStringLiteral("report.xml")));
    const TemplateModel model = LoadFixtureTemplate();
    FillResult result;
    RunFill(result, model, folder.file(QStringLiteral("report.xml")));
    const int pages = result.engine->PageCount();
    ASSERT_TRUE(result.engine->CsvExport);
    const QString target = folder.file(QStringLiteral("export.csv"));
    WriteFileBytes(target, "old");
    {
        ScriptedDialogs dialogs;
        result.engine->CsvExport(target);
        EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(FixturePath(QStringLiteral("designer/fill/report.csv"))));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, target + QStringLiteral(" elkészült"));
    }
    EXPECT_EQ(result.engine->PageCount(), pages);
    ScriptedDialogs dialogs;
    const QString unwritable = folder.file(QStringLiteral("missing/folder/export.csv"));
    result.engine->CsvExport(unwritable);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, unwritable + QStringLiteral(" nem készült el."));
}

// Goes through the designer window instead of RunFill and expects the same page dump, so the
// window has to pass on its own template and scale correctly. The window also keeps the title from
// the info line in its own Report.
TEST(ReportFill, TheDesignerWindowFillsItsOwnTemplate)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    QStringList warnings;
    // Set before the template is loaded, so warnings from loading would be collected too; the
    // final check allows just the one about the picture.
    window.ShowWarning = [&](const QString& text) { warnings.append(text); };
    window.LoadTemplate(FixturePath(QStringLiteral("designer/fill/report.frm")));
    TFtPreview engine;
    window.FillReport(FixturePath(QStringLiteral("designer/fill/report.xml")), engine, QStringLiteral("GR"));
    EXPECT_EQ(PagesDump(engine).toStdString(), FixtureText(QStringLiteral("designer/fill/report.pages")).toStdString());
    EXPECT_EQ(window.Report.ReportTitle, QStringLiteral("Pénztárjelentés"));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("A kép nem található: logo.bmp")});
}

} // namespace
} // namespace karvo
