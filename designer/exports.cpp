#include "designer/exports.h"

#include "designer/charprint.h"
#include "designer/ftpreview.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/hourglass.h"
#include "platform/numconv.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/pascalfmt.h"
#include "platform/pdf.h"

#include <QApplication>
#include <QImage>

#include <vector>

namespace karvo {

namespace {

constexpr double kRowTolerance = 2.0;  // mm between the y1 of one row's elements
constexpr int kMaxStops = 100;
constexpr double kSingleRowHeight = 5.0; // mm: a page of one row has no next row to measure
constexpr double kHtmlPixelsPerMM = 3.0;
// A millimetre is about 56.7 twips, so 40 sets the tab stops closer together than on the page, in
// step with the smaller type below.
constexpr double kRtfTwipsPerMM = 40.0;
// RTF counts font sizes in half-points, so 2 would keep the size. With 1.5 it shrinks to three
// quarters: size 12 becomes \fs18, which is 9 points.
constexpr double kRtfHalfPointsPerPoint = 1.5;
// Slightly above the true value of about 2.83, so drawings come out around 2 percent larger.
constexpr double kPdfPointsPerMM = 2.9;
constexpr double kPdfFontFactor = 0.9;
constexpr double kPdfExtraLeftMM = 5.0;
constexpr double kPdfLineSpacing = 1.15;
const QString kCrLf = QStringLiteral("\r\n");

int Round(double value)
{
    return static_cast<int>(RoundHalfEven(value));
}

bool IsText(const TElem& element)
{
    return element.kind == kElemText || element.kind == kElemHighlightedText;
}

void ShowDone(const QString& caption, const QString& text)
{
    ShowMessageBox({caption, text, DialogIcon::None, OkButton, OkButton});
}

// A run of consecutive elements whose y1 lies within 2 mm of the first's.
struct Row {
    // first and count are a range in page.elements, not copies, so a Row is valid while that
    // vector stays unchanged.
    size_t first = 0;
    size_t count = 0;
    // Column positions in whole millimetres, in the order of the row's elements.
    std::vector<int> stops;
    double height = 0;
};

// Starts a row at the next free element and extends it while y1 stays less than 2 mm below the
// row's first: y1 values 10, 11.5 and 12 give one row of two and one of one. The distance is
// measured from the first element, not the previous one, so a slow drift cannot stretch a row.
// With rightEdgeStops a right-aligned element adds its x2 as a second stop.
std::vector<Row> PageRows(const TPage& page, bool rightEdgeStops)
{
    const std::vector<TElem>& elements = page.elements;
    std::vector<Row> rows;
    for (size_t i = 0; i < elements.size();) {
        Row row;
        row.first = i;
        const double top = elements[i].y1;
        // The first element has distance 0 and is taken, so the outer loop moves forward. An
        // element stored later but lying higher also passes and joins the row.
        while (i < elements.size() && elements[i].y1 - top < kRowTolerance) {
            const TElem& element = elements[i];
            // Past the limit an element still counts in the row but gets no stop of its own.
            if (row.stops.size() < kMaxStops)
                row.stops.push_back(Round(element.x1));
            if (rightEdgeStops && element.alignment == u'R' && row.stops.size() < kMaxStops)
                row.stops.push_back(Round(element.x2));
            ++row.count;
            ++i;
        }
        rows.push_back(std::move(row));
    }
    // The page's last element alone in the last row keeps the row before's stops.
    if (rows.size() >= 2 && rows.back().count == 1)
        rows.back().stops = rows[rows.size() - 2].stops;
    // A row's height runs from its last element's y1 to the next row's first: a row ending at 11
    // before one starting at 16 is 5 mm high. The last row has no successor and takes over the
    // height before it.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r + 1 < rows.size()) {
            const TElem& last = elements[rows[r].first + rows[r].count - 1];
            rows[r].height = elements[rows[r + 1].first].y1 - last.y1;
        } else {
            rows[r].height = r > 0 ? rows[r - 1].height : kSingleRowHeight;
        }
    }
    return rows;
}

