// Exporting a period report of 10,000 vouchers to PDF, in pages a second,
// beside a plain libharu loop that writes the same texts (right-aligned ones
// measured as the export does) and lines at the same places, the two in
// alternating rounds. The export should reach at least half the plain loop's
// rate. Both PDFs must hold the same text on the same number of pages.

#include "bench/goal.h"
#include "bench/period_report.h"
#include "designer/exports.h"
#include "designer/ftpreview.h"
#include "designer/reportfill.h"
#include "platform/codec1250.h"
#include "platform/numconv.h"

#include <hpdf.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kVouchers = 10000;

// Kept in a static until the program ends, so the folder with the data file and both PDFs is there
// for every round.
struct Report {
    QTemporaryDir folder;
    std::unique_ptr<TFtPreview> engine = std::make_unique<TFtPreview>();
    bool ready = false;
};

// Filled once; both loops write its pages.
Report& PeriodReport()
{
    static Report report;
    if (!report.ready) {
        const QString dataFile = WriteDataFile(report.folder.path() + u'/', kVouchers);
        const TemplateModel model = PeriodTemplate();
        ReportInfo info;
        FillReport(ReportFillSource{model, {}, info, {}}, dataFile, *report.engine, QStringLiteral("GR"));
        // A fill that gives no pages leaves this false, which CompareInRounds turns into a failed
        // check before it computes any rate.
        report.ready = report.engine->PageCount() > 0;
    }
    return report;
}

// What a program without the layer would do: texts already in code page
// 1250, every element at the export's place, the same fonts; a font is set
// when it changes on a page, a right-aligned text is measured as it is written.
class PlainLibharuLoop {
public:
    // Does all placing and conversion up front, so that Write, the timed part, is left with the
    // libharu calls and the choices around them. The items own their texts, so the engine is not
    // needed afterwards.
    explicit PlainLibharuLoop(const TFtPreview& engine)
    {
        const auto px = [](double x) { return (5 + x) * 2.9; };
        const auto py = [](double y) { return y * 2.9; };
        const auto round = [](double value) { return int(RoundHalfEven(value)); };
        for (const TPage& page : engine.Pages) {
            std::vector<Item>& items = m_pages.emplace_back();
            for (const TElem& e : page.elements) {
                const bool text = e.kind == kElemText;
                // A text is placed 3 units lower than its y1: 100 becomes 103 * 2.9 = 298.7, so
                // 299, while a line at 100 gets 290. For x, 95 gives (5 + 95) * 2.9 = 290. A text
                // size of 10 shrinks to 9, but a line keeps its size, which Write uses as its
                // width.
                items.push_back({e.kind, round(px(e.x1)), text ? round(py(e.y1 + 3)) : round(py(e.y1)), round(px(e.x2)),
                                 round(py(e.y2)), text ? round(e.size * 0.9) : e.size, text && e.alignment == u'R',
                                 px(e.x2) - px(e.x1), px(e.x2), ToCp1250(e.text), PdfFontNumber(e.fontName, e.style)});
            }
        }
    }

