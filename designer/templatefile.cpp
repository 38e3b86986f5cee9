#include "designer/templatefile.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/numconv.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <cmath>

namespace karvo {

namespace {

// Positions and sizes in designer pixels. Any page is far smaller; the bound
// keeps every sum the designer and the fill make of them inside an int.
constexpr int kGeometryLimit = 100000;

// A value of the template that the designer cannot hold; the load names
// the file it came from.
class TemplateValueError : public KarvoError {
public:
    using KarvoError::KarvoError;
};

// A position or size of the file, multiplied by the form scaling's factor.
int ScaledGeometry(int value, double factor, const char* attribute)
{
    const double scaled = std::nearbyint(value * factor); // halves to even
    if (std::abs(static_cast<double>(value)) <= kGeometryLimit && std::abs(scaled) <= kGeometryLimit)
        return static_cast<int>(scaled);
    const QString range = QStringLiteral("kívül esik a -%1 és %1 közötti tartományon").arg(kGeometryLimit);
    if (std::abs(static_cast<double>(value)) > kGeometryLimit)
        throw TemplateValueError(QStringLiteral("a %1 érték (%2) %3").arg(QLatin1String(attribute)).arg(value).arg(range));
    throw TemplateValueError(QStringLiteral("a %1 érték (%2) a nagyítás után (%3) %4")
                                 .arg(QLatin1String(attribute))
                                 .arg(value)
                                 .arg(QString::number(scaled, 'f', 0), range));
}

int GeometryAttribute(const TSAXAttributes& attributes, const char* attribute, double factor)
{
    return ScaledGeometry(attributes.SAXAttrGetIntValue(QLatin1String(attribute)), factor, attribute);
}

// Changes a to z one for one, so the length stays the same and a position found in the result also
// fits the original name. QString::toUpper would turn ß into SS and shift what follows.
QString AsciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

// Removes every character with a code from 0 to 32 from both ends.
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

class LineWriter {
public:
    void Line(const QString& text) { m_text += text + QStringLiteral("\r\n"); }
    QByteArray Bytes() const { return ToCp1250(m_text); }

private:
    QString m_text;
};

QString Attribute(const char* name, const QString& value)
{
    // Both parts go into one arg call, so a value that itself contains %1 stays as it is; chained
    // calls would replace inside it.
    return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), value);
}

QString Attribute(const char* name, int value)
{
    return Attribute(name, QString::number(value));
}

QString AlignmentText(BlockAlignment alignment)
{
    switch (alignment) {
    case BlockAlignment::Left: return QStringLiteral("left");
    case BlockAlignment::Right: return QStringLiteral("right");
    case BlockAlignment::Center: break;
    }
    return QStringLiteral("center");
}

QString GeometryAttributes(const TemplateBlock& block, const TemplateScale& scale)
{
    return Attribute("left", ScaleDown(block.left, scale.geometry)) + u' ' +
           Attribute("top", ScaleDown(block.top, scale.geometry)) + u' ' +
           Attribute("height", ScaleDown(block.height, scale.geometry)) + u' ' +
           Attribute("width", ScaleDown(block.width, scale.geometry));
}

// A border that is off is written as width 0, and the loader sets border from a width other than
// 0. A block with width 3 and its border off thus comes back with width 0.
void WriteTextBlock(LineWriter& out, const TemplateBlock& block, const TemplateScale& scale)
{
    out.Line(QStringLiteral("<block ") + GeometryAttributes(block, scale) + u' ' +
             Attribute("word-wrap", block.wordWrap ? QStringLiteral("I") : QStringLiteral("N")) +
             u' ' + Attribute("border-width", block.border ? block.borderWidth : 0) + u'>');
    QString sequence = QStringLiteral("<inline-sequence ") + Attribute("font-family", block.font.name) +
                       u' ' + Attribute("font-size", ScaleDown(block.font.Size(), scale.font)) + u' ';
    if (block.font.italic)
        sequence += QStringLiteral("font-style=\"italic\" ");
    if (block.font.underline)
        sequence += QStringLiteral("font-decoration=\"underline\" ");
    // StartElement looks for this very spelling of the attribute; if the two differed, bold would
    // be lost on the next load.
    if (block.font.bold)
        sequence += QStringLiteral("font-wight=\"bold\" ");
    sequence += Attribute("text-align", AlignmentText(block.alignment)) + u'>';
    out.Line(sequence);
    // The line ends around the caption are taken off again by TrimControls in Characters, together
    // with blanks at the caption's own ends.
    out.Line(block.caption);
    out.Line(QStringLiteral("</inline-sequence>"));
    out.Line(QStringLiteral("</block>"));
}

