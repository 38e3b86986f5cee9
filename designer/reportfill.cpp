/*
 * Reads a report data file line by line and prints the matching template sections as preview pages
 * or as CSV rows, and exports the same data as XML. Values are stored as they are read, and a
 * section is printed at its closing tag, so its captions pick up what came before that tag.
 * Vertical position, page number, open groups and repeated headers are kept for one fill. The
 * graphic fill registers both exports on the engine; the CSV export runs a second fill on the same
 * engine and copies its temporary file to the chosen name.
 */
#include "designer/reportfill.h"

#include "designer/ftpreview.h"
#include "foundation/txtiorutin.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/pascalfmt.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace karvo {

namespace {

// Pixels differ in the two directions: a block 100 pixels wide and 100 high at zoom 1 becomes 30
// mm by 25 mm.
constexpr double kMillimetresAcross = 0.3; // a designer pixel at zoom 1
constexpr double kMillimetresDown = 0.25;
constexpr double kPortraitPageLimit = 260.0;
constexpr double kLandscapePageLimit = 180.0;
constexpr double kCsvPageLimit = 255.0;
constexpr int kQuotedValueReach = 100;
constexpr int kMaxValueLength = 200;
constexpr double kFrameMargin = 2.0;

enum class FillMode { Graphic, Csv, Other };

// The cursor comes back also when a file error ends the fill.
class BusyCursor {
public:
    explicit BusyCursor(TPreviewWindowLink& window) : m_window(window) { m_window.SetBusyCursor(true); }
    ~BusyCursor() { m_window.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    TPreviewWindowLink& m_window;
};

// Gives the text between the first two quotes, or an empty string when there is no pair or the
// second quote is not among the 100 characters after the first. For example, <GROUP name="Items">
// gives Items.
QString QuotedValue(const QString& line)
{
    const qsizetype first = line.indexOf(u'"');
    if (first < 0)
        return QString();
    const QString reach = line.mid(first + 1, kQuotedValueReach);
    const qsizetype second = reach.indexOf(u'"');
    return second < 0 ? QString() : reach.left(second);
}

// Takes the value of `attribute="..."` out of `line` and cuts the line
// behind it, so later attributes are found only after it.
void TakeAttribute(QString& line, const QString& attribute, QString& value)
{
    const QString marker = attribute + QStringLiteral("=\"");
    const qsizetype at = line.indexOf(marker);
    // A missing attribute leaves both line and value as they were, so the next attribute can still
    // be looked for in the same text.
    if (at < 0)
        return;
    line = line.mid(at + marker.size());
    const qsizetype end = line.indexOf(u'"');
    if (end < 0)
        return;
    value = line.left(end);
    line = line.mid(end + 1);
}

// The state of a single fill. It keeps references to the source and the engine, so both must
// outlive it; FillReport creates one for each call and drops it after Run.
class ReportFill {
public:
    ReportFill(const ReportFillSource& source, TFtPreview& engine, FillMode mode)
        : m_source(source), m_model(source.model), m_engine(engine), m_mode(mode)
    {
    }

    void Run(const QString& dataFile);

private:
    double Across(int pixels) const { return ScaleDown(pixels, m_source.scale.geometry) * kMillimetresAcross; }
    double Down(int pixels) const { return ScaleDown(pixels, m_source.scale.geometry) * kMillimetresDown; }
    int Points(const TemplateFont& font) const { return ScaleDown(font.Size(), m_source.scale.font); }

    void HandleLine(const QString& line, TextFile& data);
    void HandleValueLine(const QString& line);
    void HandleInfoLine(const QString& line);
    void CloseGroup();
    void PrintSection(const QString& name);
    void RenderBlock(const TemplateSection& section, const TemplateBlock& block);
    void Frame(double x1, double y1, double x2, double y2);
    void PlacePicture(const QString& file, double x1, double y1, double x2, double y2);
    QString FieldText(const QString& caption) const;
    int FieldIndex(const QString& name) const;
    void SetField(const QString& name, const QString& value);

