/*
 * Compares the cash counted by denomination with the book balance of a chosen day and prints the
 * result as a cash count sheet. The dialog creates three edits for each denomination, tied
 * together only by the number at the end of their names; leaving a count, the book balance or the
 * date leads to Recalculate, which refreshes the row values, the total and the shortage or
 * surplus. Printing recalculates once more, copies the figures from the edits into a separate
 * report form, writes the denominations record by record and starts the designer on the file.
 */
#include "cashbook/provancs.h"

#include "cashbook/reportlayout.h"
#include "cashbook/storno.h"
#include "foundation/atmeretez.h"
#include "foundation/stilus.h"
#include "platform/controls.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/pascalfmt.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace karvo {

namespace {

// Names the layout, the report data and the .xml file handed to the designer, so the three stay in
// step.
const QString kTemplateName = QStringLiteral("provancs");

// Read-only edits can still be clicked into, for instance to copy a value; they are only left out
// of the Tab order.
TCurrencyEdit* PlaceAmount(QWidget* parent, const QString& name, int left, int top, int width,
                           const QString& format, bool readOnly)
{
    auto* edit = PlaceComponent<TCurrencyEdit>(parent, name, left, top, width, 21);
    edit->SetDisplayFormat(format);
    edit->setReadOnly(readOnly);
    // What the operator cannot type in takes no Tab: each row is one stop.
    if (readOnly)
        edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

QLabel* PlaceText(QWidget* parent, const QString& name, int left, int top, int width, const QString& text)
{
    auto* label = PlaceComponent<QLabel>(parent, name, left, top, width, 16);
    label->setText(text);
    return label;
}

// Cuts towards zero and does not round: 3.7 gives 3 and -3.7 gives -3.
double WholePart(double value)
{
    return std::trunc(value);
}

} // namespace

// Groups the digits before the decimal point by threes with blanks. Text that does not start with
// a digit comes back ungrouped, so a negative amount such as -1234.50 keeps its plain form.
QString FormatAmount(int decimals, double value)
{
    QString text = FloatToStrF(value, FloatFormat::Fixed, 18, decimals);
    if (text.isEmpty() || !text[0].isDigit())
        return text;
    const qsizetype point = text.indexOf(u'.');
    qsizetype end = point < 0 ? text.size() : point;
    // Works from right to left, so an inserted blank does not shift the positions still to come.
    // For 1234567.50 the point is at 7: blanks go in at 4 and 1, giving 1 234 567.50. The test at
    // > 0 prevents a leading blank: 500 starts at 0 and stays as it is.
    for (qsizetype at = end - 3; at > 0; at -= 3)
        text.insert(at, u' ');
    return text;
}

// The constructor lays the values out in this order, seven to a column: 20000 to 200 on the left,
// 100 to 1 on the right. Each value also becomes the ending of its edits' names, so none may occur
// twice.
const std::vector<int>& TfrmProvancs::Denominations()
{
    static const std::vector<int> values = {20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
    return values;
}

// A carrier for the report bands. None of its fields is bound to a data source; bbnNyomtatClick
// sets their texts, the three detail fields anew for each denomination.
TfrmProvancsRep::TfrmProvancsRep(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProvancsRep"));
    setWindowTitle(QStringLiteral("Pénztár leltár"));
    const QFont sans10 = ReportFont(QStringLiteral("MS Sans Serif"), 10);
    const QFont sans10Bold = ReportFont(QStringLiteral("MS Sans Serif"), 10, true);
    Wreport1 = PlaceComponent<TWreport>(this, QStringLiteral("Wreport1"), 0, 0, 680, 340);
    WGroup1 = PlaceComponent<TWGroup>(Wreport1, QStringLiteral("WGroup1"), 0, 0, 670, 330);

    WDetail1 = PlaceComponent<TWDetail>(WGroup1, QStringLiteral("WDetail1"), 0, 97, 665, 25);
    WDetail1->BorderSize = 1;
    PlaceElement<TWField>(WDetail1, QStringLiteral("wfdCimlet"), 7, 4, 106, 17, sans10, Qt::AlignRight);
    PlaceElement<TWField>(WDetail1, QStringLiteral("wfdDb"), 296, 4, 65, 17, sans10, Qt::AlignRight);
    PlaceElement<TWField>(WDetail1, QStringLiteral("wfdErtek"), 520, 4, 105, 17, sans10, Qt::AlignRight);

    WHeader1 = PlaceComponent<TWHeader>(WGroup1, QStringLiteral("WHeader1"), 0, 0, 665, 97);
    WHeader1->BorderSize = 1;
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel1"), 228, 1, 140, 20, ReportFont(QStringLiteral("MS Sans Serif"), 12, true),
                          Qt::AlignLeft, QStringLiteral("PÉNZTÁR LELTÁR"));
    PlaceElement<TWPageNo>(WHeader1, QStringLiteral("WPageNo1"), 576, 8, 49, 17, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel2"), 632, 8, 33, 16, sans10, Qt::AlignLeft, QStringLiteral(".oldal"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdCegnev"), 15, 33, 337, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdDatum"), 15, 49, 81, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdNaplo"), 103, 49, 65, 17, sans10);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdKontir"), 367, 49, 65, 17, sans10);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel3"), 69, 80, 44, 16, sans10Bold, Qt::AlignRight, QStringLiteral("Címlet"));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel4"), 340, 80, 21, 16, sans10Bold, Qt::AlignRight, QStringLiteral("Db"));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel5"), 588, 80, 37, 16, sans10Bold, Qt::AlignRight, QStringLiteral("Érték"));

    WFooter1 = PlaceComponent<TWFooter>(WGroup1, QStringLiteral("WFooter1"), 0, 122, 665, 201);
    WFooter1->BorderSize = 1;
    struct Line {
        const char* caption;
        const char* field;
        int top;
    };
    // Raised before use, so the four lines become WLabel6 to WLabel9, between the five labels of
    // the header and WLabel10 below. A fifth line would take the name WLabel10 a second time.
    int labelNo = 5;
    for (const Line& l : {Line{"Leltár szerinti összeg:", "wfdLeltar", 8}, Line{"Könyv szerinti egyenleg:", "wfdKonyvszerint", 32},
                          Line{"Hiány:", "wfdHiany", 56}, Line{"Többlet:", "wfdTobblet", 80}}) {
        PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel%1").arg(++labelNo), 300, l.top, 210, 16, sans10, Qt::AlignRight,
                              QString::fromUtf8(l.caption));
        PlaceElement<TWField>(WFooter1, QString::fromLatin1(l.field), 520, l.top, 105, 17, sans10, Qt::AlignRight);
    }
    // Two dashed lines to sign on, each above one of the captions that follow.
    const QString hyphens(47, u'-');
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel10"), 184, 160, 200, 16, sans10, Qt::AlignLeft, hyphens);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel11"), 448, 160, 200, 16, sans10, Qt::AlignLeft, hyphens);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel12"), 240, 176, 70, 16, sans10, Qt::AlignLeft, QStringLiteral("Pénztáros"));
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel13"), 504, 176, 100, 16, sans10, Qt::AlignLeft, QStringLiteral("Pénztár ellenőr"));
}

