/*
 * Enters, browses, corrects, reverses and deletes vouchers in the penztar table through the shared
 * VoucherTable. Mode says what the form is doing: 3 a new voucher, 2 a correction, 1 browsing;
 * StartNew, StartModify and StartBrowse each set it together with the buttons that belong to it.
 * bizonyBe copies the current row into the controls and bizonyKi copies the controls back, taking
 * the voucher number from the settings shared in PnzBeall. bbnOkClick stores under a table lock,
 * so numbering, posting and saving the next number go together. When the connection breaks during
 * a store, the sent values wait in m_unsure and are looked up before anything is sent again.
 */
#include "cashbook/bizbe.h"

#include "cashbook/autopartner.h"
#include "cashbook/companyreport.h"
#include "foundation/formcontrols.h"
#include "cashbook/kereses.h"
#include "cashbook/nyomtat.h"
#include "cashbook/partnercode.h"
#include "cashbook/partnerek.h"
#include "cashbook/penzdb.h"
#include "cashbook/storno.h"
#include "cashbook/tablelock.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"
#include "foundation/numericlimit.h"
#include "foundation/uzeno.h"
#include "platform/colors.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/formevents.h"
#include "platform/exitservice.h"
#include "platform/focusmove.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/pascaldate.h"
#include "platform/pascalfmt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

namespace karvo {

// Set by the constructor and cleared by the destructor when it still points to the form being
// destroyed, so a newer form's entry survives the end of an older one.
TfrmBizbe* frmBizbe = nullptr;

// Drops a half-entered row before rereading, then stands on the last row. VoucherTable must be
// set, as it is not tested here.
void ReadVouchersAtLast()
{
    VoucherTable->CancelPending();
    VoucherTable->RefreshKeepPosition();
    VoucherTable->Last();
}

namespace {

// Example of the byte order: 0xE8AFAA is blue E8, green AF, red AA.
constexpr std::uint32_t kBalancePanelColour = 0xE8AFAA; // stored as 0x00BBGGRR
constexpr std::uint32_t kIncomeColour = 0xA2FDBC;
constexpr std::uint32_t kExpenseColour = 0x9FCFFF;
const QString kVoucherTable = QStringLiteral("penztar");
constexpr int kNoLengthLimit = 32767; // an edit's maximum length when nothing limits it

// A title click sorts by the first five columns; the sort column's title
// carries a "*".
constexpr int kSortableColumns = 5;

// Marking a marked column again changes nothing, so a title carries one star at most, and
// UnmarkedTitle needs to take off just one.
void MarkSortColumn(GridColumn& column)
{
    if (!column.title.startsWith(u'*'))
        column.title.prepend(u'*');
}

QString UnmarkedTitle(const GridColumn& column)
{
    return column.title.startsWith(u'*') ? column.title.mid(1) : column.title;
}

// The grid's columns.
const std::vector<GridColumn>& VoucherGridColumns()
{
    // The positions count: index 0, BIZSZAM, is the order SortByNumber goes back to, and index 5,
    // STORNO, lies beyond kSortableColumns, so a click on its title does not sort.
    static const std::vector<GridColumn> columns{
        {QStringLiteral("BIZSZAM"), QStringLiteral("BIZSZÁM"), 80, {}}, {QStringLiteral("KIBE"), QStringLiteral("IRÁNY"), 60, {}},
        {QStringLiteral("DATUM"), QStringLiteral("DÁTUM"), 70, {}},     {QStringLiteral("NEV"), QStringLiteral("NÉV"), 230, {}},
        {QStringLiteral("OSSZEG"), QStringLiteral("ÖSSZEG"), 100, {}},  {QStringLiteral("STORNO"), QStringLiteral("ST"), 30, {}}};
    return columns;
}

void Fill(QWidget* widget, std::uint32_t stored) { SetBackgroundColor(widget, stored); }

// A failed post is reported by the form with the reason the dataset gave
// (`failure`); a lost connection is not a failure it can judge (the row
// may have arrived) and goes on.
void Post(TUniSQLTable& table, QString& failure)
{
    try {
        table.Post();
    } catch (const KarvoError& error) {
        // Thrown on to bbnOkClick, whose handler asks the server whether the row arrived. Put into
        // `failure`, it would be told as a refused post.
        if (IsConnectionLost(error))
            throw;
        failure = error.message();
    }
}

const QString kNotStored = QStringLiteral(
    "A bizonylat nem került tárolásra, mert megszakadt a kapcsolat az adatbázis-kiszolgálóval. A bizonylat "
    "adatai megmaradtak, a tárolás újra megkísérelhető.");

// The form is busy until the guard ends.
class BusyGuard {
public:
    explicit BusyGuard(QWidget* form) : m_form(form) { SetBusy(m_form, true); }
    // Runs on an exception too, so a store that fails does not leave the form busy.
    ~BusyGuard() { SetBusy(m_form, false); }
    // A copy would end the busy state when it went out of scope, while the first guard still
    // counted on it.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    QWidget* m_form;
};

} // namespace

TfrmBizbe::TfrmBizbe(QWidget* parent) : TfrmSblMdiChild(parent)
{
    setObjectName(QStringLiteral("frmBizbe"));
    setWindowTitle(QStringLiteral("Bizonylat bevitel"));
    frmBizbe = this;
    // The masks and the data source have to exist before BuildControls, which applies the masks to
    // the boxes and hands the source to the grid.
    m_bizszamMask = ParseEditMask(QStringLiteral("cccccccccccc;1; "));
    m_mellekMask = ParseEditMask(QStringLiteral("99;1; "));
    m_dsPenztar = std::make_unique<DataSource>(VoucherTable);
    BuildControls();

    FormEvents::ShortCutFirst(this, [this](FormKey& key) { FormShortCut(key); });
    // The callback holds `this`, so the destructor has to take it back; a row change after that
    // would otherwise call into a destroyed form.
    if (frmPenzDb)
        frmPenzDb->OnVoucherRowChanged = [this] { bizonyBe(); };

    SetHelpContextAll(this, 1100);
    Fill(Panel1, kBalancePanelColour);
    DeleteMode = false;
    // Set before cmbTipusChange below, because ShowKind reads the next numbers from the database
    // in mode 3 and in no other.
    Mode = 3;
    TakeTableOrder();
    LastKind = 0;
    cmbTipusChange();
    const bool external = UsesExternalNumbers();
    lblEbizszam->setEnabled(external);
    bvlEbizszam->setEnabled(external);
    // The columns' widths, as the table gives them; the external number
    // takes the first 12 characters of a text line.
    auto column = [](const QString& name) { return VoucherTable ? VoucherTable->FindField(name) : nullptr; };
    LimitToField(*edtPartner->lineEdit(), column(QStringLiteral("nev")));
    if (const int limit = edtPartner->lineEdit()->maxLength(); limit < kNoLengthLimit)
        edtPartner->setToolTip(QStringLiteral("Legfeljebb %1 karakter").arg(limit));
    for (int i = 0; i < 3; ++i) {
        edtBizszam[i]->setVisible(external);
        // A text line is 40 characters long: with external numbers, 12 for the number and 28 left
        // for the text (12 + 28 = 40).
        edtSzoveg[i]->setMaxLength(external ? 28 : 40);
        LimitToField(*edtSzoveg[i], column(QStringLiteral("szoveg%1").arg(i + 1)), external ? 12 : 0);
    }
    lblCegnev2->setText(PnzBeall.cegnev);
    chbNyomtat->setChecked(PnzBeall.azonnalnyomtat.toUpper() == u"I");
    lblOsszeg->setText(QStringLiteral("Összeg(") + PnzBeall.penznem + u')');
    SetupFormOwnColours(this);
    bizonyBe();
}

TfrmBizbe::~TfrmBizbe()
{
    // A form freed without closing leaves no half-entered row behind either.
    if (VoucherTable)
        VoucherTable->CancelPending();
    if (frmPenzDb)
        frmPenzDb->OnVoucherRowChanged = nullptr;
    if (frmBizbe == this)
        frmBizbe = nullptr;
}

// Creates the controls as children of the two panels, so Qt frees them with the form. The bottom
// panel with the grid starts hidden; StartBrowse and StartModify show it. The masks and
// m_dsPenztar must be ready beforehand.
void TfrmBizbe::BuildControls()
{
    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, 696, 300);
    pnlMain = new QFrame(pnlTop);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setGeometry(0, 0, 690, 296);
    pnlMain->setFrameShape(QFrame::Panel);

