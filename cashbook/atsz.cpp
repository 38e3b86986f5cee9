/*
 * Gives the vouchers from a chosen day on new numbers in date order, incomes and expenses each in
 * a run of their own. The OK handler puts the two first numbers into a plan; Renumber takes the
 * voucher lock through RenumberSession, completes the plan from fresh counts and has it checked
 * before a voucher is changed. Each kind is then numbered twice, into a temporary range and from
 * there into its final one. DateKey and the next numbers in PnzBeall are shared by these steps and
 * must be current before the checks. A failed pass is undone by rollback or from a saved copy.
 */
#include "cashbook/atsz.h"

#include "cashbook/bizbe.h"
#include "foundation/formcontrols.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/dateedit.h"
#include "foundation/numericlimit.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/pascaldate.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>
#include <vector>

namespace karvo {

// Set by the constructor and cleared by the destructor; PrepareRenumberDialog makes a new dialog
// only while this is null.
TfrmAtsz* frmAtsz = nullptr;

namespace {

const QString kNoRoomForExpenses =
    QStringLiteral("Az átszámozás nem hajtható végre: nincs elég szabad hely a kiadási bizonylatok átszámozásához.");
const QString kNoRoomForIncomes =
    QStringLiteral("Az átszámozás nem hajtható végre: nincs elég szabad hely a bevételi bizonylatok átszámozásához!");

// Both ends belong to the range.
struct Range {
    std::int64_t first;
    std::int64_t last;
};

// Twenty vouchers from 301 take 301 to 320. A count of 0 gives an end one below the start, which
// Overlap can still report as a hit inside a wider range, so RenumberCollision tests the counts
// first.
Range Span(std::int64_t first, std::int64_t count) { return {first, first + count - 1}; }

// One shared number is enough: 301-320 overlaps 320-330 but not 321-330.
bool Overlap(const Range& a, const Range& b) { return a.last >= b.first && b.last >= a.first; }

void Run(TUniSQLDatabase& database, const QString& statement)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({statement});
    query.ExecSQL();
}

// For cleanup steps, whose failure must not stop the steps after them or replace the error being
// handled. Only KarvoError is swallowed.
void RunQuietly(TUniSQLDatabase& database, const QString& statement)
{
    try {
        Run(database, statement);
    } catch (const KarvoError&) {
        // Only what is already on its way out counts.
    }
}

// The voucher lock from the first check to the last save, in one
// transaction where the tables allow it: what is not committed is rolled
// back before the lock ends. Without transactions the vouchers from the day
// are kept aside, to be put back when a pass fails.
class RenumberSession {
public:
    RenumberSession(TUniSQLDatabase& database, bool transactional)
        : m_database(database), m_transactional(transactional)
    {
        // Autocommit is switched off before the lock is taken. A START TRANSACTION after LOCK
        // TABLES would open the transaction too, but would release the table locks.
        if (m_transactional)
            Run(m_database, QStringLiteral("SET autocommit = 0"));
        m_lock.emplace(m_database, VoucherLockStatement());
    }
    ~RenumberSession()
    {
        // The rollback must come before the lock ends, because UNLOCK TABLES commits what is still
        // open. An early return or an exception in Renumber also ends up here.
        if (m_transactional && !m_committed)
            RunQuietly(m_database, QStringLiteral("ROLLBACK"));
        if (m_saved)
            RunQuietly(m_database, QStringLiteral("drop temporary table if exists atsz_mentes"));
        m_lock.reset();
        // The connection outlives the session, so autocommit goes back on after a commit as well.
        // It comes last because switching it on inside an open transaction would commit that
        // transaction.
        if (m_transactional)
            RunQuietly(m_database, QStringLiteral("SET autocommit = 1"));
    }
    RenumberSession(const RenumberSession&) = delete;
    RenumberSession& operator=(const RenumberSession&) = delete;

    bool Transactional() const { return m_transactional; }