// Gives null when no element has the name; the callers use the result unchecked, so their names
// must match those in the constructor.
TWElement* TfrmProvancsRep::Element(const char* name) const
{
    return Wreport1->findChild<TWElement*>(QString::fromLatin1(name));
}

// m_context is filled by calling m_contextSource, so the class has to declare m_contextSource
// first: members are initialised in the order of declaration, not in the order written here.
TfrmProvancs::TfrmProvancs(ReportContextSource context, QWidget* parent)
    : QDialog(parent), m_contextSource(std::move(context)), m_context(m_contextSource())
{
    setObjectName(QStringLiteral("frmProvancs"));
    setWindowTitle(QStringLiteral("Pénztár rovancs"));
    resize(620, 480);
    pnlBeall = PlaceComponent<QFrame>(this, QStringLiteral("pnlBeall"), 0, 0, 620, 90);
    lblCegnev = PlaceText(pnlBeall, QStringLiteral("lblCegnev"), 16, 8, 400, m_context.Settings.cegnev);
    PlaceText(pnlBeall, QStringLiteral("Label1"), 16, 36, 60, QStringLiteral("Dátum:"));
    dteDatum = PlaceComponent<TdateEdit>(pnlBeall, QStringLiteral("dteDatum"), 160, 32, 100, 21);
    PlaceText(pnlBeall, QStringLiteral("Label2"), 16, 62, 140, QStringLiteral("Könyv szerinti egyenleg:"));
    // Not read-only: the operator may type over the computed balance, and leaving the field
    // recalculates with the typed amount. A later exit from the date field puts the computed one
    // back.
    cedKonyvszerint = PlaceAmount(pnlBeall, QStringLiteral("cedKonyvszerint"), 160, 58, 120, QStringLiteral(",0.00;-,0.00"), false);
    PlaceText(pnlBeall, QStringLiteral("Label3"), 284, 62, 20, QStringLiteral("Ft"));

    pnlPenzek = PlaceComponent<QFrame>(this, QStringLiteral("pnlPenzek"), 0, 90, 620, 260);
    for (int column = 0; column < 2; ++column) {
        const int left = 8 + column * 300;
        PlaceText(pnlPenzek, QStringLiteral("lblCimlet%1").arg(column + 1), left, 4, 80, QStringLiteral("Címlet"));
        PlaceText(pnlPenzek, QStringLiteral("lblDb%1").arg(column + 1), left + 96, 4, 60, QStringLiteral("Db"));
        PlaceText(pnlPenzek, QStringLiteral("lblErtek%1").arg(column + 1), left + 176, 4, 80, QStringLiteral("Érték"));
    }
    const auto& values = Denominations();
    for (size_t i = 0; i < values.size(); ++i) {
        // For 20, at index 9, this gives the right column: left 8 + 300 = 308 and top 24 + 2 * 32
        // = 88. More than 14 values would overlap, because the row starts again at every seventh
        // index and there is no third column.
        const int column = i < 7 ? 0 : 1;
        const int left = 8 + column * 300;
        const int top = 24 + int(i % 7) * 32;
        // Joins the three edits of a row: cedCimlet500, cedDb500 and cedErtek500 belong together.
        // Rows, Count and RowValue find them by these names.
        const QString suffix = QString::number(values[i]);
        auto* denomination = PlaceAmount(pnlPenzek, QStringLiteral("cedCimlet") + suffix, left, top, 88,
                                         QStringLiteral(",0 Ft;-,0 Ft"), true);
        denomination->SetValue(values[i]);
        auto* count = PlaceAmount(pnlPenzek, QStringLiteral("cedDb") + suffix, left + 96, top, 72, QStringLiteral(",0;-,0"), false);
        count->SetWholeNumbers(true);
        count->clear();
        connect(count, &TCurrencyEdit::OnExit, this, Guarded([this] { Recalculate(); }));
        PlaceAmount(pnlPenzek, QStringLiteral("cedErtek") + suffix, left + 176, top, 100, QStringLiteral(",0;-,0"), true);
    }

    PlaceText(this, QStringLiteral("Label4"), 16, 364, 140, QStringLiteral("Leltár szerinti érték:"));
    cedLeltar = PlaceAmount(this, QStringLiteral("cedLeltar"), 160, 360, 120, QStringLiteral(",0;-,0"), true);
    PlaceText(this, QStringLiteral("Label5"), 16, 392, 140, QStringLiteral("Hiány:"));
    cedHiany = PlaceAmount(this, QStringLiteral("cedHiany"), 160, 388, 120, QStringLiteral(",0.00;-,0.00"), true);
    PlaceText(this, QStringLiteral("Label6"), 16, 420, 140, QStringLiteral("Többlet:"));
    cedTobblet = PlaceAmount(this, QStringLiteral("cedTobblet"), 160, 416, 120, QStringLiteral(",0.00;-,0.00"), true);
    bbnNyomtat = PlaceComponent<QPushButton>(this, QStringLiteral("bbnNyomtat"), 320, 400, 90, 28);
    bbnNyomtat->setText(QStringLiteral("&Nyomtatás"));
    bbnReset = PlaceComponent<QPushButton>(this, QStringLiteral("bbnReset"), 416, 400, 90, 28);
    bbnReset->setText(QStringLiteral("Törlés"));
    bbnMegsem = PlaceComponent<QPushButton>(this, QStringLiteral("bbnMegsem"), 512, 400, 90, 28);
    bbnMegsem->setText(QStringLiteral("&Vissza"));
    SetCancelButton(bbnMegsem, true);
    // In a QDialog an auto-default button is pressed by Enter even while an edit has the focus;
    // switched off, Enter in a count does not start printing or clear the count.
    for (QPushButton* button : {bbnNyomtat, bbnReset, bbnMegsem})
        button->setAutoDefault(false);

    sqlKonyvszerint.SetDatabase(m_context.Database);
    // Two rows, incomes positive and expenses negated, so that BookBalance can simply add them up;
    // the second select takes the column name EGYENLEG from the first. arg() replaces only %1: the
    // percent sign after Bevétel and Kiadás has no digit behind it and stays as the wildcard of
    // like.
    sqlKonyvszerint.SetSQL({QStringLiteral("select 1 as sor, sum(osszeg) as EGYENLEG from penztar"),
                            QStringLiteral("where datum <= ':PDATUMIG' and %1 and kibe like 'Bevétel%'").arg(NotReversedSql()),
                            QStringLiteral("union all"),
                            QStringLiteral("select 2, -sum(osszeg) from penztar"),
                            QStringLiteral("where datum <= ':PDATUMIG' and %1 and kibe like 'Kiadás%'").arg(NotReversedSql()),
                            QStringLiteral("order by sor")});

    connect(bbnNyomtat, &QPushButton::clicked, this, Guarded([this] { bbnNyomtatClick(); }));
    connect(bbnReset, &QPushButton::clicked, this, Guarded([this] { bbnResetClick(); }));
    connect(bbnMegsem, &QPushButton::clicked, this, &QDialog::reject);
    connect(dteDatum, &TdateEdit::OnExit, this, Guarded([this] { dteDatumExit(); }));
    connect(cedKonyvszerint, &TCurrencyEdit::OnExit, this, Guarded([this] { Recalculate(); }));
    // Must be set before the dialog is shown, because showEvent computes the balance for this
    // date.
    dteDatum->SetValue(Today());
    SetupForm(this, std::uint32_t(StyleSettings.NormalColor), std::uint32_t(StyleSettings.NormalTextColor));
}

