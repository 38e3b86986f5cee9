// Character-mode printing and the exports of the preview engine.
#include "designer/charprint.h"
#include "designer/exports.h"
#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/reportfill.h"
#include "designer/templatefile.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "tests/designer/fill_helper.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Coordinates are in millimetres and the box is 4 mm high. The right edge `x2` matters for
// right-aligned text, which is padded towards it, and for wrapped text, which breaks before it.
TElem Text(const QString& text, double x1, double y1, double x2, int size = 10, QChar alignment = u'L')
{
    TElem element;
    element.kind = kElemText;
    element.text = text;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y1 + 4;
    element.fontName = QStringLiteral("Arial");
    element.size = size;
    element.alignment = alignment;
    return element;
}

// Serves lines, rectangles and pictures alike, since they share the four coordinates. The `size`
// of 1 is the pen width of a line or frame. For a picture the caller still has to put the file
// path into `text`.
TElem Rule(int kind, double x1, double y1, double x2, double y2)
{
    TElem element;
    element.kind = kind;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y2;
    element.size = 1;
    return element;
}

// Fills `Pages` directly instead of going through BeginReport, NewPage and EndReport. Nothing sets
// PreviewFolder or PreviewDataFile on this way, so a test that depends on them assigns them
// itself.
std::unique_ptr<TFtPreview> Engine(const std::vector<std::vector<TElem>>& pages)
{
    auto engine = std::make_unique<TFtPreview>();
    for (const auto& elements : pages) {
        TPage page;
        page.elements = elements;
        engine->Pages.push_back(std::move(page));
    }
    return engine;
}