void WriteBlock(LineWriter& out, const TemplateBlock& block, const TemplateScale& scale)
{
    switch (KindOfBlock(block.name)) {
    case BlockKind::Text:
    case BlockKind::DataField:
        WriteTextBlock(out, block, scale);
        break;
    case BlockKind::Picture:
        out.Line(QStringLiteral("<block ") + GeometryAttributes(block, scale) + u'>');
        out.Line(QStringLiteral("<inline-graphic ") + Attribute("href", block.caption) +
                 QStringLiteral("/>"));
        out.Line(QStringLiteral("</block>"));
        break;
    case BlockKind::Line:
        out.Line(QStringLiteral("<block ") + GeometryAttributes(block, scale) + u'>');
        // The loader takes a line's size from the enclosing block tag and does not read these two
        // attributes.
        out.Line(QStringLiteral("<inline-rule ") + Attribute("length", block.width) + u' ' +
                 Attribute("width", block.height) + QStringLiteral("/>"));
        out.Line(QStringLiteral("</block>"));
        break;
    case BlockKind::Unknown:
        break; // not a block the files know
    }
}

void WriteSection(LineWriter& out, const TemplateSection& section, const TemplateScale& scale)
{
    // A section and a block inside it share the tag name; the ID attribute tells the loader that
    // this one opens a section.
    out.Line(QStringLiteral("<block ") + Attribute("ID", section.name) + u' ' +
             Attribute("left", ScaleDown(section.left, scale.geometry)) + u' ' +
             Attribute("top", ScaleDown(section.top, scale.geometry)) + u' ' +
             Attribute("height", ScaleDown(section.height, scale.geometry)) + u' ' +
             Attribute("width", ScaleDown(section.width, scale.geometry)) + u' ' +
             Attribute("minspace", section.minSpace) + u' ' +
             Attribute("border-width", section.border ? section.borderWidth : 0) + u'>');
    for (const TemplateBlock& block : section.blocks)
        WriteBlock(out, block, scale);
    out.Line(QStringLiteral("</block>"));
}

void WriteDefFile(const QString& templateFile, const QStringList& fieldList)
{
    const QString file = FieldListNameForSave(templateFile);
    ReplacementFile(ResolvePath(file)).CommitBytes(FieldListFileBytes(fieldList));
}

} // namespace

// At a factor of 1.25 a stored 100 becomes 125, and ScaleDown turns it back into 100. Both round
// to whole numbers, so a factor below 1 can lose detail: at 0.5 a 3 becomes 2 and returns as 4.
int ScaleUp(int value, double factor)
{
    return static_cast<int>(RoundHalfEven(value * factor));
}

int ScaleDown(int value, double factor)
{
    return static_cast<int>(RoundHalfEven(value / factor));
}