// A focused button gets the key first; what it does not take goes on to QDialog, which closes the
// dialog on Escape.
void TfrmProvancs::keyPressEvent(QKeyEvent* event)
{
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void TfrmProvancs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    cedKonyvszerint->SetValue(BookBalance());
}

// The balance goes into its edit first, because Recalculate reads it from there; the other way
// round the shortage and surplus would belong to the previous date.
void TfrmProvancs::dteDatumExit()
{
    cedKonyvszerint->SetValue(BookBalance());
    Recalculate();
}

// Starts from the count edits and finds the other two by the shared ending: the five letters of
// cedDb are cut off, so cedDb500 leads to cedCimlet500 and cedErtek500. The cast holds as long as
// only TCurrencyEdit controls on this panel have names that begin this way; the heading labels
// begin with lbl. The rows come in the order of the panel's controls, so a caller that needs a
// fixed order has to sort.
std::vector<TfrmProvancs::Row> TfrmProvancs::Rows() const
{
    std::vector<Row> rows;
    for (QWidget* child : OwnControls(pnlPenzek)) {
        const QString name = child->objectName();
        if (!name.toLower().startsWith(QStringLiteral("ceddb")))
            continue;
        const QString suffix = name.mid(5);
        rows.push_back({pnlPenzek->findChild<TCurrencyEdit*>(QStringLiteral("cedCimlet") + suffix),
                        static_cast<TCurrencyEdit*>(child),
                        pnlPenzek->findChild<TCurrencyEdit*>(QStringLiteral("cedErtek") + suffix)});
    }
    return rows;
}

