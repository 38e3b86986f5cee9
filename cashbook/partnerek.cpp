/*
 * Shows the partner table in a grid with an edit panel below it, and lets the user add, change,
 * copy, delete, search, choose or import partners. The form is in one of two states: either the
 * grid and its commands are enabled, or the edit panel is. EditRecord switches between them and
 * waits in a nested event loop until a button handler sets Result. The edit fields are bound to
 * Table1 through m_source, while the code combos and the blocked label are matched to the row by
 * SyncCombos. A chosen partner is handed to the caller through the global ChosenPartner. The
 * import loads a file into a temporary table and replaces the partners only after a load without
 * errors or warnings.
 */
#include "cashbook/partnerek.h"

#include "cashbook/codelists.h"
#include "foundation/formcontrols.h"
#include "cashbook/partnercode.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "dbaccess/localfile.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/numericlimit.h"
#include "foundation/stilus.h"
#include "foundation/uzeno.h"
#include "platform/codec1250.h"
#include "platform/colors.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/dialogs.h"
#include "platform/exitservice.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

namespace karvo {

// Result of the selection mode: SetPartnerSelectMode empties it and BitBtnOKClick fills it, so it
// stays empty when the user leaves without choosing.
TChosenPartner ChosenPartner;
// Set by the constructor and cleared by the destructor of the form it points to; null while there
// is none.
TFormPartnerek* FormPartnerek = nullptr;

namespace {

const QString kPartnerTable = QStringLiteral("partner");
// The hyphen is for display: codes are stored as eight characters without it, and Search takes it
// out of typed text.
const QString kCodeMask = QStringLiteral(">cccccc-cc<;0;_");
constexpr int kHelpContext = 3700;
constexpr std::uint32_t kRed = 0x0000FF;

// The grid's columns, in the order of the table; a title click sorts.
const std::vector<GridColumn>& PartnerGridColumns()
{
    // The position in this list is the column number that SortBy and SortColumn use. PAZON has to
    // stay first, because OpenTable sorts by column 0 to get the order by code.
    static const std::vector<GridColumn> columns{
        {QStringLiteral("PAZON"), QStringLiteral("Kódszám"), 70},
        {QStringLiteral("PNEV1"), QStringLiteral("Név1"), 200},
        {QStringLiteral("PNEV2"), QStringLiteral("Név2"), 150},
        {QStringLiteral("BANK"), QStringLiteral("Bank"), 70},
        {QStringLiteral("BANKSZ1_1"), QStringLiteral("Bankszámla 1"), 150},
        {QStringLiteral("BANKSZ2"), QStringLiteral("Bankszámla 2"), 150},
        {QStringLiteral("BANKSZ3"), QStringLiteral("Bankszámla 3"), 150},
        {QStringLiteral("ADOSZAM_1"), QStringLiteral("Adó szám"), 100},
        {QStringLiteral("IRSZ"), QStringLiteral("Irszám."), 60},
        {QStringLiteral("ORSZAG"), QStringLiteral("Ország"), 50},
        {QStringLiteral("VAROS"), QStringLiteral("Település"), 150},
        {QStringLiteral("CIM"), QStringLiteral("Cím"), 200},
        {QStringLiteral("JELLEG"), QStringLiteral("Jelleg"), 50},
        {QStringLiteral("FIZMOD"), QStringLiteral("Fizmód"), 50},
        {QStringLiteral("HATIDO"), QStringLiteral("Fiz.hatidő"), 60},
        {QStringLiteral("PENZNEM"), QStringLiteral("Pénznem"), 60},
        {QStringLiteral("NYELV"), QStringLiteral("Nyelv"), 50},
        {QStringLiteral("MEGJ"), QStringLiteral("Megjegyzés"), 150},
        {QStringLiteral("AMENTES"), QStringLiteral("ÁFA mentes"), 70},
        {QStringLiteral("ALLAPOT"), QStringLiteral("Törölt"), 50}};
    return columns;
}

QStringList PartnerColumnNames()
{
    // Search passes these names along with the column it puts into its statement, so the list has
    // to cover every column that can be sorted by.
    QStringList names;
    for (const GridColumn& column : PartnerGridColumns())
        names << column.fieldName;
    return names;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w)
{
    // Level with the 21-pixel edit beside it.
    return PlaceLabel(parent, name, text, x, y + 3, w);
}

void Fill(QWidget* widget, std::uint32_t stored)
{
    // Without this flag a plain child widget leaves its background to the parent, and the palette
    // colour set below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorFromStored(stored));
    widget->setPalette(palette);
}

// Takes the table's data source away from the controls for a while: a walk
// through the rows repaints nothing.
class DetachedSource {
public:
    DetachedSource(DataSource& source, DataSet& dataSet) : m_source(source), m_dataSet(dataSet)
    {
        // The table itself stays open and can be moved; the bound controls just have nothing to
        // follow until the destructor connects it again. Both references must outlive this object.
        m_source.SetDataSet(nullptr);
    }
    ~DetachedSource() { m_source.SetDataSet(&m_dataSet); }
    // A copy would connect the source again at its own end, while the first object still relies on
    // it being detached.
    DetachedSource(const DetachedSource&) = delete;
    DetachedSource& operator=(const DetachedSource&) = delete;

private:
    DataSource& m_source;
    DataSet& m_dataSet;
};

using RunStatement = std::function<void(const QString&)>;

void RunQuietly(const RunStatement& run, const QString& statement)
{
    // This runs in destructors, where an exception that escapes would end the program. Only
    // KarvoError is swallowed here.
    try {
        run(statement);
    } catch (const KarvoError&) {
        // What is already on its way out is the failure to report.
    }
}

// The partners become the rows of the temporary table partner_atvetel, all
// of them or none: in one transaction where the table keeps them, else
// through a copy that takes the table's place by one RENAME.
void ReplacePartners(TUniSQLDatabase& database, const RunStatement& run)
{
    // The rows can be exchanged in place only if the table takes part in transactions; otherwise a
    // failure after the delete would leave the table without its partners.
    if (TransactionalTables(database, {QStringLiteral("partner")})) {
        run(QStringLiteral("start transaction"));
        // Stays false until the commit has returned, so an exception from the delete, the insert
        // or the commit itself leads to a rollback in the destructor below.
        bool committed = false;
        struct Rollback {
            const RunStatement& run;
            const bool& committed;
            ~Rollback()
            {
                if (!committed)
                    RunQuietly(run, QStringLiteral("rollback"));
            }
        } rollback{run, committed};
        // A delete can be rolled back together with the insert, whereas a truncate would commit at
        // once in MySQL.
        run(QStringLiteral("delete from partner"));
        run(QStringLiteral("insert into partner select * from partner_atvetel"));
        run(QStringLiteral("commit"));
        committed = true;
        return;
    }
    // Names of this session's own, so two copies never meet.
    TUniSQLQuery session;
    session.SetDatabase(&database);
    // The server gives each open connection its own number. For connection 42 the tables below are
    // partner_uj_42 and partner_regi_42.
    session.SetSQL({QStringLiteral("select connection_id()")});
    session.Open();
    const QString id = QString::number(session.Fields(0).AsInteger());
    session.Close();
    const QString staged = QStringLiteral("partner_uj_") + id;
    const QString replaced = QStringLiteral("partner_regi_") + id;
    // Set up before the first table is created, so it also tidies up after a failure halfway.
    // After a successful rename the staged name no longer exists and the old partners are dropped
    // under the replaced name; after a failed one the staged copy goes and partner is untouched.
    struct DropLeftovers {
        const RunStatement& run;
        QString staged;
        QString replaced;
        ~DropLeftovers()
        {
            RunQuietly(run, QStringLiteral("drop table if exists ") + staged);
            RunQuietly(run, QStringLiteral("drop table if exists ") + replaced);
        }
    } leftovers{run, staged, replaced};
    // Connection numbers start again with the server, so a table of this name can be left from an
    // earlier session.
    run(QStringLiteral("drop table if exists ") + staged);
    // LIKE takes over the columns and indexes, so the copy can stand in for partner with the same
    // keys.
    run(QStringLiteral("create table ") + staged + QStringLiteral(" like partner"));
    run(QStringLiteral("insert into ") + staged + QStringLiteral(" select * from partner_atvetel"));
    // Both renames are in one statement, which MySQL carries out as a whole: other stations see
    // either the old or the new table, never a moment without partner.
    run(QStringLiteral("rename table partner to ") + replaced + QStringLiteral(", ") + staged
        + QStringLiteral(" to partner"));
}

} // namespace

// --- The search dialog -----------------------------------------------------

TfrmPartnerKeres::TfrmPartnerKeres(QWidget* parent) : TfrmSblDialog(parent)
{
    // The label beside the input starts empty; BtnKeresClick puts in the title of the sorted
    // column and the value of the current row before it shows the dialog.
    setObjectName(QStringLiteral("frmPartnerKeres"));
    setWindowTitle(QStringLiteral("Keresés"));
    setFixedSize(320, 120);
    lblTitle = MakeLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Keresés"), 12, 6, 200);
    lblKeres = MakeLabel(this, QStringLiteral("lblKeres"), {}, 12, 36, 100);
    edtKeres = new QLineEdit(this);
    edtKeres->setObjectName(QStringLiteral("edtKeres"));
    edtKeres->setGeometry(116, 36, 190, 21);
    bbnOk = PlaceButton(this, QStringLiteral("bbnOk"), QStringLiteral("&Rendben"), 60, 80, 100);
    bbnOk->setDefault(true);
    SetButtonModalResult(bbnOk, mrOk);
    bbnMegse = PlaceButton(this, "bbnMegse", QStringLiteral("&Mégsem"), 170, 80, 100);
    SetCancelButton(bbnMegse, true);
    SetButtonModalResult(bbnMegse, mrCancel);
    FormCreate();
}

void TfrmPartnerKeres::showEvent(QShowEvent* event)
{
    // The whole text is selected, so typing replaces the value offered from the current row.
    TfrmSblDialog::showEvent(event);
    edtKeres->setFocus();
    edtKeres->selectAll();
}

// --- The partner form ------------------------------------------------------

TFormPartnerek::TFormPartnerek(QWidget* parent) : TfrmSblMdiChild(parent)
{
    setObjectName(QStringLiteral("FormPartnerek"));
    setWindowTitle(QStringLiteral("Partnerek"));
    FormPartnerek = this;
    // The table and the data source have to exist before BuildControls, which binds the grid and
    // the edit fields to m_source.
    Table1 = std::make_unique<TUniSQLTable>();
    Table1->SetDatabase(&frmPenzDb->dbLodrim);
    Table1->SetTablename(kPartnerTable);
    Table1->SetIndexFields(QStringLiteral("PAZON"));
    // The combos are not bound to the data source, so they are matched to the row after every
    // move. The same handler is used after opening, when a row is shown without the user having
    // moved.
    Table1->AfterScroll = [this](DataSet&) { RunGuarded([this] { SyncCombos(); }); };
    Table1->AfterOpen = Table1->AfterScroll;
    m_source = std::make_unique<DataSource>(Table1.get());
    BuildControls();

    FormEvents* events = FormEvents::Of(this);
    // The handler already installed is copied before it is replaced, and is called for keys that
    // FormShortCut leaves unhandled. Capturing it by value is needed, since the next line
    // overwrites the original.
    FormEvents::ShortCutHandler hook = events->onShortCut;
    events->onShortCut = [this, hook](FormKey& key) {
        FormShortCut(key);
        if (!key.handled && hook)
            hook(key);
    };

    SetHelpContext(this, 10010);
    SetHelpContextAll(this, kHelpContext);
    SetHelpContext(this, 10010);
    lblTiltott->clear();
    // The list files are made sure of before the loop below reads them into the combos.
    for (const QString& file : {kLanguageListFile, kCountryListFile, kCurrencyListFile, kPaymentListFile})
        EnsureCodeList(file);
    // DBComboBox5 is left out because it has no list file; its fixed lines are added after the
    // loop.
    for (const CodeCombo& combo : m_combos) {
        if (combo.box == DBComboBox5)
            continue;
        const QString file = combo.box == DBComboBox1   ? kPaymentListFile
                             : combo.box == DBComboBox2 ? kCurrencyListFile
                             : combo.box == DBComboBox3 ? kCountryListFile
                                                        : kLanguageListFile;
        combo.box->addItems(ReadCodeList(file));
    }
    // The empty last line is the choice for a partner marked neither as customer nor as supplier.
    DBComboBox5->addItems({QStringLiteral("V   Vevő"), QStringLiteral("S   Szállító"), QString()});
}

TFormPartnerek::~TFormPartnerek()
{
    // The controls go before the table and its data source.
    m_source->SetDataSet(nullptr);
    Table1->CancelPending();
    // A form created later has put itself into the global pointer, and the end of an older one
    // must not clear that.
    if (FormPartnerek == this)
        FormPartnerek = nullptr;
}

void TFormPartnerek::BuildControls()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setGeometry(0, 0, 696, 22);
    mniPatvetel = MainMenu1->addAction(QStringLiteral("&Partner átvétel"));
    mniPatvetel->setObjectName(QStringLiteral("mniPatvetel"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 22, 696, 190);
    DBGrid1 = new DBGrid(Panel2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(4, 4, 688, 182);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->SetColumns(PartnerGridColumns());
    DBGrid1->SetDataSource(m_source.get());

    PanelAlso = new QFrame(this);
    PanelAlso->setObjectName(QStringLiteral("PanelAlso"));
    PanelAlso->setGeometry(0, 212, 696, 230);
    PanelAlso->setFrameShape(QFrame::Panel);
    QWidget* p = PanelAlso;
    // Shared by both helpers below, so the labels are numbered through in the order the fields are
    // created.
    int labelNo = 1;
    auto edit = [&](DBEdit*& target, const char* name, const QString& field, const QString& caption, int x, int y,
                    int w, int labelWidth = 80) {
        MakeLabel(p, QStringLiteral("Label%1").arg(labelNo++), caption, x, y, labelWidth);
        target = new DBEdit(p);
        target->setObjectName(QString::fromLatin1(name));
        target->setGeometry(x + labelWidth + 4, y, w, 21);
        target->SetDataSource(m_source.get());
        target->SetDataField(field);
    };
    auto combo = [&](QComboBox*& target, const char* name, const QString& field, int width, const QString& caption,
                     int x, int y, int w, int labelWidth = 80) {
        MakeLabel(p, QStringLiteral("Label%1").arg(labelNo++), caption, x, y, labelWidth);
        target = new QComboBox(p);
        target->setObjectName(QString::fromLatin1(name));
        target->setGeometry(x + labelWidth + 4, y, w, 21);
        // Being in this list is what ties a combo to its field: SyncCombos shows the field's code,
        // and CodeChosen stores the chosen one cut by this width.
        m_combos.push_back({target, field, width});
    };
    edit(DBEdit1, "DBEdit1", QStringLiteral("PAZON"), QStringLiteral("Kódszám:"), 8, 8, 80);
    DBEdit1->SetEditMask(kCodeMask);
    chbTiltott = new DBCheckBox(p);
    chbTiltott->setObjectName(QStringLiteral("chbTiltott"));
    chbTiltott->setText(QStringLiteral("Tiltott"));
    chbTiltott->setGeometry(200, 8, 80, 21);
    chbTiltott->SetDataSource(m_source.get());
    chbTiltott->SetDataField(QStringLiteral("ALLAPOT"));
    chbTiltott->SetValueChecked(QStringLiteral("T"));
    // Two values stand for a partner that is not blocked: E, which an insert stores, and N, which
    // a new variant gets.
    chbTiltott->SetValueUnchecked(QStringLiteral("E;N"));
    lblTiltott = MakeLabel(p, QStringLiteral("lblTiltott"), QStringLiteral("Tiltott"), 290, 8, 100);
    QFont bold = lblTiltott->font();
    bold.setBold(true);
    lblTiltott->setFont(bold);
    edit(DBEdit2, "DBEdit2", QStringLiteral("PNEV1"), QStringLiteral("Név1:"), 8, 34, 300);
    edit(DBEdit3, "DBEdit3", QStringLiteral("PNEV2"), QStringLiteral("Név2:"), 8, 60, 300);
    edit(DBEdit10, "DBEdit10", QStringLiteral("IRSZ"), QStringLiteral("Irszám.:"), 8, 86, 70);
    edit(DBEdit11, "DBEdit11", QStringLiteral("VAROS"), QStringLiteral("Település:"), 166, 86, 162, 60);
    edit(DBEdit12, "DBEdit12", QStringLiteral("CIM"), QStringLiteral("Cím:"), 8, 112, 300);
    combo(DBComboBox3, "DBComboBox3", QStringLiteral("ORSZAG"), 2, QStringLiteral("Ország:"), 8, 138, 150);
    combo(DBComboBox4, "DBComboBox4", QStringLiteral("NYELV"), 2, QStringLiteral("Nyelv:"), 246, 138, 108, 40);
    edit(DBEdit13, "DBEdit13", QStringLiteral("MEGJ"), QStringLiteral("Megjegyzés:"), 8, 164, 300);
    edit(DBEdit4, "DBEdit4", QStringLiteral("ADOSZAM_1"), QStringLiteral("Adó szám:"), 412, 8, 186);
    edit(DBEdit5, "DBEdit5", QStringLiteral("BANK"), QStringLiteral("Bank:"), 412, 34, 186);
    edit(DBEdit6, "DBEdit6", QStringLiteral("BANKSZ1_1"), QStringLiteral("Bankszámla 1:"), 412, 60, 186);
    edit(DBEdit7, "DBEdit7", QStringLiteral("BANKSZ2"), QStringLiteral("Bankszámla 2:"), 412, 86, 186);
    edit(DBEdit8, "DBEdit8", QStringLiteral("BANKSZ3"), QStringLiteral("Bankszámla 3:"), 412, 112, 186);
    combo(DBComboBox5, "DBComboBox5", QStringLiteral("JELLEG"), 2, QStringLiteral("Jelleg:"), 412, 138, 186);
    combo(DBComboBox1, "DBComboBox1", QStringLiteral("FIZMOD"), 2, QStringLiteral("Fizmód:"), 412, 164, 186);
    edit(DBEdit9, "DBEdit9", QStringLiteral("HATIDO"), QStringLiteral("Fiz.hatidő:"), 412, 190, 50);
    // The range is that of a 16-bit integer. A validator still lets unfinished input such as a
    // lone minus sign stand, so BtnOK2Click checks the text again before storing.
    DBEdit9->setValidator(new QIntValidator(-32768, 32767, DBEdit9));
    combo(DBComboBox2, "DBComboBox2", QStringLiteral("PENZNEM"), 3, QStringLiteral("Pénznem:"), 556, 190, 68, 54);
    BtnOK2 = PlaceButton(p, "BtnOK2", QStringLiteral("&Rendben"), 92, 196, 100);
    BtnCancel2 = PlaceButton(p, "BtnCancel2", QStringLiteral("&Mégsem"), 200, 196, 100);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 442, 696, 38);
    BitBtnOK = PlaceButton(Panel1, "BitBtnOK", QStringLiteral("Választ"), 4, 6, 80);
    BitBtnMod = PlaceButton(Panel1, "BitBtnMod", QStringLiteral("F4 Módosit"), 88, 6, 90);
    BitBtnInsert = PlaceButton(Panel1, "BitBtnInsert", QStringLiteral("Insert Felvitel"), 182, 6, 100);
    BitBtnDel = PlaceButton(Panel1, "BitBtnDel", QStringLiteral("DEL Törlés"), 286, 6, 90);
    BtnKeres = PlaceButton(Panel1, "BtnKeres", QStringLiteral("F7 Keres"), 380, 6, 80);
    BtnValtozat = PlaceButton(Panel1, "BtnValtozat", QStringLiteral("&Valtozat"), 464, 6, 80);
    btnCancel = PlaceButton(Panel1, "btnCancel", QStringLiteral("&Kilép"), 610, 6, 80);
    // Choosing is off by default; SetPartnerSelectMode shows and enables the button. Double click
    // and Enter test the same two states before they choose.
    BitBtnOK->hide();
    BitBtnOK->setEnabled(false);
    SetCancelButton(btnCancel, true);

    // Qt does not support exceptions that pass through its event loop, so handlers that work on
    // the database are wrapped in Guarded.
    connect(BitBtnOK, &QPushButton::clicked, this, Guarded([this] { BitBtnOKClick(); }));
    connect(BitBtnMod, &QPushButton::clicked, this, Guarded([this] { BitBtnModClick(); }));
    connect(BitBtnInsert, &QPushButton::clicked, this, Guarded([this] { BitBtnInsertClick(); }));
    connect(BitBtnDel, &QPushButton::clicked, this, Guarded([this] { BitBtnDelClick(); }));
    connect(BtnKeres, &QPushButton::clicked, this, Guarded([this] { BtnKeresClick(); }));
    connect(BtnValtozat, &QPushButton::clicked, this, Guarded([this] { BtnValtozatClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(BtnOK2, &QPushButton::clicked, this, Guarded([this] { BtnOK2Click(); }));
    connect(BtnCancel2, &QPushButton::clicked, this, Guarded([this] { BtnCancel2Click(); }));
    connect(mniPatvetel, &QAction::triggered, this, Guarded([this] { mniPatvetelClick(); }));
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Guarded([this](int column) { SortBy(column); }));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, Guarded([this] {
                if (BitBtnOK->isVisible() && BitBtnOK->isEnabled())
                    BitBtnOKClick();
            }));
    for (const CodeCombo& combo : m_combos) {
        QComboBox* box = combo.box;
        // The activated signal comes from a choice by the user, not from setCurrentIndex.
        // SyncCombos can therefore set the combos during a move without writing anything back to
        // the row.
        connect(box, &QComboBox::activated, this, Guarded([this, box](int) {
                    for (const CodeCombo& c : m_combos)
                        if (c.box == box)
                            CodeChosen(c);
                }));
    }
    connect(chbTiltott, &QCheckBox::clicked, this, Guarded([this] { ShowBlocked(); }));
}

void TFormPartnerek::showEvent(QShowEvent* event)
{
    TfrmSblMdiChild::showEvent(event);
    // Show events come again whenever the form is shown anew; colours, locking and menu are set up
    // on the first one only.
    if (m_activated)
        return;
    m_activated = true;
    RunGuarded([this] { FormActivate(); });
}

void TFormPartnerek::FormActivate()
{
    const auto background = std::uint32_t(StyleSettings.NormalColor);
    const auto text = std::uint32_t(StyleSettings.NormalTextColor);
    SetupForm(this, background, text);
    BtnOK2->setText(StyleSettings.CrTab == 1 ? QStringLiteral("F9 Rendben") : QStringLiteral("&Rendben"));
    Fill(Panel2, background);
    Fill(PanelAlso, background);
    SetTextColor(PanelAlso, text);
    // The form starts in the browsing state, with the grid enabled and the edit panel locked.
    LockEditPanel(true);
    const bool takeover = !SuiteProgramPath.trimmed().isEmpty();
    mniPatvetel->setVisible(takeover);
    // Without its one item the menu bar would stand empty above the grid.
    MainMenu1->setVisible(takeover);
    // Hiding the menu bar changes the layout without a change of the form's size, so the layout is
    // worked out again by hand. The null event tells resizeEvent to skip the base class.
    resizeEvent(nullptr);
    DBGrid1->setFocus();
}

void TFormPartnerek::resizeEvent(QResizeEvent* event)
{
    if (event)
        TfrmSblMdiChild::resizeEvent(event);
    const int w = width();
    MainMenu1->resize(w, MainMenu1->height());
    // isVisibleTo answers for the menu bar's own setting even while the form is not yet on screen,
    // when isVisible would be false.
    const int top = MainMenu1->isVisibleTo(this) ? MainMenu1->height() : 0;
    const int below = PanelAlso->height() + Panel1->height();
    // The grid panel takes what the fixed panels leave. At a height of 480 with the menu shown
    // that is 480 - 22 - 268 = 190, and 212 without the menu; below 60 it no longer shrinks.
    Panel2->setGeometry(0, top, w, std::max(60, height() - top - below));
    DBGrid1->resize(std::max(0, Panel2->width() - 8), std::max(0, Panel2->height() - 8));
    // QRect's bottom is the last row inside the rectangle, so the next panel starts one pixel
    // further down.
    PanelAlso->setGeometry(0, Panel2->geometry().bottom() + 1, w, PanelAlso->height());
    Panel1->setGeometry(0, PanelAlso->geometry().bottom() + 1, w, Panel1->height());
}

void TFormPartnerek::OpenTable()
{
    // Closing first makes SortBy take its opening branch, so the rows are read afresh in the order
    // of PAZON.
    if (Table1->Active())
        Table1->Close();
    SortColumn = -1;
    SortBy(0);
}

void TFormPartnerek::SetPartnerSelectMode()
{
    // An earlier choice is wiped, so a caller that finds an empty code knows that nothing was
    // chosen this time.
    ChosenPartner = TChosenPartner{};
    BitBtnOK->show();
    BitBtnOK->setEnabled(true);
    BitBtnOK->setDefault(true);
}

void TFormPartnerek::SortBy(int column)
{
    // Works on a copy of the columns, which SetColumns hands back to the grid once the titles are
    // changed.
    std::vector<GridColumn> columns = DBGrid1->gridModel().Columns();
    if (column < 0 || column >= int(columns.size()))
        return;
    // The asterisk marks the sorted column. It is taken off the old column before the new one gets
    // it, so a second click on the same title leaves one: "Név1*" becomes "Név1" and then "Név1*"
    // again.
    if (SortColumn >= 0 && columns.at(size_t(SortColumn)).title.endsWith(u'*'))
        columns.at(size_t(SortColumn)).title.chop(1);
    SortColumn = column;
    columns.at(size_t(column)).title += u'*';
    DBGrid1->SetColumns(columns);
    Table1->SetIndexFields(columns.at(size_t(column)).fieldName);
    // An open table keeps its current row across the new order; a closed one, as after OpenTable,
    // is opened here.
    if (Table1->Active())
        Table1->RefreshKeepPosition();
    else
        Table1->Open();
}

// --- Showing a row ---------------------------------------------------------

void TFormPartnerek::SyncCombos()
{
    // A row being inserted counts as well, because the first partner of an empty table has to show
    // its default codes while the table still holds no row.
    const bool open = Table1->Active() && (!Table1->IsEmpty() || Table1->State() == DataSetState::Insert);
    for (const CodeCombo& combo : m_combos) {
        QStringList lines;
        for (int i = 0; i < combo.box->count(); ++i)
            lines << combo.box->itemText(i);
        // Index -1 leaves the combo blank when there is no row to show.
        combo.box->setCurrentIndex(
            open ? CodeListLineFor(lines, Table1->FieldByName(combo.field).AsString()) : -1);
    }
    ShowBlocked();
}

void TFormPartnerek::ShowBlocked()
{
    // The label follows the field's value and not the check box, so it is right after a move as
    // well as after a click.
    const bool open = Table1->Active() && (!Table1->IsEmpty() || Table1->State() == DataSetState::Insert);
    const bool blocked = open && Table1->FieldByName(QStringLiteral("ALLAPOT")).AsString() == u"T";
    lblTiltott->setText(blocked ? QStringLiteral("Tiltott") : QString());
}

void TFormPartnerek::CodeChosen(const CodeCombo& combo)
{
    // Outside an insert or a change there is no row buffer to write to, so the choice is ignored.
    if (Table1->State() != DataSetState::Insert && Table1->State() != DataSetState::Edit)
        return;
    Table1->FieldByName(combo.field).SetAsString(CodeOfLine(combo.box->currentText(), combo.width));
}

// --- The edit panel --------------------------------------------------------

void TFormPartnerek::LockEditPanel(bool locked)
{
    // Direct children are enough: the inner widgets of a combo or an edit follow their parent.
    // Labels are left alone, so the captions do not turn grey.
    for (QWidget* control : PanelAlso->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(control))
            control->setEnabled(!locked);
    lblTiltott->setEnabled(true);
    SetTextColor(lblTiltott, kRed);
    // The rest of the form is enabled exactly when the edit panel is locked. This keeps a second
    // command from starting while EditRecord is still waiting in its loop.
    Panel2->setEnabled(locked);
    Panel1->setEnabled(locked);
    mniPatvetel->setEnabled(locked);
    // Enter and Esc change sides with the lock: during an edit they belong to the buttons of the
    // edit panel, otherwise to those of the bottom row.
    BtnOK2->setDefault(!locked);
    BitBtnOK->setDefault(locked && BitBtnOK->isVisible());
    SetCancelButton(BtnCancel2, !locked);
    SetCancelButton(btnCancel, locked);
}

int TFormPartnerek::EditRecord(EditKind kind)
{
    // The caller has already put the table into insert or edit state. BtnOK2Click reads the kind
    // to decide which checks apply.
    m_editKind = kind;
    // Has to be set before the loop starts; a result left from the previous edit would end the
    // wait at once.
    Result = Editing;
    m_editing = true;
    LockEditPanel(false);
    // Comes after the unlocking, which enables every field. The code of a stored partner cannot be
    // altered here, and for that reason a change needs no check for a duplicate code.
    if (kind == EditKind::Change)
        DBEdit1->setEnabled(false);
    SyncCombos();
    if (kind == EditKind::Change)
        DBEdit2->setFocus();
    else
        DBEdit1->setFocus();
    QEventLoop loop;
    QPointer<TFormPartnerek> self(this);
    // Sleeps until events arrive, then looks at Result again. A button handler that leaves it at
    // Editing, for instance after a refused code, keeps the panel open.
    while (self && Result == Editing && !TerminateRequested())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    // The form can be destroyed by an event handled in the loop; from then on no member may be
    // touched.
    if (!self)
        return Dropped;
    m_editing = false;
    LockEditPanel(true);
    // Still Editing if the wait ended because the program is terminating.
    return Result;
}

bool TFormPartnerek::CodeAccepted()
{
    // Also catches the empty proposal that NextPartnerCode gives when the numbers are used up.
    const QString code = DBEdit1->StoredText().trimmed();
    if (code.isEmpty()) {
        ShowErrorBox(QStringLiteral("A partnerkódot kötelező megadni!"), QStringLiteral("HIBA!"));
        DBEdit1->setFocus();
        return false;
    }
    // Runs twice per store, before the lock and under it, so the message goes through
    // TellAfterUnlock instead of a box opened directly.
    if (PartnerCodeTaken(frmPenzDb->dbLodrim, code)) {
        TellAfterUnlock(QStringLiteral("Már van ilyen kódszámú Partner!"), kMsgError);
        DBEdit2->setFocus();
        return false;
    }
    return true;
}

bool TFormPartnerek::NameAccepted()
{
    // Byte order: a name beginning with a blank or anything below "0" is empty.
    if (ToCp1250(DBEdit2->StoredText()) > QByteArrayLiteral("0"))
        return true;
    // An empty text, " Kft" and a lone "0" end up here; "1. bolt" and a name starting with "Á" are
    // greater than "0" and pass.
    ShowMessageKind(QStringLiteral("Partner név 1. sora nem lehet üres!"), kMsgError);
    DBEdit2->setFocus();
    return false;
}

void TFormPartnerek::BtnOK2Click()
{
    // Moves the focus out of the field being typed in before its value is checked and stored,
    // which matters when the button is triggered by Enter.
    BtnOK2->setFocus();
    const QString refusal = NumericTextRefusal(QStringLiteral("Fiz.hatidő"), DBEdit9->text(), SmallIntLimit());
    if (!refusal.isEmpty()) {
        ShowMessageKind(refusal, kMsgError);
        DBEdit9->setFocus();
        return;
    }
    if (m_editKind == EditKind::Change) {
        try {
            Table1->Post();
        } catch (const KarvoError&) {
            // Puts the table back to browsing before the panel is locked again. The exception is
            // passed on so that the failure is still reported.
            Table1->Cancel();
            Result = Dropped;
            throw;
        }
        Result = Accepted;
        return;
    }
    // The first round runs without the lock, so ordinary mistakes are reported while other
    // stations can go on working.
    if (!CodeAccepted() || !NameAccepted())
        return;
    // Checked once more and stored under the lock, so no other copy takes the
    // code in between (and is told so after the unlock).
    TableLock lock(frmPenzDb->dbLodrim, PartnerLockStatement());
    if (!CodeAccepted())
        return;
    // If this throws, Result stays at Editing and the panel remains open with the input, unlike
    // the failed change above.
    Table1->Post();
    lock.Release();
    Result = Accepted;
}

void TFormPartnerek::BtnCancel2Click()
{
    // Drops the row buffer first; setting Result then lets EditRecord return. closeEvent uses the
    // same way out.
    Table1->Cancel();
    Result = Dropped;
}

void TFormPartnerek::AfterEdit()
{
    DBGrid1->setFocus();
    if (Table1->IsEmpty())
        return;
    // One step forward and one back ends on the same row, with the grid and the combos having
    // followed the moves. On the last row there is no next one, so Last is used instead.
    Table1->Next();
    if (Table1->Eof())
        Table1->Last();
    else
        Table1->Prior();
}

// The test for an open table comes first, so IsEmpty is asked only of an open one.
bool TFormPartnerek::Empty() { return !Table1->Active() || Table1->IsEmpty(); }

// --- Commands --------------------------------------------------------------

void TFormPartnerek::BitBtnInsertClick()
{
    Table1->Append();
    const TDateTime today = Today();
    Table1->FieldByName(QStringLiteral("FELDAT")).SetAsDateTime(today);
    Table1->FieldByName(QStringLiteral("MODDAT")).SetAsDateTime(today);
    // A proposal only: it is worked out without a lock and the user can overwrite it, so
    // BtnOK2Click checks the code before storing.
    Table1->FieldByName(QStringLiteral("PAZON")).SetAsString(NextPartnerCode(frmPenzDb->dbLodrim));
    Table1->FieldByName(QStringLiteral("ORSZAG")).SetAsString(QStringLiteral("H"));
    Table1->FieldByName(QStringLiteral("NYELV")).SetAsString(QStringLiteral("HU"));
    Table1->FieldByName(QStringLiteral("AMENTES")).SetAsString(QStringLiteral("N"));
    Table1->FieldByName(QStringLiteral("ALLAPOT")).SetAsString(QStringLiteral("E"));
    Table1->FieldByName(QStringLiteral("PENZNEM")).SetAsString(QStringLiteral("HUF"));
    // The result is not needed, since the button handlers have already posted or cancelled the
    // row.
    EditRecord(EditKind::Insert);
    AfterEdit();
}

void TFormPartnerek::BitBtnModClick()
{
    if (Empty()) {
        ShowMessageKind(QStringLiteral("Nincs adat!"), kMsgError);
        return;
    }
    Table1->Edit();
    // FELDAT, which an insert sets together with this field, keeps its value on a change.
    Table1->FieldByName(QStringLiteral("MODDAT")).SetAsDateTime(Today());
    EditRecord(EditKind::Change);
    AfterEdit();
}

void TFormPartnerek::BitBtnDelClick()
{
    if (Empty()) {
        ShowMessageKind(QStringLiteral("Nincs adat!"), kMsgError);
        return;
    }
    const DialogButton answer = ShowMessageBox({QStringLiteral("Törlés"), QStringLiteral("Törölni akarja ezt az adatot?"),
                                                DialogIcon::Question, YesButton | NoAnswerButton, NoAnswerButton});
    if (answer == YesButton)
        Table1->Delete();
    // Done whatever the answer was, so the grid also picks up what other stations have changed in
    // the meantime.
    Table1->RefreshKeepPosition();
}

void TFormPartnerek::BtnValtozatClick()
{
    if (Empty())
        return;
    // Code and values are copied before Append, because afterwards the fields belong to the new,
    // blank row.
    const QString code = Table1->FieldByName(QStringLiteral("PAZON")).AsString();
    std::vector<std::pair<QString, QString>> values;
    for (int i = 0; i < Table1->FieldCount(); ++i) {
        const Field& field = Table1->Fields(i);
        values.emplace_back(field.FieldName(), field.IsNull() ? QString() : field.AsString());
    }
    QString name;
    Table1->Append();
    for (const auto& [field, value] : values) {
        // The name is kept aside for its prefix and the code is not copied, as the variant gets
        // its own. Empty values are skipped and leave those fields as Append made them.
        if (field.compare(QStringLiteral("PNEV1"), Qt::CaseInsensitive) == 0)
            name = value;
        else if (field.compare(QStringLiteral("PAZON"), Qt::CaseInsensitive) != 0 && !value.isEmpty())
            Table1->FieldByName(field).SetAsString(value);
    }
    // These come after the copying loop on purpose: they replace the dates and the state taken
    // from the original. The variant of a blocked partner therefore starts with N and is not
    // blocked itself.
    const TDateTime today = Today();
    Table1->FieldByName(QStringLiteral("FELDAT")).SetAsDateTime(today);
    Table1->FieldByName(QStringLiteral("MODDAT")).SetAsDateTime(today);
    Table1->FieldByName(QStringLiteral("ALLAPOT")).SetAsString(QStringLiteral("N"));
    const QString variant = NextVariantCode(frmPenzDb->dbLodrim, code);
    Table1->FieldByName(QStringLiteral("PAZON")).SetAsString(variant);
    // The last two digits of the code go in front of the name: variant 00000303 of "Kovács" is
    // called "03/Kovács".
    Table1->FieldByName(QStringLiteral("PNEV1")).SetAsString(variant.mid(6, 2) + u'/' + name);
    EditRecord(EditKind::Variant);
    AfterEdit();
}

void TFormPartnerek::BtnKeresClick()
{
    // The search runs in the sorted column, so without one there is nothing to look in.
    if (Empty() || SortColumn < 0)
        return;
    const GridColumn& column = DBGrid1->gridModel().Columns().at(size_t(SortColumn));
    TfrmPartnerKeres dialog(this);
    QString caption = column.title;
    // The sort mark belongs to the grid title and is left out of the dialog's caption.
    if (caption.endsWith(u'*'))
        caption.chop(1);
    dialog.lblKeres->setText(caption);
    dialog.edtKeres->setText(Table1->FieldByName(column.fieldName).AsString());
    CentreOverMainForm(&dialog);
    if (dialog.exec() != mrOk)
        return;
    Search(dialog.edtKeres->text());
}

void TFormPartnerek::Search(const QString& typed)
{
    const QString column = DBGrid1->gridModel().Columns().at(size_t(SortColumn)).fieldName;
    QString text = typed.trimmed();
    // A code typed the way it is displayed is brought to its stored form: "000003-01" becomes
    // "00000301". Other columns keep their hyphens.
    if (column == u"PAZON" && text.size() >= 7 && text.at(6) == u'-')
        text.remove(6, 1);
    TUniSQLQuery sqlKeres;
    sqlKeres.SetDatabase(&frmPenzDb->dbLodrim);
    // Asks the server for the first value at or after the typed text: with "Alma" and "Körte"
    // stored, "K" finds "Körte". The comparison is the server's own, and the walk below then needs
    // nothing but equality with the value returned.
    sqlKeres.SetSQL({QStringLiteral("select :PMEZO KERESETT from partner where :PMEZO >= ':PERTEK' order by :PMEZO limit 1")});
    sqlKeres.SetParamName(QStringLiteral("PMEZO"), column, PartnerColumnNames());
    sqlKeres.SetParam(QStringLiteral("PERTEK"), text);
    sqlKeres.Open();
    const bool found = !sqlKeres.IsEmpty();
    const QString value = found ? sqlKeres.Fields(0).AsString() : QString();
    sqlKeres.Close();
    // The list is read again, so that a partner another station stored
    // since it was read is found (and the last row is the last one stored).
    if (Table1->State() == DataSetState::Browse)
        Table1->RefreshKeepPosition();
    // Nothing is at or after the typed text, so the end of the list is the nearest place.
    if (!found) {
        Table1->Last();
        return;
    }
    // From the current row on; past the end once more from the first row,
    // never further than back to where the walk began.
    const Field& field = Table1->FieldByName(column);
    const int start = Table1->RecNo();
    {
        DetachedSource quiet(*m_source, *Table1);
        // The current row is tested before the first step, so a search that already stands on a
        // match stays there. Among equal names the next one from the current row on is taken.
        while (!Table1->Eof() && field.AsString() != value)
            Table1->Next();
        if (Table1->Eof()) {
            Table1->First();
            // The limit on the row number ends the second walk if the value is no longer in the
            // list, for instance when its partner was deleted after the query.
            while (!Table1->Eof() && Table1->RecNo() < start && field.AsString() != value)
                Table1->Next();
        }
    }
    // Combos and label are not fed by the data source, so connecting it again does not update
    // them. They are matched here to the row where the walk ended.
    SyncCombos();
}

void TFormPartnerek::BitBtnOKClick()
{
    // Repeats the callers' test, so no way of triggering the choice gets through outside the
    // selection mode or without a row.
    if (!BitBtnOK->isVisible() || !BitBtnOK->isEnabled() || Empty())
        return;
    auto text = [this](const char* name) { return Table1->FieldByName(QString::fromLatin1(name)).AsString(); };
    // The values are copied before close, because closeEvent closes the table they come from. The
    // order has to match the members of TChosenPartner.
    ChosenPartner = {text("PAZON"), text("PNEV1"), text("PNEV2"), text("IRSZ"), text("VAROS"), text("CIM")};
    SetFormModalResult(this, mrOk);
    close();
}

// --- Partner takeover ------------------------------------------------------

void TFormPartnerek::mniPatvetelClick()
{
    const QString program = ResolvePath(SuiteProgramPath.trimmed());
    // The exported file is looked for beside the program, so its folder is used both for the run
    // and for the check afterwards.
    const QString folder = AddTrailingSeparator(QFileInfo(program).absolutePath());
    RunProgramMinimised(program, {QStringLiteral("PART")}, AfterRun::Restore, folder);
    const QString file = folder + kPartnerFileName;
    if (!FileExistsResolved(file)) {
        ShowMessageKind(QStringLiteral("Csv állomány nem található: ") + file, kMsgWarning);
        return;
    }
    TakeOver(folder);
}

void TFormPartnerek::TakeOver(const QString& folder)
{
    const QString file = ResolvePath(folder + kPartnerFileName);
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    // Every statement goes through the same connection. That is essential here, as the temporary
    // table exists only for the connection that created it.
    auto run = [&database](const QString& statement) {
        TUniSQLQuery query;
        query.SetDatabase(&database);
        query.SetSQL({statement});
        query.ExecSQL();
    };
    // Closed before the partners are exchanged, so the form does not hold on to rows that are
    // being replaced.
    Table1->Close();
    // The table opens again however the takeover ends.
    struct Reopen {
        TFormPartnerek* form;
        ~Reopen()
        {
            RunGuarded([this] { form->Table1->Open(); });
        }
    } reopen{this};
    // The file is loaded beside the partners first; they are replaced only
    // when the whole file loaded cleanly.
    run(QStringLiteral("drop temporary table if exists partner_atvetel"));
    run(QStringLiteral("create temporary table partner_atvetel like partner"));
    // (The connection's end drops it as well.)
    struct DropLoaded {
        RunStatement run;
        ~DropLoaded() { RunQuietly(run, QStringLiteral("drop temporary table if exists partner_atvetel")); }
    } drop{run};
    LocalFileLoad load;
    try {
        // The file has fields separated by semicolons, with optional quotes and Windows line ends.
        // No line is skipped, so a heading would be loaded as a partner.
        load = LoadLocalFile(database, file, QStringLiteral("partner_atvetel"),
                             QStringLiteral("FIELDS TERMINATED BY ';' OPTIONALLY ENCLOSED BY '\"' "
                                            "LINES TERMINATED BY '\\r\\n' IGNORE 0 LINES"));
    } catch (const DatabaseError& error) {
        ShowMessageKind(QStringLiteral("A partner állomány nem tölthető be, a partnerek nem változtak: ")
                            + file + u'\n' + error.message(),
                        kMsgError);
        return;
    }
    // For a local file MySQL reports bad values and duplicate keys as warnings and loads on. A
    // single warning is therefore enough to give up before partner is touched.
    if (load.warnings > 0) {
        ShowMessageKind(QStringLiteral("A partner állomány hibás (%1 hibás adat), a partnerek nem változtak: ")
                                .arg(load.warnings)
                            + file,
                        kMsgError);
        return;
    }
    try {
        // Up to this point partner has not been touched. ReplacePartners changes all of it or
        // nothing, which is what the message below relies on.
        ReplacePartners(database, run);
    } catch (const DatabaseError& error) {
        ShowMessageKind(QStringLiteral("A partnerek átvétele nem sikerült, a partnerek nem változtak: ") + file
                            + u'\n' + error.message(),
                        kMsgError);
        return;
    }
    // Reached only after success, so a refused file stays for inspection. With the file gone, a
    // later run that writes none gets the message about a missing file instead of loading old data
    // again.
    DeleteFileResolved(file);
}

// --- Keys and closing ------------------------------------------------------

void TFormPartnerek::FormShortCut(FormKey& key)
{
    // The keys are meant for the list alone: in an edit field Delete and Insert must keep their
    // usual meaning, and during an edit the grid panel is disabled.
    if (key.target != DBGrid1 || !Panel2->isEnabled())
        return;
    // Enter, Insert and Delete on the numeric keypad arrive with the keypad modifier and count
    // like the main keys. Combinations with Shift, Ctrl or Alt are left to others.
    if (key.modifiers != Qt::NoModifier && key.modifiers != Qt::KeypadModifier)
        return;
    QPushButton* press = nullptr;
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the selection mode the key stays unhandled and goes on to the handler installed
        // before this one.
        if (BitBtnOK->isVisible() && BitBtnOK->isEnabled())
            press = BitBtnOK;
        break;
    case Qt::Key_F4: press = BitBtnMod; break;
    case Qt::Key_Insert: press = BitBtnInsert; break;
    case Qt::Key_Delete: press = BitBtnDel; break;
    case Qt::Key_F7: press = BtnKeres; break;
    default: break;
    }
    if (press) {
        // Marked before the click, because the click may run a whole edit in EditRecord's loop and
        // return only when that ends.
        key.handled = true;
        press->click();
    }
}

void TFormPartnerek::closeEvent(QCloseEvent* event)
{
    // EditRecord is still waiting further up the call stack, so closing now counts as cancelling
    // the edit and the form stays open. Closing it again afterwards works as usual.
    if (m_editing) {
        event->ignore();
        RunGuarded([this] { BtnCancel2Click(); });
        return;
    }
    // The table has to be opened again with OpenTable before the form is used once more, since
    // showing the form does not do it.
    Table1->Close();
    TfrmSblMdiChild::closeEvent(event);
}

} // namespace karvo