    void SaveFromDay(const QString& dateKey)
    {
        if (m_transactional)
            return;
        // A copy left on this connection by an earlier run would make the create below fail.
        RunQuietly(m_database, QStringLiteral("drop temporary table if exists atsz_mentes"));
        TUniSQLQuery save;
        save.SetDatabase(&m_database);
        save.SetSQL({QStringLiteral("create temporary table atsz_mentes select * from penztar where datum >= ':PDATUM'")});
        save.SetParam(QStringLiteral("PDATUM"), dateKey);
        save.ExecSQL();
        // Set only once the copy is complete: RestoreFromDay deletes vouchers and must not do so
        // without one.
        m_saved = true;
    }
    // Puts the saved vouchers and next numbers back (tables without
    // transactions; with them the rollback does it).
    void RestoreFromDay(const QString& dateKey, std::int64_t kovbe, std::int64_t kovki)
    {
        if (m_transactional || !m_saved)
            return;
        TUniSQLQuery restore;
        restore.SetDatabase(&m_database);
        // The delete goes first, or the renumbered vouchers would stand beside their saved copies.
        // The passes change bizszam and never datum, so the day still selects the same vouchers as
        // when the copy was made.
        restore.SetSQL({QStringLiteral("delete from penztar where datum >= ':PDATUM';"),
                        QStringLiteral("insert into penztar select * from atsz_mentes;"),
                        QStringLiteral("update pnzbeall set kovbe = :PKOVBE, kovki = :PKOVKI")});
        restore.SetParam(QStringLiteral("PDATUM"), dateKey);
        restore.SetParamNumber(QStringLiteral("PKOVBE"), static_cast<long long>(kovbe));
        restore.SetParamNumber(QStringLiteral("PKOVKI"), static_cast<long long>(kovki));
        restore.ExecSQL();
    }
    void Commit()
    {
        // If COMMIT raises, m_committed stays false and the destructor rolls back. The lock is
        // released only after the commit, so other connections can write again only when the new
        // numbers are final.
        if (m_transactional)
            Run(m_database, QStringLiteral("COMMIT"));
        m_committed = true;
        m_lock->Release();
    }

private:
    TUniSQLDatabase& m_database;
    bool m_transactional;
    bool m_committed = false;
    bool m_saved = false;
    // Optional, so that the lock can be taken after autocommit is off and ended before it is on
    // again.
    std::optional<TableLock> m_lock;
};

// The first number typed into a box; a message and the box's focus when it
// is no whole number.
bool ReadFirstNumber(QLineEdit* box, std::int64_t& value)
{
    // Zero is accepted here. The upper limit depends on how many vouchers follow, so it is left to
    // RenumberCollision.
    if (PascalValInt(box->text().trimmed(), value) == 0 && value >= 0)
        return true;
    ShowMessageKind(QStringLiteral("Érvénytelen bizonylatszám!"), kMsgError);
    box->setFocus();
    return false;
}

} // namespace

// Returns the message for the first obstacle found, or an empty string when the plan may go ahead.
// The old ranges are the numbers that stay, those of vouchers before the day; the temporary and
// new ranges are as long as the counts of vouchers to renumber. It reads only the plan, so the
// caller must have filled in the counts and ranges.
QString RenumberCollision(const RenumberPlan& p)
{
    const Range oldIn{p.oldInFirst, p.oldInLast};
    const Range oldOut{p.oldOutFirst, p.oldOutLast};
    const Range tempIn = Span(p.tempFirstIn, p.countIn);
    const Range tempOut = Span(p.tempFirstOut, p.countOut);
    const Range newIn = Span(p.newFirstIn, p.countIn);
    const Range newOut = Span(p.newFirstOut, p.countOut);
    // The new numbers and the next number after them must fit their columns.
    for (const auto& [field, first, count] :
         {std::tuple{QStringLiteral("Első bevételi bizonylat"), p.newFirstIn, p.countIn},
          std::tuple{QStringLiteral("Első kiadási bizonylat"), p.newFirstOut, p.countOut}}) {
        // With 3 vouchers the first number may be at most the largest minus 3: the last voucher
        // then gets the largest minus 1, and the next number is the largest itself.
        const NumericLimit limit{0, static_cast<double>(kLargestVoucherNumber - std::max<std::int64_t>(count, 0)), 0};
        const QString refusal = NumericLimitRefusal(field, static_cast<double>(first), limit);
        if (!refusal.isEmpty())
            return refusal;
    }
    // The temporary numbers are in use between two passes, so they must keep clear of the numbers
    // that stay in both kinds and fit the column as well.
    if (p.countOut <= 0 || Overlap(tempOut, oldIn) || Overlap(tempOut, oldOut) || tempOut.last > kLargestVoucherNumber)
        return kNoRoomForExpenses;
    if (p.countIn <= 0 || Overlap(tempIn, oldOut) || Overlap(tempIn, oldIn) || tempIn.last > kLargestVoucherNumber)
        return kNoRoomForIncomes;
    // The final numbers are compared across the kinds too: an income may not take a number that a
    // staying expense holds.
    if (Overlap(newIn, oldOut))
        return QStringLiteral("A bevételi bizonylatszám rá csorog a jelenlegi kiadásira!");
    if (Overlap(newIn, oldIn))
        return QStringLiteral("A bevételi bizonylatok átszámozása nem hajtható végre: az átszámozás utáni "
                              "bizonylatszámok ütköznének a nem átszámozandó bizonylatokkal!");
    if (Overlap(newOut, oldIn))
        return QStringLiteral("A kiadási szám rácsorog a  jelenlegi bevételire!");
    return {};
}

