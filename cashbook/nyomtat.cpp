/*
 * Prints cash vouchers for a range of numbers: a query reads the rows, a banded report built from
 * widgets is fed with them one by one, and the designer is then started to print or preview the
 * result. ReadVouchers opens sqlJelent and PrintReadVouchers walks it, so reading has to come
 * first. The report and the text helpers share the query's cursor: whatever is composed for the
 * header, detail or footer is taken from the row the cursor stands on. Extra lines wanted by the
 * settings or by long amounts change the bands for one run only, and scoped helper objects put the
 * sizes back.
 */
#include "cashbook/nyomtat.h"

#include "cashbook/reportlayout.h"
#include "cashbook/storno.h"
#include "foundation/atmeretez.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QCloseEvent>
#include <QLabel>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace karvo {

namespace {

// The value of the kibe column that marks an income. The comparisons are exact, and any other
// value, an empty one included, is printed as an expense.
const QString kIncome = QStringLiteral("Bevétel");
const QString kUnderscores = QString(120, u'_');

// The index is the digit itself. Entry 0 is empty, so a zero digit adds nothing and GroupWords can
// append it without a test.
constexpr std::array<const char*, 10> kUnits = {"", "egy", "kettő", "három", "négy", "öt", "hat", "hét", "nyolc", "kilenc"};
constexpr std::array<const char*, 10> kTens = {"", "tiz", "husz", "harminc", "negyven", "ötven", "hatvan", "hetven", "nyolcvan", "kilencven"};

// The digit must be 0 to 9, as the index is not checked. The tables hold accented words, hence the
// UTF-8 conversion.
QString Word(const std::array<const char*, 10>& table, int digit)
{
    return QString::fromUtf8(table[size_t(digit)]);
}

// One group of three digits; `scale` ("millió-", "ezer-", ...) follows the
// group's last non-zero digit, so "kettőszázezer-" and "huszonegyezer-".
QString GroupWords(int group, const QString& scale)
{
    // The group must lie in 0 to 999. The three places where `scale` is added exclude one another,
    // so a non-zero group gets it once and a zero group returns an empty text without it. With
    // "ezer-", 200 gives "kettőszázezer-", 20 gives "huszezer-" and 21 gives "huszonegyezer-".
    const int h = group / 100, t = group / 10 % 10, u = group % 10;
    QString text = Word(kUnits, h);
    if (h > 0)
        text += QStringLiteral("száz");
    if (h > 0 && t == 0 && u == 0)
        text += scale;
    text += Word(kTens, t);
    // Ten and twenty take a linking syllable before a unit: 15 is "tizenöt" and 21 "huszonegy",
    // while 10 and 20 stay "tiz" and "husz".
    if (t == 1 && u > 0)
        text += QStringLiteral("en");
    if (t == 2 && u > 0)
        text += QStringLiteral("on");
    if (t > 0 && u == 0)
        text += scale;
    text += Word(kUnits, u);
    if (u > 0)
        text += scale;
    return text;
}

// Characters `from` to `to` (counted from 1) of a text, as far as it has them.
QString Chars(const QString& text, int from, int to)
{
    // QString::mid counts from 0 and takes a length, so 13 to 40 becomes position 12 and 28
    // characters. A text that ends earlier gives a shorter or empty result, not an error.
    return text.mid(from - 1, to - from + 1);
}

// The text runs to the column's end (40): the form lets the whole of it be typed.
QString SplitTextLine(const QString& line)
{
    return Chars(line, 1, 12) + u' ' + Chars(line, 13, 40);
}

// Restores what a printout changed on the bands, also when it fails.
class BandGrowth {
public:
    // Only the footer's height is remembered as an absolute value; the header is put back by the
    // opposite shift. Both bands must outlive this object.
    BandGrowth(TWHeader* header, TWFooter* footer) : m_header(header), m_footer(footer), m_footerHeight(footer->height()) {}
    ~BandGrowth()
    {
        ShiftBandContent(m_header, -m_shift);
        m_footer->resize(m_footer->width(), m_footerHeight);
    }
    // A copy would undo the header shift a second time when destroyed.
    BandGrowth(const BandGrowth&) = delete;
    BandGrowth& operator=(const BandGrowth&) = delete;

