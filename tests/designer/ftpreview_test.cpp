/*
 * Checks the preview engine from its list of elements up to the drawn pixels. The engine tests
 * drive a report through BeginReport, NewPage, the drawing calls and EndReport, then read the
 * pages, the counters and the log that a recording window shares with the test. The drawing tests
 * put finished elements on a page, let EndReport draw it, and look for ink in chosen areas of the
 * page image. Positions are given in millimetres and the default scale is 4 pixels to the
 * millimetre, so an element at 20 mm is looked for at pixel 80.
 */
#include "tests/designer/fill_helper.h"
#include "tests/support/testsupport.h"

#include "designer/ftpreview.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace karvo {
namespace {

using namespace test;

// Leaves the right and bottom edge, the font and the size at their defaults, which is enough for
// sorting. The text serves as the element's name in the expected order.
TElem TextAt(double x1, double y1, const QString& text = QStringLiteral("x"))
{
    TElem element;
    element.kind = kElemText;
    element.x1 = x1;
    element.y1 = y1;
    element.text = text;
    return element;
}

QStringList Order(const TPage& page)
{
    QStringList texts;
    for (const TElem& element : page.elements)
        texts.append(element.text);
    return texts;
}

// The top edge decides first, then the left one. Elements with the same corner keep the order in
// which they were added, so the sort has to be stable: in the last case "c" moves to the front
// while "a", "b" and "d" stay in sequence.
TEST(PreviewPage, SortOrdersByTopThenLeftAndKeepsEqualElementsInOrder)
{
    struct Case {
        const char* what;
        std::vector<TElem> elements;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"two in the wrong order", {TextAt(0, 20, "a"), TextAt(0, 10, "b")}, {"b", "a"}},
        {"first two out of order", {TextAt(0, 20, "a"), TextAt(0, 10, "b"), TextAt(0, 30, "c")}, {"b", "a", "c"}},
        {"same top by left", {TextAt(50, 10, "a"), TextAt(5, 10, "b"), TextAt(20, 10, "c")}, {"b", "c", "a"}},
        {"equal keep their order", {TextAt(5, 10, "a"), TextAt(5, 10, "b"), TextAt(5, 5, "c"), TextAt(5, 10, "d")},
         {"c", "a", "b", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPage page;
        page.elements = c.elements;
        page.Sort();
        EXPECT_EQ(Order(page), c.expected);
    }
}

TEST(PreviewEngine, CountersFollowTheRunOfAOneAndAThreePageReport)
{
    {
        FillResult one;
        // The window moves into the engine, but its log is shared, so the test can still read it
        // through `one.log`.
        one.engine = std::make_unique<TFtPreview>(std::make_unique<RecordingWindow>(one.log));
        one.engine->BeginReport(QStringLiteral("a.xml"), QString());
        one.engine->NewPage();
        one.engine->TextOut(QStringLiteral("x"), u'L', 1, 1, 2, 2, false);
        // No page is current while the first one is still being filled. It is shown when the next
        // page begins or when the report ends.
        EXPECT_EQ(one.engine->CurrentPage, -1);
        one.engine->EndReport();
        EXPECT_EQ(one.engine->CurrentPage, 0);
        EXPECT_EQ(one.log->counters.last(), QStringLiteral("1/1"));
        EXPECT_EQ(one.log->statuses, (QStringList{QString(), QStringLiteral("Feldolgozás..."), QStringLiteral("Feldolgozva.")}));
    }
    FillResult three;
    three.engine = std::make_unique<TFtPreview>(std::make_unique<RecordingWindow>(three.log));
    TFtPreview& engine = *three.engine;
    engine.BeginReport(QStringLiteral("a.xml"), QString());
    // Drops what BeginReport itself sent to the window, so that the comparisons below start with
    // the first page.
    three.log->counters.clear();
    engine.NewPage();
    EXPECT_EQ(three.log->counters, QStringList{QStringLiteral("0/1")});
    // Set by hand to prove that showing the first page switches the busy cursor off.
    three.log->busy = true;
    engine.NewPage();
    // The second NewPage reports twice: first the new count with no page shown, "0/2", then "1/2"
    // once the finished first page is on screen. Further pages change only the count.
    EXPECT_EQ(three.log->counters, (QStringList{QStringLiteral("0/1"), QStringLiteral("0/2"), QStringLiteral("1/2")}));
    EXPECT_FALSE(three.log->busy);
    engine.NewPage();
    EXPECT_EQ(three.log->counters.last(), QStringLiteral("1/3"));
    engine.EndReport();
    EXPECT_EQ(engine.CurrentPage, 0);
    engine.LastPage();
    EXPECT_EQ(three.log->counters.last(), QStringLiteral("3/3"));
    // Paging stops at both ends: NextPage on the last page stays at index 2, and the third
    // PriorPage stays at 0. An index outside 0 to 2 must not become the current page either.
    engine.NextPage();
    EXPECT_EQ(engine.CurrentPage, 2);
    engine.PriorPage();
    engine.PriorPage();
    engine.PriorPage();
    EXPECT_EQ(engine.CurrentPage, 0);
    engine.GotoPage(7);
    engine.GotoPage(-1);
    EXPECT_EQ(engine.CurrentPage, 0);
}

TEST(PreviewEngine, ShowRunsTheFillCallbackInsideTheWindow)
{
    FillResult run;
    run.engine = std::make_unique<TFtPreview>(std::make_unique<RecordingWindow>(run.log));
    TFtPreview& engine = *run.engine;
    // Starts as false so that the true after Show() proves that the run switched it on.
    engine.AutoShow = false;
    bool busyWhileFilling = false;
    // Show() calls this while the busy cursor is on. The flag has to be copied inside the
    // callback, because showing page 1 clears it again before Show() returns.
    engine.FillCallback = [&] {
        busyWhileFilling = run.log->busy;
        engine.BeginReport(QStringLiteral("a.xml"), QString());
        engine.NewPage();
        engine.NewPage();
        engine.EndReport();
    };
    EXPECT_EQ(engine.Show(), 0);
    EXPECT_TRUE(busyWhileFilling);
    EXPECT_TRUE(engine.AutoShow);
    EXPECT_EQ(engine.CurrentPage, 0);
    EXPECT_FALSE(run.log->busy); // page 1 was shown when page 2 began
}

// Pen and font are copied into an element when it is added, so later changes of the engine's
// settings do not touch earlier elements.
TEST(PreviewEngine, ElementsTakeThePenAndFontAndAreIgnoredWhileAborted)
{
    TFtPreview engine;
    EXPECT_EQ(engine.ReportTitle, QStringLiteral("Lista"));
    engine.BeginReport(QStringLiteral("a.xml"), QString());
    engine.NewPage();
    // Ends up in the `size` field of the line and the rectangle, the field that holds the font
    // size for a text. The picture keeps 0 there.
    engine.PenWidth = 3;
    engine.Line(1, 2, 3, 2);
    engine.Rectangle(1, 2, 3, 4);
    engine.Bitmap(QStringLiteral("kep.bmp"), 1, 2, 3, 4);
    engine.FontName = QStringLiteral("Courier New");
    engine.FontSize = 11;
    engine.FontStyle = kStyleBold | kStyleUnderline;
    engine.TextOut(QStringLiteral("c"), u'R', 1, 2, 3, 4, true);
    // The 45 characters are cut to 32 in the element: "Arial" and 27 times "x".
    engine.FontName = QStringLiteral("Arial") + QString(40, u'x');
    engine.FontPitch = kPitchFixed;
    engine.TextOut(QStringLiteral("a"), u'C', 1, 2, 3, 4, false);
    // From here on TextOut, Line, NewPage and even BeginReport have no effect: the page count
    // stays 1 and the data file stays a.xml.
    engine.Aborted = true;
    engine.TextOut(QStringLiteral("lost"), u'L', 0, 0, 1, 1, false);
    engine.Line(0, 0, 1, 1);
    engine.NewPage();
    engine.BeginReport(QStringLiteral("b.xml"), QString());
    EXPECT_EQ(engine.PreviewDataFile, QStringLiteral("a.xml"));
    engine.EndReport();
    ASSERT_EQ(engine.PageCount(), 1);
    QStringList dump;
    for (const TElem& element : engine.Pages[0].elements)
        dump.append(ElemDump(element));
    // The fields are kind, text, four coordinates, font, size, style, pitch, alignment and wrap.
    // Style 5 is bold (1) plus underline (4). The pitch is 2 until the test sets FontPitch, and
    // kPitchFixed shows as 0.
    EXPECT_EQ(dump, (QStringList{
                        QStringLiteral("3||1|2|3|2||3|0|0|L|0"),
                        QStringLiteral("4||1|2|3|4||3|0|0|L|0"),
                        QStringLiteral("5|kep.bmp|1|2|3|4||0|0|0|L|0"),
                        QStringLiteral("2|c|1|2|3|4|Courier New|11|5|2|R|1"),
                        QStringLiteral("2|a|1|2|3|4|Arial") + QString(27, u'x') + QStringLiteral("|11|5|0|C|0"),
                    }));
}

TEST(PreviewEngine, BeginReportReadsTheScreenSettingsOfTheDataFolder)
{
    TempFolder folder;
    // Long on purpose: the folder and the data file have to come back complete, not shortened the
    // way a font name is.
    const QString longName = folder.path() + QString(150, u'd') + u'/';
    ASSERT_TRUE(QDir().mkpath(longName));
    // The scales are stored in hundredths, so 250 reads as 2.5 pixels to the millimetre.
    WriteFileBytes(longName + QStringLiteral("FtPreview.ini"),
                   "[DRAW]\r\nXSZ=250\r\nYSZ=300\r\nDRAWFONT=Courier New\r\nDRAWBOLD=I\r\n");
    TFtPreview engine;
    // The folder is passed without its final slash, and the engine adds it in PreviewFolder.
    engine.BeginReport(longName + QStringLiteral("lista.xml"), longName.chopped(1));
    EXPECT_EQ(engine.PreviewFolder, longName);
    EXPECT_EQ(engine.PreviewDataFile, longName + QStringLiteral("lista.xml"));
    EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleX, 2.5);
    EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleY, 3.0);
    EXPECT_EQ(engine.Screen.ScreenFontOverride, QStringLiteral("Courier New"));
    EXPECT_TRUE(engine.Screen.ScreenBold);