    QWidget* m = pnlMain;
    lblCegnev2 = PlaceLabel(m, "lblCegnev2", {}, 8, 6, 400);
    lblBizszam = PlaceLabel(m, "lblBizszam", {}, 560, 6, 120);
    lblStorno = PlaceLabel(m, "lblStorno", QStringLiteral("STORNÓ"), 470, 6, 80);
    lblStorno->hide();
    cmbTipus = new QComboBox(m);
    cmbTipus->setObjectName(QStringLiteral("cmbTipus"));
    // The order is relied on throughout: index 0 is income and 1 is expense in ShowKindColours,
    // ShowKind, bbnOkClick, CheckLostStore and Reverse.
    cmbTipus->addItems({kIncomeKind, kExpenseKind});
    cmbTipus->setGeometry(8, 28, 100, 21);
    dteDate = new TdateEdit(m);
    dteDate->setObjectName(QStringLiteral("dteDate"));
    dteDate->setGeometry(120, 28, 100, 21);
    lblPartner = PlaceLabel(m, "lblPartner", QStringLiteral("Befizető:"), 8, 58, 70);
    edtPartner = new QComboBox(m);
    edtPartner->setObjectName(QStringLiteral("edtPartner"));
    edtPartner->setEditable(true);
    // Without this, Enter in the box would add the typed name to the list.
    edtPartner->setInsertPolicy(QComboBox::NoInsert);
    edtPartner->setGeometry(80, 56, 497, 21);
    // Gets the list item's full text, since the line edit may already have cut the name to its
    // maximum length.
    connect(edtPartner, &QComboBox::activated, this,
            Guarded([this](int index) { WarnCutPartnerName(edtPartner->itemText(index)); }));
    spbPartner = new QToolButton(m);
    spbPartner->setObjectName(QStringLiteral("spbPartner"));
    spbPartner->setText(QStringLiteral("F2"));
    spbPartner->setGeometry(580, 56, 25, 21);
    lblEbizszam = PlaceLabel(m, "lblEbizszam", QStringLiteral("E. bizszam"), 8, 84, 90);
    bvlEbizszam = new QFrame(m);
    bvlEbizszam->setObjectName(QStringLiteral("bvlEbizszam"));
    SetKind(bvlEbizszam, ControlKind::Bevel);
    bvlEbizszam->setGeometry(8, 100, 100, 2);
    bvlEbizszam->setFrameShape(QFrame::HLine);
    lblOsszeg = PlaceLabel(m, "lblOsszeg", {}, 500, 84, 130);
    for (int i = 0; i < 3; ++i) {
        const int y = 106 + i * 26;
        edtBizszam[i] = new QLineEdit(m);
        edtBizszam[i]->setObjectName(QStringLiteral("edtBizszam%1").arg(i + 1));
        edtBizszam[i]->setGeometry(8, y, 100, 21);
        ApplyEditMask(*edtBizszam[i], m_bizszamMask);
        edtSzoveg[i] = new QLineEdit(m);
        edtSzoveg[i]->setObjectName(QStringLiteral("edtSzoveg%1").arg(i + 1));
        edtSzoveg[i]->setGeometry(112, y, 380, 21);
        ceOsszeg[i] = new TCurrencyEdit(m);
        ceOsszeg[i]->setObjectName(QStringLiteral("ceOsszeg%1").arg(i + 1));
        ceOsszeg[i]->setGeometry(500, y, 130, 21);
        ceOsszeg[i]->setToolTip(QStringLiteral("c - törlés, k - kalkulátor"));
        // Leaving an amount box renews the total and, for an expense, compares it with the
        // balance.
        connect(ceOsszeg[i], &TCurrencyEdit::OnExit, this, Guarded([this] { OsszegExit(); }));
    }
    PlaceLabel(m, "lblMellek", QStringLiteral("Melléklet:"), 8, 190, 60);
    medMellek = new QLineEdit(m);
    medMellek->setObjectName(QStringLiteral("medMellek"));
    medMellek->setGeometry(70, 188, 30, 21);
    ApplyEditMask(*medMellek, m_mellekMask);
    PlaceLabel(m, "lblOsszesen", QStringLiteral("Összesen:"), 420, 190, 70);
    ceOsszesen = new TCurrencyEdit(m);
    ceOsszesen->setObjectName(QStringLiteral("ceOsszesen"));
    ceOsszesen->setGeometry(500, 188, 130, 21);
    ceOsszesen->setReadOnly(true);
    chbNyomtat = new QCheckBox(QStringLiteral("Azonnal nyomtat"), m);
    chbNyomtat->setObjectName(QStringLiteral("chbNyomtat"));
    chbNyomtat->setGeometry(8, 220, 130, 21);
    Panel1 = new QFrame(m);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(150, 216, 300, 28);
    Panel1->setFrameShape(QFrame::Panel);
    PlaceLabel(Panel1, "lblEgyenleg", QStringLiteral("   Jelenlegi egyenleg:"), 4, 6, 140);
    CEEgyenleg = new TCurrencyEdit(Panel1);
    CEEgyenleg->setObjectName(QStringLiteral("CEEgyenleg"));
    CEEgyenleg->setGeometry(150, 3, 140, 21);
    CEEgyenleg->setReadOnly(true);
    bbnMegse = PlaceButton(m, "bbnMegse", QStringLiteral("ESC &Mégsem"), 420, 260);
    SetCancelButton(bbnMegse, true);
    bbnOk = PlaceButton(m, "bbnOk", QStringLiteral("PgDn &Rendben"), 540, 260);
    bbnOk->setDefault(true);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, 300, 696, 180);
    QWidget* b = pnlBottom;
    lblKerTitle = PlaceLabel(b, "lblKerTitle", QStringLiteral("BÖNGÉSZÉS"), 8, 4, 120);
    bbnKerElozo = PlaceButton(b, "bbnKerElozo", QStringLiteral("Fel &Előző"), 8, 24, 95);
    bbnKerKov = PlaceButton(b, "bbnKerKov", QStringLiteral("Le &Következő"), 106, 24, 95);
    bbnKerElso = PlaceButton(b, "bbnKerElso", QStringLiteral("Home E&lső"), 204, 24, 95);
    bbnKerUtolso = PlaceButton(b, "bbnKerUtolso", QStringLiteral("END &Utolsó"), 302, 24, 95);
    bbnKereses = PlaceButton(b, "bbnKereses", QStringLiteral("&F7 Keresés"), 400, 24, 95);
    bbnKerOk = PlaceButton(b, "bbnKerOk", QStringLiteral("PgDn &Storno"), 498, 24, 95);
    bbnKerMegse = PlaceButton(b, "bbnKerMegse", QStringLiteral("ESC &Mégsem"), 596, 24, 95);
    DBGrid1 = new DBGrid(b);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 54, 680, 120);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Amounts as the form's amount fields show them.
    std::vector<GridColumn> columns = VoucherGridColumns();
    // The widest amount the column holds on one line.
    for (GridColumn& column : columns) {
        if (column.fieldName == u"OSSZEG") {
            column.displayFormat = ceOsszesen->DisplayFormat();
            column.widestText = FormatFloat(column.displayFormat, AmountColumnLimit().lowest);
        }
    }
    DBGrid1->SetColumns(std::move(columns));
    DBGrid1->SetDataSource(m_dsPenztar.get());
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Guarded([this](int column) { DBGrid1TitleClick(column); }));
    pnlBottom->hide();

    // Tab order of the voucher panel.
    QList<QWidget*> order{cmbTipus, dteDate, edtPartner};
    for (int i = 0; i < 3; ++i)
        order << edtBizszam[i] << edtSzoveg[i] << ceOsszeg[i];
    order << medMellek << ceOsszesen << chbNyomtat << bbnMegse << bbnOk;
    // setTabOrder links two widgets at a time, so the pairs must follow one another: first to
    // second, second to third, and so on down the list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { bbnOkClick(); }));
    connect(bbnMegse, &QPushButton::clicked, this, [this] { close(); });
    connect(bbnKerMegse, &QPushButton::clicked, this, [this] { close(); });
    connect(bbnKerOk, &QPushButton::clicked, this, Guarded([this] { bbnKerOkClick(); }));
    connect(bbnKerElozo, &QPushButton::clicked, this, Guarded([this] { bbnKerElozoClick(); }));
    connect(bbnKerKov, &QPushButton::clicked, this, Guarded([this] { bbnKerKovClick(); }));
    connect(bbnKerElso, &QPushButton::clicked, this, Guarded([this] { bbnKerElsoClick(); }));
    connect(bbnKerUtolso, &QPushButton::clicked, this, Guarded([this] { bbnKerUtolsoClick(); }));
    connect(bbnKereses, &QPushButton::clicked, this, Guarded([this] { bbnKeresesClick(); }));
    connect(spbPartner, &QToolButton::clicked, this, Guarded([this] { spbPartnerClick(); }));
    connect(cmbTipus, &QComboBox::activated, this, Guarded([this](int) { cmbTipusChange(); }));
    // The filter acts when the focus enters these two boxes and on the B and K keys in the kind
    // box; see eventFilter.
    cmbTipus->installEventFilter(this);
    edtPartner->installEventFilter(this);
}