// Makes control bytes readable in a failure message: "\r\n" appears as "0d 0a" instead of breaking
// the line.
QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// The expected streams carry a pitch code before a run of blanks and another one before the text
// that follows, even when the pitch stays the same. Leaving out the repeated code would change the
// bytes and fail these cases.
TEST(CharacterMode, PrintFilesOfTheEdgeCasesByteForByte)
{
    // On Epson printers SI turns condensed print on and DC2 turns it off. The HP sequences carry
    // the pitch as a number instead, 17 or 10 characters to the inch.
    const QByteArray si("\x0F"), dc2("\x12"), hpSmall("\x1B(s17H"), hpLarge("\x1B(s10H");
    struct Case {
        const char* name;
        std::vector<std::vector<TElem>> pages;
        CharPrinterProfile profile;
        // Pages count from 1 and both ends are included. `last` may lie beyond the report: the
        // case that asks for 2 to 9 of three pages stops after page 3, with no page break behind
        // it.
        int first, last;
        QByteArray expected;
    };
    // Byte 0x82 is é in code page 852. A hex escape swallows all hex digits that follow it, so "v"
    // can stand right behind it, while a digit or a letter from a to f would need a split literal.
    const QByteArray nev = QByteArray("N\x82v");
    // Rows are 5 mm apart and the head moves down until it reaches the element: 12 mm takes three
    // line ends, 10 mm takes two. Blanks and underscores count 1.5 mm, with blanks rounded up: 20
    // mm gives 14 blanks, 10 mm gives 7, and a 30 mm line gives 20 underscores. A printed
    // character moves the head 2.5 mm, so after "A" it stands at 2.5 and the way to 30 mm takes 19
    // blanks. Right alignment also counts 2.5 mm: 10 mm holds four characters, so "12" gets two
    // blanks and "EUR" gets one.
    const std::vector<Case> cases = {
        {"EPSON, the 10-point Név at 20/12 mm", {{Text(QStringLiteral("Név"), 20, 12, 60)}}, CharPrinterProfile::Epson(), 1, 1,
         "\r\n\r\n\r\n" + si + QByteArray(14, ' ') + si + nev},
        {"HP, the same", {{Text(QStringLiteral("Név"), 20, 12, 60)}}, CharPrinterProfile::Hp(), 1, 1,
         "\r\n\r\n\r\n" + hpSmall + QByteArray(14, ' ') + hpSmall + nev},
        {"a 14-point text takes the normal pitch and 2.5 mm a character",
         {{Text(QStringLiteral("AB"), 0, 0, 30, 14), Text(QStringLiteral("C"), 5, 0, 30, 10)}}, CharPrinterProfile::Epson(), 1, 1,
         dc2 + "AB" + si + "C"},
        {"HP, a 14-point text", {{Text(QStringLiteral("AB"), 0, 0, 30, 14)}}, CharPrinterProfile::Hp(), 1, 1, hpLarge + "AB"},
        {"two texts on a row: the second gets the blanks between",
         {{Text(QStringLiteral("A"), 0, 0, 10), Text(QStringLiteral("B"), 30, 0, 40)}}, CharPrinterProfile::Epson(), 1, 1,
         si + "A" + si + QByteArray(19, ' ') + si + "B"},
        // Ten 10-point characters bring the head to 25 mm.
        {"15 mm left of the head: a new line",
         {{Text(QStringLiteral("AAAAAAAAAA"), 0, 0, 40), Text(QStringLiteral("B"), 10, 0, 40)}},
         CharPrinterProfile::Epson(), 1, 1, si + QByteArray(10, 'A') + "\r\n" + si + QByteArray(7, ' ') + si + "B"},
        {"5 mm left of the head: at once",
         {{Text(QStringLiteral("AAAAAAAAAA"), 0, 0, 40), Text(QStringLiteral("B"), 20, 0, 40)}},
         CharPrinterProfile::Epson(), 1, 1, si + QByteArray(10, 'A') + si + "B"},
        {"a line from 10 to 40 mm", {{Rule(kElemLine, 10, 0, 40, 0)}}, CharPrinterProfile::Epson(), 1, 1,
         si + QByteArray(7, ' ') + si + QByteArray(20, '_')},
        {"a rectangle prints its bottom edge", {{Rule(kElemRectangle, 10, 0, 40, 10)}}, CharPrinterProfile::Epson(), 1, 1,
         "\r\n\r\n" + si + QByteArray(7, ' ') + si + QByteArray(20, '_')},
        {"a line left of the head goes back with a bare CR",
         {{Text(QStringLiteral("AAAAAAAAAA"), 0, 0, 40), Rule(kElemLine, 0, 0, 3, 0)}}, CharPrinterProfile::Epson(), 1, 1,
         si + QByteArray(10, 'A') + "\r" + si + "__"},
        {"a right-aligned 10-point 12 in 10 mm gets two blanks",
         {{Text(QStringLiteral("12"), 0, 0, 10, 10, u'R')}}, CharPrinterProfile::Epson(), 1, 1, si + "  12"},
        {"pages 2 to 3 of three: one page break",
         {{Text(QStringLiteral("1"), 0, 0, 5)}, {Text(QStringLiteral("2"), 0, 0, 5)}, {Text(QStringLiteral("3"), 0, 0, 5)}},
         CharPrinterProfile::Epson(), 2, 9, si + "2\x0C\r\n" + si + "3"},
        {"a leading @G@ is printed too", {{Text(QStringLiteral("@G@Ő"), 0, 0, 20)}}, CharPrinterProfile::Epson(), 1, 1,
         si + "@G@\x8A"},
        {"characters code page 852 lacks print in plain forms",
         {{Text(QStringLiteral("Őrség – 5 € „x” … ±"), 0, 0, 90)}}, CharPrinterProfile::Epson(), 1, 1,
         si + "\x8Ars\x82g - 5 EUR \"x\" ... +-"},
        {"the Hungarian letters keep their bytes", {{Text(QStringLiteral("áéíóöőúüű ÁÉÍÓÖŐÚÜŰ"), 0, 0, 90)}},
         CharPrinterProfile::Hp(), 1, 1, hpSmall + "\xA0\x82\xA1\xA2\x94\x8B\xA3\x81\xFB A\x90\xD6\xE0\x99\x8A\xE9\x9A\xEB"},
        {"a right-aligned plain form is padded by its own length",
         {{Text(QStringLiteral("€"), 0, 0, 10, 10, u'R')}}, CharPrinterProfile::Epson(), 1, 1, si + " EUR"},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, because printing writes the padding of right-aligned texts
        // back into the elements, as the margin test below shows.
        auto engine = Engine(c.pages);
        // The two zeros are the left and the top margin, so the cases test bare element positions.
        const QByteArray file = CharacterModeFile(*engine, c.profile, 0, 0, c.first, c.last);
        EXPECT_EQ(Hex(file).toStdString(), Hex(c.expected).toStdString()) << c.name;
    }
}

// The left margin is 4.2 mm and the top margin 5.6 mm. They shift where the head goes but not the
// width of the box: 10 mm still holds four characters, so "12" keeps its two blanks behind the
// three blanks of the margin.
TEST(CharacterMode, MarginsMoveTheHeadAndRightAlignedTextsKeepTheirPadding)
{
    auto engine = Engine({{Text(QStringLiteral("12"), 0, 0, 10, 10, u'R')}});
    const QByteArray file = CharacterModeFile(*engine, CharPrinterProfile::Epson(), 4.2, 5.6, 1, 1);
    // Row 0 -> 5 -> 10 passes 5.6; 3 blanks reach 4.2 mm.
    EXPECT_EQ(Hex(file).toStdString(), Hex("\r\n\r\n\x0F   \x0F  12").toStdString());
    // The padding stays in the element after printing. Whoever prints or exports the same engine
    // again starts from "  12", not from "12".
    EXPECT_EQ(engine->Pages[0].elements[0].text, QStringLiteral("  12"));
}

