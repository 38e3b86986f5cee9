#include "designer/grafprint.h"

#include "designer/ftpreview.h"
#include "designer/previewtrace.h"
#include "platform/hourglass.h"
#include "platform/numconv.h"
#include "platform/paths.h"
#include "platform/printer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>

#include <optional>
#include <vector>

namespace karvo {

namespace {

int Px(double value)
{
    return static_cast<int>(RoundHalfEven(value));
}

QFont PrinterFont(const TElem& element, double fontScale)
{
    QFont font(element.fontName);
    font.setPointSize(std::max(Px(element.size * fontScale), 1));
    font.setBold(element.style & kStyleBold);
    font.setItalic(element.style & kStyleItalic);
    font.setUnderline(element.style & kStyleUnderline);
    font.setStrikeOut(element.style & kStyleStrikeOut);
    if (element.pitch == kPitchFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

void SetPrinterPen(QPainter& painter, int width)
{
    QPen pen(Qt::black);
    pen.setWidth(width);
    painter.setPen(pen);
}

// The measures of the texts printed in the current font: a report prints the
// same names and amounts many times, and measuring shapes the text.
class TextMeasures {
public:
    // Makes the font the current one (the painter's font is set already).
    void Use(const QFont& font, const QPainter& painter)
    {
        if (m_metrics && font == m_font && painter.device() == m_device)
            return;
        m_font = font;
        m_device = painter.device();
        m_metrics.emplace(painter.fontMetrics());
        m_height = m_metrics->height();
        m_ascent = m_metrics->ascent();
        m_widths.clear();
    }
    int Width(const QString& text)
    {
        constexpr qsizetype kMostTexts = 50000;
        if (m_widths.size() >= kMostTexts)
            m_widths.clear();
        auto found = m_widths.constFind(text);
        if (found == m_widths.cend())
            found = m_widths.insert(text, m_metrics->horizontalAdvance(text));
        return *found;
    }
    int Height() const { return m_height; }
    int Ascent() const { return m_ascent; }

private:
    QFont m_font;
    const QPaintDevice* m_device = nullptr;
    std::optional<QFontMetrics> m_metrics;
    int m_height = 0;
    int m_ascent = 0;
    QHash<QString, int> m_widths;
};

// Where something was drawn on the current page, kept in bands of rows. The
// white box behind a text only matters where something lies under it: on a
// part of the page still white it is left out.
class PageCoverage {
public:
    void Clear() { m_bands.clear(); }
    void Add(const QRect& drawn)
    {
        if (drawn.isEmpty())
            return;
        for (int band = Band(drawn.top()); band <= Band(drawn.bottom()); ++band)
            m_bands[band].push_back(drawn);
    }
    // Anything drawn so far under the text's glyphs and their box.
    void AddText(const QRect& box)
    {
        // Accents and italics may reach a little past the box.
        const int margin = std::max(box.height() / 8, 2);
        Add(box.adjusted(-margin, -margin, margin, margin));
    }
    bool Covers(const QRect& box) const
    {
        for (int band = Band(box.top()); band <= Band(box.bottom()); ++band) {
            const auto found = m_bands.constFind(band);
            if (found == m_bands.cend())
                continue;
            for (const QRect& drawn : *found)
                if (drawn.intersects(box))
                    return true;
        }
        return false;
    }

private:
    static int Band(int y) { return (y < 0 ? y - kBandHeight + 1 : y) / kBandHeight; }
    static constexpr int kBandHeight = 128;
    QHash<int, std::vector<QRect>> m_bands;
};

// The font of the last text printed, made again only when a text asks for
// another one (the texts of a report use a few fonts many times).
class PrinterFonts {
public:
    const QFont& For(const TElem& element, double fontScale)
    {
        const Key key{element.fontName, element.size, element.style, element.pitch, fontScale};
        if (!m_font || !(key == m_key)) {
            m_key = key;
            m_font = PrinterFont(element, fontScale);
        }
        return *m_font;
    }

private:
    struct Key {
        QString name;
        int size = 0;
        std::uint8_t style = 0;
        std::uint8_t pitch = 0;
        double scale = 0;
        bool operator==(const Key& other) const
        {
            return name == other.name && size == other.size && style == other.style && pitch == other.pitch
                   && scale == other.scale;
        }
    };
    Key m_key;
    std::optional<QFont> m_font;
};

// The parts of a printout that last over its pages.
struct PrintState {
    PrinterFonts fonts;
    TextMeasures measures;
    PageCoverage coverage;
};

void PrintText(QPainter& painter, const TElem& element, const PrintParameters& p, PrintState& state)
{
    const QFont& font = state.fonts.For(element, p.PrintFontScale);
    painter.setFont(font);
    QString shown = element.text;
    QColor brush = Qt::white;
    if (shown.size() >= 4 && shown.startsWith(QStringLiteral("@G@"))) {
        brush = QColor(0xC0, 0xC0, 0xC0);
        shown = shown.mid(3);
    }
    painter.setPen(Qt::black);
    const double x = p.PrintLeftMargin + element.x1;
    const double y = p.PrintTopMargin + element.y1;
    if (element.wrap) {
        const QRect rect(QPoint(Px(x * p.PrintScaleX), Px(y * p.PrintScaleY)),
                         QPoint(Px(x * p.PrintScaleX + p.PrintScaleX * (element.x2 - element.x1)) - 1,
                                Px(y * p.PrintScaleY + p.PrintScaleY * (element.y2 - element.y1)) - 1));
        painter.fillRect(rect, brush);
        DrawWrappedText(painter, rect, shown);
        // The words may run on below the box.
        state.coverage.AddText(rect.adjusted(0, 0, 0, painter.device()->height()));
        return;
    }
    TextMeasures& measures = state.measures;
    measures.Use(font, painter);
    // Measured once: the right alignment and the box behind use one width.
    const int advance = measures.Width(shown);
    int left = Px(x * p.PrintScaleX);
    if (element.alignment == u'R') {
        const double width = advance;
        if ((element.x2 - element.x1) > width / p.PrintScaleX)
            left = Px(p.PrintScaleX * (element.x2 + p.PrintLeftMargin - width / p.PrintScaleX));
    }
    const int top = Px(y * p.PrintScaleY);
    const QRect box(left, top, advance, measures.Height());
    if (brush != Qt::white || state.coverage.Covers(box))
        painter.fillRect(box, brush);
    state.coverage.AddText(box);
    painter.drawText(left, top + measures.Ascent(), shown);
}

QPoint PrinterPoint(double xmm, double ymm, const PrintParameters& p)
{
    return {Px((p.PrintLeftMargin + xmm) * p.PrintScaleX), Px((p.PrintTopMargin + ymm) * p.PrintScaleY)};
}

// The place the picture took on the page, drawn six times a pixel apart;
// empty when it could not be read.
QRect PrintPicture(QPainter& painter, const TElem& element, const PrintParameters& p,
                   const std::function<void(const QString&)>& showMessage)
{
    QImage picture;
    for (int attempt = 0; attempt < 10001; ++attempt) {
        if (picture.load(ResolvePath(element.text), "BMP"))
            break;
        QCoreApplication::processEvents();
    }
    if (picture.isNull()) {
        showMessage(QStringLiteral("Hiba ") + element.text + QStringLiteral(" BMP file olvasása közben"));
        return {};
    }
    const QRect first(PrinterPoint(element.x1, element.y1, p), PrinterPoint(element.x2, element.y2, p));
    QRect target = first;
    for (int copy = 0; copy < 6; ++copy) {
        painter.drawImage(target, picture);
        target.translate(1, 1);
    }
    return first.normalized().united(target.translated(-1, -1).normalized());
}

// Tells the paint engine the pen and brush in force anew at each page. The
// PDF engine strokes lines natively only once it was given a pen; a page
// whose texts all leave their white box out would otherwise draw its first
// lines as outlines (the boxes used to pass the pen on their way).
void RenewPenAndBrush(QPainter& painter)
{
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.setPen(pen);
    painter.setBrush(brush);
}

// A line's place on the page, with its pen's width around it.
QRect LineBox(const QPoint& from, const QPoint& to, int penWidth)
{
    const int reach = std::max(penWidth, 1) + 1;
    return QRect(from, to).normalized().adjusted(-reach, -reach, reach, reach);
}

void PrintLine(QPainter& painter, const QPoint& from, const QPoint& to, int penWidth, PageCoverage& coverage)
{
    painter.drawLine(from, to);
    coverage.Add(LineBox(from, to, penWidth));
}

void PrintElement(QPainter& painter, const TElem& element, const PrintParameters& p, PrintState& state,
                  const std::function<void(const QString&)>& showMessage)
{
    PreviewTrace(u"Elem.print ", element.text);
    switch (element.kind) {
    case kElemText:
    case kElemHighlightedText: PrintText(painter, element, p, state); break;
    case kElemLine: {
        const int width = Px(element.size);
        SetPrinterPen(painter, width);
        PrintLine(painter, PrinterPoint(element.x1, element.y1, p), PrinterPoint(element.x2, element.y2, p), width,
                  state.coverage);
        break;
    }
    case kElemRectangle: {
        const int width = std::max(Px(element.size), 1);
        SetPrinterPen(painter, width);
        const QPoint a = PrinterPoint(element.x1, element.y1, p);
        const QPoint b = PrinterPoint(element.x2, element.y1, p);
        const QPoint c = PrinterPoint(element.x2, element.y2, p);
        const QPoint d = PrinterPoint(element.x1, element.y2, p);
        PrintLine(painter, a, b, width, state.coverage);
        PrintLine(painter, b, c, width, state.coverage);
        PrintLine(painter, c, d, width, state.coverage);
        PrintLine(painter, d, a, width, state.coverage);
        break;
    }
    case kElemPicture:
        state.coverage.Add(PrintPicture(painter, element, p, showMessage).adjusted(-1, -1, 1, 1));
        break;
    default: break;
    }
}

} // namespace

QString NothingToPrintText()
{
    return QStringLiteral("Nincs nyomtatandó oldal, a nyomtatás elmarad.");
}

bool HasPagesToPrint(const TFtPreview& engine, int first, int last)
{
    return std::max(first, 1) <= std::min(last, engine.PageCount());
}

void PrintPages(TFtPreview& engine, const PrintParameters& parameters, TPrinter& printer, int first,
                int last, const QString& title, const std::function<void(const QString&)>& showMessage)
{
    // The file printer's own failures name the file; a printer's get the
    // operator's standard advice.
    const auto report = [&](const std::exception& error, const QString& advice) {
        if (dynamic_cast<const PrintFileError*>(&error))
            showMessage(QString::fromStdString(error.what()));
        else
            showMessage(advice);
    };
    const auto fail = [&](const std::exception& error, const QString& advice) {
        report(error, advice);
        throw PrintFailed{};
    };
    const QString beginOrEndFailed = QStringLiteral("Hiba a nyomtatás közben(1), probálja meg késöbb!");
    last = std::min(last, engine.PageCount());
    if (!HasPagesToPrint(engine, first, last))
        return;
    PreviewTrace(QStringLiteral("************* FtPreview.Print ********************"));
    HourglassCursor busy;
    printer.Title = title.isEmpty() ? QStringLiteral("Lista") : title;
    PrintSession session(printer);
    PreviewTrace(QStringLiteral("BEGINDOC"));
    try {
        printer.BeginDoc();
    } catch (const std::exception& error) {
        fail(error, beginOrEndFailed);
    }
    PrintState state;
    try {
        for (int page = first; page <= last; ++page) {
            if (page >= 1) {
                PreviewTrace(QStringLiteral("**************** Page.print "));
                QPainter& canvas = printer.Canvas();
                state.coverage.Clear();
                RenewPenAndBrush(canvas);
                for (const TElem& element : engine.Pages[static_cast<size_t>(page - 1)].elements)
                    PrintElement(canvas, element, parameters, state, showMessage);
            }
            if (page < last) {
                if (page % 4 == 0) {
                    PreviewTrace(QStringLiteral("ENDDOC"));
                    printer.EndDoc();
                    printer.Title = title;
                    PreviewTrace(QStringLiteral("BEGINDOC"));
                    printer.BeginDoc();
                } else {
                    printer.NewPage();
                }
            }
        }
    } catch (const std::exception& error) {
        report(error, QStringLiteral("Hiba a nyomtatás közben (2), probálja meg késöbb!"));
        PreviewTrace(QStringLiteral("ENDDOC"));
        if (printer.Printing()) {
            try {
                printer.EndDoc();
            } catch (const std::exception&) {
            }
        }
        throw PrintFailed{};
    }
    PreviewTrace(QStringLiteral("ENDDOC"));
    try {
        printer.EndDoc();
        session.End();
    } catch (const std::exception& error) {
        fail(error, beginOrEndFailed);
    }
}

} // namespace karvo