// Checks just the stops of `now`, so 10, 40 matches an earlier 10, 40, 70, but not the other way
// round. A row with fewer columns can thus go on in the layout already open.
bool SameLayout(const std::vector<int>& now, const std::vector<int>& before)
{
    for (size_t i = 0; i < now.size(); ++i) {
        if (i >= before.size() || now[i] != before[i])
            return false;
    }
    return true;
}

// "Str(value:width:0)" of an HTML measure in pixels.
QString HtmlWidth(double millimetres, int width)
{
    // 20 mm becomes 60, padded with blanks on the left to `width` characters.
    return PascalStr(millimetres * kHtmlPixelsPerMM, width, 0);
}

// Returns the paragraph for one cell, or an empty string for lines and rectangles, whose cell
// HtmlTables still writes to keep the columns in place.
QString HtmlCell(const TElem& element)
{
    // The link holds the bare file name, so a browser looks for the picture in the page's own
    // folder.
    if (element.kind == kElemPicture)
        return QStringLiteral("<IMG SRC=\"") + HtmlEscaped(ExtractFileName(element.text)) + QStringLiteral("\">");
    if (!IsText(element))
        return {};
    const bool bold = element.style & kStyleBold;
    const bool italic = element.style & kStyleItalic;
    const bool underline = element.style & kStyleUnderline;
    // HTML collapses runs of blanks; a leading blank marks a text whose spacing matters, and PRE
    // keeps it.
    const bool pre = element.text.startsWith(u' ');
    QString open = QStringLiteral("<FONT NAME=\"") + HtmlEscaped(element.fontName.trimmed()) + QStringLiteral("\" SIZE=\"")
                   + QString::number(element.size / 4) + QStringLiteral("\">");
    if (bold)
        open += QStringLiteral("<B>");
    if (italic)
        open += QStringLiteral("<I>");
    if (underline)
        open += QStringLiteral("<U>");
    if (pre)
        open += QStringLiteral("<PRE>");
    // Joined to the tags rather than to the text, because HtmlEscaped would turn its "&" into
    // "&amp;".
    if (element.text.isEmpty())
        open += QStringLiteral("&nbsp;");
    // Closed in the reverse order of opening, so the tags nest properly.
    QString close;
    if (pre)
        close += QStringLiteral("</PRE>");
    if (underline)
        close += QStringLiteral("</U>");
    if (italic)
        close += QStringLiteral("</I>");
    if (bold)
        close += QStringLiteral("</B>");
    close += QStringLiteral("</FONT>");
    const QString paragraph = element.alignment == u'R' ? QStringLiteral("<P ALIGN=\"RIGHT\">") : QStringLiteral("<P ALIGN=\"LEFT\">");
    return paragraph + open.left(60) + HtmlEscaped(element.text) + close;
}

// Walks the stops of a row with k while j walks its elements. With stops 20, 50, 55 from a
// right-aligned text at 20 to 50 and a text at 55, the first cell is 50 - 20 = 30 mm wide, a
// filler of 5 mm follows, and the second text starts at its own stop.
QString HtmlTables(const TPage& page)
{
    if (page.elements.empty())
        return {};
    const QString table = QStringLiteral("<TABLE BORDER = \"0\" CELLPADDING=\"0\" CELLSPACING=\"0\">") + kCrLf;
    QString out = table;
    const std::vector<Row> rows = PageRows(page, true);
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // Rows of one HTML table share their column widths, so a row with other stops needs a
        // table of its own.
        if (r > 0 && !SameLayout(row.stops, rows[r - 1].stops))
            out += QStringLiteral("</TABLE>") + kCrLf + table;
        out += QStringLiteral("  <TR BORDER = \"0\" HIGHT=\"") + HtmlWidth(row.height, 4) + QStringLiteral("\">") + kCrLf;
        // Counts from 1 and gives 0 outside the range, so k may run past the last stop without
        // reading beyond the vector.
        const auto stop = [&row](size_t k) { return k >= 1 && k <= row.stops.size() ? row.stops[k - 1] : 0; };
        size_t k = 1;
        for (size_t j = 0; j < row.count; ++j) {
            const TElem& element = page.elements[row.first + j];
            // An empty cell as wide as the left offset pushes the first element to its x1.
            if (j == 0 && element.x1 > 0)
                out += QStringLiteral("    <TD WIDTH=\"") + HtmlWidth(element.x1, 5) + QStringLiteral("\" BORDER = \"0\"></TD>") + kCrLf;
            // Fills the stops lying left of the element, such as the right edge of the one before
            // it, with blank cells.
            while (k < kMaxStops && k < row.stops.size() && stop(k) < Round(element.x1)) {
                out += QStringLiteral("    <TD WIDTH=\"") + HtmlWidth(stop(k + 1) - stop(k), 5)
                       + QStringLiteral("\" BORDER = \"0\">&nbsp;</TD>") + kCrLf;
                ++k;
            }
            // The last element has no following element to reach to, so it takes its own width.
            const double width = j + 1 < row.count ? stop(k + 1) - stop(k) : element.x2 - element.x1;
            out += QStringLiteral("    <TD WIDTH=\"") + HtmlWidth(width, 5) + QStringLiteral("\" BORDER = \"0\">") + kCrLf;
            const QString cell = HtmlCell(element);
            if (!cell.isEmpty())
                out += cell + kCrLf;
            out += QStringLiteral("</P></TD>") + kCrLf;
            ++k;
        }
        out += QStringLiteral("  </TR>") + kCrLf;
    }
    out += QStringLiteral("</TABLE>") + kCrLf;
    return out;
}

