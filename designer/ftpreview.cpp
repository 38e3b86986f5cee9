#include "designer/ftpreview.h"

#include "foundation/bigini.h"
#include "platform/numconv.h"
#include "platform/pascaldate.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace karvo {

namespace {

constexpr int kDotsPerMeter96Dpi = 3780; // the screen the pages were laid out for
constexpr double kPortraitWidthMM = 230.0;
constexpr double kPortraitHeightMM = 350.0;
constexpr int kDefaultScreenScale = 400; // hundredths of a pixel a millimetre
constexpr int kMinScreenScale = 100;
constexpr int kMaxScreenScale = 1000;

// Sizes are raised to at least 1, because QPainter cannot paint on an empty image. The fixed 96
// dpi ties point sizes to pixels independently of the screen in use, and the black fill is what
// ClearWithFrame later leaves standing as the frame.
QImage NewScreenImage(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image.fill(Qt::black);
    return image;
}

QFont ScreenFont(const TElem& element, const ScreenDrawSettings& settings)
{
    QFont font;
    std::uint8_t style = element.style;
    if (settings.ScreenBold)
        style |= kStyleBold;
    font.setFamily(settings.ScreenFontOverride.isEmpty() ? element.fontName
                                                         : settings.ScreenFontOverride);
    // Point sizes follow the horizontal scale: 10 points at 4.0 become 8, and 8 points become 6.4,
    // rounded to 6. The lower bound of 1 matters because Qt rejects a point size of 0.
    const int points = static_cast<int>(RoundHalfEven(element.size * settings.ScreenScaleX / 5.0));
    font.setPointSize(std::max(points, 1));
    font.setBold(style & kStyleBold);
    font.setItalic(style & kStyleItalic);
    font.setUnderline(style & kStyleUnderline);
    font.setStrikeOut(style & kStyleStrikeOut);
    if (element.pitch == kPitchFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

// The text at its top left corner, on the brush colour like a canvas text.
void DrawTextAt(QPainter& painter, int x, int y, const QString& text, const QColor& brush)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // The filled box covers what earlier elements drew beneath the text. drawText wants the
    // baseline, hence the ascent added to y.
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), brush);
    painter.drawText(x, y + metrics.ascent(), text);
}

void SetPen(QPainter& painter, int width)
{
    QPen pen(Qt::black);
    // Qt draws a pen of width 0 one pixel wide, so 0 still gives a visible line.
    pen.setWidth(std::max(width, 0));
    painter.setPen(pen);
}

} // namespace

int ToPixels(double millimetres, double scale)
{
    // At scale 4.0, 1.125 mm is 4.5 pixels and becomes 4, while 1.375 mm is 5.5 pixels and becomes
    // 6.
    return static_cast<int>(RoundHalfEven(millimetres * scale));
}

