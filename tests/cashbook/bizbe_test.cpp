/*
 * Drives the voucher form of a cash book through its widgets, then compares the rows and settings
 * it leaves in a real MySQL database with literal text. The fixture opens a company on a test
 * database, puts known settings in its row, and offers helpers that type a voucher, press PgDn to
 * store it and read the tables back. The form works on shared state: the open voucher table, the
 * in-memory settings record and the search dialog outlive a single form, so the order of
 * inserting, reopening and opening a form matters. Inserts made through the test's own connection
 * play the part of another station. Later tests hold locks, kill sessions, stop a server and start
 * several processes, to check that numbers stay distinct and that a refused voucher is kept for
 * another try.
 */
#include "cashbook/autopartner.h"
#include "cashbook/bizbe.h"
#include "cashbook/kereses.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"
#include "platform/dbgrid.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractItemView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <QStringList>
#include <ostream>
#include <thread>

// Texts read in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace karvo::test {
namespace {

// Gives a test its own company database and at most one current form. A typical test inserts rows,
// calls ReopenVouchers so that the form's table holds them, opens the form, types, and compares
// Rows and Settings. Message boxes go through m_dialogs, which answers them from a queue or with
// the default button and records them, so a test can assert both the text of a box and that none
// came up.
class VoucherForm : public ::testing::Test {
protected:
    // The company has to be open before the settings are touched, because SetSettings reloads the
    // in-memory record from it. External numbers are switched off here, which gives the text
    // fields their full 40 characters; a test that wants them sets ebizszam to 'I' before it opens
    // the form.
    void SetUp() override { m_company = std::make_unique<CompanyScope>(m_db.name());
        SetSettings(QStringLiteral("ebizszam='N'")); }
    void TearDown() override
    {
        // A test may have deleted the form already: the QPointer is then null and deleting null
        // does nothing. The form and the search dialog go before the company scope they were
        // opened in, and the scope goes before m_db, whose database it uses.
        delete m_form.data();
        delete frmKeres;
        m_company.reset();
    }

    // Settings changed in the row before the form reads them.
    void SetSettings(const QString& assignments)
    {
        // The assignments are spliced into an update without a where clause, so they reach the
        // whole settings table. That update goes round the program's in-memory copy, hence the
        // reload; a test that wants the form to meet a stale copy updates pnzbeall through
        // m_db.exec instead.
        m_db.exec(QStringLiteral("update pnzbeall set ") + assignments);
        LoadPnzBeall();
    }

    TfrmBizbe& OpenForm()
    {
        // The pointer is overwritten without deleting what it held, so a test that opens a second
        // form deletes the first one itself. After that the QPointer is null until this line sets
        // it again.
        m_form = new TfrmBizbe;
        m_form->resize(800, 560);
        m_form->show();
        // Focus changes and key events need an active window. The form fills its lists, selects
        // text and checks the balance on focus changes, so without this line typing would skip
        // that work.
        QApplication::setActiveWindow(m_form);
        return *m_form;
    }

    TfrmBizbe& OpenNew()
    {
        // Shown and active first, then StartNew, so that the new voucher starts on a live window.
        // Printing is switched off before anything can be stored, since a store with the box
        // checked also writes a print file; the test with 101 vouchers turns it on for one of
        // them.
        OpenForm();
        m_form->chbNyomtat->setChecked(false);
        m_form->StartNew();
        return *m_form;
    }

    // Types a voucher as the cashier does: "b" or "k" in the kind box, the
    // partner, the first line and its amount; PgDn stores it.
    void Type(QChar kind, const QString& partner, const QString& text, const QString& amount)
    {
        // Needs a form standing on a new voucher. The kind comes first because choosing it makes
        // the form read the next number of that kind from the server; a test that breaks or locks
        // the tables must therefore decide whether to do so before or after this call. Nothing is
        // stored here.
        TfrmBizbe& f = *m_form;
        // Keys reach the active window only (after a modal dialog the form
        // may not be: its fields would not see their entering).
        QApplication::setActiveWindow(m_form);
        f.cmbTipus->setFocus();
        QTest::keyClicks(f.cmbTipus, QString(kind));
        // An empty partner leaves the field untouched, so the voucher is stored with an empty
        // name, as in the row "200006\t\n" expected further down.
        if (!partner.isEmpty()) {
            f.edtPartner->setFocus();
            TypeText(f.edtPartner->lineEdit(), partner);
        }
        f.edtSzoveg[0]->setFocus();
        TypeText(f.edtSzoveg[0], text);
        // The amount comes last, so the focus ends in the first amount field and the PgDn that
        // follows is sent from there.
        TypeAmount(0, amount);
    }
    // An amount line entered as the cashier enters it: the form active, the
    // field's text selected on entering, then the keys.
    void TypeAmount(int line, const QString& amount)
    {
        QApplication::setActiveWindow(m_form);
        m_form->ceOsszeg[line]->setFocus();
        // The selected text is replaced by the keys. An empty amount sends no keys and keeps the
        // value that was there, which one test uses to store an amount left from a refused
        // voucher.
        QTest::keyClicks(m_form->ceOsszeg[line], amount);
    }

    void PgDn()
    {
        // The key goes to the focused widget, as a real key press would, so the form's handling is
        // tested from whichever field the cashier is in. With no focused widget the form itself
        // gets it.
        QApplication::setActiveWindow(m_form);
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : m_form.data(), Qt::Key_PageDown);
    }

    QString Rows(const QString& columns, const QString& order = QStringLiteral("bizszam"))
    {
        // Comes back as text with a tab between columns and a newline after each row. The numbers
        // are a text column, so the order is alphabetical: "123" comes after "000124". Ordering by
        // "kibe, bizszam" lists the Bevétel rows before the Kiadás rows.
        return m_db.exec(QStringLiteral("select %1 from penztar order by %2").arg(columns, order));
    }
    // Both next numbers in one line, income first: a fresh company gives "200000\t100000\n", and
    // one stored income voucher turns that into "200001\t100000\n".
    QString Settings() { return m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")); }
    // Writes a voucher past the form, as another station would. The next-number settings stay as
    // they were, and the form's open table does not hold the row until it is read again. The same
    // amount goes into the first line and the total.
    void Insert(const QString& number, const QString& kind, double amount, const QString& storno = QStringLiteral("N"),
                const QString& name = QStringLiteral("Régi"), const QString& date = QStringLiteral("20040501"))
    {
        // The cancelled mark brings its own quotes, so that a null QString can become an SQL NULL
        // while "N" becomes 'N'. The other text values are quoted in the statement itself, so a
        // value with an apostrophe would break it.
        m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, "
                                 "tartalek, storno) values ('%1', '%5', '%2', '%6', 'szöveg', %3, %3, ' 1', %4)")
                      .arg(number, kind, QString::number(amount, 'f', 2),
                           storno.isNull() ? QStringLiteral("NULL") : u'\'' + storno + u'\'', date, name));
    }
    // The server's number for the company connection's session now.
    static long long CompanySession()
    {
        // The query runs on the company's own connection, because connection_id() answers for the
        // session that asks. Take the number right before it is used: a session replaced after a
        // lost connection has another one.
        TUniSQLQuery q;
        q.SetDatabase(&frmPenzDb->dbLodrim);
        q.SetSQL({QStringLiteral("select connection_id()")});
        q.Open();
        return q.Fields(0).AsInteger();
    }
    void ReopenVouchers()
    {
        // Closing and opening reads the rows again, so vouchers put in by Insert become visible to
        // the form.
        VoucherTable->Close();
        VoucherTable->Open();
    }

    // The browse form as the main window opens it for a reversal, "Yes" to
    // reversing the first voucher.
    TfrmBizbe& StartReversal()
    {
        // The table is read before the form opens, so the browse stands on rows just inserted.
        // DeleteMode is left alone here; the deletion test sets it, and the same button then
        // deletes instead of reversing. The Yes is queued ahead of the click because the question
        // is asked and answered inside it.
        ReopenVouchers();
        TfrmBizbe& f = OpenForm();
        f.StartBrowse();
        f.bbnKerOk->setText(QStringLiteral("PgDn &Storno"));
        f.bbnKerOk->show();
        m_dialogs.queue(YesButton);
        f.bbnKerOk->click();
        return f;
    }

    // F7 in the browse form, the text typed into the search dialog and
    // "PgDn Ugrás": whether the dialog closed (the search found it).
    // `meanwhile` runs while the dialog is up, before the text is typed.
    bool SearchFinds(TfrmBizbe& f, const QString& text, const std::function<void()>& meanwhile = {})
    {
        // Starts as true so that a dialog that never came up counts as not found.
        bool stayedOpen = true;
        // The handler is registered before F7 is sent, because the key press returns only after
        // the modal dialog has closed. An ASSERT inside it leaves just the lambda, not the test.
        WhenModal([&](QWidget* modal) {
            auto* dialog = dynamic_cast<TfrmKeres*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (meanwhile)
                meanwhile();
            dialog->edtBizszam->setEditText(text);
            dialog->bbnKerOk->click();
            // A hit closes the dialog and a miss leaves it open. In the second case it is
            // cancelled here, otherwise the F7 key press below would not return.
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->bbnKerMegse->click();
        });
        QTest::keyClick(f.bbnKerElozo, Qt::Key_F7);
        return !stayedOpen;
    }

    // The form started by `start` on one voucher; another station stores
    // 200001 meanwhile (before F7, or while the search dialog is up), and
    // the search looks for it.
    TfrmBizbe& SearchAVoucherStoredElsewhere(void (TfrmBizbe::*start)(), bool whileDialogShown = false)
    {
        // Voucher 200000 is in the table before it is read and 200001 comes afterwards, so the
        // form's own rows lack the number searched for and the search has to go back to the
        // server.
        Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1);
        ReopenVouchers();
        TfrmBizbe& f = OpenForm();
        (f.*start)();
        // The same insert serves both timings: called directly it runs before F7, and handed to
        // SearchFinds as its `meanwhile` it runs with the dialog already on screen.
        auto store = [this] { Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 2); };
        if (!whileDialogShown)
            store();
        EXPECT_TRUE(SearchFinds(f, QStringLiteral("200001"), whileDialogShown ? store : std::function<void()>()));
        return f;
    }

    // The order of the members matters: they are built from top to bottom and destroyed from the
    // bottom up, so the database exists before SetUp asks for its name and outlives the company
    // scope.
    FormPrepScope m_prep;
    TestDatabase m_db;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    QPointer<TfrmBizbe> m_form;
};

// Income and expense count separately, from 200000 and 100000 in a fresh company. Two incomes and
// one expense must leave 200002 and 100001 as the next numbers, both in the settings row and in
// the in-memory record, without a message on the way.
TEST_F(VoucherForm, FirstVouchersOfANewCompanyTakeTheNextNumbersAndSaveTheFollowingOnes)
{
    OpenNew();
    Type(u'b', {}, QStringLiteral("első"), QStringLiteral("100"));
    PgDn();
    Type(u'b', {}, QStringLiteral("második"), QStringLiteral("50"));
    PgDn();
    Type(u'k', {}, QStringLiteral("kiadás"), QStringLiteral("30"));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, kibe, szoveg1, osszeg, storno, tartalek"), QStringLiteral("kibe, bizszam")),
              QStringLiteral("200000\tBevétel\telső\t100.00\tN\t 0\n"
                             "200001\tBevétel\tmásodik\t50.00\tN\t 0\n"
                             "100000\tKiadás\tkiadás\t30.00\tN\t 0\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200002\t100001\n"));
    EXPECT_EQ(PnzBeall.kovbe, 200002);
    // The form stands ready for the next voucher of the last kind.
    EXPECT_EQ(m_form->Mode, 3);
    EXPECT_EQ(m_form->cmbTipus->currentText(), QStringLiteral("Kiadás"));
    EXPECT_EQ(m_form->lblBizszam->text(), QStringLiteral("100001"));
    EXPECT_TRUE(m_dialogs.shown().empty());
}