// Either file of the pair may be given. "Napi.frm" keeps its name and adds "Napi.DEF"; in
// "Napi.DEF" the match is at 5, and cutting at 5 - 1 also drops the dot, giving "Napi.FRM". A name
// with neither mark is a template without a field list. The search ignores the case of the
// extension, but the derived one is in capitals, which matters where file names are
// case-sensitive.
TemplatePairNames TemplatePairNamesForLoad(const QString& fileName)
{
    const QString folder = ExtractFilePath(fileName);
    const QString name = ExtractFileName(fileName);
    const QString upper = AsciiUpper(name);
    if (const qsizetype frm = upper.indexOf(u".FRM"); frm >= 0)
        return {fileName, folder + name.left(frm) + QStringLiteral(".DEF")};
    if (const qsizetype def = upper.indexOf(u"DEF"); def >= 0)
        return {folder + name.left(std::max<qsizetype>(0, def - 1)) + QStringLiteral(".FRM"), fileName};
    return {fileName, {}};
}

QString UpperCaseFileNamePart(const QString& path)
{
    return ExtractFilePath(path) + AsciiUpper(ExtractFileName(path));
}

// "Napi.frm" gives "Napi.DEF", the same name the loader derives. A name without ".FRM" keeps its
// whole text and gets the extension added: "Napi.txt" gives "Napi.txt.DEF".
QString FieldListNameForSave(const QString& templateFile)
{
    const QString folder = ExtractFilePath(templateFile);
    const QString name = ExtractFileName(templateFile);
    const qsizetype frm = AsciiUpper(name).indexOf(u".FRM");
    return folder + (frm >= 0 ? name.left(frm) : name) + QStringLiteral(".DEF");
}

bool IsAbsoluteListedPath(const QString& name)
{
    QString plain = name;
    // Quotes go before the trim, so that blanks just inside them are cut as well.
    plain.remove(u'"');
    return IsAbsolutePath(plain.trimmed());
}

TTemplateHandler::TTemplateHandler(TemplateModel& model, TemplateScale scale, MessageSink showMessage)
    : m_model(model), m_scale(scale), m_showMessage(std::move(showMessage))
{
}

void TTemplateHandler::StartDocument()
{
    // The model is emptied just on the pass with ClearModel set, which lets the template follow
    // the field list without wiping it. The position state below is reset on both passes.
    if (ClearModel) {
        m_model.ClearSections();
        m_model.Portrait = true;
        m_model.FieldList.clear();
    }
    m_takeText = false;
    m_currentId.clear();
    m_inSection = false;
    m_inBlock = false;
    m_section = -1;
    m_block = -1;
    m_skipping = false;
}

void TTemplateHandler::EndDocument()
{
    // A section or block left open by a cut-off file keeps what was read.
    m_section = -1;
    m_block = -1;
    m_takeText = false;
}

TemplateBlock* TTemplateHandler::CurrentBlock()
{
    // The block is looked up by index at each use, as a pointer kept in the handler could go stale
    // when another block or section is added. Null means that no block is open.
    if (m_section < 0 || m_block < 0)
        return nullptr;
    return &m_model.Sections[m_section].blocks[m_block];
}