TfrmAtsz::TfrmAtsz(QWidget* parent) : TfrmSblDialog(parent)
{
    setObjectName(QStringLiteral("frmAtsz"));
    setWindowTitle(QStringLiteral("Bizonylatok átszámozása"));
    frmAtsz = this;
    setFixedSize(400, 250);
    pnlAtsz = new QFrame(this);
    pnlAtsz->setObjectName(QStringLiteral("pnlAtsz"));
    pnlAtsz->setGeometry(0, 0, 400, 250);
    QWidget* p = pnlAtsz;
    lblTitle = PlaceLabel(p, QStringLiteral("lblTitle"), QStringLiteral("Bizonylatok átszámozása dátum sorrendbe"),
                          16, 12, 300);
    dteDatum = new TdateEdit(p);
    dteDatum->setObjectName(QStringLiteral("dteDatum"));
    dteDatum->setGeometry(16, 40, 110, 21);
    lblTitle2 = PlaceLabel(p, QStringLiteral("lblTitle2"), QStringLiteral("- dátumtól"), 134, 43, 100);
    PlaceLabel(p, QStringLiteral("lblElsoBe"), QStringLiteral("Első bevételi bizonylat:"), 16, 81, 170);
    edtElsoBe = new QLineEdit(p);
    edtElsoBe->setObjectName(QStringLiteral("edtElsoBe"));
    edtElsoBe->setGeometry(190, 78, 110, 21);
    // Ten digits can exceed a 32-bit integer, which is why the plan's numbers are read as 64-bit
    // values.
    edtElsoBe->setMaxLength(10);
    PlaceLabel(p, QStringLiteral("lblElsoKi"), QStringLiteral("Első kiadási bizonylat:"), 16, 109, 170);
    edtElsoKi = new QLineEdit(p);
    edtElsoKi->setObjectName(QStringLiteral("edtElsoKi"));
    edtElsoKi->setGeometry(190, 106, 110, 21);
    edtElsoKi->setMaxLength(10);
    bbnOk = PlaceButton(p, QStringLiteral("bbnOk"), QStringLiteral("PgDn &Rendben"), 80, 210);
    bbnOk->setDefault(true);
    bbnMegse = PlaceButton(p, QStringLiteral("bbnMegse"), QStringLiteral("ESC &Mégsem"), 200, 210);
    SetCancelButton(bbnMegse, true);
    SetButtonModalResult(bbnMegse, mrCancel);
    // A child of the dialog and not of pnlAtsz, so it stays outside the panel that SetBusy is
    // given during the run.
    pnlProgress = new QFrame(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlProgress->setGeometry(16, 140, 368, 60);
    pnlProgress->setFrameShape(QFrame::Panel);
    lblProgress = PlaceLabel(pnlProgress, QStringLiteral("lblProgress"), {}, 8, 6, 350);
    prbAtsz = new QProgressBar(pnlProgress);
    prbAtsz->setObjectName(QStringLiteral("prbAtsz"));
    prbAtsz->setGeometry(8, 30, 350, 20);
    pnlProgress->hide();
    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { bbnOkClick(); }));
    connect(dteDatum, &TdateEdit::OnExit, this, Guarded([this] { dteDatumExit(); }));

    const int year = QDate::currentDate().year();
    dteDatum->SetText(QString::number(year) + QStringLiteral(".01.01"));
    // Fills DateKey and both number boxes for the starting day, January 1 of the current year.
    dteDatumExit();
    FormCreate();
}