void TElem::Draw(ElemDrawContext& context)
{
    QPainter& painter = context.painter;
    const double sx = context.settings.ScreenScaleX;
    const double sy = context.settings.ScreenScaleY;
    switch (kind) {
    case kElemText:
    case kElemHighlightedText: {
        painter.setFont(ScreenFont(*this, context.settings));
        QString shown = text;
        if (kind == kElemText) {
            // A leading "@G@" asks for a grey background and is cut off: "@G@Total" shows "Total"
            // on grey. At least one character must follow, so "@G@" alone is drawn as it stands. A
            // text without the mark sets the brush back to white.
            if (text.size() >= 4 && text.startsWith(QStringLiteral("@G@"))) {
                context.brush = QColor(0xC0, 0xC0, 0xC0);
                shown = text.mid(3);
            } else {
                context.brush = Qt::white;
            }
        }
        painter.setPen(kind == kElemHighlightedText ? Qt::blue : Qt::black);
        const QFontMetrics metrics = painter.fontMetrics();
        const int top = ToPixels(y1, sy);
        if (wrap) {
            painter.setBrush(context.brush);
            // QRect counts its second corner as inside, hence the - 1: 10 to 50 mm at scale 4.0
            // covers pixels 40 to 199, a width of 160.
            DrawWrappedText(painter,
                            QRect(QPoint(ToPixels(x1, sx), top),
                                  QPoint(ToPixels(x2, sx) - 1, ToPixels(y2, sy) - 1)),
                            shown);
            bottom = y2 * sy;
        } else {
            int left = ToPixels(x1, sx);
            if (alignment == u'R') {
                // Works in millimetres: a text of 80 pixels at scale 4.0 is 20 mm wide, so in a
                // box from 10 to 60 mm it starts at 40 mm, pixel 160. A text as wide as the box or
                // wider starts at x1 instead.
                const double width = metrics.horizontalAdvance(shown);
                if ((x2 - x1) > width / sx)
                    left = static_cast<int>(RoundHalfEven(sx * (x2 - width / sx)));
            }
            DrawTextAt(painter, left, top, shown, context.brush);
            bottom = metrics.height() + y1 * sy;
        }
        painter.setPen(Qt::black);
        break;
    }
    case kElemLine:
        SetPen(painter, size);
        painter.drawLine(ToPixels(x1, sx), ToPixels(y1, sy), ToPixels(x2, sx), ToPixels(y2, sy));
        bottom = y2 * sy;
        break;
    case kElemRectangle: {
        SetPen(painter, size);
        const QPoint a(ToPixels(x1, sx), ToPixels(y1, sy));
        const QPoint b(ToPixels(x2, sx), ToPixels(y1, sy));
        const QPoint c(ToPixels(x2, sx), ToPixels(y2, sy));
        const QPoint d(ToPixels(x1, sx), ToPixels(y2, sy));
        // Four separate lines fill nothing, so whatever lies inside the rectangle stays visible.
        painter.drawLine(a, b);
        painter.drawLine(b, c);
        painter.drawLine(c, d);
        painter.drawLine(d, a);
        bottom = y2 * sy;
        break;
    }
    case kElemPicture: {
        // Only the bitmap format is read; a file that cannot be read leaves
        // the element out instead of ending the drawing.
        const QImage picture(ResolvePath(text), "BMP");
        if (picture.isNull()) {
            if (context.pictureMissing)
                context.pictureMissing(text);
        } else {
            painter.drawImage(QRect(QPoint(ToPixels(x1, sx), ToPixels(y1, sy)),
                                    QPoint(ToPixels(x2, sx) - 1, ToPixels(y2, sy) - 1)),
                              picture);
        }
        // Counts for a missing picture too, so the page keeps its height.
        bottom = y2 * sy;
        break;
    }
    default:
        bottom = 0;
        break;
    }
}

void TPage::Sort()
{
    // The comparison has to stay strict, as std::stable_sort requires; equal positions must
    // compare false both ways.
    std::stable_sort(elements.begin(), elements.end(), [](const TElem& a, const TElem& b) {
        return a.y1 < b.y1 || (a.y1 == b.y1 && a.x1 < b.x1);
    });
}

void TPage::Draw(ElemDrawContext& context)
{
    // Starts again from 0, because the pixel rows change with the scale.
    lowest = 0;
    for (TElem& element : elements) {
        element.Draw(context);
        lowest = std::max(lowest, element.bottom);
    }
}

void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    qsizetype position = 0;
    // Cuts off the next word with one blank behind it: "ab cd" gives "ab " and then "cd". An empty
    // result means that the text is used up.
    const auto nextWord = [&]() {
        if (position >= text.size())
            return QString();
        const qsizetype blank = text.indexOf(u' ', position);
        const qsizetype end = blank < 0 ? text.size() : blank + 1;
        QString word = text.mid(position, end - position);
        position = end;
        return word;
    };
    // The rectangle's width as right - left of the original rectangle.
    const int width = rect.right() + 1 - rect.left();
    QString line;
    QString word = nextWord();
    int lineTop = rect.top();
    while (!line.isEmpty() || !word.isEmpty()) {
        // A word that does not fit ends the line. One wider than the rectangle meets an empty
        // line, is taken over as the line below and drawn in the next turn, which is why the loop
        // also runs while `line` alone is left. The rectangle's height does not limit the number
        // of lines.
        if (!word.isEmpty() && metrics.horizontalAdvance(line + word) < width) {
            line += word;
            word = nextWord();
            continue;
        }
        if (!line.isEmpty()) {
            // Like a canvas text: on the brush colour, when there is a brush.
            if (painter.brush().style() != Qt::NoBrush)
                painter.fillRect(QRect(rect.left(), lineTop, metrics.horizontalAdvance(line), metrics.height()),
                                 painter.brush());
            painter.drawText(rect.left(), lineTop + metrics.ascent(), line);
            lineTop += metrics.height();
        }
        line = word;
        word = nextWord();
    }
}