bool TfrmBizbe::UsesExternalNumbers() const { return PnzBeall.ebizszam == u'I'; }

// Empty when no kind is selected, as StartBrowse leaves it on an empty table or bizonyBe on a row
// whose kind is not in the list.
QString TfrmBizbe::KindText() const { return cmbTipus->currentIndex() < 0 ? QString() : cmbTipus->currentText(); }

void TfrmBizbe::showEvent(QShowEvent* event)
{
    TfrmSblMdiChild::showEvent(event);
    CentreMainPanel();
}

void TfrmBizbe::resizeEvent(QResizeEvent* event)
{
    TfrmSblMdiChild::resizeEvent(event);
    pnlTop->resize(width(), pnlTop->height());
    // The bottom panel takes the height left under the top one. In a window 250 high with a top
    // panel of 300 that would be -50, so it is held at 0.
    pnlBottom->setGeometry(0, pnlTop->height(), width(), std::max(0, height() - pnlTop->height()));
    // 16 is the grid's margin of 8 on both sides; 60 is its top at 54 plus 6 below. At the built
    // size this gives 696 - 16 = 680 by 180 - 60 = 120.
    DBGrid1->resize(std::max(0, pnlBottom->width() - 16), std::max(0, pnlBottom->height() - 60));
    CentreMainPanel();
}

void TfrmBizbe::CentreMainPanel()
{
    // With a top panel of 996 by 300 and the main panel of 690 by 296, the offset is (153, 2). In
    // a narrower window it turns negative and both sides are cut equally.
    const QPoint offset((pnlTop->width() - pnlMain->width()) / 2, (pnlTop->height() - pnlMain->height()) / 2);
    if (pnlMain->pos() != offset)
        pnlMain->move(offset);
}

// --- Kinds, totals and the balance -----------------------------------------

void TfrmBizbe::ShowKindColours(int kind)
{
    // With no kind selected (-1) neither branch runs, and the label and colour of the kind shown
    // before remain.
    if (kind == 0) {
        lblPartner->setText(QStringLiteral("Befizető:"));
        Fill(pnlMain, kIncomeColour);
    } else if (kind == 1) {
        lblPartner->setText(QStringLiteral("Felvevő:"));
        Fill(pnlMain, kExpenseColour);
    }
}

void TfrmBizbe::cmbTipusChange() { ShowKind(true); }

// Shows the kind's colours and next number. `readNextNumbers` is false where the caller has just
// fetched the numbers with the balance, which saves a second query.
void TfrmBizbe::ShowKind(bool readNextNumbers)
{
    const int kind = cmbTipus->currentIndex();
    ShowKindColours(kind);
    // A new voucher may stand while other copies store: its number as the
    // settings table holds it now.
    if (readNextNumbers && Mode == 3)
        ReadNextNumbers(frmPenzDb->dbLodrim);
    // The number shown is a forecast. The voucher gets its real one in bizonyKi under the lock,
    // and that may be higher if another copy stored meanwhile.
    if (kind == 0)
        lblBizszam->setText(QString::number(PnzBeall.kovbe));
    else if (kind == 1)
        lblBizszam->setText(QString::number(PnzBeall.kovki));
}

// The tables in the order the store's lock takes them, penztar before
// pnzbeall: the server locks a statement's tables one by one as it names
// them, and a read holding pnzbeall while it waits for penztar closes a
// circle with a store lock holding penztar, which the server ends as a
// deadlock.
namespace {

// The balance rows; `marked` puts "E" before each and two zeros after, so
// that the settings row's next numbers, marked "K", can follow them.
QStringList BalanceLines(bool marked)
{
    const QString select = marked ? QStringLiteral("select 'E' sor, ") : QStringLiteral("select ");
    const QString zeros = marked ? QStringLiteral(", 0 kovbe, 0 kovki") : QString();
    // The balance is income minus expense plus the opening amount: 1000 in, 300 out and 500 at the
    // opening give rows of 1000, -300 and 500, so 1200. It has to be "union all": a plain union
    // drops equal rows, so an income of 500 and an opening amount of 500 would count once.
    return {select + QStringLiteral("sum(osszeg) osszeg") + zeros +
                QStringLiteral(" from penztar where kibe='Bevétel' and ") + NotReversedSql(),
            QStringLiteral("union all"),
            select + QStringLiteral("0 - sum(osszeg)") + zeros + QStringLiteral(" from penztar where kibe='Kiadás' and ") +
                NotReversedSql(),
            QStringLiteral("union all"), select + QStringLiteral("max(nyitosszeg)") + zeros + QStringLiteral(" from pnzbeall")};
}

// A new voucher's balance and next numbers in one statement (one round trip
// for each voucher less), the tables in the same order.
const QStringList& BalanceAndNextNumbersStatement()
{
    // The row marked K has the same four columns as the balance rows: marker, amount, kovbe,
    // kovki. The parentheses tie "limit 1" to this select; without them it would cut the whole
    // union to one row.
    static const QStringList lines = BalanceLines(true) + QStringList{
        QStringLiteral("union all"), QStringLiteral("(select 'K', 0, kovbe, kovki from pnzbeall limit 1)")};
    return lines;
}

} // namespace

const QStringList& BalanceStatement()
{
    static const QStringList lines = BalanceLines(false);
    return lines;
}

// Adds up the rows of the balance statement. With `readNextNumbers` the same query also renews the
// next numbers in PnzBeall, so the caller needs no further read. The amount is then in column 1,
// behind the marker, and otherwise in column 0.
double TfrmBizbe::Balance(bool readNextNumbers)
{
    TUniSQLQuery query;
    query.SetDatabase(&frmPenzDb->dbLodrim);
    query.SetSQL(readNextNumbers ? BalanceAndNextNumbersStatement() : BalanceStatement());
    query.Open();
    double balance = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        // The settings row carries numbers and no amount: they are taken over and the row stays
        // out of the sum.
        if (readNextNumbers && query.Fields(0).AsString() == u"K") {
            TakeNextNumbers(query.Fields(2), query.Fields(3));
            continue;
        }
        const Field& amount = query.Fields(readNextNumbers ? 1 : 0);
        // sum() gives NULL when a kind has no vouchers yet. Such a row adds nothing, so an empty
        // cashbook shows its opening amount.
        if (!amount.IsNull())
            balance += amount.AsFloat();
    }
    query.Close();
    return RoundToFiller(balance);
}