// With a voucher of the kind in the table, the highest stored number decides, not the setting: a
// fresh company's setting says 200000, yet "000123" is followed by "000124". The result has at
// least six digits ("99" gives "000100"), keeps a wider stored width ("0000041" gives "0000042")
// and grows when the digits run out ("999999" gives "1000000").
TEST_F(VoucherForm, TheNextNumberFollowsTheHighestStoredOneInItsWidth)
{
    struct Case {
        QString stored;
        QString next;
    };
    for (const Case& c : {Case{QStringLiteral("000123"), QStringLiteral("000124")},
                          Case{QStringLiteral("99"), QStringLiteral("000100")},
                          Case{QStringLiteral("999999"), QStringLiteral("1000000")},
                          Case{QStringLiteral("0000041"), QStringLiteral("0000042")}}) {
        m_db.exec(QStringLiteral("delete from penztar"));
        Insert(c.stored, QStringLiteral("Bevétel"), 5);
        // An expense number never counts for an income voucher.
        Insert(QStringLiteral("999998"), QStringLiteral("Kiadás"), 1);
        ReopenVouchers();
        OpenNew();
        Type(u'b', {}, QStringLiteral("x"), QStringLiteral("1"));
        PgDn();
        EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where szoveg1='x'")), c.next + u'\n')
            << c.stored.toStdString();
        // Deleted here so that the next case opens a form that reads the table anew.
        delete m_form.data();
    }
}

// The numbers lie at the limits of 32 bits: 4294967295 is the largest unsigned value and
// 2147483648 is one beyond the largest signed one. Their successors must come out whole from the
// store, the settings, the statistics and the check, so a 32-bit integer anywhere on that path
// would fail here.
TEST_F(VoucherForm, TenDigitNumbersAreStoredCountedAndChecked)
{
    Insert(QStringLiteral("4294967295"), QStringLiteral("Bevétel"), 5);
    Insert(QStringLiteral("2147483648"), QStringLiteral("Kiadás"), 3);
    SetSettings(QStringLiteral("kovbe=4294967296, kovki=2147483649"));
    ReopenVouchers();
    OpenNew();
    Type(u'b', {}, QStringLiteral("nagy"), QStringLiteral("7"));
    PgDn();
    Type(u'k', {}, QStringLiteral("nagy kiadás"), QStringLiteral("2"));
    PgDn();
    EXPECT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1"), QStringLiteral("kibe, bizszam")),
              QStringLiteral("4294967295\tszöveg\n4294967296\tnagy\n2147483648\tszöveg\n2147483649\tnagy kiadás\n"));
    EXPECT_EQ(Settings(), QStringLiteral("4294967297\t2147483650\n"));

    VoucherStats stats;
    GetVoucherStats(QString(), QStringLiteral("99999999"), stats);
    EXPECT_EQ(stats.incomeCount, 2);
    EXPECT_EQ(stats.incomeLowest, 4294967295LL);
    EXPECT_EQ(stats.incomeHighest, 4294967296LL);
    EXPECT_EQ(stats.expenseLowest, 2147483648LL);
    EXPECT_EQ(stats.expenseHighest, 2147483649LL);
    // The check passes because each setting is above the highest stored number: 4294967297 against
    // 4294967296 for income, 2147483650 against 2147483649 for expense. Lowering the income
    // setting to 4294967295 puts it below a stored number, and the box must name that kind.
    EXPECT_TRUE(CheckNextNumbers());
    // A stored number beyond the next-number setting is still noticed.
    SetSettings(QStringLiteral("kovbe=4294967295"));
    EXPECT_FALSE(CheckNextNumbers());
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_TRUE(m_dialogs.shown().back().text.contains(QStringLiteral("bevételi"))) << m_dialogs.shown().back().text.toStdString();
}

// The external number and the text share one 40-character column: twelve for the number, padded
// with blanks, and 28 for the text. So "12" and "ABC" are stored as "12", ten blanks and "ABC",
// and showing the voucher splits the column at the same place. Changing one width without the
// other would shift texts already stored.
TEST_F(VoucherForm, AnExternalNumberStandsInFrontOfTheTextInTwelveCharacters)
{
    SetSettings(QStringLiteral("ebizszam='I'"));
    TfrmBizbe& f = OpenNew();
    EXPECT_FALSE(f.edtBizszam[0]->isHidden());
    EXPECT_EQ(f.edtSzoveg[0]->maxLength(), 28);
    f.edtBizszam[0]->setFocus();
    QTest::keyClick(f.edtBizszam[0], Qt::Key_Home);
    QTest::keyClicks(f.edtBizszam[0], QStringLiteral("12"));
    Type(u'b', {}, QStringLiteral("ABC"), QStringLiteral("10"));
    PgDn();
    EXPECT_EQ(m_db.exec(QStringLiteral("select concat('[', szoveg1, ']') from penztar")),
              QStringLiteral("[12          ABC]\n"));
    // Shown again, the number and the text come apart.
    ReopenVouchers();
    f.StartBrowse();
    VoucherTable->First();
    EXPECT_EQ(f.edtBizszam[0]->text().trimmed(), QStringLiteral("12"));
    EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("ABC"));
}

// The typed values are longer than the columns on purpose: 48 characters against 30 for the name,
// 45 against 40 for the text. What the fields show must equal what is stored, so the cut has to
// happen at the input and not on the way to the server.
TEST_F(VoucherForm, ThePartnerAndTextFieldsTakeNoMoreThanTheirColumnsHold)
{
    TfrmBizbe& f = OpenNew();
    EXPECT_EQ(VoucherTable->FieldByName(QStringLiteral("nev")).Size(), 30);
    const QString name = QStringLiteral("Negyvenhét karakter hosszú partnernév, ékezettel");
    ASSERT_EQ(name.size(), 48);
    Type(u'b', name, QString(45, u'x'), QStringLiteral("10"));
    EXPECT_EQ(f.edtPartner->currentText(), name.left(30));
    EXPECT_EQ(f.edtSzoveg[0]->text(), QString(40, u'x'));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("nev, szoveg1")), name.left(30) + u'\t' + QString(40, u'x') + u'\n');
}

TEST_F(VoucherForm, WithoutExternalNumbersTheirFieldsAreHiddenAndTextsTake40Characters)
{
    TfrmBizbe& f = OpenNew();
    EXPECT_TRUE(f.edtBizszam[0]->isHidden());
    EXPECT_EQ(f.edtSzoveg[2]->maxLength(), 40);
}

// Whether another session of the server waits for a table lock in `database`
// (the server's process list shows it).
bool AnotherSessionWaitsForATableLock(SqlConnection& connection, const QString& database)
{
    // Matches the states in which MySQL reports a wait for a table, limited to one database so
    // that other tests on the same server are not counted. The asking session is left out by its
    // own id. The caller may run this while it holds table locks, since information_schema needs
    // no lock of its own.
    const QString query = QStringLiteral("select count(*) from information_schema.processlist "
                                         "where db = '%1' and id <> connection_id() "
                                         "and state like 'Waiting for table%'")
                              .arg(database);
    // A failed query counts as "not waiting", which suits the caller: it polls until it sees a
    // wait or its deadline passes.
    if (!connection.Execute(query))
        return false;
    const MySqlClient& client = connection.client();
    // The result is fetched whole and freed before returning, because the caller sends its next
    // statement on the same connection at once.
    MYSQL_RES* result = client.store_result(connection.handle());
    if (!result)
        return false;
    MYSQL_ROW row = client.fetch_row(result);
    const bool waiting = row && row[0] && std::strcmp(row[0], "0") != 0;
    client.free_result(result);
    return waiting;
}

// Two sessions with a forced order. The other copy takes the write locks, the form's PgDn blocks
// on them, and just then the other copy stores 200005 and unlocks. The form must answer with
// 200006. The other copy leaves the settings untouched, so this number can come only from reading
// the voucher table after the wait.
TEST_F(VoucherForm, TheFormWaitsForAnotherCopyThatHoldsTheLocksAndNumbersAfterIt)
{
    const ServerLogin login = TestServerLogin();
    // The promise tells the main thread that the locks are held, and the flag records that the
    // form was seen waiting. The thread uses both by reference, so it has to be joined before they
    // go out of scope.
    std::promise<bool> lockedPromise;
    std::future<bool> locked = lockedPromise.get_future();
    std::atomic<bool> sawTheFormWaiting{false};
    OpenNew();
    // Typed before the other thread exists: choosing the kind reads the settings table, which the
    // write lock would block already here.
    Type(u'b', {}, QStringLiteral("várt"), QStringLiteral("7"));
    // The other copy stores its voucher only once the form's session waits
    // for the locks, so the form can only number after it by waiting.
    std::thread other([&] {
        try {
            auto connection = SqlConnection::Connect({login.host, login.user, login.password, login.port.toInt(),
                                                      m_db.name()});
            connection->ApplySessionSettings();
            connection->ExecuteDiscardingResults(QStringLiteral("LOCK TABLES penztar WRITE, pnzbeall WRITE"));
            lockedPromise.set_value(true);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The assignment inside the condition keeps the last poll's answer for the check at
            // the end. After 60 seconds the loop gives up and the locks are released, so a form
            // that does not wait fails the test instead of hanging it.
            while (!(sawTheFormWaiting = AnotherSessionWaitsForATableLock(*connection, m_db.name())) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            connection->ExecuteDiscardingResults(
                QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, osszeg, storno) "
                               "values ('200005', '20240102', 'Bevétel', 'Másik', 3, 'N')"));
            connection->ExecuteDiscardingResults(QStringLiteral("UNLOCK TABLES"));
        } catch (const KarvoError&) {
            // An exception leaving the thread function would end the whole process, so failures
            // end here. Before the locks are held the main thread is still waiting and gets false;
            // afterwards the promise is already fulfilled and setting it again throws the
            // exception caught below.
            try {
                lockedPromise.set_value(false);
            } catch (const std::future_error&) {
                // the failure came after the locks were taken
            }
        }
    });
    // The thread is joined before FAIL returns from the test, because destroying a std::thread
    // that is still joinable terminates the program.
    if (!locked.get()) {
        other.join();
        FAIL() << "the other copy could not take the locks";
    }
    PgDn();
    other.join();
    EXPECT_TRUE(sawTheFormWaiting);
    EXPECT_EQ(Rows(QStringLiteral("bizszam, nev")), QStringLiteral("200005\tMásik\n200006\t\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200007\t100000\n"));
}