// Returns the edit and not the number in it; null for a value that is not among the denominations.
TCurrencyEdit* TfrmProvancs::Count(int denomination) const
{
    return pnlPenzek->findChild<TCurrencyEdit*>(QStringLiteral("cedDb%1").arg(denomination));
}

TCurrencyEdit* TfrmProvancs::RowValue(int denomination) const
{
    return pnlPenzek->findChild<TCurrencyEdit*>(QStringLiteral("cedErtek%1").arg(denomination));
}

// Opening balance plus incomes minus expenses up to and including the chosen date, without
// cancelled vouchers. With 10000 at the start, incomes of 25000 and expenses of 7000 the rows hold
// 25000 and -7000 and the result is 28000. The context is read anew each time, so a changed
// opening balance or database counts at once.
double TfrmProvancs::BookBalance()
{
    m_context = m_contextSource();
    sqlKonyvszerint.SetDatabase(m_context.Database);
    double balance = m_context.Settings.nyitosszeg;
    sqlKonyvszerint.SetParam(QStringLiteral("PDATUMIG"), StripDateSeparators(dteDatum->Text()));
    sqlKonyvszerint.Open();
    for (sqlKonyvszerint.First(); !sqlKonyvszerint.Eof(); sqlKonyvszerint.Next())
        balance += sqlKonyvszerint.FieldByName(QStringLiteral("EGYENLEG")).AsFloat();
    sqlKonyvszerint.Close();
    return balance;
}