SideScrollRange SideScrollBarRange(double lowest, int barHeight, int barWidth, int position)
{
    // Two bar widths are taken off the bar's height: with a bar 600 high and 16 wide the track is
    // 568, so a page whose lowest row is 1000 gets a maximum of 432.
    const int track = barHeight - 2 * barWidth;
    if (lowest > track)
        lowest -= track;
    const int rounded = static_cast<int>(RoundHalfEven(lowest));
    return {std::min(position, rounded), rounded};
}

void TPreviewWindowLink::ProcessMessages()
{
    constexpr qint64 kEventsEveryMs = 10;
    // The timer is invalid before the first call, so that call runs the events at once. It
    // restarts after the events have run, so the time spent in them does not count toward the 10
    // ms.
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsEveryMs)
        return;
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

int TPreviewWindowLink::ShowModal(const std::function<void()>& fill)
{
    // Without a window there is nothing to wait for: the fill runs here and is over when the call
    // returns.
    if (fill)
        fill();
    return 0;
}

void ClearWithFrame(QImage& image)
{
    // An image of 2 pixels or less either way has no inside to clear.
    if (image.width() <= 2 || image.height() <= 2)
        return;
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2)), Qt::white);
}

TFtPreview::TFtPreview(std::unique_ptr<TPreviewWindowLink> window)
    : m_window(window ? std::move(window) : std::make_unique<TPreviewWindowLink>())
{
    // m_window is not null from here on, whatever was passed in, so the methods below use it
    // untested.
    m_window->SetPageCounter(QString());
    m_window->SetStatus(QString());
}

// m_window is the last member and is destroyed first, so a form behind it goes while the pages and
// images still exist.
TFtPreview::~TFtPreview() = default;

int TFtPreview::Show()
{
    AutoShow = true;
    // The fill is handed to the window instead of being run here. NewPage takes the busy cursor
    // back when the second page begins.
    m_window->SetBusyCursor(true);
    return m_window->ShowModal(FillCallback);
}

void TFtPreview::ReadScreenSettings()
{
    TBigIniFile ini(PreviewFolder + QStringLiteral("FtPreview.ini"));
    const QString section = QStringLiteral("DRAW");
    // The zoom keeps the scales near 2 to 6 pixels a millimetre; a stored
    // one far outside (a page image of gigabytes, or none) reads as unset.
    const auto scale = [&](const QString& key) {
        const int stored = ini.ReadInteger(section, key, kDefaultScreenScale);
        return (stored >= kMinScreenScale && stored <= kMaxScreenScale ? stored : kDefaultScreenScale) / 100.0;
    };
    Screen.ScreenScaleX = scale(QStringLiteral("XSZ"));
    Screen.ScreenScaleY = scale(QStringLiteral("YSZ"));
    Screen.ScreenFontOverride = ini.ReadString(section, QStringLiteral("DRAWFONT"), QString());
    Screen.ScreenBold = ini.ReadString(section, QStringLiteral("DRAWBOLD"), QStringLiteral("N"))
                        == QStringLiteral("I");
}

void TFtPreview::BeginReport(const QString& dataFile, const QString& dataFolder)
{
    if (Aborted)
        return;
    // Never cut, and an empty folder stays the current folder.
    PreviewDataFile = dataFile;
    PreviewFolder = AddTrailingSeparator(dataFolder);
    // Needs PreviewFolder, set just above, because the settings file is read from there.
    ReadScreenSettings();
    Pages.clear();
    CurrentPage = -1;
    ClearPageImage();
    m_window->SetPageCounter(QString());
    m_window->SetStatus(QStringLiteral("Feldolgozás..."));
    m_window->ProcessMessages();
}

void TFtPreview::NewPage()
{
    if (Aborted)
        return;
    // The page before is complete now and has to be in drawing order before it can be shown below.
    if (!Pages.empty())
        Pages.back().Sort();
    Pages.emplace_back();
    m_window->ProcessMessages();
    ShowPageCounter();
    // A second page means that the first is finished, so it is shown while the rest is still being
    // filled. A report of one page is shown by EndReport.
    if (AutoShow && PageCount() == 2) {
        GotoPage(0);
        m_window->SetBusyCursor(false);
    }
    m_window->UpdatePageButtons();
}

void TFtPreview::AddElement(TElem element)
{
    // A report begins a page before its first element; one that does not
    // gets a page rather than a crash.
    if (Pages.empty())
        Pages.emplace_back();
    Pages.back().elements.push_back(std::move(element));
    // Lets a click on the close button take effect between two elements; the drawing methods test
    // Aborted before they build the next one.
    m_window->ProcessMessages();
}

