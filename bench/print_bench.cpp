// Filling a period report of 20,000 vouchers and printing every page to the
// file printer ("PDF fájl", one PDF for the print), beside a plain QPainter
// loop into a QPdfWriter that draws the same texts and lines at the same
// places in the same run. Targets: the fill and print take at most 1.5 times
// the plain loop and reach at least 400 pages a second.
// KARVO_BENCH_KEEP_PDF names a folder that keeps the last printed PDF, for
// comparing the pages of two builds.

#include "bench/period_report.h"
#include "designer/ftpreview.h"
#include "designer/grafprint.h"
#include "designer/reportfill.h"
#include "platform/numconv.h"
#include "platform/printer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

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

struct Rate {
    double seconds = 0;
    int pages = 0;
};

std::map<std::string, Rate>& Rates()
{
    static std::map<std::string, Rate> rates;
    return rates;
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

void FillAndPrint(benchmark::State& state)
{
    QTemporaryDir out;
    TPrinter& printer = FilePrinter();
    printer.SetFileOutput(out.path(), QStringLiteral("period"));
    const PrintParameters parameters = FilePrinterParameters();
    Rate& rate = Rates()["print"] = Rate{}; // the last run counts, not the estimates before it
    for (auto _ : state) {
        RemovePdfs(out.path());
        const auto start = std::chrono::steady_clock::now();
        TFtPreview engine;
        Fill(engine);
        PrintPages(engine, parameters, printer, 1, engine.PageCount(), QStringLiteral("period"),
                   [&state](const QString& text) { state.SkipWithError(text.toStdString().c_str()); });
        rate.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate.pages += engine.PageCount();
    }
    state.SetItemsProcessed(rate.pages);
    if (const QString keep = qEnvironmentVariable("KARVO_BENCH_KEEP_PDF"); !keep.isEmpty()) {
        const QStringList written = QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (!written.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/period.pdf"));
            QFile::copy(out.path() + u'/' + written.first(), keep + QStringLiteral("/period.pdf"));
        }
    }
}

// The plain loop: fonts, places and texts worked out beforehand, as a
// program that knew its pages would hold them.
void PlainPdfWriterLoop(benchmark::State& state)
{
    struct Item {
        bool text;
        QPoint from, to;
        int font;
        int pen;
        QString shown;
    };
    std::vector<QFont> fonts;
    std::map<QString, int> fontIndex;
    std::vector<std::vector<Item>> pages;
    {
        TFtPreview engine;
        Fill(engine);
        const PrintParameters p = FilePrinterParameters();
        const auto point = [&p](double x, double y) {
            return QPoint(int(RoundHalfEven((p.PrintLeftMargin + x) * p.PrintScaleX)),
                          int(RoundHalfEven((p.PrintTopMargin + y) * p.PrintScaleY)));
        };
        QPdfWriter probe(QStringLiteral("/dev/null"));
        probe.setResolution(600);
        for (const TPage& page : engine.Pages) {
            std::vector<Item>& items = pages.emplace_back();
            for (const TElem& e : page.elements) {
                if (e.kind == kElemText) {
                    const QString key = e.fontName + u'/' + QString::number(e.size) + u'/' + QString::number(e.style);
                    auto [found, added] = fontIndex.try_emplace(key, int(fonts.size()));
                    if (added) {
                        QFont font(e.fontName);
                        font.setPointSize(std::max(int(RoundHalfEven(e.size)), 1));
                        font.setBold(e.style & kStyleBold);
                        font.setItalic(e.style & kStyleItalic);
                        fonts.push_back(font);
                    }
                    QPoint at = point(e.x1, e.y1);
                    const QFontMetrics metrics(fonts[size_t(found->second)], &probe);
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
    QTemporaryDir out;
    Rate& rate = Rates()["plain"] = Rate{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPdfWriter writer(out.path() + QStringLiteral("/plain.pdf"));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        bool firstPage = true;
        for (const std::vector<Item>& items : pages) {
            if (!firstPage)
                writer.newPage();
            firstPage = false;
            for (const Item& item : items) {
                if (item.text) {
                    painter.setFont(fonts[size_t(item.font)]);
                    painter.setPen(Qt::black);
                    painter.drawText(item.from, item.shown);
                } else {
                    QPen pen(Qt::black);
                    pen.setWidth(item.pen);
                    painter.setPen(pen);
                    painter.drawLine(item.from, item.to);
                }
            }
        }
        painter.end();
        rate.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate.pages += int(pages.size());
    }
    state.SetItemsProcessed(rate.pages);
}

BENCHMARK(PlainPdfWriterLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(FillAndPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    return karvo::bench::RunDesignerBenchmarks(argc, argv, [] {
        const auto& rates = Rates();
        if (rates.count("print") && rates.count("plain") && rates.at("print").pages && rates.at("plain").pages) {
            const double print = rates.at("print").seconds / rates.at("print").pages;
            const double plain = rates.at("plain").seconds / rates.at("plain").pages;
            std::printf("fill + print %.0f pages/s (target at least 400), plain QPdfWriter loop %.0f pages/s, "
                        "ratio %.2f (target at most 1.50)\n",
                        1 / print, 1 / plain, print / plain);
        }
    });
}