void TfrmBizbe::ShowBalance(bool colour, bool readNextNumbers)
{
    const double balance = Balance(readNextNumbers);
    CEEgyenleg->SetValue(balance);
    if (!colour)
        return;
    const bool negative = balance < 0;
    // The colours are stored as blue, green, red, so 0x0000FF is red: a negative balance stands in
    // bold white on red, and zero counts as not negative.
    Fill(CEEgyenleg, negative ? 0x0000FF : 0xFFFFFF);
    SetTextColor(CEEgyenleg, negative ? 0xFFFFFF : 0x000000);
    QFont font = CEEgyenleg->font();
    font.setBold(negative);
    CEEgyenleg->setFont(font);
}

void TfrmBizbe::Total()
{
    ceOsszesen->SetValue(RoundToFiller(ceOsszeg[0]->Value() + ceOsszeg[1]->Value() + ceOsszeg[2]->Value()));
}

void TfrmBizbe::WarnNegativeBalance()
{
    // With a balance of 500, an expense of 500 passes silently and 501 brings the warning. It
    // informs and does not stop the store. The texts are compared, so an unselected kind gives no
    // warning.
    if (KindText() == kExpenseKind && ceOsszesen->Value() > CEEgyenleg->Value())
        ShowPlainMessage(QStringLiteral("FIGYELEM NEGATIVBA MEGY AZ EGYENLEG!"));
}

void TfrmBizbe::OsszegExit()
{
    Total();
    WarnNegativeBalance();
}

// --- Showing and filling a row ---------------------------------------------

void TfrmBizbe::ClearFields()
{
    // Kind and date are left as they are; StartNew and Reverse set both after calling this.
    lblBizszam->clear();
    edtPartner->setEditText({});
    for (int i = 0; i < 3; ++i) {
        edtBizszam[i]->clear();
        edtSzoveg[i]->clear();
        ceOsszeg[i]->SetValue(0);
    }
    ceOsszesen->SetValue(0);
    medMellek->clear();
    lblStorno->hide();
}

void TfrmBizbe::bizonyBe()
{
    TUniSQLTable* table = VoucherTable;
    if (!table || !table->Active() || m_appendingBlank)
        return;
    // A row being inserted is shown even when the table holds no rows yet. With no row at all the
    // controls keep what they had, which StartBrowse clears for itself.
    if (table->State() != DataSetState::Insert && table->IsEmpty())
        return;
    auto text = [table](const char* name) { return table->FieldByName(QString::fromLatin1(name)).AsString(); };
    lblBizszam->setText(text("bizszam"));
    const int kind = cmbTipus->findText(text("kibe"));
    // An unknown kind gives -1: the box shows nothing and the panel keeps its colour.
    cmbTipus->setCurrentIndex(kind);
    ShowKindColours(kind);
    const QString datum = text("datum");
    // A stored date has eight characters and no separators, as bizonyKi writes it. Any other
    // length is shown as an empty date.
    dteDate->SetText(datum.size() == 8 ? NormalizeDateText(datum) : QString());
    edtPartner->setEditText(text("nev"));
    const bool external = UsesExternalNumbers();
    for (int i = 0; i < 3; ++i) {
        const QString line = table->FieldByName(QStringLiteral("szoveg%1").arg(i + 1)).AsString();
        if (external) {
            // The reverse of the join in bizonyKi: the first 12 characters go to the number box
            // and the next 28 to the text box.
            SetMaskedText(*edtBizszam[i], m_bizszamMask, line.left(12));
            edtSzoveg[i]->setText(line.mid(12, 28));
        } else {
            edtBizszam[i]->clear();
            edtSzoveg[i]->setText(line);
        }
        ceOsszeg[i]->SetValue(table->FieldByName(QStringLiteral("osszeg%1").arg(i + 1)).AsFloat());
    }
    ceOsszesen->SetValue(table->FieldByName(QStringLiteral("osszeg")).AsFloat());
    // The attachment count is stored behind a leading space, so " 03" gives "03" from position 1.
    SetMaskedText(*medMellek, m_mellekMask, text("tartalek").mid(1, 2));
    lblStorno->setVisible(IsReversed(text("storno")));
}

// Copies the controls into the current row, which must be in insert or edit state. It must run
// under the voucher lock, because `highest` and the next numbers in PnzBeall hold just as long as
// no other copy can store.
void TfrmBizbe::bizonyKi(const HighestVoucherNumber& highest)
{
    TUniSQLTable& table = *VoucherTable;
    const QString kind = KindText();
    const int width = VoucherNumberWidth(highest);
    Field& bizszam = table.FieldByName(QStringLiteral("bizszam"));
    // A row being corrected keeps its own number; otherwise the kind's next number is taken. Both
    // are trimmed and filled with zeros from the left, so 57 at a width of 6 becomes 000057.
    const bool inserting = table.State() != DataSetState::Edit;
    // A number the column cannot hold would be cut to one that exists.
    const QString number = LeftPad(
        (inserting ? NextVoucherNumber(highest, kind == kExpenseKind ? PnzBeall.kovki : PnzBeall.kovbe)
                   : bizszam.AsString())
            .trimmed(),
        width, u'0');
    // Checked before the first field is written, so a refused number leaves the row untouched. A
    // corrected voucher's number is already in the column and needs no check.
    if (inserting)
        CheckVoucherNumberFits(kind, number, bizszam.Size());
    table.FieldByName(QStringLiteral("kibe")).SetAsString(kind);
    table.FieldByName(QStringLiteral("datum")).SetAsString(StripDateSeparators(dteDate->Text()));
    table.FieldByName(QStringLiteral("nev")).SetAsString(edtPartner->currentText());
    bizszam.SetAsString(number);
    // Printing and the saving of the next number use this pair, not the table's current row, which
    // may be another one after the post.
    m_filled = {number, kind};
    table.FieldByName(QStringLiteral("tartalek")).SetAsString(u' ' + MaskedText(*medMellek, m_mellekMask));
    const bool external = UsesExternalNumbers();
    for (int i = 0; i < 3; ++i) {
        QString line = edtSzoveg[i]->text();
        // Filled or cut to exactly 12 characters, so the text starts at the same place each time:
        // "A1" is followed by ten spaces. A shorter number would pull the text forward, and
        // bizonyBe would split the line wrongly.
        if (external)
            line = MaskedText(*edtBizszam[i], m_bizszamMask).leftJustified(12, u' ', true) + line;
        table.FieldByName(QStringLiteral("szoveg%1").arg(i + 1)).SetAsString(line);
        table.FieldByName(QStringLiteral("osszeg%1").arg(i + 1)).SetAsFloat(ceOsszeg[i]->Value());
    }
    table.FieldByName(QStringLiteral("osszeg")).SetAsFloat(ceOsszesen->Value());
    table.FieldByName(QStringLiteral("storno")).SetAsString(QStringLiteral("N"));
}

// --- Modes -----------------------------------------------------------------

// The fields were just cleared for the new row and are filled next: showing
// the blank row would clear them (and retype the date) once more.
void TfrmBizbe::AppendBlankVoucher()
{
    // The flag makes bizonyBe return at once and goes back to its old value even if Append throws;
    // left set, it would stop all later rows from being shown.
    const QScopedValueRollback<bool> quiet(m_appendingBlank, true);
    VoucherTable->Append();
}

// Opens an empty voucher for entry. The order matters: the numbers come with the balance,
// ClearFields empties the number label, and ShowKind then fills it again from the numbers just
// read.
void TfrmBizbe::StartNew()
{
    // Other copies store too: the balance and the next numbers as the
    // tables hold them now.
    ShowBalance(true, true);
    DeleteMode = false;
    ClearFields();
    AppendBlankVoucher();
    Mode = 3;
    dteDate->SetValue(Today());
    // The kind of the voucher stored last is offered again.
    cmbTipus->setCurrentIndex(LastKind);
    ShowKind(false);
    SetMaskedText(*medMellek, m_mellekMask, QStringLiteral("0"));
    cmbTipus->setFocus();
}

