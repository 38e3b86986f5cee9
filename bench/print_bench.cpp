// Filling a period report of 20,000 vouchers and printing every page to the
// file printer ("PDF fájl", one PDF for the print), beside a plain QPainter
// loop into a QPdfWriter that draws the same texts and lines at the same
// places in the same run. Targets: the fill and print take at most 1.5 times
// the plain loop and reach at least 400 pages a second. The figures printed
// last are medians of rounds that run the two in turn.
// KARVO_BENCH_KEEP_PDF names a folder that keeps the last printed PDF, for
// comparing the pages of two builds.

#include "bench/goal.h"
#include "bench/period_report.h"
#include "designer/ftpreview.h"
#include "designer/grafprint.h"
#include "designer/previewtrace.h"
#include "designer/reportfill.h"
#include "platform/numconv.h"
#include "platform/printer.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kVouchers = 20000;

struct Data {
    QTemporaryDir folder;
    QString dataFile;
};

Data& PeriodData()
{
    static Data data;
    if (data.dataFile.isEmpty())
        data.dataFile = WriteDataFile(data.folder.path() + u'/', kVouchers);
    return data;
}

TPrinter& FilePrinter()
{
    static TPrinter printer;
    static const bool chosen = [] {
        printer.SetPrinterIndex(int(printer.Printers().size()) - 1);
        return true;
    }();
    (void)chosen;
    return printer;
}

PrintParameters FilePrinterParameters()
{
    PrintParameters parameters;
    parameters.PrintScaleX = FilePrinter().PageWidthPixels() / 210.0;
    parameters.PrintScaleY = FilePrinter().PageHeightPixels() / 275.0;
    return parameters;
}

void Fill(TFtPreview& engine)
{
    const TemplateModel model = PeriodTemplate();
    ReportInfo info;
    FillReport(ReportFillSource{model, {}, info, {}}, PeriodData().dataFile, engine, QStringLiteral("GR"));
}

void RemovePdfs(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        dir.remove(name);
}

struct Run {
    double seconds = 0;
    int pages = 0;
};

// The fill and the print through the real path, into `folder`.
Run FillAndPrintOnce(const QString& folder, const std::function<void(const QString&)>& fail)
{
    TPrinter& printer = FilePrinter();
    printer.SetFileOutput(folder, QStringLiteral("period"));
    const PrintParameters parameters = FilePrinterParameters();
    RemovePdfs(folder);
    // As the designer does: its trace goes to its settings folder while a
    // switch file stands there (none here).
    static const QTemporaryDir settings;
    SetPreviewTraceFolder(settings.path());
    TFtPreview engine;
    const double seconds = SecondsOf([&] {
        Fill(engine);
        PrintPages(engine, parameters, printer, 1, engine.PageCount(), QStringLiteral("period"), fail);
    });
    return {seconds, engine.PageCount()};
}

// The plain loop: fonts, places and texts worked out beforehand, as a
// program that knew its pages would hold them.
class PlainLoop {
public:
    PlainLoop()
    {
        TFtPreview engine;
        Fill(engine);
        const PrintParameters p = FilePrinterParameters();
        const auto point = [&p](double x, double y) {
            return QPoint(int(RoundHalfEven((p.PrintLeftMargin + x) * p.PrintScaleX)),
                          int(RoundHalfEven((p.PrintTopMargin + y) * p.PrintScaleY)));
        };
        std::map<QString, int> fontIndex;
        QPdfWriter probe(QStringLiteral("/dev/null"));
        probe.setResolution(600);
        for (const TPage& page : engine.Pages) {
            std::vector<Item>& items = m_pages.emplace_back();
            for (const TElem& e : page.elements) {
                if (e.kind == kElemText) {
                    const QString key = e.fontName + u'/' + QString::number(e.size) + u'/' + QString::number(e.style);
                    auto [found, added] = fontIndex.try_emplace(key, int(m_fonts.size()));
                    if (added) {
                        QFont font(e.fontName);
                        font.setPointSize(std::max(int(RoundHalfEven(e.size)), 1));
                        font.setBold(e.style & kStyleBold);
                        font.setItalic(e.style & kStyleItalic);
                        m_fonts.push_back(font);
                    }
                    QPoint at = point(e.x1, e.y1);
                    const QFontMetrics metrics(m_fonts[size_t(found->second)], &probe);
                    if (e.alignment == u'R') {
                        const double width = metrics.horizontalAdvance(e.text);
                        if ((e.x2 - e.x1) > width / p.PrintScaleX)
                            at.setX(int(RoundHalfEven(p.PrintScaleX * (e.x2 + p.PrintLeftMargin) - width)));
                    }
                    at.ry() += metrics.ascent();
                    items.push_back({true, at, {}, found->second, 0, e.text});
                } else if (e.kind == kElemLine) {
                    items.push_back({false, point(e.x1, e.y1), point(e.x2, e.y2), 0, int(RoundHalfEven(e.size)), {}});
                }
            }
        }
    }