// A stress test without a form: it runs the program's own lock statement and balance statement on
// three connections, so a change in the tables they name or in their order is tried here.
// Deadlocks are counted apart from other errors, which tells a locking mistake from a broken
// statement.
TEST_F(VoucherForm, TheBalanceReadNeverDeadlocksCopiesTakingTheStoreLock)
{
    // Two copies take and release the store's lock over and over while a
    // third reads the balance as the form does after each store: no lock
    // request and no balance read may end as a deadlock's victim.
    constexpr int kLocks = 1000;
    const ServerLogin login = TestServerLogin();
    const ConnectParameters parameters{login.host, login.user, login.password, login.port.toInt(), m_db.name()};
    const QString balance = BalanceStatement().join(QStringLiteral("\r\n"));
    std::atomic<int> lockersDone{0};
    std::atomic<int> lockDeadlocks{0};
    std::atomic<int> balanceDeadlocks{0};
    std::atomic<int> otherErrors{0};
    // Both threads run this same function, each on a connection of its own, and share nothing but
    // the atomic counters.
    auto lockOverAndOver = [&] {
        try {
            auto connection = SqlConnection::Connect(parameters);
            for (int i = 0; i < kLocks; ++i) {
                if (!connection->Execute(VoucherLockStatement())) {
                    // 1213 is the server's deadlock error. A refused lock request holds nothing,
                    // so the turn ends without an unlock.
                    ++(connection->ErrorCode() == 1213 ? lockDeadlocks : otherErrors);
                    continue;
                }
                connection->ExecuteDiscardingResults(QStringLiteral("UNLOCK TABLES"));
            }
        } catch (const KarvoError&) {
            ++otherErrors;
        }
        // Stands after the catch, so it is reached even when connecting failed. Without it the
        // reading loop below would wait for a second locker that never reports.
        ++lockersDone;
    };
    std::thread first(lockOverAndOver);
    std::thread second(lockOverAndOver);
    int reads = 0;
    try {
        auto connection = SqlConnection::Connect(parameters);
        while (lockersDone < 2) {
            if (connection->Execute(balance))
                connection->DiscardPendingResults();
            else
                ++(connection->ErrorCode() == 1213 ? balanceDeadlocks : otherErrors);
            ++reads;
        }
    } catch (const KarvoError&) {
        ++otherErrors;
    }
    first.join();
    second.join();
    // Guards against an empty success: with no read at all, the deadlock counters would be zero as
    // well.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(lockDeadlocks, 0);
    EXPECT_EQ(balanceDeadlocks, 0);
    EXPECT_EQ(otherErrors, 0);
}

// The one test with whole processes, so that numbering rests on the server's locks and not on
// anything shared inside one program. All copies are started before the first is waited for;
// waiting inside the first loop would run them one after another and prove nothing.
TEST_F(VoucherForm, CopiesStoringAtOnceDrawDistinctNumbersWithoutGaps)
{
    // Eight copies of the program, 250 vouchers each, income and expense in
    // turn, all on one company database.
    constexpr int kCopies = 8;
    constexpr int kEach = 250;
    std::vector<std::unique_ptr<QProcess>> copies;
    TempFolder folder;
    for (int i = 0; i < kCopies; ++i) {
        auto copy = std::make_unique<QProcess>();
        copy->setWorkingDirectory(folder.path());
        // Error output is merged in, so a failing copy's message shows up in the assertion text.
        copy->setProcessChannelMode(QProcess::MergedChannels);
        copy->start(QStringLiteral(KARVO_CASHBOOK_PROBE_PATH),
                    {QStringLiteral("store"), m_db.name(), QString::number(kEach)});
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->waitForFinished(120000));
        const QString output = QString::fromUtf8(copy->readAll());
        EXPECT_EQ(copy->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("stored %1").arg(kEach))) << output.toStdString();
    }
    // 8 times 250 are 2000 vouchers, 1000 of each kind. A count of 1000, 1000 distinct numbers and
    // a range of 200000 to 200999 together leave room for neither a gap nor a double; expense runs
    // from 100000 to 100999. The next numbers are then 201000 and 101000.
    const int half = kCopies * kEach / 2;
    EXPECT_EQ(m_db.exec(QStringLiteral("select kibe, count(*), count(distinct bizszam), min(bizszam), max(bizszam) "
                                       "from penztar group by kibe order by kibe")),
              QStringLiteral("Bevétel\t%1\t%1\t200000\t%2\nKiadás\t%1\t%1\t100000\t%3\n")
                  .arg(half)
                  .arg(200000 + half - 1)
                  .arg(100000 + half - 1));
    EXPECT_EQ(Settings(), QStringLiteral("%1\t%2\n").arg(200000 + half).arg(100000 + half));
}

// With the setting at 2, an unknown partner is added without a question. Codes go up in hundreds,
// 00000100 and then 00000200. The quotes in the first name must survive as data. The third name
// matches the second without regard to case and outer blanks, so it adds no partner, while the
// voucher keeps its own spelling and its leading blanks.
TEST_F(VoucherForm, AutomaticPartnersGetTheNextCodeAndKeepTheirNamesLiterally)
{
    SetSettings(QStringLiteral("autopartner=2"));
    OpenNew();
    const QString first = QStringLiteral("O'Brien \"Kft\"");
    Type(u'b', first, QStringLiteral("a"), QStringLiteral("1"));
    PgDn();
    Type(u'b', QStringLiteral("Második Bt"), QStringLiteral("b"), QStringLiteral("1"));
    PgDn();
    // A known name, in other case and with blanks, makes no new partner.
    Type(u'b', QStringLiteral("  második bt "), QStringLiteral("c"), QStringLiteral("1"));
    PgDn();
    EXPECT_EQ(m_db.exec(QStringLiteral("select PAZON, PNEV1, ORSZAG, HATIDO, PENZNEM, NYELV, AMENTES, ALLAPOT, "
                                       "FELDAT = curdate() from partner order by PAZON")),
              QStringLiteral("00000100\tO'Brien \"Kft\"\tH\t0\tHUF\tHU\tN\tE\t1\n"
                             "00000200\tMásodik Bt\tH\t0\tHUF\tHU\tN\tE\t1\n"));
    EXPECT_EQ(Rows(QStringLiteral("nev")), QStringLiteral("O'Brien \"Kft\"\nMásodik Bt\n  második bt\n"));
    EXPECT_TRUE(m_dialogs.shown().empty());
}

// With the setting at 1, a dialog asks for the code and proposes the next hundred after the
// highest, 00000800 after 00000700. Cancelling it drops the new partner but not the voucher, which
// is stored with the typed name.
TEST_F(VoucherForm, WithAutopartnerOneTheCodeDialogAsksAndCancelStoresWithoutAPartner)
{
    SetSettings(QStringLiteral("autopartner=1"));
    m_db.exec(QStringLiteral("insert into partner (PAZON, PNEV1) values ('00000700', 'Meglévő')"));
    OpenNew();
    QString proposal;
    QString message;
    QString name;
    // Registered before the typing, since the dialog is modal and blocks whatever call brings it
    // up. What it shows is copied into locals and checked afterwards, when the dialog is gone.
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmAutopartner*>(modal);
        ASSERT_NE(dialog, nullptr);
        proposal = dialog->Code();
        message = dialog->lbluzenet->text();
        name = dialog->lblPnev->text();
        dialog->BitBtn1->click();
    });
    Type(u'b', QStringLiteral("Új Partner"), QStringLiteral("a"), QStringLiteral("1"));
    PgDn();
    EXPECT_EQ(proposal, QStringLiteral("00000800"));
    EXPECT_EQ(message, QStringLiteral("A megadott partner nem szerepel a partnerlistában."));
    EXPECT_EQ(name, QStringLiteral("Új Partner"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from partner")), QStringLiteral("1\n"));
    EXPECT_EQ(Rows(QStringLiteral("bizszam, nev")), QStringLiteral("200000\tÚj Partner\n"));

    // An existing code is refused, another one is taken.
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmAutopartner*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Three tries in one dialog: an empty code and a code already taken each bring a box and
        // leave the dialog open, and the free code ABC12345 closes it. The list of boxes checked
        // below must therefore hold exactly two lines.
        dialog->SetCode(QString());
        dialog->bbnRendben->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->SetCode(QStringLiteral("00000700"));
        dialog->bbnRendben->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->SetCode(QStringLiteral("ABC12345"));
        dialog->bbnRendben->click();
    });
    Type(u'b', QStringLiteral("Harmadik"), QStringLiteral("b"), QStringLiteral("1"));
    PgDn();
    QStringList shown;
    for (const MessageBoxRequest& box : m_dialogs.shown())
        shown << box.caption + u'|' + box.text;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("HIBA!|A partnerkódot kötelező megadni!"),
                                  QStringLiteral("HIBA!|A megadott partnerkód már létezik!")}));
    EXPECT_EQ(m_db.exec(QStringLiteral("select PAZON, PNEV1 from partner order by PAZON")),
              QStringLiteral("00000700\tMeglévő\nABC12345\tHarmadik\n"));
    // The partner lock is gone: another connection writes the table.
    EXPECT_EQ(RunSqlClient(QStringLiteral("insert into partner (PAZON) values ('x')"), m_db.name()).exitCode, 0);
}

// The trigger makes the server refuse the insert after the locks are taken, the point where a
// failure could leave tables locked. The voucher, its total and the table's insert state must all
// survive, since the second PgDn stores from them.
TEST_F(VoucherForm, AFailedPostShowsItsErrorKeepsTheVoucherAndReleasesTheLocks)
{
    m_db.execAsAdmin(QStringLiteral("create trigger refuse before insert on penztar for each row "
                             "signal sqlstate '45000' set message_text = 'refused'"));
    TfrmBizbe& f = OpenNew();
    Type(u'b', {}, QStringLiteral("megmarad"), QStringLiteral("12"));
    PgDn();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
    EXPECT_EQ(m_dialogs.shown().at(0).text,
              QStringLiteral("A művelet nem hajtható végre a következő táblán: ") + m_db.name()
                  + QStringLiteral(": penztar\nMySQL Error refused"));
    EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("megmarad"));
    EXPECT_EQ(f.ceOsszesen->Value(), 12);
    EXPECT_EQ(VoucherTable->State(), DataSetState::Insert);
    // The tables are unlocked: another connection writes them at once.
    const ClientResult other = RunSqlClient(QStringLiteral("set lock_wait_timeout=2; update pnzbeall set cegnev='X'"),
                                            m_db.name());
    EXPECT_EQ(other.exitCode, 0) << other.errors.toStdString();
    // Another try once the table takes rows again.
    m_db.execAsAdmin(QStringLiteral("drop trigger refuse"));
    PgDn();
    // The number is still 200000: the refused try has used none up. The company name X written by
    // the other connection is also still there afterwards, so storing the next number does not
    // write an old copy of the settings row back.
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg")), QStringLiteral("200000\tmegmarad\t12.00\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select cegnev, kovbe from pnzbeall")), QStringLiteral("X\t200001\n"));
}

// The session is killed while idle, between typing and storing, as a server does overnight. The
// store must notice, connect again and go on without a box. The session number is asked for right
// before the kill so that it names the connection in use.
TEST_F(VoucherForm, ASessionTheServerDroppedIsReplacedAndTheVoucherStored)
{
    OpenNew();
    Type(u'b', {}, QStringLiteral("éjszaka után"), QStringLiteral("20"));
    KillServerSession(CompanySession());
    PgDn();
    EXPECT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg")), QStringLiteral("200000\téjszaka után\t20.00\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200001\t100000\n"));
    EXPECT_EQ(m_form->Mode, 3);
    EXPECT_TRUE(m_form->edtSzoveg[0]->text().isEmpty());
}