// Shows the stored vouchers for stepping through. It resets DeleteMode, so a caller that wants
// deletion must set it after this call.
void TfrmBizbe::StartBrowse()
{
    DeleteMode = false;
    Mode = 1;
    // The voucher panel stays locked while browsing; Reverse lifts this when it turns the form
    // into an entry form.
    SetBusy(pnlTop, true);
    lblBizszam->show();
    bbnOk->hide();
    bbnMegse->hide();
    // The default and cancel roles pass from the voucher panel's buttons, hidden here, to those of
    // the bottom panel.
    bbnOk->setDefault(false);
    SetCancelButton(bbnMegse, false);
    Panel1->hide();
    pnlBottom->show();
    bbnKerOk->hide();
    // Shown by the main window for a reversal or a deletion, it is what PgDn presses.
    bbnKerOk->setDefault(true);
    SetCancelButton(bbnKerMegse, true);
    bbnKerElozo->setFocus();
    bizonyBe();
    // bizonyBe returns early on an empty table and would leave the earlier date and kind standing.
    if (VoucherTable->IsEmpty()) {
        dteDate->SetText({});
        cmbTipus->setCurrentIndex(-1);
    }
}

// Opens the current voucher for correction. It also runs after each correction, stored or refused,
// so the controls then show the row as the table has it.
void TfrmBizbe::StartModify()
{
    // The balance panel stays shown here: it shows the balance, not 0.00.
    ShowBalance(false, false);
    DeleteMode = false;
    lblBizszam->show();
    pnlBottom->show();
    bbnKerOk->hide();
    bbnKerMegse->hide();
    bbnKerOk->setDefault(false);
    SetCancelButton(bbnKerMegse, false);
    bizonyBe();
    if (!VoucherTable->IsEmpty())
        VoucherTable->Edit();
    Mode = 2;
    // The number comes from the kind's own series, so changing the kind would carry it into the
    // other series.
    cmbTipus->setEnabled(false);
    dteDate->setFocus();
}

// --- Storing ---------------------------------------------------------------

// The stored voucher read for its printout while the store holds the tables;
// null when that read failed: the print after the unlock reads it again and
// says why there.
TfrmNyomtat* TfrmBizbe::ReadStoredForPrint()
{
    try {
        return ReadVoucherToPrint(window(), m_filled.number, m_filled.kind);
    } catch (const KarvoError& error) {
        // A lost connection goes on to bbnOkClick, where it also puts the store itself in doubt.
        if (IsConnectionLost(error))
            throw;
        return nullptr;
    }
}

// Stores the entered or corrected voucher. The checks and the partner come first; then, under the
// lock, the number is drawn, the row posted, the next number saved and the printout read; messages
// and printing follow after the unlock. At the end a stored new voucher makes room for the next, a
// correction is shown again, and a new voucher that was not stored stays on the form.
void TfrmBizbe::bbnOkClick()
{
    // PgDn stores while the date field may still hold an impossible or
    // partial date that leaving it would refuse: nothing is stored then.
    if (!dteDate->CheckDate())
        return;
    // Takes the focus out of a box still being typed in, so that it is left before its value is
    // read.
    bbnOk->setFocus();
    TUniSQLTable& table = *VoucherTable;
    // A correction needs the row in edit state. If the table has dropped it, it is set again; with
    // no rows there is nothing to correct.
    if (Mode == 2 && table.State() != DataSetState::Edit) {
        if (table.IsEmpty())
            return;
        table.Edit();
    }
    Total();
    // Each amount and the total as their columns can hold them.
    for (int i = 0; i < 4; ++i) {
        // The fourth round tests the total. That box is read-only, so a refusal there sends the
        // focus to the first amount instead.
        TCurrencyEdit* box = i < 3 ? ceOsszeg[i] : ceOsszesen;
        const QString refusal = NumericLimitRefusal(
            i < 3 ? QStringLiteral("%1. sor összege").arg(i + 1) : QStringLiteral("Összesen"), box->Value(),
            AmountColumnLimit());
        if (!refusal.isEmpty()) {
            ShowMessageKind(refusal, kMsgError);
            (i < 3 ? box : ceOsszeg[0])->setFocus();
            return;
        }
    }
    // Just the total has to be positive: 100, -30 and 0 pass this test with 70. Written as a
    // negation, it also refuses a value that is not a number.
    if (!(ceOsszesen->Value() > 0)) {
        ShowMessageKind(QStringLiteral("Az összeg nem lehet nulla vagy negatív!"), kMsgError);
        ceOsszeg[0]->setFocus();
        return;
    }
    if (MaskedText(*medMellek, m_mellekMask).trimmed().isEmpty())
        SetMaskedText(*medMellek, m_mellekMask, QStringLiteral("0"));
    // When the voucher numbers are used up, both flags stay false: the reason is told and the
    // entered row is left alone.
    bool failed = false;
    bool stored = false;
    QString failure; // why the post was refused
    QString refusal; // why nothing was sent
    QPointer<TfrmNyomtat> printout; // the stored voucher, read under the lock
    // A voucher kept for another try keeps the focus on the store button
    // (the busy state took it away), also when an error ends the store.
    struct FocusWhenKept {
        QPushButton* button;
        // A reference, so the destructor sees how the store ended and not the false it began with.
        // The object is declared outside the busy block, so it sets the focus after the busy state
        // is over.
        const bool& stored;
        ~FocusWhenKept()
        {
            if (!stored)
                button->setFocus();
        }
    } focusWhenKept{bbnOk, stored};
    {
        BusyGuard busy(this);
        const int kind = cmbTipus->currentIndex();
        // A store in doubt is looked up first, so no voucher goes in twice.
        stored = m_unsure && CheckLostStore(kind, false);
        if (!stored) {
            // Has to come before the voucher lock, since it may open a dialog and takes a lock of
            // its own.
            AutoPartner();
            TUniSQLDatabase& database = frmPenzDb->dbLodrim;
            try {
                TableLock lock(database, VoucherLockStatement());
                // Another copy may have stored vouchers and next numbers since this
                // copy read the settings row: only the row as it stands now counts,
                // and only the kind's next number and the print switch are written.
                bizonyKi(ReadNextNumbersAndHighest(database, KindText()));
                // A refusal comes back as text instead of an exception, so the lines below still
                // save the print switch and release the lock in the normal way.
                Post(table, failure);
                failed = !failure.isEmpty();
                if (failed)
                    TellAfterUnlock(QStringLiteral("A művelet nem hajtható végre a következő táblán: ") + DatabaseName
                                        + QStringLiteral(": ") + kVoucherTable + QStringLiteral("\n") + failure,
                                    kMsgError);
                std::int64_t number = 0;
                // Stays null when no next number is due: after a refused post, for a correction,
                // or when the voucher's number is not purely numeric.
                std::int64_t* next = nullptr;
                // A voucher that was not stored leaves the next number alone, so the
                // next try gets the same number and no number is skipped. The number
                // is the one the voucher was given, wherever the table put its row.
                if (!failed && Mode != 2 && PascalValInt(m_filled.number, number) == 0) {
                    next = kind == 1 ? &PnzBeall.kovki : &PnzBeall.kovbe;
                    *next = NextNumberSetting(number);
                }
                // The print switch is saved whether or not the post succeeded, also for a
                // correction.
                PnzBeall.azonnalnyomtat = chbNyomtat->isChecked() ? QStringLiteral("I") : QStringLiteral("N");
                // Without a next number, -1 is passed in its place and the column name falls to
                // kovbe.
                SaveNextNumber(database, next == &PnzBeall.kovki ? QStringLiteral("kovki") : QStringLiteral("kovbe"),
                               next ? *next : -1, PnzBeall.azonnalnyomtat);
                if (!failed && chbNyomtat->isChecked())
                    printout = ReadStoredForPrint();
                lock.Release();
                // Set after Release, so a connection lost at any step up to there counts as
                // doubtful and goes to the lookup below.
                stored = !failed;
            } catch (const VoucherNumbersExhausted& error) {
                refusal = error.message();
            } catch (const KarvoError& error) {
                if (!IsConnectionLost(error))
                    throw;
                // The lock went with the session; whether the row arrived is asked anew.
                m_unsure = SentValues();
                // This lookup may fail as well while the server is away. The error then leaves the
                // method, m_unsure stays set, and the next press of the button begins with the
                // lookup.
                stored = CheckLostStore(kind, true);
                failed = !stored;
            }
        }
        // Told after the unlock, so no other copy waits for the operator.
        if (!refusal.isEmpty())
            ShowMessageKind(refusal, kMsgError);
        // After the unlock, so the printout never holds the tables.
        if (stored && chbNyomtat->isChecked()) {
            // There is no printout when the read under the lock failed or when the voucher was
            // found by the lookup. m_filled still names the right voucher then, because bizonyKi
            // has not run since the attempt that sent it.
            if (printout)
                PrintReadVoucher(*printout);
            else
                PrintVoucherAtOnce(window(), m_filled.number, m_filled.kind);
        }
    }
    if (!stored && failed && Mode == 2) {
        // The correction was refused: the form shows the voucher as it is stored now.
        table.Cancel();
        table.RefreshKeepPosition();
        StartModify();
        return;
    }
    if (!stored) {
        // The entered voucher stays for another try.
        return;
    }
    if (Mode == 2) {
        StartModify();
    } else {
        // The index can be -1 with no kind selected; StartNew uses LastKind as an index, so it is
        // kept at 0 or above.
        LastKind = std::max(0, cmbTipus->currentIndex());
        StartNew();
    }
}