// Escapes the target but not the caption; the callers pass fixed captions without markup
// characters.
QString HtmlLink(const QString& target, const QString& caption)
{
    return QStringLiteral("<A HREF = \"") + HtmlEscaped(target) + QStringLiteral("\" >") + caption + QStringLiteral("</A> &nbsp;");
}

// The numbers are entries of the font table written by RtfBytes and must change together with it.
// The comparison is case-sensitive, and an unknown name such as "Arial" falls back to \f0.
QString RtfFont(const QString& name)
{
    if (name.contains(QStringLiteral("Terminal")))
        return QStringLiteral("\\f2");
    if (name.contains(QStringLiteral("Roman")))
        return QStringLiteral("\\f0");
    if (name.contains(QStringLiteral("courier")) || name.contains(QStringLiteral("Courier")))
        return QStringLiteral("\\f1");
    return QStringLiteral("\\f0");
}

QString RtfPage(const TPage& page)
{
    if (page.elements.empty())
        return {};
    QString out;
    const std::vector<Row> rows = PageRows(page, false);
    // Zeroing the first two stops makes the first row differ from `before`, so its tab stops get
    // written: 10, 40 is compared with 0, 0. If those stops are 0 themselves, no tab line is
    // needed.
    std::vector<int> before = rows.front().stops;
    for (size_t i = 0; i < before.size() && i < 2; ++i)
        before[i] = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (!SameLayout(row.stops, before)) {
            // \tx adds to the stops already set, so \pard has to clear the previous row's first. A
            // stop at 25 mm becomes \tx1000.
            out += QStringLiteral("\\pard");
            for (int stop : row.stops)
                out += QStringLiteral("\\tx") + QString::number(Round(stop * kRtfTwipsPerMM));
            out += kCrLf + QStringLiteral("\\plain ");
        }
        before = row.stops;
        for (size_t j = 0; j < row.count; ++j) {
            const TElem& element = page.elements[row.first + j];
            // Moves to the first stop; an element starting at the left margin needs no tab.
            if (j == 0 && element.x1 > 0)
                out += QStringLiteral("\\tab ");
            // Only texts have a text to show; other elements keep their tab.
            if (IsText(element)) {
                const bool bold = element.style & kStyleBold;
                const bool italic = element.style & kStyleItalic;
                const bool underline = element.style & kStyleUnderline;
                out += RtfFont(element.fontName) + QStringLiteral("\\fs")
                       + QString::number(Round(element.size * kRtfHalfPointsPerPoint));
                if (bold)
                    out += QStringLiteral("\\b");
                if (italic)
                    out += QStringLiteral("\\i");
                if (underline)
                    out += QStringLiteral("\\ul");
                // The blank ends the control word before it and is not shown. Without it a text
                // starting with a digit would be read as part of the font size.
                out += u' ' + RtfEscaped(element.text);
                if (underline)
                    out += QStringLiteral("\\ulnone");
                if (italic)
                    out += QStringLiteral("\\i0");
                if (bold)
                    out += QStringLiteral("\\b0");
            }
            // Leads to the stop of the next element, so elements without text hold their column
            // too.
            out += QStringLiteral("\\tab ");
        }
        out += QStringLiteral("\\par") + kCrLf;
        if (r + 1 < rows.size()) {
            const double last = page.elements[row.first + row.count - 1].y1;
            const double next = page.elements[rows[r + 1].first].y1;
            // Adds an empty paragraph for each further 20 mm of gap: from 10 to 55 both 30 and 50
            // lie before 55, giving two. A gap of exactly 20 mm adds none.
            for (int i = 1; last + 20.0 * i < next; ++i)
                out += QStringLiteral("\\par") + kCrLf;
        }
    }
    return out;
}