void TTemplateHandler::StartElement(const QString& name, const TSAXAttributes& attributes)
{
    // A start tag ends text taking, and inline-sequence alone turns it on again, so line ends
    // between other tags do not become a caption. While skipping, start tags are ignored up to the
    // next closing block tag.
    m_takeText = false;
    if (m_skipping)
        return;
    if (name == u"simple-page-master") {
        const QByteArray height = ToCp1250(attributes.SAXAttrGetValueByName(QStringLiteral("page-height")));
        const QByteArray width = ToCp1250(attributes.SAXAttrGetValueByName(QStringLiteral("page-width")));
        // The comparison is of text, byte by byte: "380MM" against "210MM" is decided by 3 over 2
        // and gives portrait. It agrees with the numbers while both have the same digit count and
        // unit, as in the files TemplateFileBytes writes.
        m_model.Portrait = height > width;
    } else if (name == u"block") {
        const QString id = attributes.SAXAttrGetValueByName(QStringLiteral("ID"));
        if (id == kFieldListId) {
            m_currentId = kFieldListId;
            m_model.FieldList.clear();
        } else if (!id.isEmpty()) {
            StartSection(attributes, id);
        } else {
            StartChildBlock(attributes);
        }
    } else if (name == kFieldListId) {
        m_currentId = kFieldListId;
        m_model.FieldList.clear();
    } else if (name == u"inline-sequence") {
        TemplateBlock* block = CurrentBlock();
        if (m_currentId == kFieldListId || !block)
            return;
        m_takeText = true;
        NameBlock(QStringLiteral("TXT_"));
        block->font.name = attributes.SAXAttrGetValueByName(QStringLiteral("font-family"));
        block->font.SetSize(attributes.SAXAttrGetIntValue(QStringLiteral("font-size")));
        if (attributes.SAXAttrGetValueByName(QStringLiteral("font-style")) == u"italic")
            block->font.italic = true;
        if (attributes.SAXAttrGetValueByName(QStringLiteral("font-decoration")) == u"underline")
            block->font.underline = true;
        if (attributes.SAXAttrGetValueByName(QStringLiteral("font-wight")) == u"bold")
            block->font.bold = true;
        const QString align = attributes.SAXAttrGetValueByName(QStringLiteral("text-align"));
        if (align == u"left")
            block->alignment = BlockAlignment::Left;
        else if (align == u"right")
            block->alignment = BlockAlignment::Right;
        else if (align == u"center")
            block->alignment = BlockAlignment::Center;
        ScaleBlock();
    } else if (name == u"inline-graphic") {
        TemplateBlock* block = CurrentBlock();
        if (!block)
            return;
        NameBlock(QStringLiteral("IMG_"));
        block->caption = attributes.SAXAttrGetValueByName(QStringLiteral("href"));
        block->hint = block->caption;
        ScaleBlock();
    } else if (name == u"inline-rule") {
        TemplateBlock* block = CurrentBlock();
        if (!block)
            return;
        NameBlock(QStringLiteral("LINE_"));
        block->hint = block->name;
        block->caption.clear();
        ScaleBlock();
    }
}

void TTemplateHandler::StartSection(const TSAXAttributes& attributes, const QString& id)
{
    // A section whose end tag is missing ends where the next one begins.
    if (m_section >= 0)
        EndSection();
    m_currentId = id;
    m_inSection = true;
    if (m_model.SectionCount() >= kMaxSections)
        return; // its blocks are skipped with it
    m_model.CheckComponentName(id, nullptr);
    TemplateSection section;
    section.name = id;
    section.hint = id;
    section.font.name = QStringLiteral("MS Sans Serif");
    section.font.SetSize(8);
    section.left = GeometryAttribute(attributes, "left", m_scale.geometry);
    section.top = GeometryAttribute(attributes, "top", m_scale.geometry);
    section.height = GeometryAttribute(attributes, "height", m_scale.geometry);
    section.width = GeometryAttribute(attributes, "width", m_scale.geometry);
    section.borderWidth = attributes.SAXAttrGetIntValue(QStringLiteral("border-width"));
    section.border = section.borderWidth != 0;
    section.minSpace = attributes.SAXAttrGetIntValue(QStringLiteral("minspace"));
    section.font.SetSize(ScaleUp(section.font.Size(), m_scale.font));
    m_model.Sections.push_back(std::move(section));
    m_section = m_model.SectionCount() - 1;
}

void TTemplateHandler::StartChildBlock(const TSAXAttributes& attributes)
{
    // A block whose end tag is missing ends where the next one begins.
    if (m_block >= 0)
        EndChildBlock();
    m_inBlock = true;
    if (m_section < 0) {
        m_skipping = true; // no section to hold it
        return;
    }
    TemplateSection& section = m_model.Sections[m_section];
    if (static_cast<int>(section.blocks.size()) >= kMaxBlocks) {
        if (m_showMessage)
            m_showMessage(QStringLiteral("Túl sok Block van "));
        m_skipping = true;
        return;
    }
    TemplateBlock block;
    block.wordwrapPanel = true;
    block.left = GeometryAttribute(attributes, "left", 1.0);
    block.top = GeometryAttribute(attributes, "top", 1.0);
    block.height = GeometryAttribute(attributes, "height", 1.0);
    block.width = GeometryAttribute(attributes, "width", 1.0);
    block.borderWidth = attributes.SAXAttrGetIntValue(QStringLiteral("border-width"));
    block.border = block.borderWidth != 0;
    block.helpContext = attributes.SAXAttrGetIntValue(QStringLiteral("minspace"));
    block.wordWrap = attributes.SAXAttrGetValueByName(QStringLiteral("word-wrap")) == u"I";
    section.blocks.push_back(std::move(block));
    m_block = static_cast<int>(section.blocks.size()) - 1;
}