// Printing writes the stream twice: to TMP.PRN in the preview folder, whose path is returned, and
// to the target that belongs to the port. The return value is therefore not the place where the
// port's copy lies.
TEST(CharacterMode, ThePrintFileGoesToThePortTargetOrToTheInstallationsScript)
{
    TempFolder folder;
    auto engine = Engine({{Text(QStringLiteral("Név"), 20, 12, 60)}});
    engine->PreviewFolder = folder.path();
    const QByteArray expected = "\r\n\r\n\r\n\x0F" + QByteArray(14, ' ') + "\x0FN\x82v";
    // No configuration: "<port>.prn" in the preview folder.
    EXPECT_EQ(PrintText(*engine, CharPrinterProfile::Epson(), 0, 0, 1, 1, QStringLiteral("LPT2")),
              folder.file(QStringLiteral("TMP.PRN")));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("TMP.PRN"))), expected);
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("LPT2.prn"))), expected);
    // A device file or a folder named in FtPreview.ini.
    TempFolder spool;
    // The keys under [PORTS] are port names. One value names a file that does not exist yet, the
    // other an existing folder, and these two kinds are resolved differently.
    WriteFileBytes(folder.file(QStringLiteral("FtPreview.ini")),
                   ("[PORTS]\r\nLPT1=" + spool.file(QStringLiteral("lp0")) + "\r\nPRN=" + spool.path() + "\r\n").toUtf8());
    // A path that is not a folder is taken as it stands, even before the file exists.
    EXPECT_EQ(PortTarget(folder.path(), QStringLiteral("LPT1")), spool.file(QStringLiteral("lp0")));
    // For a folder the port's own name with ".prn" is appended, the same name that is used in the
    // preview folder when nothing is configured.
    EXPECT_EQ(PortTarget(folder.path(), QStringLiteral("PRN")), spool.file(QStringLiteral("PRN.prn")));
    PrintText(*engine, CharPrinterProfile::Epson(), 0, 0, 1, 1, QStringLiteral("LPT1"));
    EXPECT_EQ(ReadFileBytes(spool.file(QStringLiteral("lp0"))), expected);
}

// The fixture report (two pages of texts, lines, frames, right-aligned and
// wrapped texts), filled as the designer fills it.
class FixtureReport : public ::testing::Test {
protected:
    // The data file is copied before the fill, so that the engine remembers the path in the
    // temporary folder and not the one among the committed fixtures. A fatal failure in here keeps
    // the test body from running.
    void SetUp() override
    {
        LoadTemplatePair(model, FixturePath(QStringLiteral("designer/fill/report.frm")), {}, {});
        // The CSV export writes its "TMP.csv" beside the data file.
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("designer/fill/report.xml")), dataFile()));
        RunFill(fill, model, dataFile());
        // The tests below build on three pages: the count of page breaks in the text export, the
        // HTML file names 0 to 2, and the pages that carry links.
        ASSERT_EQ(fill.engine->PageCount(), 3);
    }
    // Compares with the committed file; a difference leaves the bytes beside
    // the test folder for a look.
    void ExpectFixture(const QByteArray& bytes, const QString& name)
    {
        // `name` is the committed file's name, which differs from the name the test exports to
        // ("report.txt" against "riport.txt").
        const QByteArray expected = ReadFileBytes(FixturePath(QStringLiteral("designer/exports/") + name));
        if (bytes != expected)
            WriteFileBytes(QStringLiteral(KARVO_TEST_TMP "/") + name, bytes);
        EXPECT_EQ(bytes.toStdString(), expected.toStdString()) << name.toStdString();
    }
    QString dataFile() const { return data.file(QStringLiteral("report.xml")); }
    // Declared before `fill`, so it is destroyed after it. The model has to live as long as the
    // export callbacks of the engine can be called.
    TemplateModel model; // the CSV export fills it again
    FillResult fill;
    TempFolder data;
    TempFolder out;
};