// The words from the front, each with its trailing blank, as many on a line
// as fit in `width` points; a word wider than that stands alone.
QStringList WrappedLines(const TPrintPDF& pdf, const QString& text, double width)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        word += c;
        // The blank stays with its word, so joining the words restores the text, repeated blanks
        // included.
        if (c == u' ') {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    QStringList lines;
    QString line;
    for (const QString& w : words) {
        // Measures without the word's trailing blank, which would not be seen at the line end. An
        // empty line takes a word whatever its width, so the loop cannot stall on a long one.
        if (!line.isEmpty() && pdf.TextWidth(line + w.trimmed()) > width) {
            lines << line;
            line.clear();
        }
        line += w;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Draws one page element at a time, converting millimetres to points. It keeps references to the
// document and the layout, so both must outlive it.
class PdfPageWriter {
public:
    PdfPageWriter(TPrintPDF& pdf, const ExportLayout& layout) : m_pdf(pdf), m_layout(layout) {}

    void Draw(const TElem& element)
    {
        switch (element.kind) {
        case kElemText:
        case kElemHighlightedText: DrawText(element); break;
        case kElemLine:
            m_pdf.SetLineWidth(element.size);
            m_pdf.DrawLine(Round(Px(element.x1)), Round(Py(element.y1)), Round(Px(element.x2)), Round(Py(element.y2)));
            break;
        case kElemRectangle:
            m_pdf.SetLineWidth(element.size);
            m_pdf.DrawRectangle(Round(Px(element.x1)), Round(Py(element.y1)), Round(Px(element.x2)),
                                Round(Py(element.y2)));
            break;
        case kElemPicture: DrawPicture(element); break;
        default: break;
        }
    }

private:
    // With a left margin of 5 and x of 10 the result is (5 + 5 + 10) * 2.9 = 58 points.
    double Px(double x) const { return (m_layout.PrintLeftMargin + kPdfExtraLeftMM + x) * kPdfPointsPerMM; }
    double Py(double y) const { return (m_layout.PrintTopMargin + y) * kPdfPointsPerMM; }

    void DrawText(const TElem& element)
    {
        // Must come first: the line height below is taken from the current font size.
        m_pdf.SetFont(PdfFontNumber(element.fontName, element.style), Round(element.size * kPdfFontFactor));
        const int left = Round(Px(element.x1));
        const int top = Round(Py(element.y1 + 3));
        if (element.wrap) {
            // Written as text, line under line, as far as the element reaches.
            const double lineHeight = m_pdf.FontSize() * kPdfLineSpacing;
            // Shifted by the same 3 mm as `top`, so the two can be compared.
            const double bottom = Py(element.y2 + 3);
            double baseline = top;
            for (const QString& line : WrappedLines(m_pdf, element.text, Px(element.x2) - Px(element.x1))) {
                // The first line is written even if the element has no height; later lines stop
                // once they would fall below its bottom edge.
                if (baseline > top && baseline > bottom)
                    break;
                // Rounded for output only, so the fractions of the line height do not add up over
                // many lines.
                m_pdf.TextOut(left, Round(baseline), line.trimmed());
                baseline += lineHeight;
            }
            return;
        }
        if (element.alignment == u'R') {
            const double width = m_pdf.TextWidth(element.text);
            // A text wider than its box is not moved left past x1; it falls through and is written
            // from the left edge.
            if (Px(element.x2) - Px(element.x1) > width) {
                m_pdf.TextOut(Round(Px(element.x2) - width), top, element.text);
                return;
            }
        }
        m_pdf.TextOut(left, top, element.text);
    }

    void DrawPicture(const TElem& element)
    {
        QImage picture;
        // Loads BMP alone, whatever the file's extension. A failure throws and leaves ExportPDF
        // before EndDoc.
        if (!picture.load(ResolvePath(element.text), "BMP"))
            throw KarvoError(QStringLiteral("A kép nem olvasható: ") + element.text);
        const int width = Round(Px(element.x2) - Px(element.x1));
        // The top edge is moved down 5 mm and the height reduced by the same amount, so the bottom
        // stays at y2.
        const int height = Round(Py(element.y2) - Py(element.y1 + 5));
        m_pdf.Draw(Round(Px(element.x1)), Round(Py(element.y1 + 5)), picture, width, height);
    }

    TPrintPDF& m_pdf;
    const ExportLayout& m_layout;
};

// The file name up to the first "." of its name part, with its folder.
QString HtmlBase(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    // Cuts at the first dot, not the last: "lista.2.htm" gives "lista", to which the page number
    // and ".htm" are added.
    const qsizetype dot = name.indexOf(u'.');
    return ExtractFilePath(fileName) + (dot < 0 ? name : name.left(dot));
}

} // namespace

// Serves both element text and quoted attribute values, hence the quote. Going through the
// characters once keeps the "&" of a new entity from being escaped again.
QString HtmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Backslash and braces are RTF syntax and get a backslash in front; other characters pass
// unchanged and are encoded by ToCp1250 in RtfBytes.
QString RtfEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

// Three families of four numbers start at 0, 4 and 8; bold adds 1, italic 2, both 3. "Courier New"
// in bold italic gives 4 + 3 = 7, and a family not recognised counts from 8.
int PdfFontNumber(const QString& fontName, int style)
{
    const QString upper = fontName.toUpper();
    const int base = upper.contains(QStringLiteral("HELVET")) ? 0 : upper.contains(QStringLiteral("COURIER")) ? 4 : 8;
    const bool bold = style & kStyleBold;
    const bool italic = style & kStyleItalic;
    return base + (bold && italic ? 3 : bold ? 1 : italic ? 2 : 0);
}

// PrintHead writes into `out`; lines, rectangles and pictures are passed over. A page break
// follows the last page too.
QByteArray TextExportBytes(TFtPreview& engine, const ExportLayout& layout)
{
    QByteArray out;
    PrintHead head(out, nullptr);
    for (TPage& page : engine.Pages) {
        for (TElem& element : page.elements) {
            if (IsText(element))
                head.Text(element, layout.PrintLeftMargin, layout.PrintTopMargin);
        }
        head.PageBreak();
    }
    return out;
}

// The inner block ends the hourglass before the box opens, and the box appears after the write has
// returned.
void ExportTXT(TFtPreview& engine, const ExportLayout& layout, const QString& fileName)
{
    {
        HourglassCursor busy;
        WriteWholeFile(fileName, TextExportBytes(engine, layout));
    }
    ShowDone(QStringLiteral("TXT export"), fileName + QStringLiteral(" elkészült."));
}

QByteArray HtmlPageBytes(const TFtPreview& engine, int page, const QString& baseName)
{
    QString out = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">") + kCrLf;
    // The page is written in code page 1250, and says so.
    for (const QString& line : {QStringLiteral("<HTML>"), QStringLiteral("<HEAD>"),
                                QStringLiteral("\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">"),
                                QStringLiteral("\t<TITLE></TITLE>"), QStringLiteral("</HEAD>"), QStringLiteral("<BODY>")})
        out += line + kCrLf;
    out += HtmlTables(engine.Pages[size_t(page)]);
    out += QStringLiteral("<P ALIGN=\"CENTER\">");
    const int last = engine.PageCount() - 1;
    const auto file = [&baseName](int n) { return baseName + QString::number(n) + QStringLiteral(".htm"); };
    if (page > 0) {
        out += HtmlLink(file(0), QStringLiteral("Első oldal  "));
        out += HtmlLink(file(page - 1), QStringLiteral("Elöző oldal  "));
    }
    if (page != last) {
        out += HtmlLink(file(page + 1), QStringLiteral("Következő oldal "));
        out += HtmlLink(file(last), QStringLiteral("Utolsó oldal "));
    }
    for (const QString& line : {QStringLiteral("</P>"), QStringLiteral("</BODY>"), QStringLiteral("</HTML>")})
        out += line + kCrLf;
    return ToCp1250(out);
}

void ExportHTML(TFtPreview& engine, const QString& fileName)
{
    const QString base = HtmlBase(fileName);
    // The links name the pages beside each other, whatever the folder.
    const QString linkBase = ExtractFileName(base);
    {
        HourglassCursor busy;
        // One file per page: "lista.htm" with three pages gives lista0.htm, lista1.htm and
        // lista2.htm, and no file under the chosen name itself.
        for (int page = 0; page < engine.PageCount(); ++page)
            WriteWholeFile(base + QString::number(page) + QStringLiteral(".htm"), HtmlPageBytes(engine, page, linkBase));
    }
    const int last = engine.PageCount() - 1;
    const QString text = engine.PageCount() < 2
                             ? base + QStringLiteral("0.htm")
                             : base + QStringLiteral("0.htm - ") + base + QString::number(last) + QStringLiteral(".htm Elkészült.");
    ShowDone(QStringLiteral("HTM export"), text);
}

QByteArray RtfBytes(const TFtPreview& engine, const ExportLayout& layout)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\anslcpg1250\\deff0\\deflang1038") + kCrLf;
    out += QStringLiteral("{\\fonttbl{\\f0\\fswiss\\fcharset238 Times New Roman;}{\\f1\\fprq1\\fcharset238 Courier New;}"
                          "{\\f2\\fswiss\\fcharset238 Terminal;}}")
           + kCrLf;
    // 15840 by 12240 twips is 11 by 8.5 inches, the same sheet as the landscape page of ExportPDF.
    if (layout.Landscape)
        out += QStringLiteral("\\paperw15840\\paperh12240\\landscape") + kCrLf;
    for (size_t p = 0; p < engine.Pages.size(); ++p) {
        // A new RTF section starts on a new page by default. Written between pages, it leaves no
        // empty page at the end.
        if (p > 0)
            out += QStringLiteral("\\sect") + kCrLf;
        out += RtfPage(engine.Pages[p]);
    }
    out += u'}' + kCrLf;
    return ToCp1250(out);
}