void TTemplateHandler::EndSection()
{
    if (m_block >= 0)
        EndChildBlock();
    m_takeText = false;
    m_currentId.clear();
    m_inSection = false;
    m_inBlock = false;
    m_section = -1;
}

void TTemplateHandler::EndChildBlock()
{
    m_takeText = false;
    m_inBlock = false;
    m_block = -1;
}

void TTemplateHandler::EndElement(const QString& name)
{
    if (name == u"block") {
        // One closing tag serves a skipped block, a section, a child block and the field list, so
        // the state decides. With no child open it ends the section; m_inBlock must therefore be
        // cleared when a child closes, or the section would stay open.
        if (m_skipping) {
            m_skipping = false;
            m_takeText = false;
            m_inBlock = false;
        } else if (m_inSection && !m_inBlock) {
            EndSection();
        } else if (m_currentId != kFieldListId) {
            if (m_inSection && m_inBlock)
                EndChildBlock();
        } else {
            m_takeText = false;
        }
    } else if (name == u"inline-sequence" || name == u"inline-graphic" || name == u"inline-rule") {
        m_takeText = false;
    }
}

void TTemplateHandler::Characters(const QString& text, int, int)
{
    if (m_skipping)
        return;
    if (m_currentId == kFieldListId)
        AddFieldNames(text);
    if (m_takeText) {
        TemplateBlock* block = CurrentBlock();
        if (!block)
            return;
        const QString trimmed = TrimControls(text);
        block->caption = trimmed;
        // A leading bracket marks a data field: the text "[Nev]" turns block TXT_0_2 into
        // MEZO_0_2.
        if (trimmed.startsWith(u'['))
            NameBlock(QStringLiteral("MEZO_"));
        block->hint = trimmed;
    }
}

void TTemplateHandler::AddFieldNames(const QString& text)
{
    // Walked by position: cutting the rest off after every name costs time
    // in the square of the line's length.
    const QString names = TrimControls(text);
    qsizetype start = 0;
    for (qsizetype comma = names.indexOf(u',', start); comma > start; comma = names.indexOf(u',', start)) {
        m_model.FieldList.append(names.mid(start, comma - start));
        start = comma + 1;
    }
    if (start < names.size())
        m_model.FieldList.append(names.mid(start));
}

void TTemplateHandler::NameBlock(const QString& prefix)
{
    TemplateBlock* block = CurrentBlock();
    // Both numbers count from 0, so a text in the third block of the first section is TXT_0_2. The
    // name is assigned after the check, which leaves the old one in place if it throws. A block
    // must be open here.
    const QString name = prefix + QString::number(m_section) + u'_' + QString::number(m_block);
    m_model.CheckComponentName(name, block);
    block->name = name;
}

void TTemplateHandler::ScaleBlock()
{
    TemplateBlock* block = CurrentBlock();
    // All four are checked before any changes, so a refused block keeps its size.
    const int left = ScaledGeometry(block->left, m_scale.geometry, "left");
    const int top = ScaledGeometry(block->top, m_scale.geometry, "top");
    const int height = ScaledGeometry(block->height, m_scale.geometry, "height");
    const int width = ScaledGeometry(block->width, m_scale.geometry, "width");
    block->left = left;
    block->top = top;
    block->height = height;
    block->width = width;
    block->font.SetSize(ScaleUp(block->font.Size(), m_scale.font));
}