// A page break follows every page here, the last one included, which gives three for three pages.
// Character-mode printing differs: there the break stands between pages and the file ends with the
// last text.
TEST_F(FixtureReport, TxtExportByteForByte)
{
    // Has to exist before the export runs, because the export reports its end in a message that
    // this object records.
    ScriptedDialogs dialogs;
    ExportTXT(*fill.engine, {}, out.file(QStringLiteral("riport.txt")));
    const QByteArray bytes = ReadFileBytes(out.file(QStringLiteral("riport.txt")));
    ExpectFixture(bytes, QStringLiteral("report.txt"));
    EXPECT_EQ(bytes.count("\x0C\r\n"), 3);
    EXPECT_TRUE(bytes.endsWith("\x0C\r\n"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("TXT export"));
    EXPECT_EQ(dialogs.shown()[0].text, out.file(QStringLiteral("riport.txt")) + QStringLiteral(" elkészült."));
}

// The given name is cut at its first dot and the page index is appended from 0, so "riport.v2.htm"
// becomes riport0.htm, riport1.htm and riport2.htm.
TEST_F(FixtureReport, HtmlExportWritesAPageAFileWithLinksAndReadsBackInQt)
{
    ScriptedDialogs dialogs;
    ExportHTML(*fill.engine, out.file(QStringLiteral("riport.v2.htm")));
    for (int page = 0; page < 3; ++page) {
        const QString name = QStringLiteral("riport%1.htm").arg(page);
        const QByteArray bytes = ReadFileBytes(out.file(name));
        ExpectFixture(bytes, QStringLiteral("report%1.htm").arg(page));
        EXPECT_TRUE(bytes.contains("<HEAD>\r\n\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">\r\n"))
            << page;
        QTextDocument document;
        // setHtml takes decoded text, so the bytes are first converted from windows-1250, the
        // character set that the page declares in its head.
        document.setHtml(FromCp1250(bytes));
        const QString text = document.toPlainText();
        // The links to the first and previous page are missing on page 0, those to the next and
        // last page on page 2. Page 1 has all four.
        EXPECT_EQ(text.contains(QStringLiteral("Első oldal")), page > 0) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Elöző oldal")), page > 0);
        EXPECT_EQ(text.contains(QStringLiteral("Következő oldal")), page < 2);
        EXPECT_EQ(text.contains(QStringLiteral("Utolsó oldal")), page < 2);
        // A "<" left in the plain text would mean that Qt had read a piece of markup as content.
        EXPECT_FALSE(text.contains(u'<')) << text.toStdString();
    }
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("HTM export"));
    // One message covers all pages and names the first and the last file with their full paths.
    // out.file() merely puts the folder in front, so the rest of the sentence can travel in its
    // argument.
    EXPECT_EQ(dialogs.shown()[0].text,
              out.file(QStringLiteral("riport0.htm - ")) + out.file(QStringLiteral("riport2.htm Elkészült.")));
}

TEST_F(FixtureReport, RtfExportByteForByte)
{
    ScriptedDialogs dialogs;
    ExportRTF(*fill.engine, {}, out.file(QStringLiteral("riport.rtf")));
    ExpectFixture(ReadFileBytes(out.file(QStringLiteral("riport.rtf"))), QStringLiteral("report.rtf"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, out.file(QStringLiteral("riport.rtf")) + QStringLiteral(" elkészült."));
}

// Unlike the TXT, HTML and RTF exports, these two are callbacks held by the engine. The XML export
// comes second, after the CSV export has filled the model again, and still has to give its
// fixture's bytes.
TEST_F(FixtureReport, CsvAndXmlExportsByteForByte)
{
    ScriptedDialogs dialogs;
    // Calling an empty std::function throws, so a fill that did not install the callbacks is
    // reported here first.
    ASSERT_TRUE(fill.engine->CsvExport && fill.engine->XmlExport);
    fill.engine->CsvExport(out.file(QStringLiteral("riport.csv")));
    ExpectFixture(ReadFileBytes(out.file(QStringLiteral("riport.csv"))), QStringLiteral("report.csv"));
    fill.engine->XmlExport(out.file(QStringLiteral("riport.xml")));
    ExpectFixture(ReadFileBytes(out.file(QStringLiteral("riport.xml"))), QStringLiteral("report.xml"));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("CSV export"));
    // These two messages end without the full stop that the TXT and RTF messages have.
    EXPECT_EQ(dialogs.shown()[0].text, out.file(QStringLiteral("riport.csv")) + QStringLiteral(" elkészült"));
    EXPECT_EQ(dialogs.shown()[1].caption, QStringLiteral("XML export"));
    EXPECT_EQ(dialogs.shown()[1].text, out.file(QStringLiteral("riport.xml")) + QStringLiteral(" elkészült"));
}

// Gives what the program wrote to standard output, waiting up to ten seconds. A program that
// cannot be started yields an empty string, so the checks on its output fail and print nothing.
// The exit code and the error output are not looked at, and the PDF tools have to be on the search
// path.
QString Tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The file is judged by external PDF readers instead of by its bytes, so the layout of the PDF
// objects may change as long as the readers still find the same pages, fonts, texts and places.
TEST(PdfExport, TextsFontsPagesAndPlacesAsTheReaderSeesThem)
{
    TempFolder out;
    TElem courier = Text(QStringLiteral("Courier félkövér dőlt"), 20, 20, 120);
    courier.fontName = QStringLiteral("Courier New");
    courier.style = kStyleBold | kStyleItalic;
    TElem helvetica = Text(QStringLiteral("Helvetica szöveg"), 20, 30, 120);
    helvetica.fontName = QStringLiteral("Helvetica");
    // The box is 40 mm wide, too narrow for the sentence at 10 points, and reaches down to 40 mm
    // so that the further lines have room.
    TElem wrapped = Text(QStringLiteral("Ez egy hosszú megjegyzés, amely több sorba törik a keretben"), 20, 10, 60);
    wrapped.wrap = true;
    wrapped.y2 = 40;
    auto engine = Engine({{Text(QStringLiteral("Árvíztűrő tükörfúrógép ŐŰőű"), 0, 0, 100), courier, helvetica},
                          {wrapped, Text(QStringLiteral("123.45"), 100, 50, 150, 10, u'R'), Rule(kElemLine, 10, 60, 150, 60),
                           Rule(kElemRectangle, 10, 70, 150, 90)}});
    const QString file = out.file(QStringLiteral("riport.pdf"));
    // A fixed time in UTC, passed to both exports below, keeps the clock and the time zone out of
    // the byte comparison.
    const QDateTime created(QDate(2026, 1, 31), QTime(8, 30), Qt::UTC);
    ExportPDF(*engine, {}, file, created);

    const QString info = Tool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n")))) << info.toStdString();
    // 612 by 792 points is US Letter upright, at 72 points to the inch.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts")))) << info.toStdString();
    // The title does not come from the engine's ReportTitle, which starts out as "Lista".
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Report\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("PDF version:\\s+1.4\n"))));
    // The "-" sends the text to standard output, which is what Tool() collects.
    const QString text = Tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    for (const QString& expected : {QStringLiteral("Árvíztűrő tükörfúrógép ŐŰőű"), QStringLiteral("Courier félkövér dőlt"),
                                    QStringLiteral("Helvetica szöveg"), QStringLiteral("123.45")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The wrapped text is text, every word of it, on more than one line.
    const QString flat = QString(text).replace(u'\n', u' ');
    // Searched in the text with its line ends turned into blanks, because a phrase may be split
    // where the line breaks. The last check of the three uses the unchanged text: there the
    // sentence must not stand on one line.
    EXPECT_TRUE(flat.contains(QStringLiteral("Ez egy hosszú"))) << text.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("törik a keretben"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ez egy hosszú megjegyzés, amely több sorba törik a keretben")));
    const QString fonts = Tool(QStringLiteral("pdffonts"), {file});
    // Arial comes out as Times-Roman, Courier New in bold italic as Courier-BoldOblique. The blank
    // after "Helvetica" demands the plain font, since "Helvetica-Bold" would not match.
    for (const QString& font : {QStringLiteral("Times-Roman"), QStringLiteral("Courier-BoldOblique"), QStringLiteral("Helvetica ")})
        EXPECT_TRUE(fonts.contains(font)) << font.toStdString() << fonts.toStdString();
    // A text at 0/0 with both margins 0 starts 5 mm in: 14 points across.
    const QString boxes = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    // 5 mm is 14.17 points, so the exact 14.000000 also shows that the place is a whole number of
    // points.
    EXPECT_TRUE(boxes.contains(QStringLiteral("xMin=\"14.000000\""))) << boxes.toStdString();

    // Two exports of one report are the same bytes.
    const QString again = out.file(QStringLiteral("ujra.pdf"));
    // The same engine is exported again, so the first export must not leave anything in it that
    // changes the second.
    ExportPDF(*engine, {}, again, created);
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(file));
}

TEST(PdfExport, ALandscapeTemplateGivesLandscapePagesAndPicturesGoInWhole)
{
    TempFolder out;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    ASSERT_TRUE(picture.save(out.file(QStringLiteral("logo.bmp")), "BMP"));
    // Only the path travels in the element, so the picture file has to be there when the export
    // runs.
    TElem image = Rule(kElemPicture, 10, 10, 50, 40);
    image.text = out.file(QStringLiteral("logo.bmp"));
    auto engine = Engine({{image}});
    ExportLayout layout;
    // The orientation comes from the layout argument. The engine's own Landscape flag is not set
    // here.
    layout.Landscape = true;
    const QString file = out.file(QStringLiteral("fekvo.pdf"));
    ExportPDF(*engine, layout, file, {});
    EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts"))));
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts);
    // The list opens with a heading and a row of dashes, so three lines mean exactly one picture.
    ASSERT_EQ(images.size(), 3) << images.join(u'\n').toStdString();
    const QStringList columns = images[2].split(u' ', Qt::SkipEmptyParts);
    // Columns 3 and 4 are width and height in pixels, column 8 is the encoding. The picture keeps
    // its 40 by 20 pixels although it fills 40 by 30 mm on the page, and it is not turned into a
    // JPEG.
    EXPECT_EQ(columns.value(3), u"40");
    EXPECT_EQ(columns.value(4), u"20");
    EXPECT_NE(columns.value(8), u"jpeg");

    // A picture that cannot be read ends the export without a file.
    engine->Pages[0].elements[0].text = out.file(QStringLiteral("nincs.bmp"));
    const QString failed = out.file(QStringLiteral("hibas.pdf"));
    // Stricter than the screen preview, which leaves an unreadable picture out and goes on
    // drawing.
    EXPECT_THROW(ExportPDF(*engine, layout, failed, {}), KarvoError);
    EXPECT_FALSE(QFileInfo::exists(failed));
}

