// Exporting a period report of 10,000 vouchers to PDF, in pages a second,
// beside a plain libharu loop that writes the same texts and lines at the
// same places in the same run. The export should reach at least half the
// plain loop's rate; the ratio is printed at the end.

#include "bench/period_report.h"
#include "designer/exports.h"
#include "designer/ftpreview.h"
#include "designer/reportfill.h"
#include "platform/codec1250.h"
#include "platform/numconv.h"

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kVouchers = 10000;

// The filled pages and the folder that receives both PDF files. As the object is static, the
// temporary folder lasts until the program ends.
struct Report {
    QTemporaryDir folder;
    std::unique_ptr<TFtPreview> engine = std::make_unique<TFtPreview>();
    bool ready = false;
};

// Filled once; both loops write its pages.
Report& PeriodReport()
{
    // The first call does the filling. ready is set only if at least one page came out, and
    // callers must check it before they measure.
    static Report report;
    if (!report.ready) {
        const QString dataFile = WriteDataFile(report.folder.path() + u'/', kVouchers);
        const TemplateModel model = PeriodTemplate();
        ReportInfo info;
        FillReport(ReportFillSource{model, {}, info, {}}, dataFile, *report.engine, QStringLiteral("GR"));
        report.ready = report.engine->PageCount() > 0;
    }
    return report;
}

std::map<std::string, double>& PagesPerSecond()
{
    static std::map<std::string, double> rates;
    return rates;
}

template <class Write>
void MeasurePages(benchmark::State& state, const char* name, Write write)
{
    // Fetched before the timed loop, so filling the report does not count towards the rate.
    Report& report = PeriodReport();
    if (!report.ready) {
        state.SkipWithError("the report could not be filled");
        return;
    }
    const int pages = report.engine->PageCount();
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        write(report);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    // 250 pages written 4 times in 2 seconds give 500 pages a second. The library may call a
    // benchmark several times while it looks for a fitting iteration count; the last call's rate
    // is the one kept.
    PagesPerSecond()[name] = pages * runs / seconds;
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * runs, benchmark::Counter::kIsRate);
}

void ExportPeriodReportToPdf(benchmark::State& state)
{
    MeasurePages(state, "export", [](Report& report) {
        ExportPDF(*report.engine, {}, report.folder.path() + QStringLiteral("/export.pdf"), {});
    });
}

void PlainLibharuLoop(benchmark::State& state)
{
    // What a program without the layer would do: texts already in code
    // page 1250, every element at the export's place, the same fonts.
    struct Item {
        // Places are in PDF points, still measured from the top of the page. size is the font size
        // of a text and the line width of a line.
        int kind, x1, y1, x2, y2, size;
        QByteArray text;
        int font;
    };
    // Indexed by the result of PdfFontNumber, so the order matters: three families with four
    // styles each, where 5 is Courier-Bold.
    static const char* const fonts[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                        "Courier",   "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
                                        "Times-Roman", "Times-Bold",   "Times-Italic",      "Times-BoldItalic"};
    std::vector<std::vector<Item>> pages;
    // Report units become points at 2.9 to the unit, with a left margin of 5 units: x = 7 gives 12
    // * 2.9 = 34.8, so 35.
    const auto px = [](double x) { return int(RoundHalfEven((5 + x) * 2.9)); };
    const auto py = [](double y) { return int(RoundHalfEven(y * 2.9)); };
    // Conversion, rounding and font choice are done here, before the timing, so the loop below
    // pays only for libharu and the file. If the report could not be filled, MeasurePages skips
    // the run.
    for (const TPage& page : PeriodReport().engine->Pages) {
        std::vector<Item>& items = pages.emplace_back();
        // Text is placed 3 units lower than its element and set at 90 percent of its size: y1 = 97
        // gives 290 points, and size 9 gives 8.1, so 8.
        for (const TElem& e : page.elements)
            items.push_back({e.kind, px(e.x1), e.kind == kElemText ? py(e.y1 + 3) : py(e.y1), px(e.x2), py(e.y2),
                             e.kind == kElemText ? int(RoundHalfEven(e.size * 0.9)) : e.size, ToCp1250(e.text),
                             PdfFontNumber(e.fontName, e.style)});
    }
    MeasurePages(state, "plain", [&pages](Report& report) {
        HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
        // Font handles belong to their document, so the table starts empty for each run and a font
        // is fetched when a text first needs it.
        HPDF_Font loaded[12] = {};
        for (const std::vector<Item>& items : pages) {
            HPDF_Page page = HPDF_AddPage(pdf);
            // US Letter in points; the 792 in the coordinates below is this page height and must
            // change with it.
            HPDF_Page_SetWidth(page, 612);
            HPDF_Page_SetHeight(page, 792);
            for (const Item& item : items) {
                if (item.kind == kElemText) {
                    HPDF_Font& font = loaded[item.font];
                    if (!font)
                        font = HPDF_GetFont(pdf, fonts[item.font], "CP1250");
                    HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(item.size));
                    HPDF_Page_BeginText(page);
                    // PDF counts y from the bottom edge, so places from the top are turned over:
                    // 290 becomes 502.
                    HPDF_Page_TextOut(page, HPDF_REAL(item.x1), HPDF_REAL(792 - item.y1), item.text.constData());
                    HPDF_Page_EndText(page);
                } else if (item.kind == kElemLine) {
                    HPDF_Page_SetLineWidth(page, HPDF_REAL(item.size));
                    HPDF_Page_MoveTo(page, HPDF_REAL(item.x1), HPDF_REAL(792 - item.y1));
                    HPDF_Page_LineTo(page, HPDF_REAL(item.x2), HPDF_REAL(792 - item.y2));
                    HPDF_Page_Stroke(page);
                }
            }
        }
        // Saving is part of the measured time, as it is for the export, which also ends in a file.
        HPDF_SaveToFile(pdf, QFile::encodeName(report.folder.path() + QStringLiteral("/plain.pdf")).constData());
        // Frees the document together with its pages and fonts.
        HPDF_Free(pdf);
    });
}

BENCHMARK(ExportPeriodReportToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainLibharuLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Runs after both benchmarks. If a command-line filter left one of them out, its rate is
    // missing and no ratio is printed; 300 against 500 pages a second would print 0.60.
    return karvo::bench::RunDesignerBenchmarks(argc, argv, [] {
        const auto& rates = PagesPerSecond();
        if (rates.count("export") && rates.count("plain")) {
            const double ratio = rates.at("export") / rates.at("plain");
            std::printf("PDF export %.0f pages/s, plain libharu %.0f pages/s, ratio %.2f (target at least 0.50)\n",
                        rates.at("export"), rates.at("plain"), ratio);
        }
    });
}