TEST_F(VoucherForm, AnInsertWhoseReplyIsLostIsLookedUpAndNeverStoredTwice)
{
    // The row stays although the session dies before the reply (no rollback).
    m_db.exec(QStringLiteral("alter table penztar engine=MyISAM"));
    // The sleep runs after the insert, so the row is already in the table while the client still
    // waits for the reply. That gives the killer a wide window and a state to recognise it by.
    m_db.execAsAdmin(QStringLiteral("create trigger lassu after insert on penztar for each row set @x = sleep(20)"));
    OpenNew();
    Type(u'b', {}, QStringLiteral("megjött"), QStringLiteral("15"));
    // The session number is read before the thread starts, because during PgDn the company
    // connection is busy with the insert. The killer waits for the sleeping state and ends the
    // session in the middle of the statement.
    std::thread killer = KillSessionWhileRunning(CompanySession(), QStringLiteral("STATE = 'User sleep'"));
    PgDn();
    killer.join();
    EXPECT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg")), QStringLiteral("200000\tmegjött\t15.00\n"));
    // The settings move on although the session that inserted the row is dead, so the store was
    // finished on a new connection. A plain repeat of the insert would have left a second row
    // instead.
    EXPECT_EQ(Settings(), QStringLiteral("200001\t100000\n"));
    // Taken as stored: the form stands ready for the next voucher, which gets the next number.
    EXPECT_EQ(m_form->Mode, 3);
    EXPECT_TRUE(m_form->edtSzoveg[0]->text().isEmpty());
    // Dropped before the next voucher, which would otherwise sleep for twenty seconds too.
    m_db.execAsAdmin(QStringLiteral("drop trigger lassu"));
    Type(u'b', {}, QStringLiteral("következő"), QStringLiteral("1"));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1")), QStringLiteral("200000\tmegjött\n200001\tkövetkező\n"));
}

// The counterpart of the lost reply. Here the sleep comes before the insert on the table's usual
// engine, so the kill leaves no row, and the form must say that the voucher was not stored instead
// of taking it as done. Together the two tests require the form to look in the table after a lost
// connection and not assume either outcome.
TEST_F(VoucherForm, AStoreWhoseSessionDiesInsideTheLockSaysSoAndKeepsTheVoucherForAnotherTry)
{
    // Killed while the insert waits: rolled back, nothing arrives.
    m_db.execAsAdmin(QStringLiteral("create trigger lassu before insert on penztar for each row set @x = sleep(20)"));
    TfrmBizbe& f = OpenNew();
    Type(u'b', {}, QStringLiteral("megmarad"), QStringLiteral("9"));
    std::thread killer = KillSessionWhileRunning(CompanySession(), QStringLiteral("STATE = 'User sleep'"));
    PgDn();
    killer.join();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
    EXPECT_EQ(m_dialogs.shown().at(0).text,
              QStringLiteral("A bizonylat nem került tárolásra, mert megszakadt a kapcsolat az adatbázis-kiszolgálóval. "
                             "A bizonylat adatai megmaradtak, a tárolás újra megkísérelhető."));
    EXPECT_EQ(Rows(QStringLiteral("count(*)")), QStringLiteral("0\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200000\t100000\n"));
    EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("megmarad"));
    EXPECT_EQ(f.ceOsszesen->Value(), 9);
    EXPECT_EQ(VoucherTable->State(), DataSetState::Insert);
    // No lock is left behind: another connection writes the tables at once.
    const ClientResult other = RunSqlClient(QStringLiteral("set lock_wait_timeout=2; update pnzbeall set cegnev='X'"),
                                            m_db.name());
    EXPECT_EQ(other.exitCode, 0) << other.errors.toStdString();
    // Another try stores it once.
    m_db.execAsAdmin(QStringLiteral("drop trigger lassu"));
    PgDn();
    // Still one box, the one from the first try, so the repeated store went through without a
    // word.
    EXPECT_EQ(m_dialogs.shown().size(), 1U) << m_dialogs.shown().back().text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg")), QStringLiteral("200000\tmegmarad\t9.00\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200001\t100000\n"));
}

// The company on a server of the test's own, which the test stops and starts.
class VoucherFormOnItsOwnServer : public VoucherForm {
protected:
    // Replaces the base SetUp without calling it, because that would open the company on the
    // shared server. The database is created with no default database selected, since it does not
    // exist yet, and the settings are changed only after the company scope is there. A failed step
    // ends SetUp, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_EQ(Exec(QStringLiteral("create database ceg"), {}).exitCode, 0);
        const DbServerAccount& a = m_server.account();
        m_company = std::make_unique<CompanyScope>(
            QStringLiteral("ceg"), ServerLogin{a.host, QString::number(a.port), a.user, a.password});
        ASSERT_EQ(Exec(QStringLiteral("update pnzbeall set ebizszam='N'")).exitCode, 0);
        LoadPnzBeall();
    }
    ClientResult Exec(const QString& sql, const QString& database = QStringLiteral("ceg"))
    {
        return RunSqlClient(sql, database, m_server.account());
    }
    PrivateDbServer m_server;
};

// The voucher typed during the outage meets the dead server twice, once when the kind is chosen
// and once at PgDn, hence two boxes. After the restart a single PgDn must store it as 200001 with
// no third box, and the form's panel has to be enabled again after the failed store.
TEST_F(VoucherFormOnItsOwnServer, AServerRestartedMidWorkLosesNoVoucherAndStoresNoneTwice)
{
    TfrmBizbe& f = OpenNew();
    Type(u'b', {}, QStringLiteral("előtte"), QStringLiteral("10"));
    PgDn();
    ASSERT_TRUE(m_server.Stop());
    Type(u'b', {}, QStringLiteral("közben"), QStringLiteral("20"));
    PgDn();
    // Nothing to read the next number from at the kind change, nothing to
    // store it on: the operator is told each time, and the voucher stays.
    ASSERT_EQ(m_dialogs.shown().size(), 2U);
    for (const auto& shown : m_dialogs.shown())
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral(
            "MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval, és az újrakapcsolódás sem sikerült")))
            << shown.text.toStdString();
    EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("közben"));
    EXPECT_EQ(VoucherTable->State(), DataSetState::Insert);
    EXPECT_TRUE(f.pnlMain->isEnabled());

    ASSERT_TRUE(m_server.Start());
    PgDn();
    EXPECT_EQ(m_dialogs.shown().size(), 2U) << m_dialogs.shown().back().text.toStdString();
    EXPECT_EQ(Exec(QStringLiteral("select bizszam, szoveg1, osszeg from penztar order by bizszam")).output,
              QStringLiteral("200000\telőtte\t10.00\n200001\tközben\t20.00\n"));
    EXPECT_EQ(Exec(QStringLiteral("select kovbe from pnzbeall")).output, QStringLiteral("200002\n"));
    EXPECT_TRUE(f.edtSzoveg[0]->text().isEmpty());
}

// Renaming a settings column makes a read fail while the locks are held. It is done after the
// typing, because choosing the kind reads the same row and would fail too early.
TEST_F(VoucherForm, AFailureInsideTheLockStillUnlocksTheTablesAndEndsTheBusyState)
{
    TfrmBizbe& f = OpenNew();
    Type(u'b', {}, QStringLiteral("hibás"), QStringLiteral("5"));
    // The settings row can no longer be read inside the lock (the kind change
    // before it read the row).
    m_db.exec(QStringLiteral("alter table pnzbeall change kovki kovki_x numeric(10, 0)"));
    PgDn();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_TRUE(m_dialogs.shown().at(0).text.contains(QStringLiteral("kovki"))) << m_dialogs.shown().at(0).text.toStdString();
    // The other connection inserts a row of its own and counts it. The exit code shows that the
    // tables are unlocked, and the count of 1 that the form's voucher was not stored.
    const ClientResult other = RunSqlClient(
        QStringLiteral("set lock_wait_timeout=2; insert into penztar (bizszam) values ('1'); select count(*) from penztar"),
        m_db.name());
    EXPECT_EQ(other.exitCode, 0) << other.errors.toStdString();
    EXPECT_EQ(other.output, QStringLiteral("1\n"));
    EXPECT_TRUE(f.pnlMain->isEnabled());
    EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("hibás"));
}

// The list is filled when the field is entered, so the field is entered twice and must still hold
// two names. They were inserted with Zoltán first, and the list has them in alphabetical order.
TEST_F(VoucherForm, ThePartnerDropDownListsEveryNameOnce)
{
    m_db.exec(QStringLiteral("insert into partner (PAZON, PNEV1) values ('00000200', 'Zoltán'), ('00000100', 'Ágnes')"));
    TfrmBizbe& f = OpenNew();
    f.edtPartner->setFocus();
    f.dteDate->setFocus();
    f.edtPartner->setFocus();
    QStringList items;
    for (int i = 0; i < f.edtPartner->count(); ++i)
        items << f.edtPartner->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Ágnes"), QStringLiteral("Zoltán")}));
}

// Choosing a name closes the popup and gives the focus back to the field, and entering the field
// fills the list again. The chosen name has to survive that. Keys and mouse take different ways
// through the combo box, so both are tried.
TEST_F(VoucherForm, ANameChosenFromTheDropDownStaysAndIsStored)
{
    m_db.exec(QStringLiteral("insert into partner (PAZON, PNEV1) values ('00000200', 'Zoltán'), ('00000100', 'Ágnes')"));
    // Down and Return on the list, and a click on a name.
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "keys");
        TfrmBizbe& f = OpenNew();
        f.edtSzoveg[0]->setFocus();
        f.edtPartner->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(f.edtPartner->count(), 2);
        f.edtPartner->showPopup();
        QAbstractItemView* list = f.edtPartner->view();
        ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 10000));
        // Row 1, because the list is sorted and Ágnes stands in row 0. The key variant starts on
        // row 0 and moves down once to reach the same name.
        const QModelIndex zoltan = list->model()->index(1, 0);
        if (click) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(zoltan).center());
        } else {
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        }
        ASSERT_TRUE(WaitFor([&] { return !list->isVisible() && QApplication::focusWidget() == f.edtPartner; }, 10000));
        // Lets events still queued after the focus change run first, so that a late refill that
        // changes the text is seen by the check below.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.edtPartner->currentText(), QStringLiteral("Zoltán"));
        f.edtSzoveg[0]->setFocus();
        TypeText(f.edtSzoveg[0], QStringLiteral("befizetés"));
        TypeAmount(0, QStringLiteral("10"));
        PgDn();
        delete m_form.data();
    }
    EXPECT_EQ(Rows(QStringLiteral("nev")), QStringLiteral("Zoltán\nZoltán\n"));
}

// A name picked from the list is not typed, so the field's input limit does not cut it; the form
// has to do so and tell the cashier. The name has 35 characters and the first 30 end in the middle
// of a word, "partnerné", which is the text the box must quote.
TEST_F(VoucherForm, APartnerNameLongerThanTheVoucherHoldsIsCutWithAWord)
{
    const QString name = QStringLiteral("Harmincöt karakteres partnernév Kft");
    ASSERT_EQ(name.size(), 35);
    m_db.exec(QStringLiteral("insert into partner (PAZON, PNEV1) values ('00000100', '%1')").arg(name));
    TfrmBizbe& f = OpenNew();
    EXPECT_EQ(f.edtPartner->toolTip(), QStringLiteral("Legfeljebb 30 karakter"));
    f.edtSzoveg[0]->setFocus();
    f.edtPartner->setFocus(Qt::TabFocusReason);
    f.edtPartner->showPopup();
    QAbstractItemView* list = f.edtPartner->view();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 10000));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }, 10000));
    EXPECT_EQ(m_dialogs.shownLines(),
              QStringList{QStringLiteral("FIGYELEM!|A partner neve hosszabb a bizonylaton tárolható 30 karakternél; a "
                                         "bizonylatra ennyi kerül: \"Harmincöt karakteres partnerné\"")});
    EXPECT_EQ(f.edtPartner->currentText(), name.left(30));
}

