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

// The widths of the texts printed in the current font: a report prints the
// same names and amounts many times, and measuring shapes the text.
class TextWidths {
public:
    int Of(const QFont& font, const QFontMetrics& metrics, const QString& text)
    {
        constexpr qsizetype kMostTexts = 50000;
        if (!(font == m_font) || m_widths.size() >= kMostTexts) {
            m_font = font;
            m_widths.clear();
        }
        auto found = m_widths.constFind(text);
        if (found == m_widths.cend())
            found = m_widths.insert(text, metrics.horizontalAdvance(text));
        return *found;
    }

private:
    QFont m_font;
    QHash<QString, int> m_widths;
};

void PrintText(QPainter& painter, const TElem& element, const PrintParameters& p, TextWidths& widths)
{
    const QFont font = PrinterFont(element, p.PrintFontScale);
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
    const QFontMetrics metrics = painter.fontMetrics();
    if (element.wrap) {
        const QRect rect(QPoint(Px(x * p.PrintScaleX), Px(y * p.PrintScaleY)),
                         QPoint(Px(x * p.PrintScaleX + p.PrintScaleX * (element.x2 - element.x1)) - 1,
                                Px(y * p.PrintScaleY + p.PrintScaleY * (element.y2 - element.y1)) - 1));
        painter.fillRect(rect, brush);
        DrawWrappedText(painter, rect, shown);
        return;
    }
    // Measured once: the right alignment and the box behind use one width.
    const int advance = widths.Of(font, metrics, shown);
    int left = Px(x * p.PrintScaleX);
    if (element.alignment == u'R') {
        const double width = advance;
        if ((element.x2 - element.x1) > width / p.PrintScaleX)
            left = Px(p.PrintScaleX * (element.x2 + p.PrintLeftMargin - width / p.PrintScaleX));
    }
    const int top = Px(y * p.PrintScaleY);
    painter.fillRect(QRect(left, top, advance, metrics.height()), brush);
    painter.drawText(left, top + metrics.ascent(), shown);
}

QPoint PrinterPoint(double xmm, double ymm, const PrintParameters& p)
{
    return {Px((p.PrintLeftMargin + xmm) * p.PrintScaleX), Px((p.PrintTopMargin + ymm) * p.PrintScaleY)};
}

void PrintPicture(QPainter& painter, const TElem& element, const PrintParameters& p,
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
        return;
    }
    QRect target(PrinterPoint(element.x1, element.y1, p), PrinterPoint(element.x2, element.y2, p));
    for (int copy = 0; copy < 6; ++copy) {
        painter.drawImage(target, picture);
        target.translate(1, 1);
    }
}

void PrintElement(QPainter& painter, const TElem& element, const PrintParameters& p, TextWidths& widths,
                  const std::function<void(const QString&)>& showMessage)
{
    PreviewTrace(QStringLiteral("Elem.print ") + element.text);
    switch (element.kind) {
    case kElemText:
    case kElemHighlightedText: PrintText(painter, element, p, widths); break;
    case kElemLine:
        SetPrinterPen(painter, Px(element.size));
        painter.drawLine(PrinterPoint(element.x1, element.y1, p), PrinterPoint(element.x2, element.y2, p));
        break;
    case kElemRectangle: {
        const int width = Px(element.size);
        SetPrinterPen(painter, width == 0 ? 1 : width);
        const QPoint a = PrinterPoint(element.x1, element.y1, p);
        const QPoint b = PrinterPoint(element.x2, element.y1, p);
        const QPoint c = PrinterPoint(element.x2, element.y2, p);
        const QPoint d = PrinterPoint(element.x1, element.y2, p);
        painter.drawLine(a, b);
        painter.drawLine(b, c);
        painter.drawLine(c, d);
        painter.drawLine(d, a);
        break;
    }
    case kElemPicture: PrintPicture(painter, element, p, showMessage); break;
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
    TextWidths widths;
    try {
        for (int page = first; page <= last; ++page) {
            if (page >= 1) {
                PreviewTrace(QStringLiteral("**************** Page.print "));
                QPainter& canvas = printer.Canvas();
                for (const TElem& element : engine.Pages[static_cast<size_t>(page - 1)].elements)
                    PrintElement(canvas, element, parameters, widths, showMessage);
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