    Run Once(const QString& folder) const
    {
        return {SecondsOf([&] { Write(folder); }), int(m_pages.size())};
    }
    static QString PdfFile(const QString& folder) { return folder + QStringLiteral("/plain.pdf"); }

private:
    void Write(const QString& folder) const
    {
        QPdfWriter writer(PdfFile(folder));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // Font and pen are set when they change, as a plain program would.
        int font = -1;
        int pen = -1;
        const auto usePen = [&](int width) {
            if (width == pen)
                return;
            QPen black(Qt::black);
            black.setWidth(width);
            painter.setPen(black);
            pen = width;
        };
        bool firstPage = true;
        for (const std::vector<Item>& items : m_pages) {
            if (!firstPage)
                writer.newPage();
            firstPage = false;
            for (const Item& item : items) {
                if (item.text) {
                    if (item.font != font) {
                        painter.setFont(m_fonts[size_t(item.font)]);
                        font = item.font;
                    }
                    usePen(0);
                    painter.drawText(item.from, item.shown);
                } else {
                    usePen(item.pen);
                    painter.drawLine(item.from, item.to);
                }
            }
        }
        painter.end();
    }

    struct Item {
        bool text;
        QPoint from, to;
        int font;
        int pen;
        QString shown;
    };
    std::vector<QFont> m_fonts;
    std::vector<std::vector<Item>> m_pages;
};

const PlainLoop& Plain()
{
    static const PlainLoop loop;
    return loop;
}

// The one PDF the file printer wrote into `folder`.
QString PrintedPdf(const QString& folder)
{
    const QStringList written = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    if (written.size() != 1)
        FailCheck("the print wrote " + std::to_string(written.size()) + " PDF files");
    return folder + u'/' + written.first();
}

// The two side by side in alternating rounds, so a change of the machine's
// speed meets both alike; the medians count. Both must put the same text on
// the same number of pages.
void CompareInRounds()
{
    constexpr int kRounds = 7;
    const QTemporaryDir plainOut, printOut;
    std::vector<double> printRates, plainRates, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const Run plain = Plain().Once(plainOut.path());
        const Run print = FillAndPrintOnce(printOut.path(), [](const QString& text) { FailCheck(text.toStdString()); });
        if (plain.pages == 0 || print.pages == 0)
            FailCheck("the report has no page");
        if (round == 0) {
            const QString printed = PdfText(PrintedPdf(printOut.path()));
            const QString plainText = PdfText(PlainLoop::PdfFile(plainOut.path()));
            if (PdfPages(printed) != print.pages || PdfPages(plainText) != plain.pages || print.pages != plain.pages)
                FailCheck("pages: printed " + std::to_string(PdfPages(printed)) + " of " + std::to_string(print.pages) +
                          ", plain loop " + std::to_string(PdfPages(plainText)));
            if (printed != plainText)
                FailCheck("the printed PDF and the plain loop's PDF hold different texts");
            if (const QString keep = qEnvironmentVariable("KARVO_BENCH_KEEP_PDF"); !keep.isEmpty()) {
                QFile::remove(keep + QStringLiteral("/period.pdf"));
                QFile::copy(PrintedPdf(printOut.path()), keep + QStringLiteral("/period.pdf"));
            }
        }
        plainRates.push_back(plain.pages / plain.seconds);
        printRates.push_back(print.pages / print.seconds);
        ratios.push_back((print.seconds / print.pages) / (plain.seconds / plain.pages));
    }
    const std::string details = Format("fill + print %.0f pages/s (target at least 400), plain loop %.0f "
                                       "pages/s; "
                                       "medians of %d alternating rounds; pages and text of both PDFs "
                                       "checked equal",
                                       Median(printRates), Median(plainRates), kRounds);
    PrintGoal("fill + print beside a plain QPdfWriter loop (time a page)", Median(ratios), Target::AtMost, 1.5,
              details);
}

} // namespace

int main(int argc, char** argv)
{
    return karvo::bench::RunInDesigner(argc, argv, [] { CompareInRounds(); });
}