TfrmAtsz::~TfrmAtsz()
{
    if (frmAtsz == this)
        frmAtsz = nullptr;
}

// An existing dialog is reused and its boxes are not refilled here. A new one belongs to
// mainWindow as its Qt parent; the result of new is not kept because the constructor sets frmAtsz.
TfrmAtsz* PrepareRenumberDialog(QWidget* mainWindow)
{
    if (!frmAtsz)
        new TfrmAtsz(mainWindow);
    frmAtsz->hide();
    if (mainWindow) {
        const QRect main = mainWindow->geometry();
        frmAtsz->move(main.x() + (main.width() - frmAtsz->width()) / 2,
                      main.y() + (main.height() - frmAtsz->height()) / 2);
    }
    return frmAtsz;
}

// Proposes first numbers that continue from the vouchers before the day: with incomes up to 300
// the box shows 301, and with none it shows the elsobe setting. Leaving the date box therefore
// overwrites numbers already typed.
void TfrmAtsz::dteDatumExit()
{
    DateKey = StripDateSeparators(dteDatum->Text());
    VoucherStats before;
    GetVoucherStats(QString(), DateKey, before);
    edtElsoBe->setText(QString::number(before.incomeCount > 0 ? before.incomeHighest + 1 : PnzBeall.elsobe));
    edtElsoKi->setText(QString::number(before.expenseCount > 0 ? before.expenseHighest + 1 : PnzBeall.elsoki));
}

void TfrmAtsz::bbnOkClick()
{
    RenumberPlan plan;
    // An impossible or partial day renumbers nothing.
    if (!dteDatum->CheckDate())
        return;
    if (!ReadFirstNumber(edtElsoBe, plan.newFirstIn) || !ReadFirstNumber(edtElsoKi, plan.newFirstOut))
        return;
    SetBusy(pnlAtsz, true);
    pnlProgress->show();
    // Read before the work starts, so that Finish can reopen the table in the same order.
    const QString indexFields = VoucherTable->IndexFields();
    // However the renumbering ends, the table shows its earlier view again
    // and the dialog is ready for another try.
    struct Finish {
        TfrmAtsz* form;
        QString indexFields;
        ~Finish()
        {
            // An exception leaving a destructor would end the program, so the reopening runs
            // inside RunGuarded and the dialog is reset after it.
            RunGuarded([this] { form->RestoreVoucherTable(indexFields); });
            form->pnlProgress->hide();
            form->prbAtsz->reset();
            SetBusy(form->pnlAtsz, false);
        }
    } finish{this, indexFields};
    // The session lives inside this call, so its rollback and unlock are over before Finish
    // reopens the voucher table.
    Renumber(plan);
}