    // Meant to be called once per object: the header shift is added to the current positions, but
    // only the last shift is kept for the destructor. Without a call the shift stays 0 and the
    // destructor leaves the header alone.
    void Grow(int headerShift, int footerExtra)
    {
        m_shift = headerShift;
        ShiftBandContent(m_header, headerShift);
        m_footer->resize(m_footer->width(), m_footerHeight + footerExtra);
    }

private:
    TWHeader* m_header;
    TWFooter* m_footer;
    int m_footerHeight;
    int m_shift = 0;
};

// A second line under an element of the header for one run: the element
// wraps into it, what stands below moves down.
class LineBelow {
public:
    LineBelow(QWidget* band, QLabel* element, int height)
        : m_band(band), m_element(element), m_height(height)
    {
        // Only widgets that start lower than the element move; those on the same height stay
        // beside it. The moved ones are remembered so that the destructor takes back exactly
        // these.
        for (QObject* child : band->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->y() > element->y()) {
                widget->move(widget->x(), widget->y() + height);
                m_moved.push_back(widget);
            }
        band->resize(band->width(), band->height() + height);
        element->resize(element->width(), element->height() + height);
        element->setWordWrap(true);
    }
    ~LineBelow()
    {
        m_element->setWordWrap(false);
        m_element->resize(m_element->width(), m_element->height() - m_height);
        m_band->resize(m_band->width(), m_band->height() - m_height);
        for (QWidget* widget : m_moved)
            widget->move(widget->x(), widget->y() - m_height);
    }
    LineBelow(const LineBelow&) = delete;
    LineBelow& operator=(const LineBelow&) = delete;

private:
    QWidget* m_band;
    QLabel* m_element;
    int m_height;
    std::vector<QWidget*> m_moved;
};

} // namespace

// Cuts the whole part into groups of three digits and joins their words. 21500 becomes the groups
// 21 and 500, then "huszonegyezer-" and "ötszáz", and finally "Huszonegyezer-ötszáz".
QString AmountInWords(double value)
{
    // Written as a negation so that NaN takes this branch too, along with zero, negative amounts
    // and fractions below 1.
    if (!(value >= 1))
        return QStringLiteral(" ");
    // Fractions are cut, not rounded: 1999.9 is written as 1999.
    auto whole = static_cast<std::int64_t>(std::trunc(value));
    // The same rules for every group of three digits; the scale words reach
    // beyond what a voucher amount can hold.
    static const std::array<const char*, 5> scales = {"billió-", "milliárd-", "millió-", "ezer-", ""};
    std::array<int, 5> groups{};
    // Filled from the right, so the last entry holds the lowest three digits and lines up with the
    // empty scale word. Five groups cover fifteen digits; anything above them is not written.
    for (int i = int(groups.size()) - 1; i >= 0; --i) {
        groups[size_t(i)] = int(whole % 1000);
        whole /= 1000;
    }
    QString text;
    for (size_t i = 0; i < groups.size(); ++i)
        text += GroupWords(groups[i], QString::fromUtf8(scales[i]));
    if (!text.isEmpty() && text[0] >= u'a' && text[0] <= u'z')
        text[0] = text[0].toUpper();
    text = text.trimmed();
    // A round amount ends in its scale word's hyphen: 2000 gives "Kettőezer-", which becomes
    // "Kettőezer".
    if (text.endsWith(u'-'))
        text.chop(1);
    return text;
}