// Keeps what the pending row holds, to look for it later. The total is written with a point and
// two decimals, 1500 as 1500.00, because it stands in the query as a bare number.
TfrmBizbe::SentVoucher TfrmBizbe::SentValues() const
{
    const TUniSQLTable& table = *VoucherTable;
    auto text = [&table](const char* name) { return table.FieldByName(QString::fromLatin1(name)).AsString(); };
    return {text("bizszam"), text("kibe"), text("datum"), text("szoveg1"),
            QString::number(table.FieldByName(QStringLiteral("osszeg")).AsFloat(), 'f', 2)};
}

// Compares date, text and total besides number and kind: once the lock is lost, another copy may
// have stored a different voucher under the same number.
bool TfrmBizbe::Arrived(const SentVoucher& voucher) const
{
    TUniSQLQuery find;
    find.SetDatabase(&frmPenzDb->dbLodrim);
    find.SetSQL({QStringLiteral("select count(*) from penztar where bizszam=':PSZAM' and kibe=':PKIBE'"),
                 QStringLiteral("and datum=':PDATUM' and szoveg1=':PSZOVEG' and osszeg=:POSSZEG")});
    find.SetParam(QStringLiteral("PSZAM"), voucher.number);
    find.SetParam(QStringLiteral("PKIBE"), voucher.kind);
    find.SetParam(QStringLiteral("PDATUM"), voucher.date);
    find.SetParam(QStringLiteral("PSZOVEG"), voucher.text);
    find.SetParamNumber(QStringLiteral("POSSZEG"), voucher.total);
    find.Open();
    const bool found = find.Fields(0).AsInteger() > 0;
    find.Close();
    return found;
}

// Settles a store in doubt; m_unsure must be set. True means the voucher is in the table: the
// pending row is dropped, the table stands on the stored one, and the next number is made up for.
// False means it may be sent again. `tellWhenMissing` is off at the start of a new try, which
// stores the voucher at once anyway.
bool TfrmBizbe::CheckLostStore(int kind, bool tellWhenMissing)
{
    // A failing lookup (no server yet) keeps the doubt for the next try.
    if (!Arrived(*m_unsure)) {
        m_unsure.reset();
        if (tellWhenMissing)
            ShowMessageKind(kNotStored, kMsgError);
        return false;
    }
    // Copied first, since the reset destroys the voucher that holds it.
    const QString number = m_unsure->number.trimmed();
    m_unsure.reset();
    TUniSQLTable& table = *VoucherTable;
    // The pending row is the one that has already arrived; left in the table, it could be posted a
    // second time.
    if (table.State() == DataSetState::Insert || table.State() == DataSetState::Edit)
        table.Cancel();
    table.RefreshKeepPosition();
    frmPenzDb->LocateSorted(table, QStringLiteral("bizszam"), number);
    std::int64_t value = 0;
    // A correction uses up no number, and one that is not purely numeric has no successor to save.
    if (Mode == 2 || PascalValInt(number, value) != 0)
        return true;
    // The next number as the store would have saved it, unless another copy
    // has gone further meanwhile.
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    TableLock lock(database, VoucherLockStatement());
    ReadNextNumbers(database);
    std::int64_t& next = kind == 1 ? PnzBeall.kovki : PnzBeall.kovbe;
    // If voucher 57 arrived and the setting still says 57, it becomes 58; if another copy has
    // brought it to 60, it stays 60.
    next = std::max(next, value + 1);
    PnzBeall.azonnalnyomtat = chbNyomtat->isChecked() ? QStringLiteral("I") : QStringLiteral("N");
    SaveNextNumber(database, kind == 1 ? QStringLiteral("kovki") : QStringLiteral("kovbe"), next,
                   PnzBeall.azonnalnyomtat);
    lock.Release();
    return true;
}

// Adds an unknown partner name to the partner table. Setting 0 turns this off and 1 asks for the
// code first; other values take the proposed code unasked, unless there is none to propose. Each
// early return lets the store go on with the name as typed.
void TfrmBizbe::AutoPartner()
{
    const QString name = edtPartner->currentText().trimmed();
    if (PnzBeall.autopartner == 0 || name.isEmpty() || focusWidget() == bbnMegse)
        return;
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    {
        TUniSQLQuery find;
        find.SetDatabase(&database);
        find.SetSQL({QStringLiteral("select PAZON, upper(trim(PNEV1)) PNEV1 from partner"),
                     QStringLiteral("where upper(trim(PNEV1))=':PPNEV'")});
        // Both sides are trimmed and in upper case, so "Kiss" finds a stored " KISS" and no second
        // partner is added.
        find.SetParam(QStringLiteral("PPNEV"), name.toUpper());
        find.Open();
        const bool known = !find.IsEmpty();
        find.Close();
        if (known)
            return;
    }
    // The code dialog is answered before the lock (no box while a lock is
    // held); the code is checked again under it.
    const QString proposal = NextPartnerCode(database);
    QString code = proposal;
    const bool asked = proposal.isEmpty() || PnzBeall.autopartner == 1;
    if (asked) {
        TfrmAutopartner dialog(this);
        dialog.lbluzenet->setText(
            proposal.isEmpty()
                ? QStringLiteral("A megadott partnerhez nem lehetett automatikusan azonosítót rendelni, ezért a "
                                 "rögzítéshez azt az alábbi beviteli mezőben kell megadni.")
                : QStringLiteral("A megadott partner nem szerepel a partnerlistában."));
        dialog.lblPnev->setText(edtPartner->currentText());
        dialog.SetCode(proposal);
        // Cancelling the dialog does not cancel the voucher: it is stored with the typed name, and
        // the partner table stays as it is.
        if (dialog.exec() != QDialog::Accepted)
            return; // the voucher has no partner
        code = dialog.Code();
    }
    TableLock lock(database, PartnerLockStatement());
    if (PartnerCodeTaken(database, code)) {
        if (asked) {
            // Another copy took the chosen code meanwhile: the voucher has no partner.
            TellAfterUnlock(QStringLiteral("Már van ilyen kódszámú Partner!"), kMsgError);
            return;
        }
        // Nobody chose the code, so another can be drawn. Under the lock no other copy can take it
        // before the insert.
        code = NextPartnerCode(database);
        if (code.isEmpty())
            return; // the codes are used up: the voucher has no partner
    }
    TUniSQLQuery insert;
    insert.SetDatabase(&database);
    insert.SetSQL({QStringLiteral("insert into partner (PAZON, PNEV1, PNEV2, EVALL, BANK, BANKSZ1_1, BANKSZ2, "
                                  "BANKSZ3, ADOSZAM_1, IRSZ, ORSZAG, MEGYE, VAROS, CIM, JELLEG, FIZMOD, HATIDO, "
                                  "PENZNEM, NYELV, MEGJ, AMENTES, ALLAPOT, FELDAT, MODDAT, FELH, GEP)"),
                   QStringLiteral("values (':PPAZON', ':PPNEV1', '', '', '', '', '', '', '', '', 'H', '', '', '', "
                                  "'', '', 0, 'HUF', 'HU', '', 'N', 'E', curdate(), curdate(), '', '')")});
    // The code is cut to 8 characters and the name to 40. The remaining columns get the fixed
    // values of the statement above.
    insert.SetParam(QStringLiteral("PPAZON"), code.left(8));
    insert.SetParam(QStringLiteral("PPNEV1"), name.left(40));
    insert.ExecSQL();
    lock.Release();
}

