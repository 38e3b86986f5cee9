/*
 * Turns a tree of tagged widgets into three text files: a field list, a layout template and a
 * report data file. The two layout files come from recursive walks over the widgets' tags and need
 * no data. The data file is written in a run: BeginReportData opens it, finds the bands and opens
 * the main group, ProcessRecord takes one row at a time, and EndReportData closes the groups and
 * the file. During a run each group keeps its last key and its running sums, which its footer
 * prints. The data writers share one static file, so only one run can be open at a time.
 */
#include "cashbook/wreport.h"

#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/numconv.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFontInfo>

#include <algorithm>
#include <vector>

namespace karvo {

// The test is for a capital M alone, so "MS Sans Serif" becomes "Times New Roman" while a family
// written with a small m keeps its name. Names are cut to 20 characters. DrawnFont calls this too,
// which keeps the drawn family and the one in the template the same.
QString FontFamilyText(const QFont& font)
{
    const QString family = font.family().left(20);
    if (family.startsWith(u'M'))
        return QStringLiteral("Times New Roman");
    return family;
}


namespace {

// Upper limit on the widget width of bands, groups and the report itself; each constructor sets it
// after its own starting size.
constexpr int kMaxBandWidth = 1200;
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");

// The one report data file of the program, open between BeginReportData and
// EndReportData; the band and group operations write into it.
TextFile& DataFile()
{
    // Built on first use and kept until the program ends, so a run that stopped half-way leaves it
    // open. BeginReportData tests for that before it reuses the object.
    static TextFile file;
    return file;
}

void WriteDataLine(const QString& line)
{
    DataFile().WriteLine(line);
}

// The file is read line by line: a line break inside a value would start a
// line of its own, so it becomes a blank.
QString OneLine(QString value)
{
    // The pair has to go first: "a\r\nb" becomes "a b", whereas replacing the single characters
    // first would leave two blanks.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// The element's object name is the key of the line, the same name the layout writes as "[name]"
// for a field, so renaming a widget changes the template and the data together.
void WriteValueLine(const QWidget* element, const QString& value)
{
    WriteDataLine(element->objectName() + u'=' + OneLine(value));
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Shows the text and returns without raising, so the structure checks carry on and the run goes
// ahead with whatever bands were found.
void ShowStructureError(const QString& text, const QString& caption)
{
    ShowMessageBox({caption, text, DialogIcon::None, OkButton, OkButton});
}

QString NotAllowed(const QWidget* control)
{
    return QStringLiteral("Nem megengedett elem: ") + control->objectName();
}

int TagOf(const QWidget* control)
{
    return static_cast<int>(Tag(control));
}

// A field's value in header and detail bands: the shown text when bound,
// else the hint.
QString FieldValue(const QWidget* element)
{
    // A data source alone decides here: a field whose source is set but whose data set is closed
    // gives an empty text, not its hint.
    const auto* field = dynamic_cast<const TWField*>(element);
    if (field && field->dataSource())
        return field->ShownText();
    return element->toolTip();
}

// Both AddSums and the footer ask this, so a footer prints a sum only for the field types that
// were added up.
bool IsSummedType(const Field& field)
{
    return field.DataType() == FieldType::Integer || field.DataType() == FieldType::Float;
}

// Compares addresses, not names. The index is the one AddSums uses for Sums, which is how a footer
// finds its total; -1 means the field is not among its owner's fields.
int PositionInDataSet(const Field& field)
{
    const DataSet& dataSet = field.Owner();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (&dataSet.Fields(i) == &field)
            return i;
    return -1;
}

// --- Template pair ----------------------------------------------------------

QString LayoutFileName(const QString& folder, const QString& name, const QString& extension)
{
    // The separator always goes in; an empty folder is the current one.
    const QString prefix = folder.isEmpty() ? QString() : folder + kPathSeparator;
    return prefix + name + extension;
}

void CreateFresh(TextFile& file, const QString& path)
{
    // The path has to be assigned before Rewrite opens the file; RedefTxtFile runs in between, on
    // a file that has its path but is not open yet.
    file.Assign(path);
    RedefTxtFile(file);
    file.Rewrite();
}

QString AlignmentText(const QWidget* element)
{
    const auto* label = qobject_cast<const QLabel*>(element);
    // The mask drops the vertical flags. A widget that is no label, and a label with neither the
    // right nor the centre flag, ends up as "left".
    const Qt::Alignment horizontal =
        label ? label->alignment() & Qt::AlignHorizontal_Mask : Qt::Alignment(Qt::AlignLeft);
    if (horizontal & Qt::AlignRight)
        return QStringLiteral("right");
    if (horizontal & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

// A field gives only its bracketed name, the form the field list uses too, because its value comes
// from the data file. Labels carry their text in the template itself, which is why the data
// writers leave them out.
QString BlockText(const QWidget* element)
{
    switch (TagOf(element)) {
    case kTagField:
        return u'[' + element->objectName() + u']';
    case kTagPageNo:
        return QStringLiteral("[PageNo]");
    default: {
        const auto* label = qobject_cast<const QLabel*>(element);
        return label ? label->text() : QString();
    }
    }
}

int PointSize(const QFont& font)
{
    // Qt returns -1 as the point size of a font that was set in pixels; QFontInfo then gives the
    // size of the font really in use.
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}


int ElementBorderSize(const QWidget* element)
{
    const auto* own = dynamic_cast<const TWElement*>(element);
    return own ? own->Bordersize : 0;
}

void WriteElementBlock(TextFile& file, const QWidget* element)
{
    const QFont font = element->font();
    // Only an element that wraps says so; the others read as not wrapping.
    const auto* label = qobject_cast<const QLabel*>(element);
    const QString wrap = label && label->wordWrap() ? QStringLiteral(" word-wrap=\"I\"") : QString();
    // Each arg call fills the lowest placeholder left, not the next one in the text. The wrap text
    // is %6 and so must be passed last, though it stands before the border width %5. Top and left
    // are relative to the element's parent widget.
    file.WriteLine(QStringLiteral("<block  top=\"%1\" left=\"%2\" width=\"%3\" height=\"%4\"%6 border-width=\"%5\">")
                       .arg(element->y())
                       .arg(element->x())
                       .arg(element->width())
                       .arg(element->height())
                       .arg(ElementBorderSize(element))
                       .arg(wrap));
    QString line = QStringLiteral("<inline-sequence font-family=\"%1\" font-size=\"%2\"")
                       .arg(FontFamilyText(font))
                       .arg(PointSize(font));
    if (font.italic())
        line += QStringLiteral(" font-style=\"italic\" ");
    if (font.bold())
        line += QStringLiteral(" font-wight=\"bold\" ");
    if (font.underline())
        line += QStringLiteral(" font-decoration=\"underline\" ");
    line += QStringLiteral(" text-align=\"") + AlignmentText(element) + QStringLiteral("\">");
    file.WriteLine(line);
    file.WriteLine(BlockText(element));
    file.WriteLine(QStringLiteral("</inline-sequence>"));
    file.WriteLine(QStringLiteral("</block>"));
}

// Which attributes appear depends on the tag: a group gets only its border width, a detail band
// also minspace, and the remaining bands minspace and repeatnewpage.
QString SectionLine(const QWidget* band, int top)
{
    const int tag = TagOf(band);
    QString line = QStringLiteral("<block ID=\"%1\" top=\"%2\" left=\"0\" width=\"%3\" height=\"%4\"")
                       .arg(band->objectName())
                       .arg(top)
                       .arg(band->width())
                       .arg(band->height());
    int borderSize = 0;
    if (tag == kTagGroup) {
        if (const auto* group = dynamic_cast<const TWGroup*>(band))
            borderSize = group->BorderSize;
    } else {
        // Page bands may be widgets of any class, so this cast can give null; border width and
        // minspace are then written as 0.
        const auto* own = dynamic_cast<const TWBand*>(band);
        if (own)
            borderSize = own->BorderSize;
        line += QStringLiteral(" minspace=\"%1\"").arg(own ? own->MinSpaceInpage : 0);
        if (tag != kTagDetail) {
            // TWFooter derives from TWHeader, so footers pass this cast and write their own
            // RepeatNewpage. A band of another class writes FALSE.
            const auto* header = dynamic_cast<const TWHeader*>(band);
            const bool repeat = header && header->RepeatNewpage;
            line += QStringLiteral(" repeatnewpage=\"%1\"").arg(repeat ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
    }
    line += QStringLiteral(" border-width=\"%1\">").arg(borderSize);
    return line;
}

// One section block per band; the template's tops follow the order of
// writing, not the design panel.
void WriteBandLayout(TextFile& file, QWidget* band, int& runningTop)
{
    std::vector<QWidget*> elements;
    // A group nested in the band is written during this loop, before the band's own block, and
    // moves runningTop on. With runningTop at 0 and a nested group 30 high, the group gets top 0
    // and the band top 30.
    for (QWidget* child : OwnControls(band)) {
        const int tag = TagOf(child);
        if (tag == kTagField || tag == kTagLabel || tag == kTagPageNo)
            elements.push_back(child);
        else if (tag == kTagGroup)
            WriteBandLayout(file, child, runningTop);
    }
    // Blocks go out in reading order, top to bottom and then left to right. The stable sort keeps
    // elements at the same position in the order of the widget's children.
    std::stable_sort(elements.begin(), elements.end(), [](const QWidget* a, const QWidget* b) {
        if (a->y() != b->y())
            return a->y() < b->y();
        return a->x() < b->x();
    });
    file.WriteLine(SectionLine(band, runningTop));
    for (const QWidget* element : elements)
        WriteElementBlock(file, element);
    file.WriteLine(QStringLiteral("</block>"));
    // Bands 50, 25 and 50 high get the tops 0, 50 and 75 and leave 125 for the next one.
    runningTop += band->height();
}

// The group gets no block of its own here, only its bands do. Subgroups are entered where they
// stand among the children, and runningTop is passed by reference so that it goes on through all
// levels.
void WriteGroupLayout(TextFile& file, QWidget* group, int& runningTop)
{
    for (QWidget* child : OwnControls(group)) {
        const int tag = TagOf(child);
        if (tag == kTagHeader || tag == kTagFooter || tag == kTagDetail)
            WriteBandLayout(file, child, runningTop);
        else if (tag == kTagGroup)
            WriteGroupLayout(file, child, runningTop);
    }
}

// Every name is followed by a comma, the last one too: fields a and b give "[a],[b],". Names keep
// the order of the children, not the sorted order of the layout.
void AddBandFieldNames(QWidget* band, QString& line)
{
    for (const QWidget* child : OwnControls(band))
        if (TagOf(child) == kTagField)
            line += u'[' + child->objectName() + QStringLiteral("],");
}

void AddGroupFieldNames(QWidget* group, QString& line)
{
    for (QWidget* child : OwnControls(group)) {
        const int tag = TagOf(child);
        if (tag == kTagHeader || tag == kTagFooter || tag == kTagDetail)
            AddBandFieldNames(child, line);
        else if (tag == kTagGroup)
            AddGroupFieldNames(child, line);
    }
}

} // namespace

// Builds a new font from family, size, bold, italic and underline, the properties
// WriteElementBlock writes. Other settings of the font, such as strike-out, are not taken over.
QFont DrawnFont(const QFont& font)
{
    QFont drawn(FontFamilyText(font), PointSize(font));
    drawn.setBold(font.bold());
    drawn.setItalic(font.italic());
    drawn.setUnderline(font.underline());
    return drawn;
}

QString DetailHeightText(int height)
{
    QString text = QString::number(height).rightJustified(3, u' ').left(3);
    // The third character needs no test, since a number has at least one digit and is set to the
    // right: 5 becomes "  5" and then "005".
    for (int i = 0; i < 2; ++i)
        if (text[i] == u' ')
            text[i] = u'0';
    return text;
}

// --- Bands and elements ------------------------------------------------------

TWBand::TWBand(QWidget* parent, int tag, int width, int height) : QFrame(parent)
{
    // The tag has to be set here because the walks over the tree recognise a band by it; a
    // widget's class is looked at only afterwards.
    SetTag(this, tag);
    resize(width, height);
    setMaximumWidth(kMaxBandWidth);
}

TWElement::TWElement(QWidget* parent, int tag) : QLabel(parent)
{
    SetTag(this, tag);
}

TWHeader::TWHeader(QWidget* parent) : TWHeader(parent, kTagHeader, 50) {}

TWHeader::TWHeader(QWidget* parent, int tag, int height) : TWBand(parent, tag, 645, height) {}

void TWHeader::WriteData(TWRPrinter* context)
{
    (void)context;
    // The handler runs before any value is read, so it can still set hints or field bindings for
    // this very band.
    FireEnter();
    WriteDataLine(QStringLiteral("<HEADER ID=") + Quoted(objectName()) + u'>');
    for (const QWidget* child : OwnControls(this)) {
        const int tag = TagOf(child);
        // Labels are passed over, as their text is in the template. A page number gets a line only
        // when it has a hint.
        if (tag == kTagField)
            WriteValueLine(child, FieldValue(child));
        else if (tag == kTagPageNo && !child->toolTip().isEmpty())
            WriteValueLine(child, child->toolTip());
    }
    WriteDataLine(QStringLiteral("</HEADER>"));
}

TWFooter::TWFooter(QWidget* parent) : TWHeader(parent, kTagFooter, 50) {}

// Called by CloseGroup while the group's Sums still hold the rows just finished. A child that is
// not a field is skipped.
void TWFooter::WriteFooterData(TWRPrinter* context)
{
    (void)context;
    FireEnter();
    WriteDataLine(QStringLiteral("<FOOTER ID=") + Quoted(objectName()) + u'>');
    // Only the direct parent counts: a footer that does not sit right in a group has no sums and
    // writes the shown texts.
    const auto* group = dynamic_cast<const TWGroup*>(parentWidget());
    for (const QWidget* child : OwnControls(this)) {
        if (TagOf(child) != kTagField)
            continue;
        const auto* field = dynamic_cast<const TWField*>(child);
        if (!field || !field->dataSource()) {
            WriteValueLine(child, child->toolTip());
            continue;
        }
        const Field* bound = field->BoundField();
        // A total is printed only for a numeric field bound to the very data source object the
        // group sums. Any other bound field shows its current text.
        if (group && field->dataSource() == group->Datasource && bound && IsSummedType(*bound)) {
            // The sum sits at the field's place in the data set, where the
            // group added it.
            const int position = PositionInDataSet(*bound);
            // A position outside the array, -1 included, prints as 0; AddSums leaves out the same
            // high positions.
            const double sum =
                position >= 0 && position < TWGroup::kSumCount ? group->Sums[position] : 0.0;
            const auto* floatField = dynamic_cast<const FloatField*>(bound);
            WriteValueLine(child, floatField && floatField->Currency() ? FormatThousands(sum) : FloatToStr(sum));
        } else {
            WriteValueLine(child, field->ShownText());
        }
    }
    WriteDataLine(QStringLiteral("</FOOTER>"));
}

TWDetail::TWDetail(QWidget* parent) : TWBand(parent, kTagDetail, 645, 25) {}

// Written once for each row that reaches the innermost group. Only fields give value lines, read
// from the row the data set stands on.
void TWDetail::WriteData(TWRPrinter* context)
{
    (void)context;
    FireEnter();
    WriteDataLine(QStringLiteral("<DETAIL ID=") + Quoted(objectName()) + QStringLiteral(" height=") +
                  Quoted(DetailHeightText(height())) + u'>');
    for (const QWidget* child : OwnControls(this))
        if (TagOf(child) == kTagField)
            WriteValueLine(child, FieldValue(child));
    WriteDataLine(QStringLiteral("</DETAIL>"));
}

// --- Data field ----------------------------------------------------------------

class TWField::Link : public DataLink {
public:
    // Passes each notice from the data source on to the label. RecordChanged ignores which field
    // changed, as Refresh reads the bound field afresh anyway.
    explicit Link(TWField& owner) : m_owner(owner) {}

protected:
    void ActiveChanged() override { m_owner.Refresh(); }
    void DataSetChanged() override { m_owner.Refresh(); }
    void RecordChanged(Field*) override { m_owner.Refresh(); }

private:
    TWField& m_owner;
};

// The link only stores the reference it gets, so handing over the field while it is still being
// built does no harm.
TWField::TWField(QWidget* parent) : TWElement(parent, kTagField), m_link(std::make_unique<Link>(*this)) {}

// Defined here and not in the header because the unique_ptr needs the full Link class to delete
// it, and Link is known only in this source file.
TWField::~TWField() = default;

DataSource* TWField::dataSource() const
{
    return m_link->dataSource();
}

void TWField::SetDataSource(DataSource* source)
{
    m_link->SetDataSource(source);
    Refresh();
}

void TWField::SetDataField(const QString& name)
{
    m_dataField = name;
    Refresh();
}

Field* TWField::BoundField() const
{
    // Looked up on each call and not stored, so the result follows a data set that is closed,
    // reopened or exchanged. Callers must expect null.
    DataSet* dataSet = m_link->dataSet();
    if (!dataSet || !dataSet->Active() || m_dataField.isEmpty())
        return nullptr;
    return dataSet->FindField(m_dataField);
}

QString TWField::ShownText() const
{
    const Field* field = BoundField();
    return field ? field->DisplayText() : QString();
}

void TWField::Refresh()
{
    // Without a data source the label keeps the text it was given; removing the source therefore
    // does not blank it.
    if (m_link->dataSource())
        setText(ShownText());
}

TWLabel::TWLabel(QWidget* parent) : TWElement(parent, kTagLabel) {}

TWPageNo::TWPageNo(QWidget* parent) : TWElement(parent, kTagPageNo) {}

// --- Group ---------------------------------------------------------------------

namespace {

// Raises KarvoError when the group has a key field but no data set. During ProcessRecord that ends
// as a message box; when BeginReportData opens the main group it reaches the caller.
Field& KeyField(const TWGroup& group)
{
    DataSet* dataSet = group.Datasource ? group.Datasource->dataSet() : nullptr;
    if (!dataSet)
        throw KarvoError(QStringLiteral("Nincs adatforrás: ") + group.objectName());
    return dataSet->FieldByName(group.DataField);
}

// Page numbers are reported here, though CheckPageBand accepts them. The element stays in the tree
// after the message.
void CheckDetailBand(QWidget* detail)
{
    for (const QWidget* child : OwnControls(detail)) {
        const int tag = TagOf(child);
        if (tag != kTagField && tag != kTagLabel)
            ShowStructureError(NotAllowed(child), QStringLiteral("ReportHeader Hiba"));
    }
}

} // namespace

TWGroup::TWGroup(QWidget* parent) : QFrame(parent)
{
    SetTag(this, kTagGroup);
    resize(650, 100);
    setMaximumWidth(kMaxBandWidth);
}

void TWGroup::FindBands()
{
    // Cleared first so that a second call, made after the tree has changed, keeps no pointer to an
    // earlier band. The widgets are not owned through these pointers.
    Header = nullptr;
    Footer = nullptr;
    Detail = nullptr;
    SubGroup = nullptr;
    const QString caption = QStringLiteral("Hiba");
    for (QWidget* child : OwnControls(this)) {
        switch (TagOf(child)) {
        case kTagHeader:
            if (Header)
                ShowStructureError(QStringLiteral("Több group header!"), caption);
            else
                Header = dynamic_cast<TWHeader*>(child);
            // A widget with the header tag but another class leaves Header null, and the group
            // then writes no header data. The other band kinds work the same way.
            break;
        case kTagFooter:
            if (Footer)
                ShowStructureError(QStringLiteral("Több group Footer!"), caption);
            else
                Footer = dynamic_cast<TWFooter*>(child);
            break;
        case kTagDetail:
            if (Detail)
                ShowStructureError(QStringLiteral("Több Detail!"), caption);
            else
                Detail = dynamic_cast<TWDetail*>(child);
            break;
        case kTagGroup:
            if (SubGroup)
                ShowStructureError(QStringLiteral("Több SubGroup!"), caption);
            else
                SubGroup = dynamic_cast<TWGroup*>(child);
            break;
        default:
            ShowStructureError(NotAllowed(child), QStringLiteral("Group Hiba"));
        }
    }
    // After this message ProcessRecord still prefers the subgroup, so the detail band writes no
    // rows.
    if (SubGroup && Detail)
        ShowStructureError(QStringLiteral("nem lehet SubGroup és Detail együtt!"), QStringLiteral("Group Hiba"));
    if (SubGroup)
        SubGroup->FindBands();
    if (Detail)
        CheckDetailBand(Detail);
}

void TWGroup::OpenGroup(TWRPrinter* context)
{
    // The sums start again at each opening. As the outer group reopens its subgroup below, the
    // inner totals restart with every outer break as well.
    Sums.fill(0.0);
    // Remembers the key of the current row, so that a following ProcessRecord on the same key does
    // not break the group again.
    if (!DataField.isEmpty())
        LastKey = KeyField(*this).Text();
    WriteDataLine(QStringLiteral("<GROUP ID=") + Quoted(objectName()) + u'>');
    if (Header)
        Header->WriteData(context);
    if (SubGroup)
        SubGroup->OpenGroup(context);
}

void TWGroup::CloseGroup(TWRPrinter* context)
{
    // The reverse of OpenGroup: the inner group ends first, then this group's footer prints its
    // sums, then the closing line follows. The sums stay intact until the next OpenGroup clears
    // them.
    if (SubGroup)
        SubGroup->CloseGroup(context);
    if (Footer)
        Footer->WriteFooterData(context);
    WriteDataLine(QStringLiteral("</GROUP>"));
}

void TWGroup::ProcessRecord(TWRPrinter* context)
{
    try {
        // Without a key field the key equals LastKey by definition, so the group stays open for
        // the whole run.
        const QString key = DataField.isEmpty() ? LastKey : KeyField(*this).Text();
        // For keys A, A, B the third row closes group A and opens B. The data set already stands
        // on row B then, so the totals of A can come only from Sums.
        if (key != LastKey) {
            // The marker means no key was taken yet, so there is no group to close.
            if (LastKey != kNoKey)
                CloseGroup(context);
            OpenGroup(context);
        }
        // After an outer break OpenGroup has already given the subgroup this row's key, so the
        // subgroup does not break a second time here.
        if (SubGroup)
            SubGroup->ProcessRecord(context);
        else if (Detail)
            Detail->WriteData(context);
    } catch (const InOutError&) {
        // Must stand before the general handler, which would otherwise turn a write error into one
        // message box per row.
        throw; // a file that cannot be written ends the run
    } catch (...) {
        ShowPlainMessage(QStringLiteral("Hiba Wgroup.newdeatil -ban"));
        // The failed row is left out of this group's sums. An outer group still adds it, because
        // the error was dealt with at this level.
        return;
    }
    // Comes after the break, so the row counts towards the group it opened. Each level adds the
    // row to its own Sums; nothing is passed up from a subgroup.
    AddSums();
}

void TWGroup::AddSums()
{
    try {
        DataSet* dataSet = Datasource ? Datasource->dataSet() : nullptr;
        if (!dataSet)
            return;
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const Field& field = dataSet->Fields(i);
            if (!IsSummedType(field))
                continue;
            QString text;
            try {
                // Each field has its own handlers, so one that cannot be read is reported and the
                // fields after it are still added.
                text = field.Text();
            } catch (...) {
                ShowPlainMessage(QStringLiteral("hiba Wgroup összegzésnél/1 i=%1 %2 %3").arg(i).arg(field.FieldName(), text));
                continue;
            }
            try {
                text = text.trimmed();
                // "12 500" has to become "12500" before it can be read as a number.
                text.remove(u' '); // the thousands separator
                double value = 0;
                // Text that is no number adds nothing. The range test keeps fields from position
                // 151 on out of the array.
                if (TryStrToFloat(text, value) && i < kSumCount)
                    Sums[i] += value;
            } catch (...) {
                ShowPlainMessage(QStringLiteral("hiba Wgroup összegzésnél/2 i=%1 %2 %3").arg(i).arg(field.FieldName(), text));
            }
        }
    } catch (...) {
        ShowPlainMessage(QStringLiteral("Hiba Wgroup. összegzőben"));
    }
}

// --- Report root ---------------------------------------------------------------

TWreport::TWreport(QWidget* parent) : QFrame(parent)
{
    SetTag(this, kTagReport);
    resize(660, 200);
    setMaximumWidth(kMaxBandWidth);
}

// Reports whatever is not a field, label or page number. Nothing is removed, so WriteLayout still
// meets the element.
void TWreport::CheckPageBand(QWidget* band)
{
    for (const QWidget* child : OwnControls(band)) {
        const int tag = TagOf(child);
        if (tag != kTagField && tag != kTagLabel && tag != kTagPageNo)
            ShowStructureError(NotAllowed(child), QStringLiteral("ReportHeader Hiba"));
    }
}

void TWreport::FindBands()
{
    // In this class the page bands are only found and checked; the data run goes through MainGroup
    // alone.
    PageHeader = nullptr;
    PageFooter = nullptr;
    MainGroup = nullptr;
    const QString caption = QStringLiteral("Report Hiba");
    for (QWidget* child : OwnControls(this)) {
        switch (TagOf(child)) {
        case kTagPageHeader:
            if (PageHeader)
                ShowStructureError(QStringLiteral("Több PageHeader van!"), caption);
            else
                PageHeader = child;
            break;
        case kTagPageFooter:
            if (PageFooter)
                ShowStructureError(QStringLiteral("Több PageFooter van!"), caption);
            else
                PageFooter = child;
            break;
        case kTagGroup:
            if (MainGroup)
                ShowStructureError(QStringLiteral("Több MainGroup van!"), caption);
            else
                MainGroup = dynamic_cast<TWGroup*>(child);
            break;
        default:
            ShowStructureError(NotAllowed(child), caption);
        }
    }
    if (PageHeader)
        CheckPageBand(PageHeader);
    if (PageFooter)
        CheckPageBand(PageFooter);
    if (MainGroup)
        MainGroup->FindBands();
}

void TWreport::WriteFieldList(const QString& folder, const QString& name)
{
    TextFile file;
    CreateFresh(file, LayoutFileName(folder, name, QStringLiteral(".def")));
    file.WriteLine(kDeclaration);
    file.WriteLine(QStringLiteral("<MEZOK>"));
    QString line;
    // Only page bands and groups are followed, at this level. All names end up on one line, which
    // is empty when the report has no field.
    for (QWidget* child : OwnControls(this)) {
        const int tag = TagOf(child);
        if (tag == kTagPageHeader || tag == kTagPageFooter)
            AddBandFieldNames(child, line);
        else if (tag == kTagGroup)
            AddGroupFieldNames(child, line);
    }
    file.WriteLine(line);
    file.WriteLine(QStringLiteral("</MEZOK>"));
    file.Close();
}

void TWreport::WriteLayout(const QString& folder, const QString& name)
{
    int runningTop = 0;
    // The field list is written along with the template, so both files of the pair describe the
    // same state of the tree.
    WriteFieldList(folder, name);
    const QString path = LayoutFileName(folder, name, QStringLiteral(".frm"));
    if (FileExistsResolved(path))
        DeleteFileResolved(path);
    TextFile file;
    CreateFresh(file, path);
    file.WriteLine(kDeclaration);
    // Always portrait: 380 mm high, 210 mm wide.
    for (const char* line : {"<root>", "   <layout-master-set>", "   <simple-page-master",
                             "     page-master-name=\"PAGE0\"", "     page-height=\"380MM\"",
                             "     page-width=\"210MM\">", "</simple-page-master>", "</layout-master-set>",
                             "<page-sequence>", "<sequence-specification-single page-master-name=\"PAGE0\">",
                             "<flow section-name=\"xsl-body\">"})
        file.WriteLine(QString::fromLatin1(line));
    // Works from the tags alone and does not need FindBands. runningTop carries on from band to
    // band over the whole report.
    for (QWidget* child : OwnControls(this)) {
        const int tag = TagOf(child);
        if (tag == kTagPageHeader || tag == kTagPageFooter)
            WriteBandLayout(file, child, runningTop);
        else if (tag == kTagGroup)
            WriteGroupLayout(file, child, runningTop);
    }
    for (const char* line : {"</flow>", "</sequence-specification-single>", "</page-sequence>", "</root>"})
        file.WriteLine(QString::fromLatin1(line));
    file.Close();
}

void TWreport::BeginReportData(const QString& name)
{
    // No separator is added here, unlike in LayoutFileName: "out/" and "list" give "out/list.xml".
    // Without a printer the file goes to the current folder.
    const QString path = (Printer ? Printer->OutputFolder : QString()) + name + QStringLiteral(".xml");
    TextFile& file = DataFile();
    if (file.mode() != TextFileMode::Closed) {
        // left open by a run that failed half-way
        try {
            // A KarvoError from closing the old file is dropped, so that the leftover of an
            // earlier run does not stop this one.
            file.Close();
        } catch (const KarvoError&) {
        }
    }
    if (FileExistsResolved(path))
        DeleteFileResolved(path);
    CreateFresh(file, path);
    file.WriteLine(kDeclaration);
    file.WriteLine(QStringLiteral("<REPORT>"));
    // The three values are filled in by one arg call, so a title that itself contains "%2" is not
    // taken for a placeholder. Line breaks are removed to keep the element on one line.
    file.WriteLine(QStringLiteral("<info Title=%1 Email=%2 Fax=%3>")
                       .arg(Quoted(OneLine(Title)), Quoted(OneLine(Email)), Quoted(OneLine(Fax))));
    file.WriteLine(QStringLiteral("</info>"));
    // Has to come before OpenGroup, which writes through the band pointers set here.
    FindBands();
    if (MainGroup)
        MainGroup->OpenGroup(Printer);
}

// Relies on the MainGroup found by BeginReportData. The groups must write their footers before the
// closing line and before the file is closed.
void TWreport::EndReportData()
{
    if (MainGroup)
        MainGroup->CloseGroup(Printer);
    TextFile& file = DataFile();
    file.WriteLine(QStringLiteral("</REPORT>"));
    file.Close();
}

void TWreport::WriteReportData(const QString& name)
{
    BeginReportData(name);
    DataSet* dataSet = Datasource ? Datasource->dataSet() : nullptr;
    // With no data set or no rows the loop does nothing, but Begin and End still write the head,
    // the main group's header and its footer.
    if (dataSet && MainGroup) {
        dataSet->First();
        while (!dataSet->Eof()) {
            // A write error leaves through here without EndReportData, so the data file stays open
            // until the next BeginReportData closes it.
            MainGroup->ProcessRecord(Printer);
            dataSet->Next();
        }
    }
    EndReportData();
}

} // namespace karvo