// The number is a family base plus the style: Helvetica starts at 0, Courier at 4, and Times at 8,
// where Arial and an empty name end up too. Bold adds 1 and italic adds 2, so Courier New in bold
// italic is 4 + 1 + 2 = 7. Underline does not count. Case does not matter, and longer names such
// as "Helvetica Narrow" belong to their family.
TEST(PdfExport, FontNumbersOfNamesAndStyles)
{
    struct Case {
        const char* name;
        int style;
        int number;
    };
    for (const Case& c : {Case{"Courier New", kStyleBold | kStyleItalic, 7}, Case{"Times New Roman", kStyleBold | kStyleItalic, 11},
                          Case{"Arial", 0, 8}, Case{"Arial", kStyleUnderline, 8}, Case{"helvetica", kStyleBold, 1},
                          Case{"Helvetica Narrow", kStyleItalic, 2}, Case{"courier", 0, 4}, Case{"", kStyleBold, 9}})
        EXPECT_EQ(PdfFontNumber(QString::fromUtf8(c.name), c.style), c.number) << c.name << " " << c.style;
}

// The two formats escape different characters: HTML the ampersand, the angle brackets and the
// quotation mark, RTF the backslash and the braces. An ampersand may be replaced once and not
// after the others, or "<" would end up as "&amp;lt;".
TEST(ExportEscaping, TextsCannotAddMarkupToHtmlOrRtf)
{
    struct Case {
        QString text, html, rtf;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("<script>"), QStringLiteral("&lt;script&gt;"), QStringLiteral("<script>")},
        {QStringLiteral("A & B"), QStringLiteral("A &amp; B"), QStringLiteral("A & B")},
        {QStringLiteral("\"idéz\""), QStringLiteral("&quot;idéz&quot;"), QStringLiteral("\"idéz\"")},
        {QStringLiteral("{\\b vastag}"), QStringLiteral("{\\b vastag}"), QStringLiteral("\\{\\\\b vastag\\}")},
        {QStringLiteral("&nbsp;"), QStringLiteral("&amp;nbsp;"), QStringLiteral("&nbsp;")},
        {QStringLiteral("Ár: 100 Ft"), QStringLiteral("Ár: 100 Ft"), QStringLiteral("Ár: 100 Ft")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlEscaped(c.text), c.html) << c.text.toStdString();
        EXPECT_EQ(RtfEscaped(c.text), c.rtf) << c.text.toStdString();
        // The second half repeats the check on a whole page, so an export that forgot to call the
        // escaping function would fail even though the function works.
        auto engine = Engine({{Text(c.text, 10, 10, 60)}});
        const QString html = FromCp1250(HtmlPageBytes(*engine, 0, QStringLiteral("x")));
        EXPECT_TRUE(html.contains(u'>' + c.html + QStringLiteral("</FONT>"))) << html.toStdString();
        const QString rtf = FromCp1250(RtfBytes(*engine, {}));
        // The blank in front ends the preceding RTF control word, and the tab follows the text
        // directly. "Ár" stands there as a plain windows-1250 byte, not as an RTF escape.
        EXPECT_TRUE(rtf.contains(u' ' + c.rtf + QStringLiteral("\\tab "))) << rtf.toStdString();
    }
}