// Makes the band taller by `delta` and moves its child widgets down by the same amount, which
// leaves the gap at the top. A negative delta reverses an earlier call, which is how BandGrowth
// restores the header.
void ShiftBandContent(QWidget* band, int delta)
{
    if (delta == 0)
        return;
    band->resize(band->width(), band->height() + delta);
    for (QObject* child : band->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->move(widget->x(), widget->y() + delta);
}

// m_context is made by calling the stored m_contextSource, since the parameter has already been
// moved from. This needs m_contextSource to be declared before m_context in the class, because
// members are initialised in declaration order.
TfrmNyomtat::TfrmNyomtat(ReportContextSource context, QWidget* parent)
    : TfrmSblDialog(parent), m_contextSource(std::move(context)), m_context(m_contextSource()),
      m_rangeMask(ParseEditMask(QStringLiteral("9999999999;1; ")))
{
    setObjectName(QStringLiteral("frmNyomtat"));
    setWindowTitle(QStringLiteral("Bizonylat nyomtatás"));
    resize(360, 150);
    auto* caption = PlaceComponent<QLabel>(this, QStringLiteral("Label1"), 16, 28, 60, 16);
    caption->setText(QStringLiteral("Bizonylat:"));
    medTol = PlaceComponent<QLineEdit>(this, QStringLiteral("medTol"), 80, 24, 90, 21);
    auto* fromLabel = PlaceComponent<QLabel>(this, QStringLiteral("Label2"), 174, 28, 30, 16);
    fromLabel->setText(QStringLiteral("-tól"));
    medIg = PlaceComponent<QLineEdit>(this, QStringLiteral("medIg"), 210, 24, 90, 21);
    auto* toLabel = PlaceComponent<QLabel>(this, QStringLiteral("Label3"), 304, 28, 30, 16);
    toLabel->setText(QStringLiteral("-ig"));
    for (QLineEdit* edit : {medTol, medIg}) {
        ApplyEditMask(*edit, m_rangeMask);
        edit->setMaxLength(10);
    }
    PlaceOkCancelButtons(this, bbnOk, QStringLiteral("bbnOk"), bbnKerMegse, 60, 90);
    BuildReport(PlaceReportHolder(this, ScrollBox1, 700, 400));

    sqlJelent.setObjectName(QStringLiteral("sqlJelent"));
    // The key bizkulcs joins kind and number with a slash, and coalesce turns a missing part into
    // an empty one. Sorting by bizszam and then kibe keeps rows with the same key next to each
    // other, which the grouping on bizkulcs relies on. An empty BKIBE lets both kinds through.
    sqlJelent.SetDatabase(m_context.Database);
    // Incomes and expenses are numbered apart: a voucher is its number and its kind.
    sqlJelent.SetSQL({QStringLiteral("select *, concat(coalesce(kibe, ''), '/', coalesce(bizszam, '')) as bizkulcs"),
                      QStringLiteral("from penztar"),
                      QStringLiteral("where bizszam >= ':BSZAMTOL' and bizszam <= ':BSZAMIG'"),
                      QStringLiteral("and (':BKIBE' = '' or kibe = ':BKIBE')"),
                      QStringLiteral("order by bizszam, kibe, datum")});
    sqlJelent.AddField<StringField>(QStringLiteral("bizszam"), 10);
    sqlJelent.AddField<StringField>(QStringLiteral("datum"), 8)->SetEditMask(QStringLiteral("!9999/99/00;0;_"));
    sqlJelent.AddField<StringField>(QStringLiteral("kibe"), 7);
    sqlJelent.AddField<StringField>(QStringLiteral("nev"), 30);
    for (int i = 1; i <= 3; ++i) {
        sqlJelent.AddField<StringField>(QStringLiteral("szoveg%1").arg(i), 40);
        sqlJelent.AddField<FloatField>(QStringLiteral("osszeg%1").arg(i))->SetCurrency(true);
    }
    sqlJelent.AddField<FloatField>(QStringLiteral("osszeg"))->SetCurrency(true);
    sqlJelent.AddField<StringField>(QStringLiteral("tipus"), 12);
    sqlJelent.AddField<StringField>(QStringLiteral("pazon"), 8);
    sqlJelent.AddField<StringField>(QStringLiteral("tartalek"), 18);
    sqlJelent.AddField<StringField>(QStringLiteral("storno"), 1);
    sqlJelent.AddField<FloatField>(QStringLiteral("foglalt"));
    // The width follows from the parts: 7 for kibe, 1 for the slash and 10 for bizszam.
    sqlJelent.AddField<StringField>(QStringLiteral("bizkulcs"), 18);

    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { PrintVouchers(); }));
    connect(bbnKerMegse, &QPushButton::clicked, this, &QDialog::reject);
    connect(medTol, &QLineEdit::editingFinished, this, Guarded([this] { medTolExit(); }));
    FormCreate();
    SetHelpContextAll(this, 1400);
}