    const ReportFillSource& m_source;
    const TemplateModel& m_model;
    TFtPreview& m_engine;
    FillMode m_mode;
    TextFile m_csv;

    double m_pageLimit = 0;
    // Millimetres from the top of the page to where the next section begins.
    double m_y = 0;
    int m_pageNumber = 0;
    // Above zero while a new page gets its headers; PrintSection calls itself for these and must
    // not break the page again.
    int m_placingPageHeaders = 0;
    QStringList m_fieldNames;
    QStringList m_fieldValues;
    QHash<QString, int> m_fieldIndex; // case-folded name -> index
    // The latest header read outside any group; it is placed on page 1 only, while the headers
    // read inside groups are placed again on each new page.
    QString m_reportHeader;
    QStringList m_repeatedHeaders;
    QStringList m_groupStack;
    // Runs parallel to m_groupStack: "I" once the group has put a header into m_repeatedHeaders,
    // "N" until then. Both lists must grow and shrink together.
    QStringList m_groupHeaderFlags;
    QString m_currentSection;
    QSet<QString> m_missingPictures;
};

void ReportFill::Run(const QString& dataFile)
{
    BusyCursor busy(m_engine.Window());
    // A flag left from an aborted run would make the engine ignore this
    // run's beginning and keep the old pages.
    m_engine.Aborted = false;
    // The first section's width alone decides between portrait and landscape, and with it the page
    // limit.
    const double firstWidth = m_model.Sections.empty() ? 0.0
                                                       : ScaleDown(m_model.Sections[0].width, m_source.scale.geometry);
    switch (m_mode) {
    case FillMode::Graphic:
        // The engine keeps these callbacks beyond this fill, so they capture copies and not
        // members. The copied source still refers to the caller's model and info, which must live
        // as long as the callbacks can be called. The CSV fill started from here registers no
        // callbacks, so the running one is not replaced.
        m_engine.XmlExport = [dataFile](const QString& fileName) { ExportDataXML(dataFile, fileName); };
        m_engine.CsvExport = [source = m_source, dataFile, engine = &m_engine](const QString& fileName) {
            ExportDataCSV(source, dataFile, *engine, fileName);
        };
        m_engine.BeginReport(dataFile, ExtractFilePath(dataFile));
        m_engine.Landscape = firstWidth > kPortraitWidth;
        m_pageLimit = firstWidth <= kPortraitWidth ? kPortraitPageLimit : kLandscapePageLimit;
        break;
    case FillMode::Csv:
        m_csv.Assign(CsvOutputFileName(dataFile));
        RedefTxtFile(m_csv);
        WithFileErrorText(CannotWriteText(m_csv.name()), [&] { m_csv.Rewrite(); });
        m_pageLimit = kCsvPageLimit;
        break;
    case FillMode::Other:
        m_engine.BeginReport(dataFile, ExtractFilePath(dataFile));
        m_pageLimit = 0.9 * TFtPreview::PageHeightMM();
        break;
    }
    // Starts below the limit, so that the first section of a graphic fill opens page 1: in
    // portrait 260 + 100 = 360, which is over 260 whatever the section's height.
    m_y = m_pageLimit + 100;

    TextFile data(dataFile);
    RedefTxtFile(data);
    WithFileErrorText(CannotReadText(dataFile), [&] { data.Reset(); });
    // The flag is looked at before each line, so an abort during one line ends the reading before
    // the next. The report is then still closed below.
    while (!m_engine.Aborted && !data.Eof())
        HandleLine(data.ReadLine(), data);
    data.Close();

    if (m_mode == FillMode::Graphic)
        m_engine.EndReport();
    else if (m_mode == FillMode::Csv)
        m_csv.Close();
}

// An opening tag only notes the section or group name; printing waits for the closing tag, when
// the values between the two have been stored. Other lines that begin with "<" are skipped, and
// the rest are taken as name=value.
void ReportFill::HandleLine(const QString& line, TextFile& data)
{
    if (line.startsWith(QStringLiteral("<HEADER"))) {
        m_currentSection = QuotedValue(line);
        if (m_groupStack.isEmpty()) {
            m_reportHeader = m_currentSection;
        } else {
            // A header inside a group comes back on later pages until the group closes; the flag
            // tells CloseGroup that there is one to take away.
            m_repeatedHeaders.append(m_currentSection);
            m_groupHeaderFlags.last() = QStringLiteral("I");
        }
    } else if (line.startsWith(QStringLiteral("<GROUP"))) {
        m_groupStack.append(QuotedValue(line));
        m_groupHeaderFlags.append(QStringLiteral("N"));
    } else if (line.startsWith(QStringLiteral("<DETAIL")) || line.startsWith(QStringLiteral("<FOOTER"))) {
        m_currentSection = QuotedValue(line);
    } else if (line.startsWith(QStringLiteral("<info"))) {
        HandleInfoLine(line);
        if (!data.Eof())
            data.ReadLine(); // the "</info>" line
    } else if (line.startsWith(u'<')) {
        if (line.startsWith(QStringLiteral("</HEADER")) || line.startsWith(QStringLiteral("</DETAIL"))
            || line.startsWith(QStringLiteral("</FOOTER"))) {
            PrintSection(m_currentSection);
        } else if (line.startsWith(QStringLiteral("</GROUP"))) {
            CloseGroup();
        }
    } else {
        HandleValueLine(line);
    }
}

// Takes a repeated header away only if this group added one. With an outer group that has a header
// and an inner one without, the flags are I, N: closing the inner group leaves the outer header in
// place, closing the outer one removes it.
void ReportFill::CloseGroup()
{
    // A closing line without an open group has nothing to close.
    if (m_groupStack.isEmpty())
        return;
    if (m_groupHeaderFlags.last() == QStringLiteral("I") && !m_repeatedHeaders.isEmpty())
        m_repeatedHeaders.removeLast();
    m_groupStack.removeLast();
    m_groupHeaderFlags.removeLast();
}

void ReportFill::HandleInfoLine(const QString& line)
{
    ReportInfo& info = m_source.info;
    // Cleared first, so an attribute absent from this line ends up empty and does not keep the
    // text of an earlier info line. The object belongs to the caller and stays filled after the
    // run.
    info = ReportInfo();
    QString rest = line;
    // The order of these calls is the order the attributes must have in the line, because each
    // find cuts away what stands before it: with Email before Title, the e-mail would stay empty.
    TakeAttribute(rest, QStringLiteral("Title"), info.ReportTitle);
    TakeAttribute(rest, QStringLiteral("Email"), info.ReportEmail);
    TakeAttribute(rest, QStringLiteral("Fax"), info.ReportFax);
}

// Splits at the first equals sign, so "Note=a=b" stores "a=b" under Note. The value is cut at 200
// characters, nothing after the sign stores an empty value, and a line without the sign is
// ignored.
void ReportFill::HandleValueLine(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return;
    SetField(line.left(equals), line.mid(equals + 1, kMaxValueLength));
}

int ReportFill::FieldIndex(const QString& name) const
{
    return m_fieldIndex.value(name.toCaseFolded(), -1);
}

// A known name, in whatever letter case, gets its value overwritten; a new one is added to both
// lists at the index stored in the hash. Values are not cleared between sections, so a field that
// is not sent again keeps its last value.
void ReportFill::SetField(const QString& name, const QString& value)
{
    const int index = FieldIndex(name);
    if (index >= 0) {
        m_fieldValues[index] = value;
        return;
    }
    m_fieldIndex.insert(name.toCaseFolded(), static_cast<int>(m_fieldNames.size()));
    m_fieldNames.append(name);
    m_fieldValues.append(value);
}

// A caption in brackets names a field: with Total=12 stored, "[Total]" gives 12. An unknown field
// gives its bracketed name, so it shows up in the output; a caption without a bracket is fixed
// text.
QString ReportFill::FieldText(const QString& caption) const
{
    if (!caption.startsWith(u'['))
        return caption;
    const QString name = caption.mid(1, caption.size() - 2);
    const int index = FieldIndex(name);
    return index >= 0 ? m_fieldValues[index] : u'[' + name + u']';
}

void ReportFill::PrintSection(const QString& name)
{
    const TemplateSection* section = nullptr;
    // The search goes on to the end, so of two sections with the same name the last is used. A
    // name the template lacks prints nothing.
    for (const TemplateSection& candidate : m_model.Sections) {
        if (candidate.name == name)
            section = &candidate;
    }
    if (!section)
        return;
    const double height = Down(section->height);

    // No section breaks the page while the headers of a new page are placed:
    // headers taller than a page are placed once and the fill goes on.
    if (m_mode == FillMode::Graphic && m_placingPageHeaders == 0
        && (m_y + height > m_pageLimit || m_y + section->minSpace > m_pageLimit)) {
        ++m_pageNumber;
        m_engine.NewPage();
        m_y = 0;
        ++m_placingPageHeaders;
        // The section that caused the break is printed further down anyway, so when it is itself a
        // header it is left out here and does not appear twice. Each header placed here moves m_y
        // on, and the section follows below them.
        if (m_pageNumber == 1 && !m_reportHeader.isEmpty() && m_reportHeader != name)
            PrintSection(m_reportHeader);
        const QStringList headers = m_repeatedHeaders;
        for (const QString& header : headers) {
            if (header != name)
                PrintSection(header);
        }
        --m_placingPageHeaders;
    }

    if (m_mode == FillMode::Graphic && section->border) {
        m_engine.PenWidth = section->borderWidth;
        Frame(Across(section->left), m_y, Across(section->left + section->width), m_y + height);
    }
    // A CSV row begins with the section's name, and each cell ends with a semicolon, also the
    // last: "Items";"12";
    if (m_mode == FillMode::Csv)
        m_csv.Write(u'"' + section->name + QStringLiteral("\";"));
    for (const TemplateBlock& block : section->blocks)
        RenderBlock(*section, block);
    if (m_mode == FillMode::Csv)
        m_csv.WriteLine(QString());
    // Advances in every mode, but only the graphic fill compares it with the page limit.
    m_y += height;
}

// Draws the frame 2 mm outside the given box, so it stays clear of the contents. Without more than
// 2 mm at both the left and the top it keeps to the box itself: a corner at 5, 10 is drawn at 3,
// 8, one at 1.5, 10 stays there.
void ReportFill::Frame(double x1, double y1, double x2, double y2)
{
    if (x1 - kFrameMargin > 0 && y1 - kFrameMargin > 0)
        m_engine.Rectangle(x1 - kFrameMargin, y1 - kFrameMargin, x2 + kFrameMargin, y2 + kFrameMargin);
    else
        m_engine.Rectangle(x1, y1, x2, y2);
}

// The beginning of the block's name decides its kind: text, line or picture; another name draws
// nothing. Block positions count from the top of the section, so m_y is added to get the place on
// the page. CSV takes only the text blocks.
void ReportFill::RenderBlock(const TemplateSection& section, const TemplateBlock& block)
{
    const double x1 = Across(block.left);
    const double x2 = Across(block.left + block.width);
    const double y1 = Down(block.top) + m_y;
    const double y2 = Down(block.top + block.height) + m_y;
    const bool graphic = m_mode == FillMode::Graphic;

    if (block.name.startsWith(QStringLiteral("TXT")) || block.name.startsWith(QStringLiteral("MEZO"))) {
        if (m_mode == FillMode::Csv) {
            QString cell = FieldText(block.caption);
            // A double quote inside the text would end the cell early, so it becomes an
            // apostrophe.
            cell.replace(u'"', u'\'');
            m_csv.Write(u'"' + cell + QStringLiteral("\";"));
            return;
        }
        if (!graphic)
            return;
        if (block.border) {
            m_engine.PenWidth = block.borderWidth;
            Frame(x1, y1, x2, y2);
        }
        QString text;
        if (block.caption == QStringLiteral("[PageNo]")) {
            const int index = FieldIndex(QStringLiteral("PageNo"));
            // A data line PageNo=RESET restarts the numbering at this page. The value is cleared
            // so that it acts once; otherwise each later page would be number 1 too. The next page
            // becomes 2, so the report header, placed only when a new page is number 1, does not
            // come back.
            if (index >= 0 && m_fieldValues[index] == QStringLiteral("RESET")) {
                m_pageNumber = 1;
                m_fieldValues[index].clear();
            }
            text = PascalStr(static_cast<long long>(m_pageNumber), 4);
        } else {
            text = FieldText(block.caption);
        }
        const int points = Points(block.font);
        m_engine.FontName = block.font.name;
        // A block whose scaled font size is not above zero takes the size of its section's font;
        // name and style still come from the block.
        m_engine.FontSize = points > 0 ? points : Points(section.font);
        m_engine.FontStyle = static_cast<std::uint8_t>((block.font.bold ? kStyleBold : 0)
                                                       | (block.font.italic ? kStyleItalic : 0)
                                                       | (block.font.underline ? kStyleUnderline : 0)
                                                       | (block.font.strikeOut ? kStyleStrikeOut : 0));
        const QChar alignment = block.alignment == BlockAlignment::Right    ? u'R'
                                : block.alignment == BlockAlignment::Center ? u'C'
                                                                            : u'L';
        m_engine.TextOut(text, alignment, x1, y1, x2, y2, block.wordWrap);
    } else if (block.name.startsWith(QStringLiteral("LINE"))) {
        if (!graphic)
            return;
        // The block's height serves as the pen width, and the line runs along its top edge.
        m_engine.PenWidth = ScaleDown(block.height, m_source.scale.geometry);
        m_engine.Line(x1, y1, x2, y1);
    } else if (block.name.startsWith(QStringLiteral("IM"))) {
        if (!graphic)
            return;
        if (block.border) {
            m_engine.PenWidth = block.borderWidth;
            // Drawn on the picture's own box, without the margin that Frame adds around texts and
            // sections.
            m_engine.Rectangle(x1, y1, x2, y2);
        }
        PlacePicture(block.caption, x1, y1, x2, y2);
    }
}

void ReportFill::PlacePicture(const QString& file, double x1, double y1, double x2, double y2)
{
    // A missing picture is left out once named; the rest of the report is
    // still worth seeing. So is a name that is no plain file: opening a FIFO
    // or a device to draw it would wait for ever.
    const QFileInfo picture(ResolvePath(file));
    if (!picture.isFile()) {
        if (!m_missingPictures.contains(file)) {
            m_missingPictures.insert(file);
            // An existing entry that is neither a file nor a folder is reported as unreadable, a
            // folder or a missing name as not found. Names already reported are remembered for
            // this fill only.
            if (m_source.showWarning)
                m_source.showWarning((picture.exists() && !picture.isDir() ? QStringLiteral("A kép nem olvasható: ")
                                                                           : QStringLiteral("A kép nem található: ")) +
                                     file);
        }
        return;
    }
    m_engine.Bitmap(file, x1, y1, x2, y2);
}

// The answer is not used, so Cancel has the same effect as OK.
void ShowDone(const QString& text, const QString& caption)
{
    ShowMessageBox({caption, text, DialogIcon::None, OkButton | CancelButton, OkButton});
}

} // namespace

// The name is fixed, so CSV fills of data files in one folder write the same file one after the
// other.
QString CsvOutputFileName(const QString& dataFile)
{
    return ExtractFilePath(dataFile) + QStringLiteral("TMP.csv");
}

void FillReport(const ReportFillSource& source, const QString& dataFile, TFtPreview& engine,
                const QString& mode)
{
    if (!FileExistsResolved(dataFile))
        return;
    // The comparison is exact: "gr" in small letters counts as any other mode.
    const FillMode fillMode = mode == QStringLiteral("GR")    ? FillMode::Graphic
                              : mode == QStringLiteral("CSV") ? FillMode::Csv
                                                              : FillMode::Other;
    {
        ReportFill fill(source, engine, fillMode);
        fill.Run(dataFile);
    }
    // Copied after the run, because the info line is read during it. A data file without such a
    // line passes on the texts the caller already held.
    engine.ReportTitle = source.info.ReportTitle;
    engine.ReportEmail = source.info.ReportEmail;
    engine.ReportFax = source.info.ReportFax;
    if (!engine.ReportEmail.isEmpty())
        engine.Window().EmphasizeEmailButton();
}

namespace {

// Two names of one file, also through other spellings, links or "..".
bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo first(ResolvePath(a));
    const QFileInfo second(ResolvePath(b));
    // The canonical path is empty for a file that does not exist, so two different missing files
    // would look the same; then the absolute paths are compared.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

namespace {

// The XML declaration naming the code page the export is written in,
// whatever the data file's own declaration says.
QString DeclaredAsCp1250(const QString& declaration)
{
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    const QString declared = QStringLiteral("encoding=\"windows-1250\"");
    QString result = declaration;
    if (encoding.match(result).hasMatch())
        return result.replace(encoding, declared);
    const qsizetype end = result.indexOf(QStringLiteral("?>"));
    if (end < 0)
        return result;
    // Steps back over the blanks before the closing mark, so the new attribute follows the last
    // one after a single space.
    qsizetype at = end;
    while (at > 0 && result[at - 1] == u' ')
        --at;
    return result.insert(at, u' ' + declared);
}

} // namespace

void ExportDataXML(const QString& dataFileName, const QString& fileName)
{
    // Writing over its own data file would empty it before it is read.
    if (SameFile(fileName, dataFileName)) {
        ShowDone(fileName + QStringLiteral(" nem használható."), QStringLiteral("adjon meg más nevet!"));
        return;
    }
    TextFile data(dataFileName);
    RedefTxtFile(data);
    WithFileErrorText(CannotReadText(dataFileName), [&] { data.Reset(); });
    QString output;
    while (!data.Eof()) {
        const QString line = data.ReadLine();
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(QStringLiteral("<?xml"))) {
            output += DeclaredAsCp1250(line);
        } else if (line.isEmpty() || line.startsWith(u'<') || equals < 0) {
            output += line;
        } else {
            const QString name = line.left(equals);
            output += u'<' + name + u'>' + line.mid(equals + 1) + QStringLiteral("</") + name + u'>';
        }
        output += QStringLiteral("\r\n");
    }
    data.Close();
    WriteWholeFile(fileName, ToCp1250(output));
    ShowDone(fileName + QStringLiteral(" elkészült"), QStringLiteral("XML export"));
}

void ExportDataCSV(const ReportFillSource& source, const QString& dataFileName, TFtPreview& engine,
                   const QString& fileName)
{
    FillReport(source, dataFileName, engine, QStringLiteral("CSV"));
    const QString from = ResolvePath(CsvOutputFileName(dataFileName));
    const QString to = ResolvePath(fileName);
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    if (QFile::exists(to))
        QFile::remove(to);
    // A copy that fails is said so, not reported as done.
    if (!QFile::copy(from, to)) {
        ShowMessageBox({QStringLiteral("CSV export"), fileName + QStringLiteral(" nem készült el."),
                        DialogIcon::Warning, OkButton, OkButton});
        return;
    }
    ShowDone(fileName + QStringLiteral(" elkészült"), QStringLiteral("CSV export"));
}

} // namespace karvo