// Real message boxes are needed here, because a window that opens and closes moves the focus, and
// coming back to the partner field could read the list again and bring up the same box without
// end.
TEST_F(VoucherForm, APartnerListThatCannotBeReadIsShownOnceAndTheFocusStays)
{
    TfrmBizbe& f = OpenNew();
    f.edtSzoveg[0]->setFocus();
    m_db.exec(QStringLiteral("rename table partner to partner_serult"));
    // Real boxes, closed by Return as the cashier does; a fifth is only counted.
    int boxes = 0;
    // The first four boxes get no scripted answer and appear as windows; from the fifth on the
    // answer is OK, so a form that keeps asking ends with a high count instead of looping.
    SetScriptedAnswerer([&](const MessageBoxRequest&) { return ++boxes < 5 ? NoButton : OkButton; });
    QTimer enter;
    // While a box is up its own event loop runs, so the Return has to come from a timer. It fires
    // every 20 milliseconds and does nothing when no message box is the active modal window.
    QObject::connect(&enter, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible())
            QTest::keyClick(box, Qt::Key_Return);
    });
    enter.start(20);
    QTest::keyClick(f.edtSzoveg[0], Qt::Key_Backtab);
    EXPECT_TRUE(WaitFor([&] {
        return boxes > 0 && !QApplication::activeModalWidget() && QApplication::activeWindow() == m_form.data();
    }, 20000));
    QCoreApplication::processEvents();
    enter.stop();
    // Whatever comes after is answered without a window again.
    SetScriptedAnswerer([](const MessageBoxRequest& request) { return request.defaultButton; });
    m_db.exec(QStringLiteral("rename table partner_serult to partner"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.edtPartner);
}

// A refusal found before anything is written: the focus goes to the first amount line, and both
// the table and the next numbers stay as they were.
TEST_F(VoucherForm, AZeroTotalIsRefusedAndNothingIsStored)
{
    OpenNew();
    Type(u'b', {}, QStringLiteral("semmi"), QStringLiteral("0"));
    PgDn();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
    EXPECT_EQ(m_dialogs.shown().at(0).text, QStringLiteral("Az összeg nem lehet nulla vagy negatív!"));
    EXPECT_EQ(QApplication::focusWidget(), m_form->ceOsszeg[0]);
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("0\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200000\t100000\n"));
}

// The limit is two decimals below 1e12. The first case breaks it in one line, the second only in
// the sum: 999999999999.99 and 0.01 make exactly 1e12, so the box must name the total. The third
// is the largest value that fits. It is also the one case that stores a row, and it stands last
// because the others expect an empty table.
TEST_F(VoucherForm, AmountsTheirColumnsCannotHoldAreRefusedNamingTheField)
{
    struct Case {
        double first;
        double second;
        QString message;
        QString stored;
    };
    const QString beyond = QStringLiteral(" mező értéke nem tárolható: -999999999999.99 és 999999999999.99 közötti szám lehet!");
    for (const Case& c : {Case{1e12, 0, QStringLiteral("HIBA!|A(z) \"1. sor összege\"") + beyond, QString()},
                          Case{999999999999.99, 0.01, QStringLiteral("HIBA!|A(z) \"Összesen\"") + beyond, QString()},
                          Case{999999999999.99, 0, QString(), QStringLiteral("999999999999.99\n")}}) {
        // A recorder of its own for each case, so its list starts empty and can be compared whole.
        ScriptedDialogs dialogs;
        TfrmBizbe& f = OpenNew();
        Type(u'b', {}, QStringLiteral("nagy"), QStringLiteral("1"));
        // The values are set directly after the typing and replace the typed 1, so the check at
        // the store is what meets them, not the limits of the input field.
        f.ceOsszeg[0]->SetValue(c.first);
        f.ceOsszeg[1]->SetValue(c.second);
        PgDn();
        EXPECT_EQ(dialogs.shownLines(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(m_db.exec(QStringLiteral("select osszeg from penztar")), c.stored) << c.message.toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(QApplication::focusWidget(), f.ceOsszeg[0]);
        delete m_form.data();
    }
}

// A box can stay open for as long as the operator is away, and a table locked during that time
// would stop the other stations. The handler therefore reads the partner table from a second
// connection while the dialog is up, with a two-second limit on the wait.
TEST_F(VoucherForm, TheCodeDialogAndAFailedPostAreShownWhileNoTableIsLocked)
{
    SetSettings(QStringLiteral("autopartner=1"));
    bool partnersReadable = false;
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmAutopartner*>(modal);
        ASSERT_NE(dialog, nullptr);
        partnersReadable =
            RunSqlClient(QStringLiteral("set session lock_wait_timeout = 2; select count(*) from partner"), m_db.name())
                .exitCode == 0;
        dialog->bbnRendben->click();
    });
    OpenNew();
    Type(u'b', QStringLiteral("Új Partner"), QStringLiteral("a"), QStringLiteral("1"));
    PgDn();
    EXPECT_TRUE(partnersReadable);
    EXPECT_EQ(m_db.exec(QStringLiteral("select PAZON, PNEV1 from partner")), QStringLiteral("00000100\tÚj Partner\n"));

    // Set up after the first voucher has been stored, so that only the second one is refused and
    // brings up the error box.
    m_db.execAsAdmin(QStringLiteral("create trigger refuse before insert on penztar for each row "
                             "signal sqlstate '45000' set message_text = 'refused'"));
    BoxesWithTablesReadable boxes(m_db.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")});
    Type(u'b', {}, QStringLiteral("b"), QStringLiteral("2"));
    PgDn();
    EXPECT_EQ(boxes.shown(), QStringList{QStringLiteral("HIBA!|A művelet nem hajtható végre a következő táblán: ")
                                         + m_db.name() + QStringLiteral(": penztar\nMySQL Error refused")});
}

// Two kinds of bad date: 20260230 is complete but not in the calendar, and 20261 breaks off. The
// date is typed last and PgDn is pressed inside the date field, so the check cannot rely on the
// field having been left.
TEST_F(VoucherForm, AnImpossibleOrPartialDateIsRefusedAndNothingIsStored)
{
    TfrmBizbe& f = OpenNew();
    for (const char* typed : {"20260230", "20261"}) {
        SCOPED_TRACE(typed);
        // The boxes add up over both passes, so each pass compares with the count at its start.
        const size_t before = m_dialogs.shown().size();
        Type(u'b', QStringLiteral("Fizető"), QStringLiteral("dátum"), QStringLiteral("10"));
        f.dteDate->setFocus();
        f.dteDate->clear();
        f.dteDate->setCursorPosition(0);
        QTest::keyClicks(f.dteDate, QString::fromLatin1(typed));
        PgDn();
        ASSERT_EQ(m_dialogs.shown().size(), before + 1);
        EXPECT_EQ(m_dialogs.shown().back().caption, QStringLiteral("HIBA!"));
        EXPECT_EQ(m_dialogs.shown().back().text, QStringLiteral("Érvénytelen dátum!"));
        EXPECT_EQ(QApplication::focusWidget(), f.dteDate);
        EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("0\n"));
        EXPECT_EQ(Settings(), QStringLiteral("200000\t100000\n"));
        // The typed voucher stays for another try.
        EXPECT_EQ(f.Mode, 3);
        // Checks only the end of the text: the second pass types into a field that still holds the
        // text kept from the first.
        EXPECT_TRUE(f.edtSzoveg[0]->text().endsWith(QStringLiteral("dátum")));
        EXPECT_EQ(VoucherTable->State(), DataSetState::Insert);
    }
    f.dteDate->clear();
    f.dteDate->setCursorPosition(0);
    QTest::keyClicks(f.dteDate, QStringLiteral("20260228"));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, datum")), QStringLiteral("200000\t20260228\n"));
}

// The balance is 1000 + 500 - 377 + 77 = 1200. The 999 is marked cancelled and left out, while the
// voucher without a mark counts. Leaving the amount field with 1500 brings the warning, but it is
// only a warning: the voucher is stored and the balance shows 1200 - 1500 = -300.
TEST_F(VoucherForm, TheBalanceLeavesOutCancelledVouchersAndAnExpenseOverItWarns)
{
    SetSettings(QStringLiteral("nyitosszeg=1000"));
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 500);
    Insert(QStringLiteral("100000"), QStringLiteral("Kiadás"), 377);
    Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 999, QStringLiteral("I"));
    Insert(QStringLiteral("200002"), QStringLiteral("Bevétel"), 77, QString()); // NULL: not cancelled
    ReopenVouchers();
    TfrmBizbe& f = OpenNew();
    EXPECT_EQ(f.CEEgyenleg->text(), QStringLiteral("1 200.00"));
    Type(u'k', {}, QStringLiteral("sok"), QStringLiteral("1500"));
    // The check runs when the amount field is left, so moving to the next line is what brings up
    // the box.
    f.ceOsszeg[1]->setFocus();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).text, QStringLiteral("FIGYELEM NEGATIVBA MEGY AZ EGYENLEG!"));
    PgDn();
    EXPECT_EQ(m_db.exec(QStringLiteral("select osszeg from penztar where bizszam='100001'")), QStringLiteral("1500.00\n"));
    EXPECT_EQ(f.CEEgyenleg->text(), QStringLiteral("-300.00"));
}

// Amounts in binary fractions fall a hair off the fillér: a till paid out to
// the last fillér neither warns nor shows a negative balance.
TEST_F(VoucherForm, AnExpenseOfExactlyTheBalanceNeitherWarnsNorGoesNegative)
{
    struct Case {
        const char* opening;
        std::vector<double> incomes, expenses;
        QStringList typed; // the new expense's amount lines
        const char* balance;
    };
    const std::vector<Case> cases{
        {"0", {1000.30}, {1000.00}, {QStringLiteral("0.30")}, "0.30"},
        {"0", {0.10, 0.20}, {}, {QStringLiteral("0.10"), QStringLiteral("0.20")}, "0.30"},
        {"0.2", {0.70}, {0.90}, {QStringLiteral("0")}, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        m_db.exec(QStringLiteral("delete from penztar"));
        SetSettings(QStringLiteral("nyitosszeg=%1").arg(QLatin1String(c.opening)));
        int number = 0;
        for (const double amount : c.incomes)
            Insert(QString::number(200000 + number++), QStringLiteral("Bevétel"), amount);
        // The counter runs on from the incomes, so the first case gets income 200000 and expense
        // 100001.
        for (const double amount : c.expenses)
            Insert(QString::number(100000 + number++), QStringLiteral("Kiadás"), amount);
        ReopenVouchers();
        // Deleted at the start of a pass rather than at its end; on the first pass the pointer is
        // null. The vouchers have been read again by then, so the new form computes its balance
        // from this case's rows.
        delete m_form.data();
        TfrmBizbe& f = OpenNew();
        const size_t boxesBefore = m_dialogs.shown().size();
        EXPECT_EQ(f.CEEgyenleg->text(), QLatin1String(c.balance));
        EXPECT_FALSE(f.CEEgyenleg->font().bold()) << "shown as negative";
        Type(u'k', {}, QStringLiteral("kifizetés"), c.typed.at(0));
        for (qsizetype line = 1; line < c.typed.size(); ++line) {
            TypeAmount(int(line), c.typed.at(line));
        }
        f.edtSzoveg[0]->setFocus();
        EXPECT_EQ(m_dialogs.shown().size(), boxesBefore) << m_dialogs.shown().back().text.toStdString();
    }
}

// The reversal is a new voucher of the other kind with the same amounts, and the original keeps
// its 'N'. Its first text is "200000 STORNOJA " followed by the old stored text, external number
// included, cut to the 28 characters left beside an external number: 16 for the prefix and 12 for
// "EXT-0000001X", so the words after it are lost.
TEST_F(VoucherForm, AReversalStoresTheOppositeVoucherAndLeavesTheCancelledOneAlone)
{
    SetSettings(QStringLiteral("ebizszam='I'"));
    m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, szoveg2, osszeg2, "
                             "osszeg, tartalek, storno) values ('200000', '20040501', 'Bevétel', 'Fizető', "
                             "'EXT-0000001Xbefizetett összeg', 40, '            második', 2, 42, ' 3', 'N')"));
    TfrmBizbe& f = StartReversal();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).text, QStringLiteral("Biztos hogy stornírozza a \"200000\" számú bizonylatot?"));
    EXPECT_EQ(f.Mode, 3);
    EXPECT_EQ(f.cmbTipus->currentText(), QStringLiteral("Kiadás"));
    EXPECT_EQ(f.edtBizszam[0]->text(), QStringLiteral("EXT-0000001X"));
    EXPECT_EQ(f.ceOsszesen->Value(), 42);
    f.bbnOk->click();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, kibe, nev, szoveg1, szoveg2, osszeg, storno"), QStringLiteral("kibe, bizszam")),
              QStringLiteral("200000\tBevétel\tFizető\tEXT-0000001Xbefizetett összeg\t            második\t42.00\tN\n"
                             "100000\tKiadás\tFizető\tEXT-0000001X200000 STORNOJA EXT-0000001X\t            második\t42.00\tN\n"));
}