void LoadTemplatePair(TemplateModel& model, const QString& fileName, const TemplateScale& scale,
                      const TemplateLoadHooks& hooks)
{
    // Rescaled rather than relabelled, so sections kept by a load that
    // adds to the model (or fails early) keep their true size.
    model.SetZoom(1);
    const TemplatePairNames names = TemplatePairNamesForLoad(fileName);
    if (hooks.nameChosen)
        hooks.nameChosen(names.templateFile);

    TSAXparser parser;
    TTemplateHandler handler(model, scale, hooks.showMessage);
    parser.SetDocumentHandler(&handler);
    handler.ClearModel = true;
    const auto parse = [&parser](const QString& file) {
        try {
            WithFileErrorText(QStringLiteral("A sablon nem olvasható: ") + file, [&] { parser.Parse(file); });
        } catch (const TemplateValueError& error) {
            throw KarvoError(QStringLiteral("A sablon hibás: ") + file + QStringLiteral(": ") + error.message() + u'.');
        }
    };
    if (!names.fieldListFile.isEmpty())
        parse(names.fieldListFile);
    if (hooks.fieldListRead)
        hooks.fieldListRead();
    handler.ClearModel = false;
    parse(names.templateFile);

    model.SortSectionsByTop();
    model.Restack(2);
}

// Expects the model at zoom 1 and the same scale as for loading, or the stored sizes would drift;
// SaveTemplatePair sets the zoom before calling.
QByteArray TemplateFileBytes(const TemplateModel& model, const TemplateScale& scale)
{
    LineWriter out;
    out.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
    out.Line(QStringLiteral("<root>"));
    out.Line(QStringLiteral("<layout-master-set>"));
    out.Line(QStringLiteral("<simple-page-master"));
    out.Line(QStringLiteral("  page-master-name=\"PAGE0\""));
    out.Line(model.Portrait ? QStringLiteral("  page-height=\"380MM\"") : QStringLiteral("  page-height=\"210MM\""));
    out.Line(model.Portrait ? QStringLiteral("  page-width=\"210MM\">") : QStringLiteral("  page-width=\"380MM\">"));
    out.Line(QStringLiteral("</simple-page-master>"));
    out.Line(QStringLiteral("</layout-master-set>"));
    out.Line(QStringLiteral("<page-sequence>"));
    out.Line(QStringLiteral("<sequence-specification-single page-master-name=\"PAGE0\">"));
    out.Line(QStringLiteral("<flow section-name=\"xsl-body\">"));
    for (const TemplateSection& section : model.Sections)
        WriteSection(out, section, scale);
    out.Line(QStringLiteral("</flow>"));
    out.Line(QStringLiteral("</sequence-specification-single>"));
    out.Line(QStringLiteral("</page-sequence>"));
    out.Line(QStringLiteral("</root>"));
    return out.Bytes();
}

QByteArray FieldListFileBytes(const QStringList& fieldList)
{
    LineWriter out;
    out.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
    out.Line(QStringLiteral("<MEZOK>"));
    QString names;
    // A comma follows the last name as well: A and B are written as "A,B,", which AddFieldNames
    // reads back as two names.
    for (const QString& name : fieldList)
        names += name + u',';
    out.Line(names);
    out.Line(QStringLiteral("</MEZOK>"));
    return out.Bytes();
}

void SaveTemplatePair(TemplateModel& model, const QString& fileName, const TemplateScale& scale)
{
    model.SetZoom(1);
    // The template's own file is made first: a folder that takes no new
    // file leaves the field list as it was too.
    ReplacementFile templateFile(ResolvePath(fileName));
    templateFile.Require();
    WriteDefFile(fileName, model.FieldList);
    templateFile.CommitBytes(TemplateFileBytes(model, scale));
}

} // namespace karvo