// Three pieces of 5000 and two of 200 make 15400. Against a book balance of 15000 that is a
// surplus of 400, against 16000 a shortage of 600. Only whole pieces count, but the book balance
// keeps its decimals, so 15400.50 in the books shows a shortage of 0.50.
void TfrmProvancs::Recalculate()
{
    double total = 0;
    for (const Row& row : Rows()) {
        const double value = WholePart(row.count->Value()) * WholePart(row.denomination->Value());
        row.value->SetValue(value);
        total += value;
    }
    cedLeltar->SetValue(total);
    // Both are cleared first, since only one is set below; otherwise a shortage from the last
    // calculation could remain beside a new surplus. An exact match ends with zero in both.
    cedHiany->SetValue(0);
    cedTobblet->SetValue(0);
    const double difference = total - cedKonyvszerint->Value();
    if (difference >= 0)
        cedTobblet->SetValue(difference);
    else
        cedHiany->SetValue(std::fabs(difference));
}

// Clears the counts but keeps the date and the book balance, so a positive balance then shows in
// full as a shortage. Recalculating once after the loop is enough.
void TfrmProvancs::bbnResetClick()
{
    for (const Row& row : Rows())
        row.count->SetValue(0);
    Recalculate();
}

void TfrmProvancs::bbnNyomtatClick()
{
    if (!dteDatum->CheckDate())
        return;
    // Takes the focus from an edit still being filled in, so that its exit handler runs before the
    // figures are read. Recalculate then brings the totals up to date even if no edit was left.
    bbnNyomtat->setFocus();
    Recalculate();
    m_context = m_contextSource();
    // Has no parent, so this pointer alone owns it. It is declared before output, which refers to
    // its report, and is therefore destroyed after it.
    auto form = std::make_unique<TfrmProvancsRep>();
    ReportToWorkFolder output(*form->Wreport1, m_context);
    CreateTemplateFolders(m_context);
    // Written anew on every print, and the designer call below gets the common folder in both
    // places: unlike the period report, this one keeps no layout of its own for a company.
    form->Wreport1->WriteLayout(m_context.CommonTemplateFolder(), kTemplateName);
    form->Element("wfdCegnev")->SetHint(m_context.Settings.cegnev);
    form->Element("wfdDatum")->SetHint(dteDatum->Text());
    form->Element("wfdLeltar")->SetHint(FormatAmount(2, cedLeltar->Value()));
    form->Element("wfdKonyvszerint")->SetHint(FormatAmount(2, cedKonyvszerint->Value()));
    form->Element("wfdHiany")->SetHint(FormatAmount(2, cedHiany->Value()));
    form->Element("wfdTobblet")->SetHint(FormatAmount(2, cedTobblet->Value()));
    form->Wreport1->BeginReportData(kTemplateName);

    struct Counted {
        long long denomination, pieces, value;
    };
    std::vector<Counted> counted;
    // The value is worked out again in whole numbers from the two edits instead of being read from
    // the displayed row value. Rows with a count of zero are kept, so the sheet lists every
    // denomination.
    for (const Row& row : Rows()) {
        const auto denomination = static_cast<long long>(WholePart(row.denomination->Value()));
        const auto pieces = static_cast<long long>(WholePart(row.count->Value()));
        counted.push_back({denomination, pieces, denomination * pieces});
    }
    // Prints from the highest denomination down, whatever order Rows returned.
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Counted& a, const Counted& b) { return a.denomination > b.denomination; });
    // The three detail fields are shared by all records, so they must be filled before each
    // ProcessRecord. Three pieces of 20000 print as 20 000 Ft, 3 and 60 000.
    for (const Counted& c : counted) {
        form->Element("wfdCimlet")->SetHint(FormatAmount(0, double(c.denomination)) + QStringLiteral(" Ft"));
        form->Element("wfdDb")->SetHint(QString::number(c.pieces));
        form->Element("wfdErtek")->SetHint(FormatAmount(0, double(c.value)));
        form->WGroup1->ProcessRecord(output.printer());
    }
    // The report data has to be finished before the designer opens the file.
    form->Wreport1->EndReportData();
    const QString common = m_context.CommonTemplateFolder();
    RunDesigner(m_context, {m_context.WorkDir + kTemplateName + QStringLiteral(".xml"), common, common},
                AfterRun::RestoreAndActivate);
}

// Modal and for one use: the dialog is destroyed when exec() returns, and its counts are not kept
// for the next time.
void ShowCashCount(ReportContextSource context, QWidget* parent)
{
    auto dialog = std::make_unique<TfrmProvancs>(std::move(context), parent);
    CentreOverMainForm(dialog.get());
    dialog->exec();
}

} // namespace karvo