TEST(ExportFiles, AnOutputThatCannotBeWrittenIsNamedAndLeavesNoFile)
{
    TempFolder out;
    ScriptedDialogs dialogs;
    auto engine = Engine({{Text(QStringLiteral("x"), 10, 10, 60)}});
    // This folder is never created, so opening a file in it fails.
    const QString folder = out.file(QStringLiteral("nincs/"));
    // Catches InOutError alone. An exception of another type leaves the lambda and fails the test.
    // The message has to name the file that was really attempted, hence the separate `name`.
    const auto expectFailure = [&](const QString& name, const std::function<void()>& run) {
        try {
            run();
            ADD_FAILURE() << name.toStdString() << ": no error";
        } catch (const InOutError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("A fájl nem írható: ") + folder + name);
        }
    };
    expectFailure(QStringLiteral("a.txt"), [&] { ExportTXT(*engine, {}, folder + QStringLiteral("a.txt")); });
    // The export fails at its first page, so the message names a0.htm and not the a.htm that was
    // asked for.
    expectFailure(QStringLiteral("a0.htm"), [&] { ExportHTML(*engine, folder + QStringLiteral("a.htm")); });
    expectFailure(QStringLiteral("a.rtf"), [&] { ExportRTF(*engine, {}, folder + QStringLiteral("a.rtf")); });
    expectFailure(QStringLiteral("a.pdf"), [&] { ExportPDF(*engine, {}, folder + QStringLiteral("a.pdf"), {}); });
    // The finishing message may appear only after a successful write.
    EXPECT_TRUE(dialogs.shown().empty());
    // Hidden files are listed as well, so a leftover whose name starts with a dot would be found.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Writing over the data file would destroy the source of the report. The upper-case spelling is