// Takes the plan by value with only the two first numbers set and fills in the rest under the
// lock, so that the counts cannot change between the checks and the passes.
void TfrmAtsz::Renumber(RenumberPlan plan)
{
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    RenumberSession session(database,
                            TransactionalTables(database, {QStringLiteral("penztar"), QStringLiteral("pnzbeall")}));
    // Another copy may have stored vouchers since this one read the settings:
    // every check below compares with the next numbers as they stand now.
    ReadNextNumbers(database);
    if (!CheckNextNumbers()) {
        TellAfterUnlock(QStringLiteral("Hiba van a ") + DatabaseName
                            + QStringLiteral(": penztar táblában ezért az átszámozás nem hajtható végre."),
                        kMsgError);
        return;
    }
    // Taken again from the box, because its exit handler may not have run since the last edit. The
    // checks, the passes and the restore all use this day.
    DateKey = StripDateSeparators(dteDatum->Text());
    VoucherStats fromDay;
    GetVoucherStats(DateKey, QStringLiteral("99999999"), fromDay);
    plan.countIn = fromDay.incomeCount;
    plan.countOut = fromDay.expenseCount;
    // The temporary range starts at the next number, or past the new range if that begins there or
    // later. With kovbe 501 and 20 incomes, a first number of 301 gives 501-520, while 600 gives
    // 621-640, beyond 600-619 and the next number 620. Either way it starts above the final range,
    // so every voucher really changes its number in the second pass.
    plan.tempFirstIn = plan.newFirstIn < PnzBeall.kovbe ? PnzBeall.kovbe : plan.newFirstIn + plan.countIn + 1;
    plan.tempFirstOut = plan.newFirstOut < PnzBeall.kovki ? PnzBeall.kovki : plan.newFirstOut + plan.countOut + 1;
    if (!CheckCollisions(plan))
        return;

    // A rollback does not reach the copies in memory, so the old next numbers are kept for a
    // failed run.
    const std::int64_t savedKovbe = PnzBeall.kovbe;
    const std::int64_t savedKovki = PnzBeall.kovki;
    session.SaveFromDay(DateKey);
    bool done = false;
    {
        // A single pass could hand out a number that a voucher further on still holds. The first
        // pass moves the whole kind out of the way in date order, and the second brings it down in
        // that same order. Each step runs only if the one before succeeded.
        std::int64_t next = plan.tempFirstIn;
        lblProgress->setText(QStringLiteral("Bevételi bizonylatok előkészítése (1/4)"));
        if (RenumberPass(kIncomeKind, next)) {
            next = plan.newFirstIn;
            lblProgress->setText(QStringLiteral("Bevételi bizonylatok átszámozása (2/4)"));
            if (RenumberPass(kIncomeKind, next)) {
                // After a pass, next is one above the last number given: 20 vouchers from 301
                // leave 321. It is saved under the same lock as the vouchers, so both are kept or
                // undone together.
                PnzBeall.kovbe = next;
                SaveNextNumberSetting(database, QStringLiteral("kovbe"), next);
                next = plan.tempFirstOut;
                lblProgress->setText(QStringLiteral("Kiadási bizonylatok előkészítése (3/4)"));
                if (RenumberPass(kExpenseKind, next)) {
                    next = plan.newFirstOut;
                    lblProgress->setText(QStringLiteral("Kiadási bizonylatok átszámozása (4/4)"));
                    if (RenumberPass(kExpenseKind, next)) {
                        PnzBeall.kovki = next;
                        SaveNextNumberSetting(database, QStringLiteral("kovki"), next);
                        done = true;
                    }
                }
            }
        }
    }
    if (done) {
        // Commit also gives up the lock, so other copies need not wait until the message is
        // closed.
        session.Commit();
        const std::int64_t renumbered = plan.countIn + plan.countOut;
        ShowPlainMessage(QStringLiteral("Az átszámozás kész: %1 bizonylat kapott új számot (%2 bevételi, %3 kiadási).")
                             .arg(renumbered)
                             .arg(plan.countIn)
                             .arg(plan.countOut));
        return;
    }
    // A failed pass leaves every number as it was before the first one.
    PnzBeall.kovbe = savedKovbe;
    PnzBeall.kovki = savedKovki;
    // Does nothing with transactions, where the session's destructor rolls back. Otherwise it must
    // run here, while the lock is still held.
    try {
        session.RestoreFromDay(DateKey, savedKovbe, savedKovki);
    } catch (const KarvoError&) {
        TellAfterUnlock(QStringLiteral("Az átszámozás előtti bizonylatszámokat nem sikerült visszaállítani!"),
                        kMsgError);
    }
}

bool TfrmAtsz::CheckCollisions(RenumberPlan& plan)
{
    // With no vouchers the counts of 0 would be refused as lack of room. Passing here lets the
    // empty passes run, and the typed first numbers become the next numbers.
    if (VoucherTableEmpty())
        return true;
    VoucherStats before;
    GetVoucherStats(QString(), DateKey, before);
    // The numbers that stay reach up to the highest of them: deletions and
    // vouchers entered for earlier days leave gaps, so the lowest number
    // plus the count would fall short of numbers still in use.
    if (before.incomeCount > 0) {
        plan.oldInFirst = before.incomeLowest;
        // With 101, 102 and 110 staying, the count alone would end the range at 103; the highest
        // number ends it at 110.
        plan.oldInLast = std::max(before.incomeHighest, before.incomeLowest + before.incomeCount - 1);
    }
    if (before.expenseCount > 0) {
        plan.oldOutFirst = before.expenseLowest;
        plan.oldOutLast = std::max(before.expenseHighest, before.expenseLowest + before.expenseCount - 1);
    }
    const QString collision = RenumberCollision(plan);
    if (collision.isEmpty())
        return true;
    TellAfterUnlock(collision, kMsgError);
    return false;
}

