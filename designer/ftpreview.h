#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QRect;

namespace karvo {

// Element kinds of a page.
enum ElemKind : int {
    kElemNew = -1,
    kElemText = 2,
    kElemLine = 3,
    kElemRectangle = 4,
    kElemPicture = 5,
    kElemHighlightedText = 6, // a text marked by the preview's search
};

// Style bits of a text element.
enum ElemStyle : std::uint8_t {
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleUnderline = 4,
    kStyleStrikeOut = 8,
};

// Pitch of a text element.
enum ElemPitch : std::uint8_t { kPitchDefault = 0, kPitchVariable = 1, kPitchFixed = 2 };

inline constexpr int kMaxElemFontName = 32;

// How a page is drawn on the screen: pixels a millimetre and the font rules
// of "FtPreview.ini".
struct ScreenDrawSettings {
    double ScreenScaleX = 4.0;
    double ScreenScaleY = 4.0;
    QString ScreenFontOverride; // empty: the element's own font
    bool ScreenBold = false;
};

// What drawing a page shares between its elements: the canvas's brush
// colour carries from one text to the next, as on the original canvas.
struct ElemDrawContext {
    QPainter& painter;
    const ScreenDrawSettings& settings;
    QColor brush = Qt::white;
    // Picture files that could not be read while drawing.
    std::function<void(const QString& file)> pictureMissing;
};

// One element of a page; coordinates in millimetres from the page's top left.
struct TElem {
    int kind = kElemNew;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double bottom = 0; // screen pixels, after the last drawing
    QString text;      // the text, or a picture's file name
    QString fontName;
    int size = 0; // points for text, pen width for lines and rectangles
    std::uint8_t style = 0;
    std::uint8_t pitch = kPitchDefault;
    QChar alignment = u'L';
    bool wrap = false;

    void Draw(ElemDrawContext& context);
};

struct TPage {
    std::vector<TElem> elements; // in drawing order once sorted
    double lowest = 0;           // screen pixels, after the last drawing

    // By y1, then x1, both ascending; equal elements keep their order.
    void Sort();
    // Draws every element and notes the lowest pixel row reached.
    void Draw(ElemDrawContext& context);
};

// Words from the front, each with its trailing blank, lines as wide as fit
// in the rectangle; a word wider than the rectangle stands alone, uncut.
// Each line stands on the painter's brush unless it has none.
void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text);

// The position and maximum of the split view's scroll bar for a page whose
// lowest row is `lowest`.
struct SideScrollRange {
    int position = 0;
    int maximum = 0;
};
SideScrollRange SideScrollBarRange(double lowest, int barHeight, int barWidth, int position);

// Rounding of millimetres to screen pixels: halves to the even neighbour.
int ToPixels(double millimetres, double scale);

// What the engine needs of its preview window. The defaults do nothing but
// let pending events run, so the engine works without a window.
class TPreviewWindowLink {
public:
    virtual ~TPreviewWindowLink() = default;
    virtual void SetPageCounter(const QString& text) { (void)text; } // Edit1
    virtual void SetStatus(const QString& text) { (void)text; }      // Edit2
    virtual void UpdatePageButtons() {}
    // Pending events run at most every few milliseconds: often enough for
    // the window and its abort, rarely enough not to slow the fill.
    virtual void ProcessMessages();
    virtual void SetBusyCursor(bool busy) { (void)busy; }
    // The page image and its side copy have been drawn.
    virtual void PageImagesChanged(double lowest) { (void)lowest; }
    virtual void EmphasizeEmailButton() {}
    // Shows the window modally, running `fill` once it is on screen.
    virtual int ShowModal(const std::function<void()>& fill);

private:
    QElapsedTimer m_sinceEvents;
};

using ExportCallback = std::function<void(const QString& fileName)>;

// The page model between the report fill and every output: pages of
// positioned elements, the current page drawn on the page image.
class TFtPreview {
public:
    // A null link: the engine runs without a window.
    explicit TFtPreview(std::unique_ptr<TPreviewWindowLink> window = {});
    ~TFtPreview();
    TFtPreview(const TFtPreview&) = delete;
    TFtPreview& operator=(const TFtPreview&) = delete;

    std::vector<TPage> Pages;
    int CurrentPage = -1;
    std::function<void()> FillCallback;
    bool AutoShow = true;
    int PenWidth = 1; // the pen of the next line or rectangle
    // The font of the next text element.
    QString FontName = QStringLiteral("MS Sans Serif");
    int FontSize = 8;
    std::uint8_t FontStyle = 0;
    std::uint8_t FontPitch = kPitchDefault;
    QColor Background = Qt::white;
    bool Aborted = false; // set by the preview window's close button
    ExportCallback CsvExport, XmlExport, DbfExport;
    QString ReportTitle = QStringLiteral("Lista");
    QString ReportEmail;
    QString ReportFax;

    ScreenDrawSettings Screen;
    QString PreviewFolder;   // ends with "/" unless empty (the current folder)
    QString PreviewDataFile;
    // The template is landscape (its first section wider than 700 pixels).
    bool Landscape = false;

    QImage PageImage; // Image1
    QImage SideImage; // Image2
    // Called once for every picture file that cannot be read while drawing.
    std::function<void(const QString& file)> PictureMissing;

    TPreviewWindowLink& Window() { return *m_window; }

    int Show();
    void BeginReport(const QString& dataFile, const QString& dataFolder);
    void NewPage();
    void Rectangle(double x1, double y1, double x2, double y2);
    void Line(double x1, double y1, double x2, double y2);
    void Bitmap(const QString& file, double x1, double y1, double x2, double y2);
    void TextOut(const QString& text, QChar alignment, double x1, double y1, double x2, double y2,
                 bool wrap);
    void EndReport();
    // The width of a page image at the current zoom, in screen pixels.
    int PageImageWidth() const;
    void GotoPage(int index);
    void FirstPage() { GotoPage(0); }
    void LastPage() { GotoPage(PageCount() - 1); }
    void NextPage();
    void PriorPage();
    static double PageHeightMM() { return 280.0; }

    int PageCount() const { return static_cast<int>(Pages.size()); }
    // "current + 1/count".
    QString PageCounterText() const;

private:
    void AddElement(TElem element);
    void ClearPageImage();
    void ShowPageCounter();
    void ReadScreenSettings();

    std::unique_ptr<TPreviewWindowLink> m_window;
};

// "Nyomtatva.txt" [INI] TIME := now, in `previewFolder`: the stamp of a
// print or of a report handed to the mail panel.
void StampPrintTime(const QString& previewFolder);

// Clears `image` white inside a 1-pixel frame.
void ClearWithFrame(QImage& image);

} // namespace karvo