    // An empty folder is the current folder, never the root.
    engine.BeginReport(QStringLiteral("lista.xml"), QString());
    EXPECT_EQ(engine.PreviewFolder, QString());
    EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleX, 4.0);
    EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleY, 4.0);
    EXPECT_FALSE(engine.Screen.ScreenBold);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/FtPreview.ini")));
}

// Valid values run from 100 to 1000, both included, which is a scale of 1.0 to 10.0. Anything
// outside reads as 4.0 and is not moved to the nearest limit: 99 gives 4.0, not 1.0. The two
// directions are judged separately.
TEST(PreviewEngine, StoredScreenScalesFarOutsideTheZoomReadAsTheDefault)
{
    struct Case {
        const char* stored;
        double x;
        double y;
    } cases[] = {
        {"XSZ=20000\r\nYSZ=0\r\n", 4.0, 4.0},
        {"XSZ=-500\r\nYSZ=2000000000\r\n", 4.0, 4.0},
        {"XSZ=99\r\nYSZ=1001\r\n", 4.0, 4.0},
        {"XSZ=100\r\nYSZ=1000\r\n", 1.0, 10.0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteFileBytes(folder.file(QStringLiteral("FtPreview.ini")), QByteArray("[DRAW]\r\n") + c.stored);
        TFtPreview engine;
        engine.BeginReport(folder.file(QStringLiteral("lista.xml")), folder.path());
        EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleX, c.x) << c.stored;
        EXPECT_DOUBLE_EQ(engine.Screen.ScreenScaleY, c.y) << c.stored;
    }
}