// refused even where the file system would treat it as a different file.
TEST_F(FixtureReport, TheXmlExportRefusesItsOwnDataFileUnderAnySpelling)
{
    ScriptedDialogs dialogs;
    const QByteArray before = ReadFileBytes(dataFile());
    for (const QString& name : {dataFile(), data.file(QStringLiteral("REPORT.XML")), data.file(QStringLiteral("./report.xml"))}) {
        fill.engine->XmlExport(name);
        EXPECT_EQ(ReadFileBytes(dataFile()), before) << name.toStdString();
    }
    // One refusal for each spelling. The message repeats the name as it was typed, not in a
    // cleaned-up form.
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[1].caption, QStringLiteral("adjon meg más nevet!"));
    EXPECT_EQ(dialogs.shown()[1].text, data.file(QStringLiteral("REPORT.XML")) + QStringLiteral(" nem használható."));
}

// The preview window's export button, offscreen, with the dialog's answers.
class ExportButton : public ::testing::Test {
protected:
    // CreatePreviewEngine returns the engine and hands the window back through `form`, which the
    // test uses but does not delete.
    void SetUp() override
    {
        engine = CreatePreviewEngine({QStringLiteral("lapterv"), out.file(QStringLiteral("lista.v1.xml")), QString(), QString(),
                                      QStringLiteral("PREVIEW")},
                                     printer, &form);
        // Replaces the file dialog: it records what the window offered and gives the next prepared
        // answer. An empty string stands for Cancel, and so does running out of answers.
        form->ChooseExportFile = [this](const QString& folder, const QString& proposed, const QStringList& filters) {
            offered.push_back({folder, proposed, filters.join(u'|')});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        // No fill runs here, so the two values that BeginReport would set are assigned by hand.
        engine->PreviewDataFile = out.file(QStringLiteral("lista.v1.xml"));
        engine->PreviewFolder = out.path();
        TPage page;
        page.elements.push_back(Text(QStringLiteral("Oldal"), 10, 10, 60));
        engine->Pages.push_back(page);
    }
    TempFolder out;
    // Declared before `engine`, so the printer is still there while the engine is destroyed.
    TPrinter printer;
    TFormFtPreview* form = nullptr;
    std::unique_ptr<TFtPreview> engine;
    QStringList answers;
    std::vector<QStringList> offered;
    ScriptedDialogs dialogs;
};

// The outputs follow from the extensions found in the chosen name, not from the file type. A name
// with two of them, such as "a.pdf.txt", starts two exports.
TEST_F(ExportButton, TheChosenNameDecidesTheOutputsAndTheFiltersFollowTheCallbacks)
{
    EXPECT_TRUE(form->BtnExport->isEnabled());
    answers = {out.file(QStringLiteral("list.htm")), out.file(QStringLiteral("a.pdf.txt")), QString()};
    form->BtnExport->click();
    ASSERT_EQ(offered.size(), 1u);
    // The proposal is the data file's name up to its first dot: "lista.v1.xml" gives "lista". CSV
    // and XML are not offered while their callbacks are empty. HTML is not offered at all, yet the
    // name "list.htm" still produces it.
    EXPECT_EQ(offered[0], QStringList({out.path(), QStringLiteral("lista"), QStringLiteral("TXT dokumentum (*.txt)|PDF dokumentum (*.pdf)")}));
    EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("list0.htm"))));

    QStringList called;
    // From here on the CSV and XML types are offered too, between TXT and PDF.
    engine->CsvExport = [&](const QString& name) { called << QStringLiteral("csv ") + name; };
    engine->XmlExport = [&](const QString& name) { called << QStringLiteral("xml ") + name; };
    form->BtnExport->click();
    EXPECT_EQ(offered[1].value(2), QStringLiteral("TXT dokumentum (*.txt)|CSV fájl (*.csv)|XML dokumentum (*.xml)|PDF dokumentum (*.pdf)"));
    // Both outputs ran; the text export came last and holds the name.
    EXPECT_TRUE(ReadFileBytes(out.file(QStringLiteral("a.pdf.txt"))).contains("Oldal"));
    // Two messages after two clicks that ran three exports: the PDF export finishes without one.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("HTM export"));
    EXPECT_EQ(dialogs.shown()[1].caption, QStringLiteral("TXT export"));
    // Cancelled: nothing.
    form->BtnExport->click();
    EXPECT_TRUE(called.isEmpty());
    EXPECT_EQ(dialogs.shown().size(), 2u);

    answers = {out.file(QStringLiteral("adat.csv.xml"))};
    form->BtnExport->click();
    // Both callbacks get the full name unchanged, CSV first.
    EXPECT_EQ(called, QStringList({QStringLiteral("csv ") + out.file(QStringLiteral("adat.csv.xml")),
                                   QStringLiteral("xml ") + out.file(QStringLiteral("adat.csv.xml"))}));
}