void ExportRTF(TFtPreview& engine, const ExportLayout& layout, const QString& fileName)
{
    {
        HourglassCursor busy;
        WriteWholeFile(fileName, RtfBytes(engine, layout));
    }
    ShowDone(QStringLiteral("RTF export"), fileName + QStringLiteral(" elkészült."));
}

void ExportPDF(TFtPreview& engine, const ExportLayout& layout, const QString& fileName, const QDateTime& created)
{
    // Lasts to the end of the function, as no box follows here.
    HourglassCursor busy;
    TPrintPDF pdf;
    pdf.FileName = fileName;
    pdf.TITLE = QStringLiteral("Report");
    pdf.Creator = QStringLiteral("KARVO lapterv");
    pdf.Producer = QStringLiteral("KARVO lapterv");
    pdf.CreationDate = created;
    // In points at 72 to the inch: 612 by 792 is 8.5 by 11 inches, with the sides swapped for
    // landscape.
    pdf.PageWidth = layout.Landscape ? 792 : 612;
    pdf.PageHeight = layout.Landscape ? 612 : 792;
    pdf.BeginDoc();
    PdfPageWriter writer(pdf, layout);
    for (size_t p = 0; p < engine.Pages.size(); ++p) {
        if (p > 0)
            pdf.NewPage();
        for (const TElem& element : engine.Pages[p].elements)
            writer.Draw(element);
    }
    pdf.EndDoc();
}

} // namespace karvo