// Builds the report as nested widgets: the report holds the group, the group holds the three
// bands, and the bands hold the elements. Fields given a data source here show a column directly;
// the others have their text set by WHeader1Enter, which finds them by object name, so a name
// changed here must be changed there too.
void TfrmNyomtat::BuildReport(QWidget* holder)
{
    const QFont sans10 = ReportFont(QStringLiteral("MS Sans Serif"), 10);
    const QFont sans10Bold = ReportFont(QStringLiteral("MS Sans Serif"), 10, true);
    const QFont courier8 = ReportFont(QStringLiteral("Courier New"), 8);
    const QFont courier10 = ReportFont(QStringLiteral("Courier"), 10);

    Wreport1 = PlaceComponent<TWreport>(holder, QStringLiteral("Wreport1"), 0, 0, 660, 340);
    Wreport1->Datasource = &dsJelent;
    WGroup1 = PlaceComponent<TWGroup>(Wreport1, QStringLiteral("WGroup1"), 0, 0, 650, 329);
    WGroup1->Datasource = &dsJelent;
    WGroup1->DataField = QStringLiteral("bizkulcs");

    WHeader1 = PlaceComponent<TWHeader>(WGroup1, QStringLiteral("WHeader1"), 0, 0, 650, 137);
    WHeader1->RepeatNewpage = true;
    // This handler also sets the texts of the detail and footer fields, so they depend on the
    // header being entered before those bands are printed.
    WHeader1->OnEnter = [this] { WHeader1Enter(); };
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wlbVonal2"), 0, 0, 840, 14, courier8, Qt::AlignLeft, kUnderscores);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdCimsor"), 64, 16, 321, 17, ReportFont(QStringLiteral("MS Sans Serif"), 12, true));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wlbSorsz"), 497, 17, 56, 16, sans10, Qt::AlignHCenter, QStringLiteral("Sorszám:"));
    auto* number = PlaceElement<TWField>(WHeader1, QStringLiteral("wfdSorsz"), 556, 16, 89, 17, sans10, Qt::AlignRight);
    number->SetDataSource(&dsJelent);
    number->SetDataField(QStringLiteral("bizszam"));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wlbKelt"), 497, 33, 33, 16, sans10, Qt::AlignHCenter, QStringLiteral("Kelte:"));
    auto* date = PlaceElement<TWField>(WHeader1, QStringLiteral("wfdDatum"), 548, 32, 93, 17, sans10, Qt::AlignRight);
    date->SetDataSource(&dsJelent);
    date->SetDataField(QStringLiteral("datum"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdNev"), 8, 48, 537, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdOsszeg"), 32, 68, 609, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdAzaz"), 32, 88, 601, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdBev"), 8, 104, 537, 17, sans10);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel15"), 0, 120, 840, 14, courier8, Qt::AlignLeft, kUnderscores);

    WDetail1 = PlaceComponent<TWDetail>(WGroup1, QStringLiteral("WDetail1"), 0, 137, 650, 57);
    for (int i = 1; i <= 3; ++i) {
        // The three rows start at 2, 18 and 34. The last ends at 51, within the band's height of
        // 57.
        const int top = 2 + 16 * (i - 1);
        PlaceElement<TWField>(WDetail1, QStringLiteral("wfdSzoveg%1").arg(i), 32, top, 457, 17, courier10);
        auto* amount = PlaceElement<TWField>(WDetail1, QStringLiteral("wfdOsszeg%1").arg(i), 504, top, 137, 17, sans10, Qt::AlignRight);
        amount->SetDataSource(&dsJelent);
        amount->SetDataField(QStringLiteral("osszeg%1").arg(i));
    }

    WFooter1 = PlaceComponent<TWFooter>(WGroup1, QStringLiteral("WFooter1"), 0, 194, 650, 113);
    WFooter1->RepeatNewpage = true;
    struct Text {
        const char* name;
        const char* caption;
        int left, top;
    };
    const Text texts[] = {{"WLabel1", "Kiállító:", 8, 16}, {"WLabel2", "Ellenőr:", 144, 16},
                          {"WLabel3", "Melleklet:", 464, 16}, {"WLabel4", "Könyvelő:", 8, 52},
                          {"WLabel5", "Pénztáros:", 144, 52}};
    for (const Text& t : texts) {
        const QString caption = QString::fromUtf8(t.caption);
        PlaceElement<TWLabel>(WFooter1, QString::fromLatin1(t.name), t.left, t.top,
                              QFontMetrics(sans10).horizontalAdvance(caption), 16, sans10, Qt::AlignLeft, caption);
    }
    int stroke = 0;
    // Draws two vertical rules from stacked "|" labels, six in each column. They are 13 high but
    // 12 apart, so neighbours overlap by one. `stroke` runs on across both columns to keep the
    // names unique, WLabelV1 to WLabelV12.
    for (int left : {136, 296})
        for (int top = 16; top <= 76; top += 12)
            PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabelV%1").arg(++stroke), left, top, 2, 13, font(),
                                  Qt::AlignLeft, QStringLiteral("|"));
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel6"), 0, 0, 840, 14, courier8, Qt::AlignLeft, kUnderscores);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel7"), 0, 88, 840, 14, courier8, Qt::AlignLeft, kUnderscores);
    PlaceElement<TWField>(WFooter1, QStringLiteral("Wfdceg"), 304, 16, 65, 17, sans10Bold);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdCegNev"), 304, 32, 337, 17, sans10Bold);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdAtvevo"), 304, 52, 65, 17, sans10);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdDb"), 524, 16, 57, 17, sans10);
}