// Storing disables the form's panels for its busy state and enables them afterwards, but the
// browse panel was already off and has to stay off. A plain "enable everything" would bring the
// reversal button back over an empty new voucher.
TEST_F(VoucherForm, AfterAStoredReversalTheBrowsePanelStaysDisabled)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 40);
    TfrmBizbe& f = StartReversal();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_FALSE(f.pnlBottom->isEnabled());
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, kibe, szoveg1, storno"), QStringLiteral("kibe, bizszam")),
              QStringLiteral("200000\tBevétel\tszöveg\tN\n100000\tKiadás\t200000 STORNOJA szöveg\tN\n"));
    EXPECT_EQ(f.Mode, 3);
    // The browse panel was disabled before the store's busy state: so it stays,
    // and its action button cannot reverse the empty new voucher.
    EXPECT_FALSE(f.pnlBottom->isEnabled());
    EXPECT_TRUE(f.pnlTop->isEnabled());
    // The Yes stands ready in case the button reacts. A disabled button ignores click(), so the
    // count of boxes must not change.
    m_dialogs.queue(YesButton);
    f.bbnKerOk->click();
    EXPECT_EQ(m_dialogs.shown().size(), 1U);
    PgDn();
    ASSERT_EQ(m_dialogs.shown().size(), 2U);
    EXPECT_EQ(m_dialogs.shown().at(1).text, QStringLiteral("Az összeg nem lehet nulla vagy negatív!"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("2\n"));
}

// Correcting "123" stores it as "000123", the same number in six digits, and clears its cancelled
// mark. The next-number settings must not move, as no number was drawn, and the kind is locked
// because each kind has its own numbers. The form stays in correction mode afterwards.
TEST_F(VoucherForm, ACorrectionKeepsTheNumberAndStoresTheVoucherUncancelled)
{
    Insert(QStringLiteral("123"), QStringLiteral("Kiadás"), 10, QStringLiteral("I"));
    Insert(QStringLiteral("000124"), QStringLiteral("Kiadás"), 20);
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    VoucherTable->Last(); // "123" sorts after "000124"
    f.StartModify();
    EXPECT_FALSE(f.cmbTipus->isEnabled());
    EXPECT_TRUE(f.lblStorno->isVisible());
    f.edtSzoveg[0]->setText(QStringLiteral("javított"));
    TypeAmount(0, QStringLiteral("15"));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg, storno")),
              QStringLiteral("000123\tjavított\t15.00\tN\n000124\tszöveg\t20.00\tN\n"));
    EXPECT_EQ(Settings(), QStringLiteral("200000\t100000\n"));
    EXPECT_EQ(f.Mode, 2);
}

// Nothing is queued for the first click, so the default answer applies and the voucher stays. The
// second click gets a Yes, which makes three boxes in all: two questions and then the reminder to
// check the next number. That number is not changed by the program, and the form moves on to the
// voucher after the deleted one.
TEST_F(VoucherForm, DeletionAsksAndRemovesTheShownVoucher)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1);
    Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 2);
    Insert(QStringLiteral("200002"), QStringLiteral("Bevétel"), 3);
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    f.DeleteMode = true;
    f.bbnKerOk->setText(QStringLiteral("PgDn &Törlés"));
    f.bbnKerOk->show();
    VoucherTable->First();
    VoucherTable->Next();
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    f.bbnKerOk->click(); // the default answer is No
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("3\n"));
    m_dialogs.queue(YesButton);
    f.bbnKerOk->click();
    ASSERT_EQ(m_dialogs.shown().size(), 3U);
    EXPECT_EQ(m_dialogs.shown().at(1).text, QStringLiteral("Biztos hogy törlöd a \"200001\" számú bizonylatot?"));
    EXPECT_EQ(m_dialogs.shown().at(2).text,
              QStringLiteral("Ellenőrizd, javítsd a beállításokban a következő bizonylatszám adatot!"));
    EXPECT_EQ(Rows(QStringLiteral("bizszam")), QStringLiteral("200000\n200002\n"));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200002"));
    EXPECT_EQ(Settings(), QStringLiteral("200000\t100000\n"));
}

// Going up from the first voucher brings a box instead of a move. The keys are sent to a button of
// the browse panel and not to the grid, so the form itself has to handle them.
TEST_F(VoucherForm, BrowseKeysMoveAndWarnAtTheEnds)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1);
    Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 2);
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    VoucherTable->First();
    QTest::keyClick(f.bbnKerElozo, Qt::Key_Up);
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).text, QStringLiteral("Nincs több adat!"));
    EXPECT_EQ(m_dialogs.shown().at(0).caption, QStringLiteral("FIGYELEM!"));
    QTest::keyClick(f.bbnKerElozo, Qt::Key_End);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    QTest::keyClick(f.bbnKerElozo, Qt::Key_Home);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200000"));
    QTest::keyClick(f.bbnKerElozo, Qt::Key_Down);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
}

// The column the table is sorted by also decides what the search looks in, how the typed text is
// read and what the dialog is labelled. The three vouchers stand in a different order by number,
// by date and by name, so a search in the wrong column ends on the wrong voucher.
TEST_F(VoucherForm, ATitleClickSortsAndTheSearchFindsByTheSortColumn)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1, QStringLiteral("N"), QStringLiteral("Cecil"),
           QStringLiteral("20040503"));
    Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 2, QStringLiteral("N"), QStringLiteral("adam"),
           QStringLiteral("20040501"));
    Insert(QStringLiteral("200002"), QStringLiteral("Bevétel"), 3, QStringLiteral("N"), QStringLiteral("Béla"),
           QStringLiteral("20040502"));
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    auto search = [&](const QString& text, bool expectClose) {
        EXPECT_EQ(SearchFinds(f, text), expectClose) << text.toStdString();
    };

    // By voucher number (the first sort column).
    search(QStringLiteral("200002"), true);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200002"));
    EXPECT_EQ(frmKeres->SearchColumn, QStringLiteral("BIZSZAM"));
    EXPECT_EQ(frmKeres->lblBizszam->text(), QStringLiteral("BIZSZÁM"));
    search(QStringLiteral("209999"), false);
    EXPECT_EQ(m_dialogs.shown().back().text, QStringLiteral("Nincs ilyen: 209999"));

    // PgDn in the field searches and leaves the dialog open; the arrow keys
    // move the voucher form and the field shows where it stands.
    QString afterPgDn;
    QString afterDown;
    bool openAfterPgDn = false;
    bool closeRefused = false;
    // The dialog is modal, yet the form behind it follows its keys. The form must refuse to close
    // while the dialog is up. The values are copied out, because the dialog is finished before
    // they are checked.
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmKeres*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->edtBizszam->setEditText(QStringLiteral("200000"));
        QTest::keyClick(dialog->edtBizszam->lineEdit(), Qt::Key_PageDown);
        openAfterPgDn = dialog->isVisible();
        afterPgDn = f.lblBizszam->text();
        QTest::keyClick(dialog->edtBizszam->lineEdit(), Qt::Key_Down);
        afterDown = dialog->edtBizszam->currentText();
        closeRefused = !f.close();
        dialog->bbnKerMegse->click();
    });
    QTest::keyClick(f.bbnKerElozo, Qt::Key_F7);
    EXPECT_TRUE(openAfterPgDn);
    EXPECT_EQ(afterPgDn, QStringLiteral("200000"));
    EXPECT_EQ(afterDown, QStringLiteral("200001"));
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));

    // By date: dots or none; a short date finds nothing.
    f.DBGrid1->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(VoucherTable->IndexFields(), QStringLiteral("DATUM"));
    EXPECT_EQ(f.DBGrid1->gridModel().headerData(2, Qt::Horizontal).toString(), QStringLiteral("*DÁTUM"));
    EXPECT_EQ(f.DBGrid1->gridModel().headerData(0, Qt::Horizontal).toString(), QStringLiteral("BIZSZÁM"));
    VoucherTable->First();
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    search(QStringLiteral("2004.05.02"), true);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200002"));
    EXPECT_EQ(frmKeres->edtBizszam->itemText(0), QStringLiteral("2004.05.01"));
    // Dates are compared in full form, so a month or day without its leading zero is not found,
    // unlike "2004.05.02" above.
    search(QStringLiteral("2004.5.1"), false);
    EXPECT_EQ(m_dialogs.shown().back().text, QStringLiteral("Nincs ilyen: 2004.5.1"));

    // By name, ignoring case; a quote in the text is only text.
    f.DBGrid1->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(f.DBGrid1->gridModel().headerData(2, Qt::Horizontal).toString(), QStringLiteral("DÁTUM"));
    // "BE" finds "Béla", so both the case and the accent are ignored and the beginning of a name
    // is enough.
    search(QStringLiteral("BE"), true);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200002"));
    // No name begins like this, yet the name search still closes the dialog and ends on Cecil, the
    // last of the three in name order. The apostrophes must not end the text in a query.
    search(QStringLiteral("x' or '1'='1"), true);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200000"));
    // The grid's STORNO column does not sort.
    f.DBGrid1->horizontalHeader()->sectionClicked(5);
    EXPECT_EQ(VoucherTable->IndexFields(), QStringLiteral("NEV"));
}