void TFtPreview::Rectangle(double x1, double y1, double x2, double y2)
{
    if (Aborted)
        return;
    TElem element;
    element.kind = kElemRectangle;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y2;
    element.size = PenWidth;
    AddElement(std::move(element));
}

void TFtPreview::Line(double x1, double y1, double x2, double y2)
{
    if (Aborted)
        return;
    TElem element;
    element.kind = kElemLine;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y2;
    element.size = PenWidth;
    AddElement(std::move(element));
}

void TFtPreview::Bitmap(const QString& file, double x1, double y1, double x2, double y2)
{
    if (Aborted)
        return;
    TElem element;
    element.kind = kElemPicture;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y2;
    element.text = file;
    AddElement(std::move(element));
}

void TFtPreview::TextOut(const QString& text, QChar alignment, double x1, double y1, double x2,
                         double y2, bool wrap)
{
    if (Aborted)
        return;
    // Matches "Courier" as well as "courier". ScreenFont turns the fixed pitch into a typewriter
    // hint, by which Qt can pick a similar font when the named one is missing.
    FontPitch = FontName.contains(QStringLiteral("urier")) ? kPitchFixed : kPitchDefault;
    TElem element;
    element.kind = kElemText;
    element.x1 = x1, element.y1 = y1, element.x2 = x2, element.y2 = y2;
    element.text = text;
    element.alignment = alignment;
    element.wrap = wrap;
    element.fontName = FontName.left(kMaxElemFontName);
    element.size = FontSize;
    element.style = FontStyle;
    element.pitch = FontPitch;
    AddElement(std::move(element));
}

// Does not test Aborted: after an abort, too, the pages collected so far are sorted and the first
// one is shown if none was.
void TFtPreview::EndReport()
{
    if (!Pages.empty())
        Pages.back().Sort();
    m_window->SetStatus(QStringLiteral("Feldolgozva."));
    if (CurrentPage < 0)
        GotoPage(0);
    m_window->UpdatePageButtons();
    m_window->ProcessMessages();
}

void TFtPreview::ClearPageImage()
{
    if (PageImage.isNull())
        return;
    ClearWithFrame(PageImage);
}

int TFtPreview::PageImageWidth() const
{
    return ToPixels(Landscape ? kPortraitHeightMM : kPortraitWidthMM, Screen.ScreenScaleX);
}

void TFtPreview::GotoPage(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    const double heightMM = Landscape ? kPortraitWidthMM : kPortraitHeightMM;
    PageImage = NewScreenImage(PageImageWidth(), ToPixels(heightMM, Screen.ScreenScaleY));
    ClearPageImage();
    CurrentPage = index;
    TPage& page = Pages[static_cast<size_t>(index)];
    {
        QPainter painter(&PageImage);
        painter.setFont(QFont(QStringLiteral("Courier"), 12));
        ElemDrawContext context{painter, Screen, Qt::white, {}};
        QSet<QString> reported;
        context.pictureMissing = [&](const QString& file) {
            if (PictureMissing && !reported.contains(file)) {
                reported.insert(file);
                PictureMissing(file);
            }
        };
        page.Draw(context);
    }
    SideImage = NewScreenImage(PageImage.width(), PageImage.height());
    ClearWithFrame(SideImage);
    {
        QPainter painter(&SideImage);
        painter.drawImage(0, 0, PageImage);
    }
    m_window->PageImagesChanged(page.lowest);
    ShowPageCounter();
}

void TFtPreview::NextPage()
{
    if (CurrentPage < PageCount())
        GotoPage(CurrentPage + 1);
}

void TFtPreview::PriorPage()
{
    if (CurrentPage > 0)
        GotoPage(CurrentPage - 1);
}

QString TFtPreview::PageCounterText() const
{
    // Before a page is shown CurrentPage is -1, which gives "0/3" for three pages.
    return QString::number(CurrentPage + 1) + u'/' + QString::number(PageCount());
}

void TFtPreview::ShowPageCounter()
{
    m_window->SetPageCounter(PageCounterText());
}

void StampPrintTime(const QString& previewFolder)
{
    TBigIniFile stamp(previewFolder + QStringLiteral("Nyomtatva.txt"));
    stamp.WriteString(QStringLiteral("INI"), QStringLiteral("TIME"), DateTimeToStr(Now()));
    stamp.UpdateFile();
}

} // namespace karvo
