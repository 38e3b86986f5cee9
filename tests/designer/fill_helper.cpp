/*
 * Builds small report templates and data files for the fill tests, runs a fill, and turns the
 * resulting pages into plain text that can be compared. RunFill ties the parts together: it gives
 * each result one engine and sends warnings into that result. The window writes to a log that the
 * result also holds, so a test can read it there after the fill.
 */
#include "tests/designer/fill_helper.h"

namespace karvo::test {

namespace {
// Twelve significant digits drop binary rounding noise: 0.1 + 0.2 prints as 0.3, and 5.0 as 5.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}
} // namespace

QString ElemDump(const TElem& element)
{
    return QStringList{QString::number(element.kind), element.text, Number(element.x1),
                       Number(element.y1), Number(element.x2), Number(element.y2), element.fontName,
                       QString::number(element.size), QString::number(element.style),
                       QString::number(element.pitch), QString(element.alignment),
                       element.wrap ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

QString PagesDump(const TFtPreview& engine)
{
    QString dump;
    // Pages are numbered from 1 in the dump, and a page without elements still gets its heading.
    for (size_t page = 0; page < engine.Pages.size(); ++page) {
        dump += QStringLiteral("page %1\n").arg(page + 1);
        for (const TElem& element : engine.Pages[page].elements)
            dump += ElemDump(element) + u'\n';
    }
    return dump;
}

void RecordingWindow::ProcessMessages()
{
    // Counted before the test, so abortAfterPumps = 1 aborts within the first pump. While the log
    // has no engine pointer, nothing is aborted.
    ++m_log->pumps;
    if (m_log->abortAfterPumps >= 0 && m_log->pumps >= m_log->abortAfterPumps && m_log->engine)
        m_log->engine->Aborted = true;
}

TemplateSection TextSection(const QString& name, int height, const QString& caption, int minSpace,
                            int width)
{
    TemplateSection section;
    section.name = name;
    section.width = width;
    section.height = height;
    section.minSpace = minSpace;
    section.font.SetSize(8);
    // Without a caption the section has no blocks, just its height.
    if (!caption.isEmpty()) {
        TemplateBlock block;
        block.name = QStringLiteral("TXT_") + name;
        block.caption = caption;
        block.left = 10;
        block.top = 0;
        block.width = 200;
        block.height = 16;
        block.font.name = QStringLiteral("Arial");
        block.font.SetSize(10);
        block.alignment = BlockAlignment::Left;
        section.blocks.push_back(block);
    }
    return section;
}

QStringList DataFileLines(const QStringList& body)
{
    QStringList lines = {QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>"),
                         QStringLiteral("<REPORT>"),
                         QStringLiteral("<info Title=\"\" Email=\"\" Fax=\"\">"),
                         QStringLiteral("</info>")};
    lines += body;
    lines.append(QStringLiteral("</REPORT>"));
    return lines;
}

void RunFill(FillResult& result, const TemplateModel& model, const QString& dataFile,
             const QString& mode, TemplateScale scale)
{
    // A second run with the same result keeps the engine and the log, so pumps and warnings add
    // up.
    if (!result.engine) {
        result.engine = std::make_unique<TFtPreview>(std::make_unique<RecordingWindow>(result.log));
        result.log->engine = result.engine.get();
    }
    const ReportFillSource source{model, scale, result.info,
                                  [&result](const QString& text) { result.warnings.append(text); }};
    FillReport(source, dataFile, *result.engine, mode);
}

TElem PreviewText(const QString& text, double y1)
{
    TElem element;
    element.kind = kElemText;
    element.text = text;
    element.x1 = 10, element.x2 = 80, element.y1 = y1, element.y2 = y1 + 5;
    element.fontName = QStringLiteral("Arial");
    element.size = 10;
    return element;
}

} // namespace karvo::test