// The sort order belongs to the voucher table, which lives on when a form is deleted, so a new
// form has to take over the order it finds. If it assumed number order, its titles and its search
// column would contradict the rows on screen.
TEST_F(VoucherForm, AFormOpenedOnATableLeftInAnotherOrderSortsAndSearchesByThatColumn)
{
    // Number order and date order differ.
    const char* const vouchers[][2] = {
        {"200000", "20040503"}, {"200001", "20040501"}, {"200002", "20040504"}, {"200003", "20040502"}};
    for (const auto& [number, date] : vouchers)
        Insert(QString::fromLatin1(number), QStringLiteral("Bevétel"), 1, QStringLiteral("N"), QStringLiteral("Név"),
               QString::fromLatin1(date));
    ReopenVouchers();
    OpenForm().StartBrowse();
    m_form->DBGrid1->horizontalHeader()->sectionClicked(2);
    delete m_form.data();

    // The next form shows and searches the order the table keeps.
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    EXPECT_EQ(f.DBGrid1->gridModel().headerData(2, Qt::Horizontal).toString(), QStringLiteral("*DÁTUM"));
    EXPECT_EQ(f.DBGrid1->gridModel().headerData(0, Qt::Horizontal).toString(), QStringLiteral("BIZSZÁM"));
    VoucherTable->First();
    EXPECT_TRUE(SearchFinds(f, QStringLiteral("2004.05.04")));
    EXPECT_EQ(frmKeres->SearchColumn, QStringLiteral("DATUM"));
    EXPECT_EQ(frmKeres->lblBizszam->text(), QStringLiteral("DÁTUM"));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200002"));

    // Sorted by number again, a number is found wherever the table stood.
    f.SortByNumber();
    EXPECT_EQ(VoucherTable->IndexFields(), QStringLiteral("BIZSZAM"));
    // Starts from the end, so the number lies before the current row and a search that only looked
    // forward would miss it.
    VoucherTable->Last();
    EXPECT_TRUE(SearchFinds(f, QStringLiteral("200001")));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    EXPECT_EQ(frmKeres->lblBizszam->text(), QStringLiteral("BIZSZÁM"));
}

// A long session on one form, with the kind changing at each voucher. Odd turns are income and
// even ones expense, so the number is the kind's base plus (i - 1) / 2: turn 1 gives 200000, turn
// 2 gives 100000, turn 100 gives 100049 and turn 101 gives 200050. The offered, posted and printed
// numbers and the settings are each compared with it.
TEST_F(VoucherForm, AHundredAndOneVouchersOfAlternatingKindsKeepTheirOwnNumbersAndPrintouts)
{
    // A designer that only ends: the print leaves its data file in the work folder.
    const QString designer = ProgramDir + QStringLiteral("lapterv");
    WriteFileBytes(designer, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(designer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TfrmBizbe& f = OpenNew();
    QString posted;
    VoucherTable->AfterPost = [&posted](DataSet& table) {
        posted = table.FieldByName(QStringLiteral("bizszam")).AsString();
    };
    // The hook refers to a local string while the table outlives the test. An ASSERT in the loop
    // returns early, so a destructor takes the hook off on that way out too.
    struct Detach {
        ~Detach() { VoucherTable->AfterPost = nullptr; }
    } detach;
    QStringList expected;
    for (int i = 1; i <= 101; ++i) {
        const bool income = i % 2 == 1;
        const QString number = QString::number((income ? 200000 : 100000) + (i - 1) / 2);
        f.chbNyomtat->setChecked(i == 100);
        Type(income ? u'b' : u'k', {}, QStringLiteral("tetel %1").arg(i), income ? QStringLiteral("1000") : QStringLiteral("1"));
        ASSERT_EQ(f.lblBizszam->text(), number) << "voucher " << i; // the number the form offers
        PgDn();
        ASSERT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
        // The form's table stood on the voucher just stored.
        ASSERT_EQ(posted, number) << "voucher " << i;
        expected << number + QStringLiteral("\ttetel %1").arg(i);
        if (i == 100) {
            const QString data = QString::fromLatin1(ReadFileBytes(WorkDir + QStringLiteral("biznyomtat_KI.xml")));
            // The printout must belong to voucher 100 and not to its neighbour: 100049 is its own
            // number, while 200049 and "tetel 99" belong to the income stored just before it.
            EXPECT_TRUE(data.contains(QStringLiteral("100049"))) << data.toStdString();
            EXPECT_TRUE(data.contains(QStringLiteral("tetel 100"))) << data.toStdString();
            EXPECT_FALSE(data.contains(QStringLiteral("200049"))) << data.toStdString();
            EXPECT_FALSE(data.contains(QStringLiteral("tetel 99"))) << data.toStdString();
        }
        // After turn i, (i + 1) / 2 incomes and i / 2 expenses are stored. Turn 101 gives 51 and
        // 50, hence the final 200051 and 100050.
        ASSERT_EQ(Settings(), QStringLiteral("%1\t%2\n")
                                  .arg(200000 + (i + 1) / 2)
                                  .arg(100000 + i / 2))
            << "voucher " << i;
    }
    // Sorted as text, like the query's order; with six digits throughout that puts the expenses
    // first.
    expected.sort();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1")), expected.join(u'\n') + u'\n');
    EXPECT_EQ(PnzBeall.kovbe, 200051);
    EXPECT_EQ(PnzBeall.kovki, 100050);
    EXPECT_EQ(f.cmbTipus->currentText(), kIncomeKind);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200051"));

    // The first vouchers of each kind are found by number for a reversal,
    // on the table as the session left it.
    delete m_form.data();
    TfrmBizbe& browse = OpenForm();
    browse.StartBrowse();
    for (const char* number : {"200000", "100000", "200050"}) {
        EXPECT_TRUE(SearchFinds(browse, QString::fromLatin1(number))) << number;
        EXPECT_EQ(browse.lblBizszam->text(), QString::fromLatin1(number));
    }
}

// Here the rows come into the table by posting and not by reading, so their order and index have
// to be right without a reopen. The four numbers are asked for out of order, so the search has to
// go both forward and back.
TEST_F(VoucherForm, VouchersEnteredInTheSessionAreFoundByNumber)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 500);
    ReopenVouchers();
    OpenNew();
    Type(u'k', {}, QStringLiteral("egy"), QStringLiteral("100"));
    PgDn();
    Type(u'b', {}, QStringLiteral("kettő"), QStringLiteral("200"));
    PgDn();
    Type(u'k', {}, QStringLiteral("három"), QStringLiteral("50"));
    PgDn();
    delete m_form.data();
    // Deletion mode on the table as this session left it, not read again.
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    f.DeleteMode = true;
    for (const char* number : {"200000", "100001", "200001", "100000"}) {
        EXPECT_TRUE(SearchFinds(f, QString::fromLatin1(number))) << number;
        EXPECT_EQ(f.lblBizszam->text(), QString::fromLatin1(number));
    }
    EXPECT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
}

// The number field holds ten digits, so 9999999999 is the last one. Storing it must leave the
// setting where it is, because 10000000000 would not fit there either. The next income voucher
// then counts on from the stored number and is refused, twice with the same text, while expenses
// go on from 100000.
TEST_F(VoucherForm, ANumberTheColumnCannotHoldIsRefusedAndNothingIsStored)
{
    // The last number that fits is stored; the next-number setting stays within its column.
    SetSettings(QStringLiteral("kovbe=9999999999"));
    ReopenVouchers();
    TfrmBizbe& f = OpenNew();
    Type(u'b', {}, QStringLiteral("utolsó"), QStringLiteral("1"));
    PgDn();
    ASSERT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text.toStdString();
    EXPECT_EQ(Settings(), QStringLiteral("9999999999\t100000\n"));
    Type(u'b', {}, QStringLiteral("túl"), QStringLiteral("2"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        PgDn();
        ASSERT_EQ(m_dialogs.shown().size(), size_t(attempt));
        EXPECT_EQ(m_dialogs.shown().back().caption, QStringLiteral("HIBA!"));
        EXPECT_EQ(m_dialogs.shown().back().text,
                  QStringLiteral("Elfogytak a bevételi bizonylatszámok: a következő szám (10000000000) már nem fér el "
                                 "a 10 jegyű bizonylatszám mezőben. A bizonylat nem került tárolásra."));
        EXPECT_EQ(f.edtSzoveg[0]->text(), QStringLiteral("túl")); // kept
    }
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1")), QStringLiteral("9999999999\tutolsó\n"));
    EXPECT_EQ(Settings(), QStringLiteral("9999999999\t100000\n"));
    // The other kind goes on.
    f.edtSzoveg[0]->clear();
    Type(u'k', {}, QStringLiteral("kiadás"), QStringLiteral(""));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1"), QStringLiteral("kibe, bizszam")),
              QStringLiteral("9999999999\tutolsó\n100000\tkiadás\n"));
    // The tables are unlocked after every refusal.
    const ClientResult other = RunSqlClient(QStringLiteral("set lock_wait_timeout=2; update pnzbeall set cegnev='X'"),
                                            m_db.name());
    EXPECT_EQ(other.exitCode, 0) << other.errors.toStdString();
}

// The correction was begun on number 200000, which no longer exists when it is stored. Instead of
// passing over an update that hits no row, the form reports it, shows the row as the table now
// holds it under 200007, and stays in the edit state, so the same correction goes through on the
// second try.
TEST_F(VoucherForm, ARefusedCorrectionSaysWhyAndShowsTheVoucherAsStored)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 10, QStringLiteral("N"), QStringLiteral("Régi Név"));
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    VoucherTable->First();
    f.StartModify();
    // Another copy renumbers the voucher meanwhile.
    m_db.exec(QStringLiteral("update penztar set bizszam='200007'"));
    f.edtPartner->setEditText(QStringLiteral("Új Név"));
    PgDn();
    ASSERT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(m_dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
    EXPECT_EQ(m_dialogs.shown().at(0).text,
              QStringLiteral("A művelet nem hajtható végre a következő táblán: ") + m_db.name()
                  + QStringLiteral(": penztar\nA rekordot időközben módosították vagy törölték, a változás nem "
                                   "került mentésre!"));
    EXPECT_EQ(Rows(QStringLiteral("bizszam, nev")), QStringLiteral("200007\tRégi Név\n"));
    // The form and its grid show what is stored, ready for the correction again.
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200007"));
    EXPECT_EQ(f.edtPartner->currentText(), QStringLiteral("Régi Név"));
    EXPECT_EQ(f.DBGrid1->gridModel().index(0, 3).data().toString(), QStringLiteral("Régi Név"));
    EXPECT_EQ(VoucherTable->State(), DataSetState::Edit);
    EXPECT_EQ(f.Mode, 2);
    f.edtPartner->setEditText(QStringLiteral("Új Név"));
    PgDn();
    EXPECT_EQ(m_dialogs.shown().size(), 1U);
    EXPECT_EQ(Rows(QStringLiteral("bizszam, nev")), QStringLiteral("200007\tÚj Név\n"));
}

// The settings are changed without reloading the in-memory record, so a form relying on that copy
// would offer 200000. The number and the balance must come from the tables at each new voucher:
// 1399 at first, then 1399 - 99 - 300 = 1000 after the form's own expense and the other copy's.
TEST_F(VoucherForm, ANewVoucherShowsTheNextNumberAndBalanceAsTheTablesHoldThem)
{
    // Another copy stores an income after this copy read the settings.
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1399);
    m_db.exec(QStringLiteral("update pnzbeall set kovbe=200001"));
    TfrmBizbe& f = OpenNew();
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    EXPECT_EQ(f.CEEgyenleg->Value(), 1399);
    Type(u'k', {}, QStringLiteral("kiadás"), QStringLiteral("99"));
    PgDn();
    // And once more while the form stays open.
    Insert(QStringLiteral("100001"), QStringLiteral("Kiadás"), 300);
    m_db.exec(QStringLiteral("update pnzbeall set kovki=100002"));
    f.StartNew();
    EXPECT_EQ(f.cmbTipus->currentText(), kExpenseKind);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("100002"));
    EXPECT_EQ(f.CEEgyenleg->Value(), 1000);
}