// Searches the report's whole widget tree, so the band an element sits in does not matter. An
// unknown name gives a null pointer, and the callers use the result unchecked.
TWField* TfrmNyomtat::Hinted(const char* name) const
{
    return Wreport1->findChild<TWField*>(QString::fromLatin1(name));
}

// Reads from the row the query stands on, so the query must be open and positioned on a row.
QString TfrmNyomtat::Column(const char* name) const
{
    return sqlJelent.FieldByName(QString::fromLatin1(name)).AsString();
}

QString TfrmNyomtat::RangeFrom() const
{
    return MaskedText(*medTol, m_rangeMask);
}

QString TfrmNyomtat::RangeTo() const
{
    return MaskedText(*medIg, m_rangeMask);
}

// Setting text from code does not make a line edit emit editingFinished, so medTolExit does not
// run and the caller must pass the bounds in the right order.
void TfrmNyomtat::SetRange(const QString& from, const QString& to)
{
    SetMaskedText(*medTol, m_rangeMask, from);
    SetMaskedText(*medIg, m_rangeMask, to);
}

void TfrmNyomtat::showEvent(QShowEvent* event)
{
    TfrmSblDialog::showEvent(event);
    medTol->setFocus();
}

// The query stays open after printing; closing the window is what releases it.
void TfrmNyomtat::closeEvent(QCloseEvent* event)
{
    if (sqlJelent.Active())
        sqlJelent.Close();
    TfrmSblDialog::closeEvent(event);
}

// Raises the upper bound to the lower one when it is smaller, so typing only the first number
// selects a single voucher. The comparison goes character by character; an empty or blank upper
// bound sorts before digits and is therefore filled in.
void TfrmNyomtat::medTolExit()
{
    if (RangeTo() < RangeFrom())
        SetMaskedText(*medIg, m_rangeMask, RangeFrom());
}

void TfrmNyomtat::PrintVouchers()
{
    ReadVouchers();
    PrintReadVouchers();
}

void TfrmNyomtat::ReadVouchers()
{
    // Moving the focus out of an edit makes it emit editingFinished, so medTolExit can settle the
    // upper bound before both bounds are read below. A hidden dialog skips this.
    if (isVisible())
        bbnOk->setFocus();
    // Fetched anew for each run, so a database or setting changed since the dialog was made takes
    // effect. The query is closed before it gets the new database and parameters.
    m_context = m_contextSource();
    if (sqlJelent.Active())
        sqlJelent.Close();
    sqlJelent.SetDatabase(m_context.Database);
    sqlJelent.SetParam(QStringLiteral("BSZAMTOL"), RangeFrom().trimmed());
    sqlJelent.SetParam(QStringLiteral("BSZAMIG"), RangeTo().trimmed());
    // An income and an expense may carry the same number. Direct printing narrows the range to
    // DirectKind, while the dialog leaves the kind open and takes both.
    sqlJelent.SetParam(QStringLiteral("BKIBE"), DirectPrint ? DirectKind : QString());
    sqlJelent.Open();
}

