#include "cashbook/beallkep.h"

#include "cashbook/bizbe.h"
#include "cashbook/codelists.h"
#include "cashbook/companyreport.h"
#include "foundation/formcontrols.h"
#include "cashbook/reportlayout.h"
#include "cashbook/main.h"
#include "cashbook/penzdb.h"
#include "cashbook/setup1.h"
#include "cashbook/tablelock.h"
#include "cashbook/txtsetup.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"
#include "foundation/numericlimit.h"
#include "foundation/uzeno.h"
#include "platform/dbcontrols.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/keyboard.h"
#include "platform/numconv.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace karvo {

namespace {

constexpr int kHelpContext = 3500;
constexpr int kLabelLeft = 16;
constexpr int kEditLeft = 200;
constexpr int kToolLabelLeft = 430;
constexpr int kToolButtonLeft = 590;

const QString kBadVoucherNumber = QStringLiteral("Érvénytelen bizonylatszám!");
const QString kBadNumber = QStringLiteral("Érvénytelen számérték!");

// The rows of the voucher table as the server holds them now.
std::int64_t StoredVoucherCount(TUniSQLDatabase& database)
{
    TUniSQLQuery count;
    count.SetDatabase(&database);
    count.SetSQL({QStringLiteral("select count(*) from penztar")});
    count.Open();
    const std::int64_t rows = count.Fields(0).AsInteger();
    count.Close();
    return rows;
}

bool VoucherNumbersEditable()
{
    // The order matters: the test for a missing database form stands before the count, which needs
    // its connection.
    return ServiceMode || !frmPenzDb || StoredVoucherCount(frmPenzDb->dbLodrim) == 0;
}

} // namespace

TfrmBeallKep::TfrmBeallKep(QWidget* parent) : TfrmSblMdiChild(parent)
{
    setObjectName(QStringLiteral("frmBeallKep"));
    setWindowTitle(QStringLiteral("Beállítások"));
    m_taxMask = ParseEditMask(QStringLiteral("cccccccccccccc;1; "));
    m_numberMask = ParseEditMask(QStringLiteral("9999999999;1; "));
    m_countMask = ParseEditMask(QStringLiteral("99;1; "));
    m_journalMask = ParseEditMask(QStringLiteral("cc;1; "));
    BuildControls();
    SetHelpContextAll(this, kHelpContext);
    medCegnev->setMaxLength(60);
    medCegCim->setMaxLength(70);
    // A single-byte company keeps code page 1250 bytes: what that page lacks
    // is named when the box is left, as in the other forms.
    if (frmPenzDb && frmPenzDb->dbLodrim.Handle() && frmPenzDb->dbLodrim.Handle()->SingleByte())
        for (QLineEdit* edit : {medCegnev, medCegCim, medCegAdo})
            WarnAboutLettersOutsideCp1250(*edit);
    SetupFormOwnColours(this);
    Load();
}