// --- Browsing --------------------------------------------------------------

void TfrmBizbe::bbnKerElozoClick()
{
    frmPenzDb->MovePrior(*VoucherTable);
    // Bof after the move means there was no earlier row; MoveFirst puts the table back on the
    // first one. bbnKerKovClick does the same with Eof at the other end.
    if (VoucherTable->Bof()) {
        ShowMessageKind(QStringLiteral("Nincs több adat!"), kMsgWarning);
        frmPenzDb->MoveFirst(*VoucherTable);
    }
}

void TfrmBizbe::bbnKerKovClick()
{
    frmPenzDb->MoveNext(*VoucherTable);
    if (VoucherTable->Eof()) {
        ShowMessageKind(QStringLiteral("Nincs több adat!"), kMsgWarning);
        frmPenzDb->MoveLast(*VoucherTable);
    }
}

void TfrmBizbe::bbnKerElsoClick() { frmPenzDb->MoveFirst(*VoucherTable); }

void TfrmBizbe::bbnKerUtolsoClick() { frmPenzDb->MoveLast(*VoucherTable); }

void TfrmBizbe::bbnKerOkClick()
{
    // One button serves both actions; DeleteMode, set from outside after StartBrowse, decides
    // which.
    if (DeleteMode)
        Delete();
    else
        Reverse();
}

void TfrmBizbe::Delete()
{
    // Read before the row goes, because the table is positioned by this number after the deletion.
    const QString number = lblBizszam->text().trimmed();
    if (VoucherTable->IsEmpty())
        return;
    if (MessageBoxKind(QStringLiteral("Biztos hogy törlöd a \"%1\" számú bizonylatot?").arg(number), kMsgQuestion)
        != kAnswerYes)
        return;
    try {
        VoucherTable->Delete();
    } catch (const KarvoError&) {
        ShowMessageKind(QStringLiteral("A törlés művelet nem hajtható végre a következő táblán: ") + DatabaseName
                            + QStringLiteral(": ") + kVoucherTable,
                        kMsgError);
        return;
    }
    frmPenzDb->LocateSorted(*VoucherTable, QStringLiteral("bizszam"), number);
    // Deleting does not touch kovbe or kovki, so the operator is told to check the next number in
    // the settings.
    ShowPlainMessage(QStringLiteral("Ellenőrizd, javítsd a beállításokban a következő bizonylatszám adatot!"));
}

// Prepares a counter-voucher from the current row and leaves that row as it is. Nothing is stored
// yet: the form turns into an entry form, and the operator stores the new voucher with bbnOk like
// any other.
void TfrmBizbe::Reverse()
{
    TUniSQLTable& table = *VoucherTable;
    if (table.IsEmpty())
        return;
    const QString number = table.FieldByName(QStringLiteral("bizszam")).AsString();
    if (MessageBoxKind(QStringLiteral("Biztos hogy stornírozza a \"%1\" számú bizonylatot?").arg(number.trimmed()),
                       kMsgQuestion)
        != kAnswerYes)
        return;
    // Keeps the browse buttons from moving the table off the new row while it is being entered.
    pnlBottom->setEnabled(false);
    auto text = [&table](const QString& name) { return table.FieldByName(name).AsString(); };
    // All values are copied out first, because the appended blank row becomes the current one and
    // the old fields can no longer be read.
    const QString kind = text(QStringLiteral("kibe"));
    const QString nev = text(QStringLiteral("nev"));
    const QString szoveg1 = text(QStringLiteral("szoveg1"));
    const QString szoveg2 = text(QStringLiteral("szoveg2"));
    const QString szoveg3 = text(QStringLiteral("szoveg3"));
    double amounts[3];
    for (int i = 0; i < 3; ++i)
        amounts[i] = table.FieldByName(QStringLiteral("osszeg%1").arg(i + 1)).AsFloat();
    const double total = table.FieldByName(QStringLiteral("osszeg")).AsFloat();
    DeleteMode = false;
    ClearFields();
    AppendBlankVoucher();
    Mode = 3;
    // The opposite kind with the same amounts evens out the original: an income of 1000 is met by
    // an expense of 1000.
    cmbTipus->setCurrentIndex(kind != kExpenseKind ? 1 : 0);
    edtPartner->setEditText(nev);
    SetMaskedText(*edtBizszam[0], m_bizszamMask, szoveg1.left(12));
    // Gives, for example, "000057 STORNOJA " followed by the first line of the original; the box's
    // maximum length cuts off what does not fit.
    edtSzoveg[0]->setText(number + QStringLiteral(" STORNOJA ") + szoveg1);
    // Lines 2 and 3 as showing the row gives them, so an external number
    // is not put in front of the text a second time.
    const QString lines[2] = {szoveg2, szoveg3};
    for (int i = 1; i < 3; ++i) {
        const QString& line = lines[i - 1];
        if (UsesExternalNumbers()) {
            SetMaskedText(*edtBizszam[i], m_bizszamMask, line.left(12));
            edtSzoveg[i]->setText(line.mid(12, 28));
        } else {
            edtSzoveg[i]->setText(line);
        }
    }
    for (int i = 0; i < 3; ++i)
        ceOsszeg[i]->SetValue(amounts[i]);
    ceOsszesen->SetValue(total);
    dteDate->SetValue(Today());
    bbnMegse->show();
    bbnOk->show();
    bbnOk->setDefault(true);
    Panel1->show();
    // Setting the index from code does not send the activated signal, so colours and number are
    // renewed by hand. Mode is already 3, so the next numbers are read afresh.
    cmbTipusChange();
    SetMaskedText(*medMellek, m_mellekMask, QStringLiteral("0"));
    // The balance must be renewed before OsszegExit, which compares the total with it.
    ShowBalance(false, false);
    OsszegExit();
    SetBusy(pnlTop, false);
    cmbTipus->setFocus();
    lblStorno->hide();
}

// Sorts by the clicked column by reopening the table with that field as its index. The table keeps
// the order, so a form opened later finds it in TakeTableOrder.
void TfrmBizbe::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= kSortableColumns)
        return;
    std::vector<GridColumn> columns = DBGrid1->gridModel().Columns();
    // The old star goes before the new one is set, so clicking the current sort column again
    // leaves it marked.
    columns.at(SortColumn).title = UnmarkedTitle(columns.at(SortColumn));
    SortColumn = column;
    VoucherTable->Close();
    VoucherTable->SetIndexFields(columns.at(column).fieldName);
    VoucherTable->Open();
    MarkSortColumn(columns.at(column));
    DBGrid1->SetColumns(columns);
}