void TfrmNyomtat::PrintReadVouchers()
{
    const TReportSettings& settings = m_context.Settings;
    // The values 1, 2 and 3 or more ask for 200, 100 and 65. With 0 or less the header keeps what
    // it had, which may come from an earlier run, as this property is not restored afterwards.
    if (settings.bizperlap == 1)
        WHeader1->MinSpaceInpage = 200;
    else if (settings.bizperlap == 2)
        WHeader1->MinSpaceInpage = 100;
    else if (settings.bizperlap >= 3)
        WHeader1->MinSpaceInpage = 65;

    if (!sqlJelent.Active())
        return;
    sqlJelent.First();
    if (sqlJelent.Eof()) {
        ShowMessageKind(QStringLiteral("Nincs ilyen bizonylat: \"") + RangeTo().trimmed() + QStringLiteral("\"!"), kMsgError);
        return;
    }

    ReportToWorkFolder output(*Wreport1, m_context);

    const QString common = m_context.CommonTemplateFolder();
    const QString company = m_context.CompanyTemplateFolder();
    CreateTemplateFolders(m_context);

    // The height of one text row, 17 as built, is the unit for the extra space: with ureselotte at
    // 2 the header content moves down by 34.
    const int blankLine = Hinted("wfdSzoveg1")->height();
    QString name;
    {
        // The inner block ends before RunDesigner, so the bands have their designed size again by
        // then, and also when a step throws. Growth comes before WriteLayout so that the layout is
        // written from the enlarged bands.
        BandGrowth growth(WHeader1, WFooter1);
        growth.Grow(settings.ureselotte * blankLine, settings.uresutana * blankLine);
        // Amounts near the column's limit need two lines for their words.
        std::optional<LineBelow> secondLine;
        // One layout serves the whole run, so a single long amount gives every voucher the second
        // line. The check also leaves the cursor on the first row, where the next statement and
        // the loop need it.
        if (!AllWordsFitOneLine())
            secondLine.emplace(WHeader1, Hinted("wfdAzaz"), blankLine);
        // The first row decides the name for the whole run, even when the range holds both kinds.
        name = Column("kibe") != kIncome ? QStringLiteral("biznyomtat_KI") : QStringLiteral("biznyomtat_BE");
        Wreport1->WriteLayout(common, name);
        Wreport1->BeginReportData(name);
        // The number of copies applies to direct printing only; a preview shows each row once.
        const int copies = DirectPrint ? settings.peldany : 1;
        while (!sqlJelent.Eof()) {
            for (int copy = 0; copy < copies; ++copy) {
                WGroup1->ProcessRecord(output.printer());
                // Further copies repeat the same bizkulcs, so the group would not change by
                // itself; closing and reopening it starts the next copy as a voucher of its own.
                // For three copies this happens twice, as nothing follows the last one here.
                if (copy + 1 < copies) {
                    WGroup1->CloseGroup(output.printer());
                    WGroup1->OpenGroup(output.printer());
                }
            }
            sqlJelent.Next();
        }
        Wreport1->EndReportData();
    }
    RunDesigner(m_context,
                {m_context.WorkDir + name + QStringLiteral(".xml"), company, common,
                 DirectPrint ? QStringLiteral("PRINT") : QStringLiteral("PREVIEW")});
}

// For an expense of 21500 with penznem "Ft" the line is "azaz ***Huszonegyezer-ötszáz*** Ft
// készpénzt.". An income has no full stop, because its sentence goes on in wfdBev.
QString TfrmNyomtat::WordsLine() const
{
    const double total = sqlJelent.FieldByName(QStringLiteral("osszeg")).AsFloat();
    const QString tail = QStringLiteral("*** ") + m_context.Settings.penznem + QStringLiteral(" készpénzt") +
                         (Column("kibe") == kIncome ? QString() : QStringLiteral("."));
    const QString words = AmountInWords(total);
    const QString line = QStringLiteral("azaz ***") + words + tail;
    if (WordsFitOneLine(line))
        return line;
    // A line may break after every part of the number.
    return QStringLiteral("azaz ***") + QString(words).replace(u'-', QStringLiteral("- ")) + tail;
}