void TfrmBeallKep::BuildControls()
{
    // The running height of the left column. `row` places a label, returns the height for its
    // control and moves on: the first call returns 16, puts the label at 19 and leaves 42 for the
    // next. A step of 34 instead of 26 leaves a gap after a group.
    int top = 16;
    auto row = [this, &top](const char* labelName, const QString& label, int step = 26) {
        PlaceLabel(this, QString::fromLatin1(labelName), label, kLabelLeft, top + 3, kEditLeft - kLabelLeft - 8);
        const int at = top;
        top += step;
        return at;
    };
    auto edit = [this](const char* name, int y, int width, const EditMask* mask = nullptr) {
        auto* box = PlaceComponent<QLineEdit>(this, QString::fromLatin1(name), kEditLeft, y, width, 21);
        if (mask)
            ApplyEditMask(*box, *mask);
        return box;
    };
    medCegnev = edit("medCegnev", row("lblCegnev", QStringLiteral("Cég neve:")), 420);
    medCegCim = edit("medCegCim", row("lblCegCim", QStringLiteral("cím:")), 460);
    medCegAdo = edit("medCegAdo", row("lblCegAdo", QStringLiteral("adószám:")), 130, &m_taxMask);
    dteNyitasKelte = PlaceComponent<TdateEdit>(this, QStringLiteral("dteNyitasKelte"), kEditLeft,
                                               row("lblNyitasKelte", QStringLiteral("Nyitás kelte:")), 110, 21);
    cedNyitasOsszege = PlaceComponent<TCurrencyEdit>(this, QStringLiteral("cedNyitasOsszege"), kEditLeft,
                                                     row("lblNyitasOsszege", QStringLiteral("Nyitás öszzege:"), 34),
                                                     130, 21);
    cedNyitasOsszege->SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    cedNyitasOsszege->setToolTip(QStringLiteral("c - törlés, k - kalkulátor"));
    // Kept before the next two rows move `top`, so that the note in Label1 stands beside the two
    // voucher number boxes.
    const int numbersTop = top;
    medKovKiadas = edit("medKovKiadas", row("lblKovKiadas", QStringLiteral("Következő kiadási bizonylat:")), 100,
                        &m_numberMask);
    medKovBevetel = edit("medKovBevetel", row("lblKovBevetel", QStringLiteral("Következő bevételi bizonylat:"), 34),
                         100, &m_numberMask);
    Label1 = PlaceLabel(this, QStringLiteral("Label1"),
                        QStringLiteral("Ezzek az adatok csak addig módosithatóak amig egyetlen bizonylat sincs "
                                       "rögzitve. "),
                        kEditLeft + 112, numbersTop, 300, 44);
    Label1->setWordWrap(true);

    // The tool buttons of the right column start at the height of this check box.
    const int toolsTop = top;
    chbEibsz = PlaceComponent<QCheckBox>(this, QStringLiteral("chbEibsz"), kLabelLeft, top, 220, 21);
    top += 26;
    chbEibsz->setText(QStringLiteral("Eredeti bizonylatszám használata:"));
    chbEibsz->setLayoutDirection(Qt::RightToLeft);
    medPeldany = edit("medPeldany", row("lblPeldany", QStringLiteral("Példány:")), 30, &m_countMask);
    medBizPerLap = edit("medBizPerLap", row("lblBizPerLap", QStringLiteral("Bizonylat/lap:")), 30, &m_countMask);
    medUresElotte =
        edit("medUresElotte", row("lblUresElotte", QStringLiteral("Üres sor a bizonylat elött:")), 30, &m_countMask);
    medUresUtana =
        edit("medUresUtana", row("lblUresUtana", QStringLiteral("Üres sor a bizonylat után:")), 30, &m_countMask);
    medToviNaplo = edit("medToviNaplo", row("lblToviNaplo", QStringLiteral("TOVI napló:")), 30, &m_journalMask);
    // Shown but not editable, and left out of the tab order; Store writes back what Load put in.
    medToviNaplo->setEnabled(false);
    cmbPenznem = PlaceComponent<QComboBox>(this, QStringLiteral("cmbPenznem"), kEditLeft,
                                           row("lblPenznem", QStringLiteral("Pénznem:")), 80, 21);
    cmbAutopartner = PlaceComponent<QComboBox>(
        this, QStringLiteral("cmbAutopartner"), kEditLeft,
        row("lblAutopartner", QStringLiteral("Automatikus partnerfelvitel:")), 140, 21);
    // The position of an item is the stored value of `autopartner`, 0 to 2, so reordering these
    // texts would change the meaning of saved settings.
    cmbAutopartner->addItems(
        {QStringLiteral("Kikapcsolva"), QStringLiteral("Kérdezendő"), QStringLiteral("Engedélyezve")});

    int toolTop = toolsTop;
    auto tool = [this, &toolTop](const char* labelName, const QString& label, const char* buttonName) {
        PlaceLabel(this, QString::fromLatin1(labelName), label, kToolLabelLeft, toolTop + 4, 150);
        QPushButton* button = PlaceButton(this, QString::fromLatin1(buttonName), QStringLiteral("..."),
                                          kToolButtonLeft, toolTop, 30, 23);
        toolTop += 26;
        return button;
    };
    bbnStilus = tool("lblStilus", QStringLiteral("Stílus beállítások:"), "bbnStilus");
    BitBtn1 = tool("lblNyomtato", QStringLiteral("Nyomtató beállítások:"), "BitBtn1");
    bbnPenznem = tool("lblPenznemek", QStringLiteral("Pénznemek:"), "bbnPenznem");
    bbnFizmod = tool("lblFizmod", QStringLiteral("Fizetési módok:"), "bbnFizmod");
    bbnOrszag = tool("lblOrszag", QStringLiteral("Országok:"), "bbnOrszag");
    bbnNyelv = tool("lblNyelv", QStringLiteral("Nyelvek:"), "bbnNyelv");
    bbnSql = tool("lblSql", QStringLiteral("SQL beállítások:"), "bbnSql");

    // Below the longer column. Both start at 214: eight rows on the left end at 422, seven tools
    // on the right at 396, so the buttons stand at 438.
    top = std::max(top, toolTop) + 16;
    bbnOk = PlaceButton(this, QStringLiteral("bbnOk"), QStringLiteral("PgDn &Rendben"), 200, top, 120, 28);
    bbnOk->setDefault(true);
    bbnMegse = PlaceButton(this, QStringLiteral("bbnMegse"), QStringLiteral("ESC &Mégsem"), 340, top, 120, 28);
    SetCancelButton(bbnMegse, true);

    const QList<QWidget*> order{medCegnev,      medCegCim,    medCegAdo,     dteNyitasKelte, cedNyitasOsszege,
                                medKovKiadas,   medKovBevetel, chbEibsz,     medPeldany,     medBizPerLap,
                                medUresElotte,  medUresUtana, cmbPenznem,    cmbAutopartner, bbnStilus,
                                BitBtn1,        bbnPenznem,   bbnFizmod,     bbnOrszag,      bbnNyelv,
                                bbnSql,         bbnOk,        bbnMegse};
    // Links each control to the one before it, so the list above is the whole tab order; a new
    // control has to be entered there.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { bbnOkClick(); }));
    connect(bbnMegse, &QPushButton::clicked, this, Guarded([this] { bbnMegseClick(); }));
    connect(bbnStilus, &QPushButton::clicked, this, Guarded([this] { bbnStilusClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(bbnSql, &QPushButton::clicked, this, Guarded([this] { bbnSqlClick(); }));
    const std::pair<QPushButton*, const CodeListFile*> lists[] = {{bbnPenznem, &CurrencyCodeList()},
                                                                  {bbnFizmod, &PaymentCodeList()},
                                                                  {bbnOrszag, &CountryCodeList()},
                                                                  {bbnNyelv, &LanguageCodeList()}};
    // The lambda copies the pointer, not the list, so the code lists must live as long as the
    // form. The `list = list` form is there because a structured binding cannot be captured
    // directly before C++20.
    for (const auto& [button, list] : lists)
        connect(button, &QPushButton::clicked, this, Guarded([this, list = list] { CodeListClick(*list); }));
}

// --- Loading ------------------------------------------------------------------

void TfrmBeallKep::Load()
{
    TPnzBeall& p = PnzBeall;
    // Another copy may have stored vouchers since this one read the settings:
    // the number boxes show the next numbers as the table holds them.
    if (frmPenzDb)
        ReadNextNumbers(frmPenzDb->dbLodrim);
    m_shownNextExpense = p.kovki;
    m_shownNextIncome = p.kovbe;
    if (p.nyitdatum.trimmed().isEmpty())
        p.nyitdatum = DateToDigits(Today());
    medCegnev->setText(p.cegnev.trimmed());
    medCegCim->setText(p.cegcim.trimmed());
    SetMaskedText(*medCegAdo, m_taxMask, p.cegadoszam);
    dteNyitasKelte->SetValue(DateTextToDate(p.nyitdatum));
    cedNyitasOsszege->SetValue(p.nyitosszeg);
    SetMaskedText(*medKovKiadas, m_numberMask, QString::number(p.kovki));
    SetMaskedText(*medKovBevetel, m_numberMask, QString::number(p.kovbe));
    chbEibsz->setChecked(p.ebizszam == u'I');
    SetMaskedText(*medPeldany, m_countMask, QString::number(p.peldany));
    SetMaskedText(*medBizPerLap, m_countMask, QString::number(p.bizperlap));
    SetMaskedText(*medUresElotte, m_countMask, QString::number(p.ureselotte));
    SetMaskedText(*medUresUtana, m_countMask, QString::number(p.uresutana));
    SetMaskedText(*medToviNaplo, m_journalMask, p.naplo);
    const bool editable = VoucherNumbersEditable();
    medKovKiadas->setEnabled(editable);
    medKovBevetel->setEnabled(editable);
    cmbAutopartner->setCurrentIndex(p.autopartner >= 0 && p.autopartner < cmbAutopartner->count() ? p.autopartner
                                                                                                 : -1);
    cmbPenznem->clear();
    try {
        cmbPenznem->addItems(LoadCodeList(CodeListPath(CurrencyCodeList().fileName)));
    } catch (const KarvoError& error) {
        // The form opens without the list; the partner form writes the file.
        ShowDefaultError(error.message());
    }
    int selected = -1;
    for (int i = 0; i < cmbPenznem->count() && selected < 0; ++i)
        if (cmbPenznem->itemText(i).trimmed() == p.penznem.trimmed())
            selected = i;
    cmbPenznem->setCurrentIndex(selected);
}

// --- Confirming -----------------------------------------------------------------

bool TfrmBeallKep::ReadNumbers(std::int64_t& nextExpense, std::int64_t& nextIncome, int counts[4])
{
    const QString refusal =
        NumericLimitRefusal(QStringLiteral("Nyitás öszzege"), cedNyitasOsszege->Value(), AmountColumnLimit());
    if (!refusal.isEmpty()) {
        ShowMessageKind(refusal, kMsgError);
        cedNyitasOsszege->setFocus();
        return false;
    }
    QLineEdit* const numbers[2] = {medKovKiadas, medKovBevetel};
    std::int64_t* const nextValues[2] = {&nextExpense, &nextIncome};
    for (int i = 0; i < 2; ++i) {
        if (PascalValInt(MaskedText(*numbers[i], m_numberMask).trimmed(), *nextValues[i]) != 0 || *nextValues[i] < 0) {
            ShowMessageKind(kBadVoucherNumber, kMsgError);
            numbers[i]->setFocus();
            return false;
        }
    }
    QLineEdit* const countBoxes[4] = {medBizPerLap, medPeldany, medUresElotte, medUresUtana};
    for (int i = 0; i < 4; ++i) {
        std::int64_t value = 0;
        // Two digits, as the box holds them.
        if (PascalValInt(MaskedText(*countBoxes[i], m_countMask).trimmed(), value) != 0 || value < 0 || value > 99) {
            ShowMessageKind(kBadNumber, kMsgError);
            countBoxes[i]->setFocus();
            return false;
        }
        counts[i] = static_cast<int>(value);
    }
    return true;
}

void TfrmBeallKep::Store(std::int64_t nextExpense, std::int64_t nextIncome, const int counts[4])
{
    TPnzBeall& p = PnzBeall;
    p.cegnev = medCegnev->text().left(60);
    p.cegcim = medCegCim->text().left(70);
    p.cegadoszam = MaskedText(*medCegAdo, m_taxMask).left(14);
    p.nyitdatum = DateToDigits(dteNyitasKelte->Value());
    p.nyitosszeg = cedNyitasOsszege->Value();
    p.ebizszam = chbEibsz->isChecked() ? u'I' : u'N';
    p.bizperlap = static_cast<std::uint8_t>(counts[0]);
    p.peldany = static_cast<std::uint8_t>(counts[1] <= 0 ? 1 : counts[1]);
    p.ureselotte = static_cast<std::uint8_t>(counts[2]);
    p.uresutana = static_cast<std::uint8_t>(counts[3]);
    p.naplo = MaskedText(*medToviNaplo, m_journalMask).left(2);
    // With nothing chosen the stored values stay: an empty currency or an
    // unknown partner mode is no setting.
    if (cmbPenznem->currentIndex() >= 0)
        p.penznem = cmbPenznem->currentText().trimmed().left(3);
    if (cmbAutopartner->currentIndex() >= 0)
        p.autopartner = cmbAutopartner->currentIndex();
    // A number the operator left as the form showed it stays as the table
    // holds it now: another copy may have moved it on meanwhile.
    if (medKovKiadas->isEnabled()) {
        if (nextExpense != m_shownNextExpense)
            p.kovki = nextExpense;
        if (nextIncome != m_shownNextIncome)
            p.kovbe = nextIncome;
    }
}

void TfrmBeallKep::bbnOkClick()
{
    bbnOk->setFocus();
    std::int64_t nextExpense = 0;
    std::int64_t nextIncome = 0;
    int counts[4] = {};
    // An impossible or partial opening date stores nothing.
    if (!dteNyitasKelte->CheckDate() || !ReadNumbers(nextExpense, nextIncome, counts))
        return;
    const bool numbersEditable = medKovKiadas->isEnabled();
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    {
        // Another copy may store vouchers meanwhile: the numbers are checked
        // and saved against the tables as they stand under the lock.
        TableLock lock(database, VoucherLockStatement());
        if (numbersEditable) {
            // A changed next number must lie above every stored number of
            // its kind; the refusal names that number.
            struct Check {
                std::int64_t next;
                std::int64_t shown;
                const QString& kind;
                const char* words;
                QLineEdit* box;
            };
            for (const Check& c : {Check{nextExpense, m_shownNextExpense, kExpenseKind, "kiadási", medKovKiadas},
                                   Check{nextIncome, m_shownNextIncome, kIncomeKind, "bevételi", medKovBevetel}}) {
                if (c.next == c.shown)
                    continue;
                const HighestVoucherNumber highest = QueryHighestVoucherNumber(database, c.kind);
                if (c.next > highest.value)
                    continue;
                lock.Release();
                const QString words = QString::fromUtf8(c.words);
                ShowMessageKind(kBadVoucherNumber + QStringLiteral("\nA következő %1 bizonylatszám nagyobb legyen a "
                                                                   "legnagyobb rögzített %1 bizonylatszámnál (%2).")
                                                        .arg(words, ZeroPad(VoucherNumberWidth(highest), highest.value)),
                                kMsgError);
                c.box->setFocus();
                return;
            }
        }
        const bool empty = StoredVoucherCount(database) == 0;
        // The row as it stands now: numbers another copy saved are kept.
        LoadPnzBeall();
        Store(nextExpense, nextIncome, counts);
        if (numbersEditable) {
            if (empty) {
                PnzBeall.elsoki = PnzBeall.kovki;
                PnzBeall.elsobe = PnzBeall.kovbe;
            } else {
                // The statistics by kind, one table reference each, as the lock needs.
                const QString allDates = QStringLiteral("99999999");
                const std::int64_t lowestIncome = QueryVoucherKindStats(database, kIncomeKind, {}, allDates).lowest;
                const std::int64_t lowestExpense = QueryVoucherKindStats(database, kExpenseKind, {}, allDates).lowest;
                PnzBeall.elsobe = lowestIncome >= 0 ? lowestIncome : PnzBeall.kovbe;
                PnzBeall.elsoki = lowestExpense >= 0 ? lowestExpense : PnzBeall.kovki;
            }
        }
        const bool written = SavePnzBeall();
        lock.Release();
        // What the operator typed stays on the form to try again or cancel.
        if (!written)
            return;
    }
    m_saved = true;
    WriteIniSettings();
    close();
}

// Restoring the record is left to closeEvent, so this button and the window's own close go the
// same way.
void TfrmBeallKep::bbnMegseClick() { close(); }

void TfrmBeallKep::closeEvent(QCloseEvent* event)
{
    // However the form is left unsaved, the record is the table's again.
    if (!m_saved && frmPenzDb && !TerminateRequested()) {
        // Set first, so a further close event does not read the table again. The guarded call
        // keeps a failed read from stopping the close.
        m_saved = true;
        RunGuarded([] { LoadPnzBeall(); });
    }
    TfrmSblMdiChild::closeEvent(event);
}

// --- The ways out ------------------------------------------------------------------

void TfrmBeallKep::bbnStilusClick()
{
    auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = subWindow ? subWindow->mdiArea() : nullptr;
    if (!area)
        return;
    // The button that opened the style form has the keyboard again after it.
    const KeyboardComesBack back(bbnStilus);
    QPointer<TSetup1> style = new TSetup1();
    style->ButtonNyomtBeall->hide();
    style->ShowInMdiArea(area, false);
    // Not reachable meanwhile (Ctrl+Tab), so no second dialog opens over it.
    setEnabled(false);
    while (style && !TerminateRequested()) {
        QEventLoop loop;
        connect(style, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    setEnabled(true);
    subWindow->showMaximized();
}

void TfrmBeallKep::BitBtn1Click()
{
    // The report designer does the printer setup: it gets a command word and the work folder of
    // the company's report context.
    const TReportContext context = CompanyReportContext();
    RunDesigner(context, {QStringLiteral("PRINTERSETUP"), context.WorkDir});
}

void TfrmBeallKep::CodeListClick(const CodeListFile& list) { EditCodeList(list, window()); }

void TfrmBeallKep::bbnSqlClick()
{
    // "Mégsem" and Esc end the dialog with "ignore": nothing changed.
    if (ShowStartupServerSettings(window()) == mrIgnore)
        return;
    // Any other answer restarts the program's main form, so the new server settings take effect.
    // The cast gives null when the top window is of another type, and then nothing is restarted.
    if (auto* main = dynamic_cast<TfrmMain*>(window()))
        main->Restart();
}

} // namespace karvo