void TfrmBizbe::TakeTableOrder()
{
    // Column 0 stands when no other sortable column matches the table's index field; its title
    // gets no star here.
    SortColumn = 0;
    if (!VoucherTable)
        return;
    std::vector<GridColumn> columns = DBGrid1->gridModel().Columns();
    for (int i = 1; i < kSortableColumns && i < int(columns.size()); ++i) {
        if (columns.at(i).fieldName.compare(VoucherTable->IndexFields().trimmed(), Qt::CaseInsensitive) == 0) {
            SortColumn = i;
            MarkSortColumn(columns.at(i));
            DBGrid1->SetColumns(columns);
            return;
        }
    }
}

void TfrmBizbe::SortByNumber()
{
    // Does nothing when the order is already by number, which spares closing and reopening the
    // table.
    if (SortColumn != 0)
        DBGrid1TitleClick(0);
}

void TfrmBizbe::PrepareSearch(TfrmKeres& dialog) const
{
    // The search runs in the column the grid is sorted by; the dialog shows its title without the
    // star.
    const GridColumn& column = DBGrid1->gridModel().Columns().at(SortColumn);
    dialog.lblBizszam->setText(UnmarkedTitle(column));
    dialog.SearchColumn = column.fieldName.toUpper();
}

void TfrmBizbe::bbnKeresesClick() { RunSearchDialog(); }

void TfrmBizbe::RunSearchDialog()
{
    TfrmKeres* dialog = PrepareSearchDialog();
    PrepareSearch(*dialog);
    // The grid and the scroll event are detached so that the dialog's moves in the table do not
    // redraw the form row by row.
    DataSetEvent scroll = VoucherTable->AfterScroll;
    VoucherTable->AfterScroll = nullptr;
    m_dsPenztar->SetDataSet(nullptr);
    struct Reattach {
        TfrmBizbe* form;
        DataSetEvent scroll;
        ~Reattach()
        {
            VoucherTable->AfterScroll = scroll;
            form->m_dsPenztar->SetDataSet(VoucherTable);
            // The moves went unseen, so the row reached is shown now. The guard is needed because
            // an exception leaving a destructor would end the program.
            RunGuarded([this] { form->bizonyBe(); });
        }
    } reattach{this, scroll};
    dialog->exec();
}

// Reads the partner list again on each entry, so new partners appear. Clearing the box also
// empties its text, so what was typed is saved first and put back at the end.
void TfrmBizbe::edtPartnerEnter()
{
    TUniSQLQuery partners;
    partners.SetDatabase(&frmPenzDb->dbLodrim);
    partners.SetSQL({QStringLiteral("select PAZON, PNEV1 from partner order by PNEV1")});
    partners.Open();
    const QString typed = edtPartner->currentText();
    edtPartner->clear();
    for (partners.First(); !partners.Eof(); partners.Next())
        edtPartner->addItem(partners.FieldByName(QStringLiteral("PNEV1")).AsString());
    partners.Close();
    edtPartner->setEditText(typed);
}

// Opens the partner form and waits until it is closed, though it is an ordinary window and not a
// modal dialog. The choice arrives through the shared ChosenPartner.
void TfrmBizbe::spbPartnerClick()
{
    QMdiSubWindow* own = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = own ? own->mdiArea() : nullptr;
    QPointer<TFormPartnerek> chooser = new TFormPartnerek;
    if (area) {
        chooser->ShowInMdiArea(area);
    } else {
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->show();
    }
    chooser->OpenTable();
    chooser->SetPartnerSelectMode();
    // The QPointer turns null when the chooser is destroyed, which ends the wait; a request to end
    // the program ends it as well.
    while (chooser && !TerminateRequested()) {
        QEventLoop loop;
        // Queued, so that quit is delivered inside exec and the loop does end.
        connect(chooser.data(), &QObject::destroyed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    if (own)
        own->showMaximized();
    // Leaving the chooser without a choice keeps what was typed.
    if (!ChosenPartner.PAZON.isEmpty() || !ChosenPartner.PNEV1.isEmpty()) {
        edtPartner->setEditText(ChosenPartner.PNEV1);
        WarnCutPartnerName(ChosenPartner.PNEV1);
    }
    edtPartner->setFocus();
}

// Needs the full name, as the box would return it already cut. With a limit of 30, a name of 34
// characters brings the message with its first 30.
void TfrmBizbe::WarnCutPartnerName(const QString& name)
{
    const int limit = edtPartner->lineEdit()->maxLength();
    if (name.size() <= limit)
        return;
    ShowMessageKind(QStringLiteral("A partner neve hosszabb a bizonylaton tárolható %1 karakternél; a bizonylatra "
                                   "ennyi kerül: \"%2\"")
                        .arg(limit)
                        .arg(name.left(limit)),
                    kMsgWarning);
}

void TfrmBizbe::FormShortCut(FormKey& key)
{
    const bool searchVisible = frmKeres && frmKeres->isVisible();
    // The keypad modifier is let through so that the arrows, Home and End of the number pad work
    // too.
    if (key.modifiers != Qt::NoModifier && key.modifiers != Qt::KeypadModifier)
        return;
    if (key.key == Qt::Key_F2 && (key.target == edtPartner || key.target == edtPartner->lineEdit())) {
        spbPartnerClick();
        key.handled = true;
        return;
    }
    // The browse keys work in mode 1, and in other modes just while the search window is open;
    // otherwise they stay with the control that has the focus.
    if (!pnlBottom->isVisible() || (Mode != 1 && !searchVisible))
        return;
    QPushButton* press = nullptr;
    switch (key.key) {
    case Qt::Key_Home: press = bbnKerElso; break;
    case Qt::Key_End: press = bbnKerUtolso; break;
    case Qt::Key_Up: press = bbnKerElozo; break;
    case Qt::Key_Down: press = bbnKerKov; break;
    case Qt::Key_F7:
        if (!searchVisible)
            press = bbnKereses;
        break;
    case Qt::Key_Escape:
        // While the search window is open, Escape is not handled here and does not close the form.
        if (Mode == 1 && !searchVisible) {
            key.handled = true;
            close();
            return;
        }
        break;
    default: break;
    }
    // Marked as handled, so Home or an arrow does not also act in the focused control. click()
    // does nothing on a disabled button, as after Reverse has disabled the bottom panel.
    if (press) {
        key.handled = true;
        press->click();
    }
}

void TfrmBizbe::closeEvent(QCloseEvent* event)
{
    // The search dialog works on this form's table, so the form refuses to close under it while
    // browsing.
    if (frmKeres && frmKeres->isVisible() && Mode == 1) {
        event->ignore();
        return;
    }
    if (VoucherTable)
        VoucherTable->CancelPending();
    TfrmSblMdiChild::closeEvent(event);
}

bool TfrmBizbe::eventFilter(QObject* watched, QEvent* event)
{
    // Entering is the focus moving here from another control of the form;
    // the keyboard coming back from a box, a dialog or the drop-down list is not.
    if (event->type() == QEvent::FocusIn && (watched == cmbTipus || watched == edtPartner) &&
        FocusMovesWithinWindow(*static_cast<QFocusEvent*>(event))) {
        // Guarded, because an exception must not leave a Qt event handler. The focus event itself
        // is passed on below.
        if (watched == cmbTipus)
            RunGuarded([this] { cmbTipusChange(); });
        else
            RunGuarded([this] { edtPartnerEnter(); });
    } else if (event->type() == QEvent::KeyPress && watched == cmbTipus) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const QString typed = press->text().toUpper();
        // B selects income and K expense, and the focus moves on to the date. Returning true keeps
        // the key from the box's own search by letter.
        if (typed == u"B" || typed == u"K") {
            cmbTipus->setCurrentIndex(typed == u"B" ? 0 : 1);
            RunGuarded([this] { cmbTipusChange(); });
            dteDate->setFocus();
            return true;
        }
    }
    return TfrmSblMdiChild::eventFilter(watched, event);
}

} // namespace karvo