// Measures with the field's own font and width. LineBelow changes only the height, so the answer
// is the same during the check and during printing.
bool TfrmNyomtat::WordsFitOneLine(const QString& line) const
{
    const TWField* field = Hinted("wfdAzaz");
    return QFontMetrics(field->font()).horizontalAdvance(line) <= field->width();
}

bool TfrmNyomtat::AllWordsFitOneLine()
{
    bool fit = true;
    // Moves the query's cursor and stops at the first line that is too long; First afterwards
    // rewinds it for the caller.
    for (sqlJelent.First(); fit && !sqlJelent.Eof(); sqlJelent.Next())
        fit = WordsFitOneLine(WordsLine());
    sqlJelent.First();
    return fit;
}

// Composes the texts for the current row. The fields keep their text from one voucher to the next,
// so both branches set the same five fields.
void TfrmNyomtat::WHeader1Enter()
{
    const TReportSettings& settings = m_context.Settings;
    const double total = sqlJelent.FieldByName(QStringLiteral("osszeg")).AsFloat();
    Hinted("wfdOsszeg")->SetHint(FormatThousands(total));
    const QString partner = Column("nev");
    if (Column("kibe") == kIncome) {
        Hinted("wfdCimsor")->SetHint(QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"));
        Hinted("Wfdceg")->SetHint(QStringLiteral("Bevételező:"));
        Hinted("wfdAtvevo")->SetHint(QStringLiteral("Befizető"));
        Hinted("wfdNev")->SetHint(partner + QStringLiteral(" -által (megbízásából) fizetett"));
        Hinted("wfdBev")->SetHint(QStringLiteral("az alábbiak szerint bevételezni:"));
    } else {
        Hinted("wfdCimsor")->SetHint(QStringLiteral("KIADÁSI PÉNZTÁRBIZONYLAT"));
        Hinted("Wfdceg")->SetHint(QStringLiteral("Utalványozó:"));
        Hinted("wfdAtvevo")->SetHint(QStringLiteral("Átvevő"));
        Hinted("wfdNev")->SetHint(QStringLiteral("Pénztár fizessen ") + partner + QStringLiteral(" részére"));
        // Emptied explicitly, otherwise the sentence of an income printed before would remain.
        Hinted("wfdBev")->SetHint(QString());
    }
    Hinted("wfdAzaz")->SetHint(WordsLine());

    const bool external = settings.ebizszam == u"I";
    const QString line1 = Column("szoveg1");
    Hinted("wfdSzoveg1")->SetHint(external ? SplitTextLine(line1) : line1);
    for (int i = 2; i <= 3; ++i) {
        const QString line = sqlJelent.FieldByName(QStringLiteral("szoveg%1").arg(i)).AsString();
        QString shown = line;
        // A line whose first three characters are blank has nothing for the left column: 13 blanks
        // stand for the 12 characters and the separating space, so its text lines up with the
        // split lines. An empty line is not equal to three blanks and goes through SplitTextLine,
        // giving one space.
        if (external)
            shown = Chars(line, 1, 3) != u"   " ? SplitTextLine(line) : QString(13, u' ') + Chars(line, 13, 40);
        Hinted(i == 2 ? "wfdSzoveg2" : "wfdSzoveg3")->SetHint(shown);
    }
    Hinted("wfdCegNev")->SetHint(settings.cegnev);
    // Characters 2 and 3 of tartalek hold the number of attachments: "3 " there prints as "3 db",
    // and blanks as "0 db".
    QString attachments = Chars(Column("tartalek"), 2, 3).trimmed();
    if (attachments.isEmpty())
        attachments = QStringLiteral("0");
    Hinted("wfdDb")->SetHint(attachments + QStringLiteral(" db"));
    // Appends to the title set above, so it must come after the branches. As they set the title
    // afresh for each voucher, the suffix does not pile up or reach the next one.
    if (IsReversed(Column("storno")))
        Hinted("wfdCimsor")->SetHint(Hinted("wfdCimsor")->Hint() + QStringLiteral(" STORNÓ"));
}

} // namespace karvo