TEST_F(ExportButton, ANameTypedWithoutExtensionUnderAChosenFileTypeGetsThatType)
{
    // The window's own export dialog, not the test's chooser.
    std::unique_ptr<TFtPreview> real = CreatePreviewEngine(
        {QStringLiteral("lapterv"), out.file(QStringLiteral("lista.v1.xml")), QString(), QString(), QStringLiteral("PREVIEW")},
        printer, &form);
    // From here `form` is the second window, whose ChooseExportFile was left alone. The first
    // engine and its window stay alive in the fixture.
    real->PreviewDataFile = out.file(QStringLiteral("lista.v1.xml"));
    real->PreviewFolder = out.path();
    TPage page;
    page.elements.push_back(Text(QStringLiteral("Oldal"), 10, 10, 60));
    real->Pages.push_back(page);
    // One step down leads from TXT to PDF, the only two types without callbacks. A chosen type
    // completes a bare name, an untouched box falls back to HTML, and an extension that was typed
    // wins over the chosen type.
    struct Case {
        int filterSteps; // Down presses in the file type box; 0: left as it opened
        QString typed;
        QString written;
    } cases[] = {{1, QStringLiteral("valasztott"), QStringLiteral("valasztott.pdf")},
                 {0, QStringLiteral("alap"), QStringLiteral("alap0.htm")},
                 {1, QStringLiteral("sajat.txt"), QStringLiteral("sajat.txt")}};
    for (const Case& c : cases) {
        bool shown = false;
        // Has to be registered before the click, because click() returns only after the modal
        // dialog has closed. The ASSERT lines inside leave just the lambda, so `shown` is checked
        // separately afterwards.
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            // Both names are those of Qt's own dialog widgets, so this works only with Qt's dialog
            // and not with a native one.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            for (int i = 0; i < c.filterSteps; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Typed after the type was chosen. Return in this field accepts the dialog and lets
            // the click go on.
            name->setText(c.typed);
            QTest::keyClick(name, Qt::Key_Return);
        }, &shown);
        form->BtnExport->click();
        ASSERT_TRUE(shown) << c.typed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(out.file(c.written))) << c.written.toStdString();
    }
    // The chosen PDF type replaces the HTML fallback and does not come on top of it.
    EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("valasztott0.htm"))));
}

} // namespace
} // namespace karvo::test