namespace {

// A voucher as the walk finds it again: its kind, day and number as they
// stood before the pass (a NULL number stays null).
struct VoucherKey {
    QString datum;
    QString bizszam;
    bool numberNull = false;
};

// The vouchers of `kind` from `dateKey` on, read before the pass changes
// any: by day, then by number, so a day's vouchers keep their order and
// every one is met once, however the table orders its rows meanwhile.
std::vector<VoucherKey> VouchersFromDay(TUniSQLDatabase& database, const QString& kind, const QString& dateKey)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select datum, bizszam from penztar where datum >= ':PDATUM' and kibe = ':PKIBE'"),
                  QStringLiteral("order by datum, %1, bizszam").arg(VoucherNumberValueSql())});
    query.SetParam(QStringLiteral("PDATUM"), dateKey);
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.Open();
    std::vector<VoucherKey> keys;
    for (query.First(); !query.Eof(); query.Next()) {
        const Field& number = query.FieldByName(QStringLiteral("bizszam"));
        keys.push_back({query.FieldByName(QStringLiteral("datum")).AsString(), number.AsString(), number.IsNull()});
    }
    query.Close();
    return keys;
}

// Gives one voucher of `key` its new number; of vouchers alike in kind, day
// and number one at a time. Raises when none is found.
void RenumberVoucher(TUniSQLDatabase& database, const QString& kind, const VoucherKey& key, const QString& number)
{
    SqlFragment update("update penztar set bizszam = ");
    update.AppendLiteral(number).Append(" where kibe = ").AppendLiteral(kind).Append(" and datum = ");
    update.AppendLiteral(key.datum).Append(" and ");
    // In SQL a comparison with NULL is never true, so a voucher without a number needs its own
    // condition.
    if (key.numberNull)
        update.Append("bizszam is null");
    else
        update.Append("bizszam = ").AppendLiteral(key.bizszam);
    // Two vouchers alike in all three fields give two equal keys. The first update changes one of
    // them, which then no longer matches, so the second update reaches the other.
    update.Append(" limit 1");
    SqlConnection& connection = database.Execute(update.Text(), nullptr, false);
    // With the limit of one row, this catches the case where no row matched.
    const long long found = connection.AffectedRows();
    connection.DiscardPendingResults();
    if (found != 1)
        throw DatabaseError(QStringLiteral("A bizonylatot időközben módosították vagy törölték."));
}

} // namespace

// Numbers the vouchers of one kind from DateKey on, starting at next, and advances next for each
// one stored. After a failure it returns false with next at the number that could not be given;
// earlier vouchers keep their changes until the caller undoes them.
bool TfrmAtsz::RenumberPass(const QString& kind, std::int64_t& next)
{
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    const std::vector<VoucherKey> keys = VouchersFromDay(database, kind, DateKey);
    // At least 1, because a QProgressBar with a range of 0 to 0 shows a busy indicator instead of
    // progress.
    prbAtsz->setRange(0, std::max(1, static_cast<int>(std::min<std::size_t>(keys.size(), INT_MAX))));
    prbAtsz->setValue(0);
    for (const VoucherKey& key : keys) {
        const QString number = ZeroPad(kVoucherNumberDigits, next);
        try {
            RenumberVoucher(database, kind, key, number);
        } catch (const KarvoError&) {
            TellAfterUnlock(QStringLiteral("Adatbázis hiba! Az átszámozás nem folytatható! A hibás bizonylat: ") + number,
                            kMsgError);
            return false;
        }
        ++next;
        prbAtsz->setValue(prbAtsz->value() + 1);
    }
    return true;
}

// Keeps only the sort order and drops any filter. Closing and opening again makes the table read
// the numbers as they now stand.
void TfrmAtsz::RestoreVoucherTable(const QString& indexFields)
{
    TUniSQLTable& table = *VoucherTable;
    table.Close();
    table.SetFilter(QString());
    table.SetFiltered(false);
    table.SetIndexFields(indexFields);
    table.Open();
}

} // namespace karvo