    void Write(const QString& file) const
    {
        // Indexed by the font number kept in each item, so the order is fixed: 5 is Courier-Bold.
        // `loaded` has one slot for each name and must grow with this table.
        static const char* const fonts[] = {
            "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
            "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
            "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic"};
        HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
        HPDF_Font loaded[12] = {};
        for (const std::vector<Item>& items : m_pages) {
            HPDF_Page page = HPDF_AddPage(pdf);
            HPDF_Page_SetWidth(page, 612);
            HPDF_Page_SetHeight(page, 792);
            // Font and line width do not carry over from one PDF page to the next. Starting at -1,
            // for not set yet, makes the first text and the first line of each page set theirs.
            int font = -1, size = -1, lineWidth = -1;
            for (const Item& item : items) {
                if (item.kind == kElemText) {
                    if (item.text.isEmpty())
                        continue;
                    if (item.font != font || item.size != size) {
                        HPDF_Font& chosen = loaded[item.font];
                        if (!chosen)
                            chosen = HPDF_GetFont(pdf, fonts[item.font], "CP1250");
                        HPDF_Page_SetFontAndSize(page, chosen, HPDF_REAL(item.size));
                        font = item.font, size = item.size;
                    }
                    int x = item.x1;
                    // The text can be measured only now that the page has its font and size. With
                    // the right edge at 290, a block 60 wide and a text 40 wide, x becomes 250; a
                    // text that fills or exceeds its block starts at the left edge instead.
                    if (item.rightAligned) {
                        const double width = HPDF_Page_TextWidth(page, item.text.constData());
                        if (item.width > width)
                            x = int(RoundHalfEven(item.right - width));
                    }
                    HPDF_Page_BeginText(page);
                    // PDF counts y from the bottom of the page, the items count it from the top:
                    // 299 becomes 792 - 299 = 493.
                    HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(792 - item.y1), item.text.constData());
                    HPDF_Page_EndText(page);
                } else if (item.kind == kElemLine) {
                    if (item.size != lineWidth) {
                        HPDF_Page_SetLineWidth(page, HPDF_REAL(item.size));
                        lineWidth = item.size;
                    }
                    HPDF_Page_MoveTo(page, HPDF_REAL(item.x1), HPDF_REAL(792 - item.y1));
                    HPDF_Page_LineTo(page, HPDF_REAL(item.x2), HPDF_REAL(792 - item.y2));
                    HPDF_Page_Stroke(page);
                }
            }
        }
        HPDF_SaveToFile(pdf, QFile::encodeName(file).constData());
        // Frees the pages and fonts along with the document, so the handles in `loaded` are good
        // for this one call only.
        HPDF_Free(pdf);
    }

private:
    // The constructor fills this by position, so a field added or moved here must be added or
    // moved there too. `width` and `right` stay unrounded, so that the start of a right-aligned
    // text is rounded only once.
    struct Item {
        int kind, x1, y1, x2, y2, size;
        bool rightAligned;
        double width, right;
        QByteArray text;
        int font;
    };
    std::vector<std::vector<Item>> m_pages;
};


void CompareInRounds()
{
    constexpr int kRounds = 7;
    Report& report = PeriodReport();
    if (!report.ready)
        FailCheck("the report could not be filled");
    const int pages = report.engine->PageCount();
    const PlainLibharuLoop plain(*report.engine);
    const QString exported = report.folder.path() + QStringLiteral("/export.pdf");
    const QString written = report.folder.path() + QStringLiteral("/plain.pdf");
    std::vector<double> exportRates, plainRates, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double plainSeconds = SecondsOf([&] { plain.Write(written); });
        const double exportSeconds = SecondsOf([&] { ExportPDF(*report.engine, {}, exported, {}); });
        // One check is enough, as each round writes the same pages again, and it stays outside the
        // timed calls.
        if (round == 0) {
            const QString exportText = PdfText(exported);
            const QString plainText = PdfText(written);
            if (PdfPages(exportText) != pages || PdfPages(plainText) != pages)
                FailCheck("pages: the report " + std::to_string(pages) + ", the export " +
                          std::to_string(PdfPages(exportText)) + ", the plain loop " +
                          std::to_string(PdfPages(plainText)));
            if (exportText != plainText)
                FailCheck("the export and the plain loop wrote different texts");
        }
        exportRates.push_back(pages / exportSeconds);
        plainRates.push_back(pages / plainSeconds);
        // Plain seconds over export seconds equals the export's rate over the plain one. With 0.5
        // s for the plain loop and 0.8 s for the export the ratio is 0.625, above the 0.5 asked
        // for.
        ratios.push_back(plainSeconds / exportSeconds);
    }
    const std::string details = Format("export %.0f pages/s, plain libharu loop %.0f pages/s; medians of "
                                       "%d alternating rounds of %d "
                                       "pages; pages and text of both PDFs checked equal",
                                       Median(exportRates), Median(plainRates), kRounds, pages);
    PrintGoal("PDF export beside a plain libharu loop (pages a second)", Median(ratios), Target::AtLeast, 0.5, details);
}

} // namespace

int main(int argc, char** argv)
{
    return karvo::bench::RunInDesigner(argc, argv, [] { CompareInRounds(); });
}