TEST(PreviewEngine, PageImageIsSizedForTheOrientation)
{
    TFtPreview engine;
    engine.BeginReport(QStringLiteral("a.xml"), QString());
    engine.NewPage();
    engine.EndReport();
    // At 4 pixels to the millimetre this is an area of 230 by 350 mm.
    EXPECT_EQ(engine.PageImage.size(), QSize(920, 1400));
    EXPECT_EQ(engine.SideImage.size(), QSize(920, 1400));
    engine.Landscape = true;
    // Changing the orientation does not redraw by itself. Going to the page again gives the image
    // its new size.
    engine.GotoPage(0);
    EXPECT_EQ(engine.PageImage.size(), QSize(1400, 920));
    // White inside a one-pixel frame.
    EXPECT_EQ(engine.PageImage.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(engine.PageImage.pixelColor(0, 0), QColor(Qt::black));
}

// The products are 0.5, 1.5, 2.5 and 41.2. The first three are exact in binary, so they really are
// ties: 0.5 goes to 0, while both 1.5 and 2.5 go to 2.
TEST(PreviewEngine, PixelsRoundHalvesToEven)
{
    EXPECT_EQ(ToPixels(0.125, 4.0), 0);
    EXPECT_EQ(ToPixels(0.375, 4.0), 2);
    EXPECT_EQ(ToPixels(0.625, 4.0), 2);
    EXPECT_EQ(ToPixels(10.3, 4.0), 41);
}

TEST(PreviewEngine, SideScrollBarFollowsTheLowestRow)
{
    // The numbers fit 900 - 500 + 2 * 20 = 440, and the position of 1000 is brought down to that
    // maximum. With the lowest row at 300.5 the maximum is 300, and the position of 100 lies
    // within it and stays.
    EXPECT_EQ(SideScrollBarRange(900.4, 500, 20, 1000).position, 440);
    EXPECT_EQ(SideScrollBarRange(900.4, 500, 20, 1000).maximum, 440);
    EXPECT_EQ(SideScrollBarRange(300.5, 500, 20, 100).maximum, 300);
    EXPECT_EQ(SideScrollBarRange(300.5, 500, 20, 100).position, 100);
}

// Draws one page of `elements` and gives the engine's page image.
QImage DrawnPage(TFtPreview& engine, const std::vector<TElem>& elements)
{
    // The elements replace the page's content between NewPage and EndReport, because EndReport is
    // what draws it. The returned image is a separate value, so a later redraw of the engine does
    // not change it.
    engine.BeginReport(QStringLiteral("a.xml"), QString());
    engine.NewPage();
    engine.Pages.back().elements = elements;
    engine.EndReport();
    return engine.PageImage;
}

// Below 128 counts as dark. The silver behind marked texts has a grey value of 192 and is not
// counted. QRect's bottom() and right() are the last pixels inside, hence the `<=`.
int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

// The columns from the first to the last with ink in `area`.
std::pair<int, int> InkColumns(const QImage& image, const QRect& area)
{
    // Stays at -1 for both when the area holds no ink. The limit of 100 is lower than in
    // DarkPixels, so faint pixels at the edges of letters do not widen the range.
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TElem Text(const QString& text, double x1, double y1, double x2, double y2, QChar alignment = u'L')
{
    TElem element = TextAt(x1, y1, text);
    element.x2 = x2;
    element.y2 = y2;
    element.fontName = QStringLiteral("Arial");
    element.size = 10;
    element.alignment = alignment;
    return element;
}

TEST(PreviewDrawing, TextLinesAndFramesStandWhereTheModelSays)
{
    TFtPreview engine;
    TElem line;
    line.kind = kElemLine;
    line.x1 = 10, line.y1 = 100, line.x2 = 60, line.y2 = 100, line.size = 2;
    TElem frame;
    frame.kind = kElemRectangle;
    frame.x1 = 100, frame.y1 = 100, frame.x2 = 150, frame.y2 = 120, frame.size = 1;
    const QImage image = DrawnPage(engine, {Text(QStringLiteral("Összesen"), 20, 20, 80, 25), line, frame});
    // The text's ink lies right of and below its corner (80, 80 px), not above or left.
    EXPECT_GT(DarkPixels(image, QRect(80, 80, 120, 30)), 30);
    EXPECT_EQ(DarkPixels(image, QRect(40, 40, 40, 39)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(40, 80, 39, 30)), 0);
    // The line runs from 40 to 240 on row 400.
    EXPECT_EQ(qGray(image.pixel(140, 400)), 0);
    EXPECT_EQ(qGray(image.pixel(140, 395)), 255);
    EXPECT_EQ(qGray(image.pixel(250, 400)), 255);
    // The frame is drawn and its inside stays white.
    EXPECT_EQ(qGray(image.pixel(400, 440)), 0);
    // The frame covers columns 400 to 600 and rows 400 to 480, from 100 to 150 mm across and 100
    // to 120 mm down.
    EXPECT_EQ(qGray(image.pixel(600, 440)), 0);
    EXPECT_EQ(qGray(image.pixel(500, 400)), 0);
    EXPECT_EQ(qGray(image.pixel(500, 440)), 255);
    // Lowest row: the frame's bottom edge.
    EXPECT_DOUBLE_EQ(engine.Pages[0].lowest, 480.0);
    EXPECT_EQ(engine.SideImage, engine.PageImage);
}

// A leading "@G@" is a marker that puts silver behind the text and is not drawn. A text that
// consists of the marker alone has nothing to mark, so it is drawn as it stands, on white.
TEST(PreviewDrawing, GreyMarkedTextAndRightAlignment)
{
    TFtPreview engine;
    const QImage image = DrawnPage(engine, {Text(QStringLiteral("@G@Total"), 20, 20, 80, 25),
                                            Text(QStringLiteral("@G@"), 20, 40, 80, 45)});
    const QColor silver(0xC0, 0xC0, 0xC0);
    // One pixel inside the corner of the text, where the background shows and no letter has
    // started yet.
    EXPECT_EQ(image.pixelColor(81, 81), silver);
    EXPECT_EQ(image.pixelColor(81, 161), QColor(Qt::white));
    EXPECT_GT(DarkPixels(image, QRect(80, 160, 40, 20)), 10); // "@G@" drawn as it stands

    TFtPreview other;
    const QImage same = DrawnPage(other, {Text(QStringLiteral("Total"), 20, 20, 80, 25)});
    // The marker is not drawn: the ink is that of "Total".
    const auto marked = InkColumns(image, QRect(80, 80, 200, 20));
    const auto plain = InkColumns(same, QRect(80, 80, 200, 20));
    EXPECT_GE(marked.first, 80);
    // Three pixels of play, because letters blend differently into silver than into white and
    // their edges can cross the ink limit elsewhere.
    EXPECT_NEAR(marked.first, plain.first, 3);
    EXPECT_NEAR(marked.second, plain.second, 3);

    // Wrapped, the grey stands behind each line only.
    TElem wrapped = Text(QStringLiteral("@G@Total"), 20, 60, 80, 90);
    wrapped.wrap = true;
    TFtPreview boxed;
    const QImage lines = DrawnPage(boxed, {wrapped});
    // The box runs from column 80 to 320 and row 240 to 360. Row 300 lies below the single line
    // and column 300 to the right of it, so both stay white. The lowest row still follows the box:
    // 90 mm times 4 is 360.
    EXPECT_EQ(lines.pixelColor(81, 241), silver);
    EXPECT_EQ(lines.pixelColor(81, 300), QColor(Qt::white));
    EXPECT_EQ(lines.pixelColor(300, 241), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(boxed.Pages[0].lowest, 360.0);

    TFtPreview right;
    const QImage aligned = DrawnPage(right, {Text(QStringLiteral("123"), 20, 20, 80, 25, u'R'),
                                             Text(QStringLiteral("far too wide for it"), 20, 40, 22, 45, u'R')});
    // Right-aligned: the ink ends at the right edge (320 px), none near the left.
    EXPECT_EQ(DarkPixels(aligned, QRect(80, 80, 200, 20)), 0);
    EXPECT_GT(DarkPixels(aligned, QRect(280, 80, 40, 20)), 10);
    EXPECT_EQ(DarkPixels(aligned, QRect(321, 80, 40, 20)), 0);
    // Wider than its rectangle: starts at x1.
    EXPECT_GT(DarkPixels(aligned, QRect(80, 160, 20, 20)), 5);
}

// The expected image is drawn by hand, line by line, and compared pixel by pixel, so both painters
// have to use the same font at the same pixel size.
TEST(PreviewDrawing, WrappedTextBreaksAfterTheWordThatStillFits)
{
    QImage expected(300, 100, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QImage drawn = expected;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    int width = 0;
    {
        QPainter painter(&expected);
        painter.setFont(font);
        const QFontMetrics metrics = painter.fontMetrics();
        // Two pixels more than the first two words with their blank. The assertion below makes
        // sure that the third word cannot fit, whichever font stands in for Arial.
        width = metrics.horizontalAdvance(QStringLiteral("aaa bbb ")) + 2;
        ASSERT_LT(width, metrics.horizontalAdvance(QStringLiteral("aaa bbb ccc")));
        // The blank at the break stays with the first line, and the next line begins one font
        // height lower.
        painter.drawText(10, 10 + metrics.ascent(), QStringLiteral("aaa bbb "));
        painter.drawText(10, 10 + metrics.height() + metrics.ascent(), QStringLiteral("ccc"));
    }
    {
        QPainter painter(&drawn);
        painter.setFont(font);
        // The rectangle is just 5 pixels high, yet both lines have to appear: the height does not
        // clip the text.
        DrawWrappedText(painter, QRect(10, 10, width, 5), QStringLiteral("aaa bbb ccc"));
    }
    EXPECT_EQ(drawn, expected);
}

TEST(PreviewDrawing, AnUnreadablePictureIsLeftOutAndNamedOnce)
{
    TempFolder folder;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder.file(QStringLiteral("piros.bmp")), "BMP"));
    WriteFileBytes(folder.file(QStringLiteral("rossz.bmp")), "not a picture");
    TElem good;
    good.kind = kElemPicture;
    good.text = folder.file(QStringLiteral("piros.bmp"));
    good.x1 = 10, good.y1 = 10, good.x2 = 20, good.y2 = 20;
    TElem bad = good;
    bad.text = folder.file(QStringLiteral("rossz.bmp"));
    bad.y1 = 30, bad.y2 = 40;
    // A second element with the same broken file, to show that the file is reported once and not
    // once for each element.
    TElem again = bad;
    again.y1 = 50, again.y2 = 60;
    TFtPreview engine;
    QStringList missing;
    engine.PictureMissing = [&](const QString& file) { missing.append(file); };
    const QImage image = DrawnPage(engine, {good, bad, again, Text(QStringLiteral("after"), 10, 70, 50, 75)});
    // The middle of the first picture, which covers pixels 40 to 80 both ways. Pixel row 140 is
    // the middle of the broken one.
    EXPECT_EQ(image.pixelColor(60, 60), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(60, 140), QColor(Qt::white));
    EXPECT_EQ(missing, QStringList{bad.text});
    EXPECT_GT(DarkPixels(image, QRect(40, 280, 100, 20)), 10); // drawing went on
}

// In a highlighted element "@G@" is ordinary text and is drawn, unlike in a plain text element.
TEST(PreviewDrawing, HighlightedTextIsBlueAndScreenSettingsOverrideTheFont)
{
    TElem found = Text(QStringLiteral("@G@Keresett"), 20, 20, 80, 25);
    found.kind = kElemHighlightedText;
    TFtPreview engine;
    const QImage image = DrawnPage(engine, {found});
    int blue = 0;
    for (int y = 80; y < 100; ++y) {
        for (int x = 80; x < 200; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Loose limits, so that letter edges blended with the background still count when they
            // are clearly blue.
            if (pixel.blue() > 200 && pixel.red() < 100 && pixel.green() < 100)
                ++blue;
        }
    }
    EXPECT_GT(blue, 10);
    // InkColumns sees blue letters too: pure blue has a grey value of 39, well below its limit of
    // 100.
    const auto marked = InkColumns(image, QRect(80, 80, 300, 20));
    TFtPreview plain;
    const auto keresett = InkColumns(DrawnPage(plain, {Text(QStringLiteral("Keresett"), 20, 20, 80, 25)}),
                                     QRect(80, 80, 300, 20));
    EXPECT_GT(marked.second, keresett.second + 10); // "@G@" is drawn too

    TFtPreview bold;
    const QImage normal = DrawnPage(bold, {Text(QStringLiteral("Vastag"), 20, 20, 80, 25)});
    // The setting takes effect at the next drawing, so GotoPage(0) has to follow.
    bold.Screen.ScreenBold = true;
    bold.GotoPage(0);
    EXPECT_GT(DarkPixels(bold.PageImage, QRect(80, 80, 200, 20)), DarkPixels(normal, QRect(80, 80, 200, 20)));
    // Switched off again, so that the font alone makes the difference in the last comparison.
    bold.Screen.ScreenBold = false;
    bold.Screen.ScreenFontOverride = QStringLiteral("Courier New");
    bold.GotoPage(0);
    EXPECT_NE(bold.PageImage, normal);
}

} // namespace
} // namespace karvo
