/*
 * Supplies the designer benchmarks with a fixed report and with the application they run in.
 * Template and data file form a pair: the section names of one are the IDs in the other, and
 * bracketed names such as [wfdNev] are the keys of its lines, so a rename has to be made in both.
 * Both run functions build the application first and keep it until the work is over.
 */
#include "bench/period_report.h"

#include "platform/application.h"
#include "platform/codec1250.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

namespace karvo::bench {

namespace {

TemplateBlock Block(const QString& name, const QString& caption, int left, int width, BlockAlignment alignment)
{
    TemplateBlock block;
    block.name = name;
    block.caption = caption;
    block.left = left;
    block.top = 2;
    block.width = width;
    block.height = 14;
    block.font.name = QStringLiteral("Courier New");
    block.font.SetSize(9);
    block.alignment = alignment;
    return block;
}

TemplateSection Section(const QString& name, int height, int minSpace, std::vector<TemplateBlock> blocks)
{
    TemplateSection section;
    section.name = name;
    section.width = 700;
    section.height = height;
    section.minSpace = minSpace;
    section.blocks = std::move(blocks);
    return section;
}

} // namespace

TemplateModel PeriodTemplate()
{
    TemplateModel model;
    model.Sections.push_back(Section(QStringLiteral("WHeader1"), 40, 0,
                                     {Block(QStringLiteral("TXT_1"), QStringLiteral("Pénztárjelentés"), 10, 300, BlockAlignment::Left),
                                      Block(QStringLiteral("MEZO_1"), QStringLiteral("[wfdDatum]"), 400, 120, BlockAlignment::Left),
                                      Block(QStringLiteral("TXT_2"), QStringLiteral("[PageNo]"), 600, 60, BlockAlignment::Right)}));
    std::vector<TemplateBlock> detail = {
        Block(QStringLiteral("MEZO_2"), QStringLiteral("[wfdSorsz]"), 10, 90, BlockAlignment::Left),
        Block(QStringLiteral("MEZO_3"), QStringLiteral("[wfdNev]"), 100, 200, BlockAlignment::Left),
        Block(QStringLiteral("MEZO_4"), QStringLiteral("[wfdSzoveg]"), 300, 200, BlockAlignment::Left),
        Block(QStringLiteral("MEZO_5"), QStringLiteral("[wfdBevetel]"), 500, 90, BlockAlignment::Right),
        Block(QStringLiteral("MEZO_6"), QStringLiteral("[wfdKiadas]"), 600, 90, BlockAlignment::Right)};
    TemplateBlock line;
    line.name = QStringLiteral("LINE_1");
    // Takes the last of the section's 18 units, so the line runs below the row's blocks, which end
    // at 2 + 14 = 16.
    line.top = 17, line.width = 690, line.height = 1;
    detail.push_back(line);
    model.Sections.push_back(Section(QStringLiteral("WDetail1"), 18, 0, detail));
    model.Sections.push_back(Section(QStringLiteral("WFooter1"), 40, 20,
                                     {Block(QStringLiteral("TXT_3"), QStringLiteral("Összesen:"), 10, 200, BlockAlignment::Left),
                                      Block(QStringLiteral("MEZO_7"), QStringLiteral("[wfdBevetel]"), 500, 90, BlockAlignment::Right),
                                      Block(QStringLiteral("MEZO_8"), QStringLiteral("[wfdKiadas]"), 600, 90, BlockAlignment::Right)}));
    return model;
}

QString WriteDataFile(const QString& folder, int vouchers)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<REPORT>\r\n"
                       "<info Title=\"\" Email=\"\" Fax=\"\">\r\n</info>\r\n<GROUP ID=\"WGroup1\">\r\n";
    // Vouchers 0 to 39 go under 2026.01.1 and 40 to 79 under 2026.01.2. After 28 groups the day
    // starts again at 1; 10,000 vouchers give 250 groups.
    constexpr int kPerDay = 40;
    for (int i = 0; i < vouchers; ++i) {
        if (i % kPerDay == 0) {
            bytes += "<GROUP ID=\"WGroup2\">\r\n<HEADER ID=\"WHeader1\">\r\nwfdDatum=2026.01." + QByteArray::number(i / kPerDay % 28 + 1) + "\r\n</HEADER>\r\n";
        }
        bytes += "<DETAIL ID=\"WDetail1\" height=\"018\">\r\nwfdSorsz=P" + QByteArray::number(i + 1).rightJustified(8, '0') +
                 "\r\nwfdNev=" + ToCp1250(QStringLiteral("Árvíztűrő Partner ")) + QByteArray::number(i % 500) +
                 "\r\nwfdSzoveg=" + ToCp1250(QStringLiteral("Tükörfúrógép javítás")) +
                 "\r\nwfdBevetel=" + QByteArray::number(i % 9973) + ".50\r\nwfdKiadas=0.00\r\n</DETAIL>\r\n";
        // The second condition closes a last group that is not full: 50 vouchers get footers after
        // i = 39 and i = 49. When the count is a multiple of 40 both hold at once and still write
        // one footer. The amounts are fixed text, not totals of the group.
        if (i % kPerDay == kPerDay - 1 || i == vouchers - 1)
            bytes += "<FOOTER ID=\"WFooter1\">\r\nwfdBevetel=1 234 567.50\r\nwfdKiadas=0.00\r\n</FOOTER>\r\n</GROUP>\r\n";
    }
    bytes += "</GROUP>\r\n</REPORT>\r\n";
    // The folder has to end with a slash. arg() applies to the literal alone, so a % in the
    // folder's name is left as it is.
    const QString name = folder + QStringLiteral("period%1.xml").arg(vouchers);
    QFile file(name);
    // A file that cannot be opened or is written short is reported by an empty name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return name;
}

namespace {

// The designer's application: offscreen unless told otherwise, its profile.
struct DesignerApplication {
    // The application is held by pointer because it may be constructed only after the platform is
    // chosen and the process prepared; a plain member would be constructed before this body runs.
    DesignerApplication(int& argc, char** argv)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        PrepareProcessForApplication();
        app = std::make_unique<KarvoApplication>(argc, argv, ProgramProfile::Designer, QStringLiteral("lapterv"));
    }
    std::unique_ptr<KarvoApplication> app;
};

} // namespace

int RunDesignerBenchmarks(int argc, char** argv, const std::function<void()>& afterRun)
{
    // Declared first and so destroyed last: the benchmarks and afterRun both still have the
    // application.
    const DesignerApplication designer(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun)
        afterRun();
    return 0;
}

int RunInDesigner(int argc, char** argv, const std::function<void()>& work)
{
    const DesignerApplication designer(argc, argv);
    work();
    // Not reached after a failed check in `work`, since FailCheck ends the program with status 1.
    return 0;
}

} // namespace karvo::bench