// The form has shown its number already when the other copy stores, so a change of kind has to ask
// the server again. Going back to income must show 200001 and not the 200000 offered at the start.
TEST_F(VoucherForm, AKindChosenOnAStandingNewVoucherShowsItsNextNumberAsTheTableHoldsIt)
{
    TfrmBizbe& f = OpenNew();
    ASSERT_EQ(f.lblBizszam->text(), QStringLiteral("200000"));
    // Another copy stores one of each kind while this form stands on its new voucher.
    Insert(QStringLiteral("100000"), QStringLiteral("Kiadás"), 5);
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 7);
    m_db.exec(QStringLiteral("update pnzbeall set kovbe=200001, kovki=100001"));
    f.cmbTipus->setFocus();
    QTest::keyClicks(f.cmbTipus, QStringLiteral("k"));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("100001"));
    f.cmbTipus->setFocus();
    QTest::keyClicks(f.cmbTipus, QStringLiteral("b"));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
}

// The table is left on its first row and lacks the other copy's voucher. The call has to read it
// again and then stand on the last row; a move to the end alone would stop at 200000.
TEST_F(VoucherForm, CorrectionAndDeletionStartOnTheLastVoucherAsTheTableHoldsIt)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 1);
    ReopenVouchers();
    VoucherTable->First();
    Insert(QStringLiteral("200001"), QStringLiteral("Bevétel"), 2); // another copy's
    ReadVouchersAtLast();
    EXPECT_EQ(VoucherTable->FieldByName(QStringLiteral("bizszam")).AsString(), QStringLiteral("200001"));
    EXPECT_EQ(VoucherTable->RecordCount(), 2);
}

// Both kinds have a voucher numbered 0001, so the number alone does not name a row. A name search
// that went back to the found voucher by number could stop at the expense; the kind shown by the
// form tells the two apart.
TEST_F(VoucherForm, TheNameSearchLandsOnTheFoundVoucherOfItsKind)
{
    Insert(QStringLiteral("0001"), QStringLiteral("Kiadás"), 1, QStringLiteral("N"), QStringLiteral("Fűrő Kft"));
    Insert(QStringLiteral("0001"), QStringLiteral("Bevétel"), 2, QStringLiteral("N"), QStringLiteral("Tőzsér Ödön"));
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    f.DBGrid1->horizontalHeader()->sectionClicked(3);
    VoucherTable->Last();
    EXPECT_TRUE(SearchFinds(f, QStringLiteral("tőzs")));
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("0001"));
    EXPECT_EQ(f.cmbTipus->currentText(), kIncomeKind);
    EXPECT_EQ(f.edtPartner->currentText(), QStringLiteral("Tőzsér Ödön"));
}

// Sixty vouchers share four names, so a found name has many rows and the search has to show the
// first of them in the grid's order. The formulas only mix the data: every third voucher is an
// expense, numbered from 000500, the others are income numbered 1000 + i, and names and dates
// change at different rhythms.
TEST_F(VoucherForm, TheNameSearchShowsTheFirstVoucherInTheTablesOrderThatCarriesTheName)
{
    // Many vouchers of both kinds share names, as a day's work leaves them.
    const QString names[] = {QStringLiteral("Kovács Béla"), QStringLiteral("Tóth Árpád Kft"),
                             QStringLiteral("Nagy Éva"), QStringLiteral("Szabó Ödön")};
    for (int i = 0; i < 60; ++i) {
        const bool income = (i * 7) % 3 != 0;
        Insert(QStringLiteral("%1").arg((income ? 1000 : 500) + i, 6, 10, QChar(u'0')),
               income ? kIncomeKind : kExpenseKind, 1 + i, QStringLiteral("N"), names[(i * 5 + i / 7) % 4],
               QStringLiteral("202612%1").arg(28 + i % 3));
    }
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    f.DBGrid1->horizontalHeader()->sectionClicked(3);
    // The first voucher of that name, walking the table as the grid shows it.
    QString first;
    // The expected row is taken from the table itself by walking it, not computed from the data,
    // so the test does not fix how rows with equal names are ordered among themselves.
    for (VoucherTable->First(); !VoucherTable->Eof(); VoucherTable->Next()) {
        if (VoucherTable->FieldByName(QStringLiteral("NEV")).AsString() == names[1]) {
            first = VoucherTable->FieldByName(QStringLiteral("BIZSZAM")).AsString() + u' ' +
                    VoucherTable->FieldByName(QStringLiteral("KIBE")).AsString();
            break;
        }
    }
    ASSERT_FALSE(first.isEmpty());
    // Moves away from the match, so that the search has to go back to the first one and not stay
    // on a later voucher of the same name.
    VoucherTable->Last();
    EXPECT_TRUE(SearchFinds(f, QStringLiteral("tóth")));
    EXPECT_EQ(f.lblBizszam->text() + u' ' + f.cmbTipus->currentText(), first);
    EXPECT_EQ(f.edtPartner->currentText(), names[1]);
}

// The voucher is stored after the form was opened and before F7. The total of 2 shows that the
// form displays the new row and not just its number.
TEST_F(VoucherForm, TheSearchFindsAVoucherAnotherStationStoredWhileTheFormWasOpen)
{
    TfrmBizbe& f = SearchAVoucherStoredElsewhere(&TfrmBizbe::StartBrowse);
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    EXPECT_EQ(f.ceOsszesen->Value(), 2);
}

// Reading the table when the dialog opens would not be enough here: the voucher appears after
// that, so the search has to look again once the text has been entered.
TEST_F(VoucherForm, TheSearchFindsAVoucherAnotherStationStoredWhileTheSearchDialogWasUp)
{
    // As the reversal command shows the dialog at once, before the number is typed.
    TfrmBizbe& f = SearchAVoucherStoredElsewhere(&TfrmBizbe::StartBrowse, true);
    EXPECT_TRUE(m_dialogs.shown().empty());
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
}

TEST_F(VoucherForm, TheSearchReadsTheTableAgainOnlyForAVoucherItDoesNotHold)
{
    // Years of vouchers take seconds to read: a voucher the table holds is
    // found where it stands; one it misses is looked for again after a read.
    Insert(QStringLiteral("200000"), kIncomeKind, 1, QStringLiteral("N"), QStringLiteral("Alma Kft"));
    Insert(QStringLiteral("200001"), kIncomeKind, 2, QStringLiteral("N"), QStringLiteral("Körte Bt"));
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    int reads = 0;
    // Counts the reads through the table's own event. It is attached after the form has started,
    // so the reads of opening are not in the count.
    VoucherTable->AfterOpen = [&reads](DataSet&) { ++reads; };
    struct Case {
        int sortColumn; // of the grid: 0 number, 3 name
        QString typed;
        QString storedMeanwhile; // by another station while the dialog is up, for
        QString partner;         // this partner
        bool found;
        int reads;
        QString shown;
    };
    // The cases build on each other. 200002 is stored during the third and costs one read, after
    // which the table holds it. The fourth number exists nowhere: one read, then the message, and
    // the form still stands on 200002. The last two repeat a hit without a read and a hit after
    // one in name order.
    const Case cases[] = {
        {0, QStringLiteral("200001"), {}, {}, true, 0, QStringLiteral("200001")},
        {0, QStringLiteral("200000"), {}, {}, true, 0, QStringLiteral("200000")},
        {0, QStringLiteral("200002"), QStringLiteral("200002"), QStringLiteral("Szilva Zrt"), true, 1,
         QStringLiteral("200002")},
        {0, QStringLiteral("200009"), {}, {}, false, 1, QStringLiteral("200002")},
        {3, QStringLiteral("körte"), {}, {}, true, 0, QStringLiteral("200001")},
        {3, QStringLiteral("zöld"), QStringLiteral("200003"), QStringLiteral("Zöld Kft"), true, 1,
         QStringLiteral("200003")},
    };
    for (const Case& c : cases) {
        if (f.SortColumn != c.sortColumn)
            f.DBGrid1->horizontalHeader()->sectionClicked(c.sortColumn);
        // Set to zero after the sort click, so that only the search itself is measured.
        reads = 0;
        if (!c.found)
            m_dialogs.queue(OkButton); // "Nincs ilyen: "
        const bool found = SearchFinds(f, c.typed, [&] {
            if (!c.storedMeanwhile.isEmpty())
                Insert(c.storedMeanwhile, kIncomeKind, 3, QStringLiteral("N"), c.partner);
        });
        EXPECT_EQ(found, c.found) << c.typed.toStdString();
        EXPECT_EQ(reads, c.reads) << c.typed.toStdString();
        EXPECT_EQ(f.lblBizszam->text(), c.shown) << c.typed.toStdString();
    }
    // The counter is a local and the table lives on, so the hook is taken off before the test
    // ends.
    VoucherTable->AfterOpen = nullptr;
}

// Correction mode holds the row in the edit state, so the search has to leave one voucher and take
// up the other for editing. Changing the text then must touch 200001 alone and leave 200000 as it
// was.
TEST_F(VoucherForm, TheCorrectionFindsAndCorrectsAVoucherAnotherStationStoredWhileTheFormWasOpen)
{
    TfrmBizbe& f = SearchAVoucherStoredElsewhere(&TfrmBizbe::StartModify);
    EXPECT_TRUE(m_dialogs.shown().empty());
    EXPECT_EQ(f.lblBizszam->text(), QStringLiteral("200001"));
    EXPECT_EQ(f.ceOsszesen->Value(), 2);
    f.edtSzoveg[0]->setText(QStringLiteral("javított"));
    PgDn();
    EXPECT_EQ(Rows(QStringLiteral("bizszam, szoveg1, osszeg")),
              QStringLiteral("200000\tszöveg\t1.00\n200001\tjavított\t2.00\n"));
    EXPECT_EQ(f.Mode, 2);
}

// The widest amount the column can hold, with its thousands separated, must fit with a minus sign
// in front as well. The needed width is the text, the cell margin on both sides as Qt's style
// gives it, and one pixel more. The width has to follow the font, so the check is repeated at
// double the size.
TEST_F(VoucherForm, TheGridShowsTheWidestAmountOnOneLine)
{
    Insert(QStringLiteral("200000"), QStringLiteral("Bevétel"), 999999999999.99);
    ReopenVouchers();
    TfrmBizbe& f = OpenForm();
    f.StartBrowse();
    const QString shown = f.DBGrid1->gridModel().index(0, 4).data().toString();
    EXPECT_EQ(shown, QStringLiteral("999 999 999 999.99"));
    const int margin = f.DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f.DBGrid1) + 1;
    for (const QString& text : {shown, QStringLiteral("-") + shown})
        EXPECT_GE(f.DBGrid1->columnWidth(4), f.DBGrid1->fontMetrics().horizontalAdvance(text) + 2 * margin + 1)
            << text.toStdString();
    // A larger font widens the column with it.
    QFont font = f.DBGrid1->font();
    font.setPointSize(font.pointSize() * 2);
    f.DBGrid1->setFont(font);
    EXPECT_GE(f.DBGrid1->columnWidth(4), f.DBGrid1->fontMetrics().horizontalAdvance(shown) + 2 * margin + 1);
}

} // namespace
} // namespace karvo::test
