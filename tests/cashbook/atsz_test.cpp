/*
 * Tests the renumbering of cash vouchers from a given day, first the collision rules alone and
 * then the whole dialog against a real database. The first test feeds RenumberCollision hand-made
 * plans and needs no tables. The Renumbering fixture inserts vouchers through its own connection,
 * sets the next numbers, opens the dialog for a day and clicks OK, then compares the recorded
 * message boxes and the stored rows. Rows must be in place and the settings loaded before the
 * dialog is prepared, except where a test changes them behind its back on purpose. The dialog, the
 * voucher table and PnzBeall are globals that the tests share with the code under test. Each
 * fixture test runs once on InnoDB and once on MyISAM.
 */
#include "cashbook/atsz.h"
#include "cashbook/penzdb.h"
#include "foundation/dateedit.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>
#include <chrono>
#include <ostream>
#include <thread>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the global namespace,
// where QString is declared. With it, a failed comparison prints readable text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace karvo::test {
namespace {

// Compared character by character with what the program shows. This text ends in a full stop and
// its income counterpart in an exclamation mark; the difference is part of the expectation.
const QString kExpenseRoom =
    QStringLiteral("Az átszámozás nem hajtható végre: nincs elég szabad hely a kiadási bizonylatok átszámozásához.");
// The box that ends a renumbering: how many vouchers got new numbers.
QString Done(int incomes, int expenses)
{
    // The arguments apply to the literal alone, not to the application name before it. Done(10, 3)
    // reads "13 bizonylat kapott új számot (10 bevételi, 3 kiadási)".
    return QCoreApplication::applicationName()
           + QStringLiteral("|Az átszámozás kész: %1 bizonylat kapott új számot (%2 bevételi, %3 kiadási).")
                 .arg(incomes + expenses)
                 .arg(incomes)
                 .arg(expenses);
}

const QString kIncomeRoom =
    QStringLiteral("Az átszámozás nem hajtható végre: nincs elég szabad hely a bevételi bizonylatok átszámozásához!");

TEST(RenumberChecks, EachCollisionHasItsMessageInTheOrderOfTheChecks)
{
    // Incomes before the day hold 200001-200040, expenses 100001-100005;
    // 10 incomes and 3 expenses from the day.
    RenumberPlan sound;
    // The ranges follow from first number and count: new incomes 200041-200050, new expenses
    // 100006-100008, temporary incomes 200051-200060, temporary expenses 100009-100011. None of
    // them touches a number that stays, so every case below can start from this plan and break one
    // rule.
    sound.oldInFirst = 200001;
    sound.oldInLast = 200040;
    sound.oldOutFirst = 100001;
    sound.oldOutLast = 100005;
    sound.countIn = 10;
    sound.countOut = 3;
    sound.tempFirstIn = 200051;
    sound.tempFirstOut = 100009;
    sound.newFirstIn = 200041;
    sound.newFirstOut = 100006;
    EXPECT_EQ(RenumberCollision(sound), QString());
    struct Case {
        int check;
        std::function<void(RenumberPlan&)> change;
        QString message;
    };
    // Most cases touch a range at its edge. In 2 the temporary expenses 200038-200040 meet the old
    // incomes, in 3 the range 99999-100001 meets the first old expense, and in 7 the new incomes
    // start on the last old expense, 100005. In 10 the ten incomes would end at 9999999999, which
    // still has ten digits, but the next number after them would not; hence the limit 9999999989.
    // In 12 the last temporary number itself is 10000000000.
    const std::vector<Case> cases{
        {1, [](RenumberPlan& p) { p.countOut = 0; }, kExpenseRoom},
        {2, [](RenumberPlan& p) { p.tempFirstOut = 200038; }, kExpenseRoom},
        {3, [](RenumberPlan& p) { p.tempFirstOut = 99999; }, kExpenseRoom},
        {4, [](RenumberPlan& p) { p.countIn = 0; }, kIncomeRoom},
        {5, [](RenumberPlan& p) { p.tempFirstIn = 99995; }, kIncomeRoom},
        {6, [](RenumberPlan& p) { p.tempFirstIn = 200040; }, kIncomeRoom},
        {7, [](RenumberPlan& p) { p.newFirstIn = 100005; p.tempFirstIn = 300000; },
         QStringLiteral("A bevételi bizonylatszám rá csorog a jelenlegi kiadásira!")},
        {8, [](RenumberPlan& p) { p.newFirstIn = 200030; },
         QStringLiteral("A bevételi bizonylatok átszámozása nem hajtható végre: az átszámozás utáni bizonylatszámok "
                        "ütköznének a nem átszámozandó bizonylatokkal!")},
        {9, [](RenumberPlan& p) { p.newFirstOut = 199999; p.tempFirstOut = 300000; },
         QStringLiteral("A kiadási szám rácsorog a  jelenlegi bevételire!")},
        // Numbers the ten-digit columns cannot hold: the box names its field.
        {10, [](RenumberPlan& p) { p.newFirstIn = 9999999990; },
         QStringLiteral("A(z) \"Első bevételi bizonylat\" mező értéke nem tárolható: 0 és 9999999989 közötti "
                        "egész szám lehet!")},
        {11, [](RenumberPlan& p) { p.newFirstOut = 9999999997; },
         QStringLiteral("A(z) \"Első kiadási bizonylat\" mező értéke nem tárolható: 0 és 9999999996 közötti "
                        "egész szám lehet!")},
        {12, [](RenumberPlan& p) { p.tempFirstIn = 9999999991; }, kIncomeRoom},
        {13, [](RenumberPlan& p) { p.tempFirstOut = 9999999998; }, kExpenseRoom},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one change cannot hide or cause the collision of the
        // next.
        RenumberPlan plan = sound;
        c.change(plan);
        EXPECT_EQ(RenumberCollision(plan), c.message) << "check " << c.check;
    }
    // A kind without vouchers before the day ([-1, -2]) collides with nothing.
    RenumberPlan fresh = sound;
    // A last number below the first makes the range empty, so no overlap test can hit it. Both
    // kinds also start at 1 here: the new ranges 1-10 and 1-3 overlap, and the plan is still
    // expected to pass.
    fresh.oldInFirst = fresh.oldOutFirst = -1;
    fresh.oldInLast = fresh.oldOutLast = -2;
    fresh.newFirstIn = 1;
    fresh.newFirstOut = 1;
    EXPECT_EQ(RenumberCollision(fresh), QString());
}

// The parameter is the storage engine. Expectations are the same for both, although MyISAM has no
// transactions to roll back, so tests of failures show that the old numbers return on either
// engine.
class Renumbering : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { m_company = std::make_unique<CompanyScope>(m_db.name()); }
    void TearDown() override
    {
        // The dialog goes first, while the company it works on is still open; m_db, a member, is
        // destroyed only after this function.
        delete frmAtsz;
        m_company.reset();
    }

    void Insert(std::int64_t number, const QString& kind, const QString& date, const QString& text)
    {
        // Numbers are stored as given, without leading zeros, whereas the renumbering writes ten
        // digits. A voucher that was touched can therefore be told from one that was not: "200041"
        // becomes "0000200041". Values are put in unescaped, so they must not hold an apostrophe.
        m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, storno) "
                                 "values ('%1', '%2', '%3', 'N', '%4', 1, 1, 'N')")
                      .arg(QString::number(number), date, kind, text));
    }
    // The worked example: 40 + 10 incomes and 5 + 3 expenses, those from
    // 2004.03.01 numbered against their dates.
    void Example()
    {
        for (int i = 1; i <= 40; ++i)
            Insert(200000 + i, QStringLiteral("Bevétel"), QStringLiteral("20040201"), QStringLiteral("régi"));
        // Voucher 200041 has 10 March and 200043 has 1 March, so renumbering has to move them:
        // 200043 gets 200041, and 200041 ends as 200050.
        const char* dates[10] = {"20040310", "20040302", "20040301", "20040309", "20040303",
                                 "20040308", "20040304", "20040307", "20040305", "20040306"};
        for (int i = 0; i < 10; ++i)
            Insert(200041 + i, QStringLiteral("Bevétel"), QString::fromLatin1(dates[i]), QStringLiteral("új"));
        for (int i = 1; i <= 5; ++i)
            Insert(100000 + i, QStringLiteral("Kiadás"), QStringLiteral("20040115"), QStringLiteral("régi"));
        // In date order these are 100007, 100008, 100006, which become 100006, 100007 and 100008.
        Insert(100006, QStringLiteral("Kiadás"), QStringLiteral("20040320"), QStringLiteral("új"));
        Insert(100007, QStringLiteral("Kiadás"), QStringLiteral("20040301"), QStringLiteral("új"));
        Insert(100008, QStringLiteral("Kiadás"), QStringLiteral("20040311"), QStringLiteral("új"));
        // One above the highest number of each kind, 200050 and 100008. A lower value would make
        // the dialog refuse to start, as a later test shows.
        SetNextNumbersAndEngine(200051, 100009);
    }
    // The next numbers saved and read, the tables on the test's engine.
    void SetNextNumbersAndEngine(std::int64_t kovbe, std::int64_t kovki)
    {
        m_db.exec(QStringLiteral("update pnzbeall set kovbe = %1, kovki = %2").arg(kovbe).arg(kovki));
        // The update went past the program, so its copy in PnzBeall has to be read again.
        LoadPnzBeall();
        if (GetParam() != u"InnoDB")
            m_db.exec(QStringLiteral("alter table penztar engine = %1; alter table pnzbeall engine = %1").arg(GetParam()));
        // Reopened because the rows, and perhaps the engine, were changed through another
        // connection while the table was open.
        VoucherTable->Close();
        VoucherTable->Open();
    }
    TfrmAtsz& Dialog(const QString& day)
    {
        TfrmAtsz* dialog = PrepareRenumberDialog(nullptr);
        dialog->dteDatum->SetText(day);
        // Setting the text from code moves no focus, so the handler for leaving the field is
        // called directly; the tests expect proposed first numbers in the two edits afterwards.
        dialog->dteDatumExit();
        return *dialog;
    }
    QString Numbers()
    {
        return m_db.exec(QStringLiteral("select kibe, datum, bizszam from penztar where szoveg1 = 'új' "
                                        "order by kibe, datum"));
    }
    // The dialog run from `day` with the first numbers typed (null: as
    // proposed); "caption|text" of each box it showed.
    QStringList Run(const QString& day, const QString& firstIn, const QString& firstOut)
    {
        // A recorder of its own for this run, so the returned list holds no boxes of earlier runs
        // in the same test.
        ScriptedDialogs dialogs;
        TfrmAtsz& d = Dialog(day);
        // Null and blank differ: null keeps the proposal, while " " is typed in and must be
        // refused. The numbers are set after the date, which brings in the proposals.
        if (!firstIn.isNull())
            d.edtElsoBe->setText(firstIn);
        if (!firstOut.isNull())
            d.edtElsoKi->setText(firstOut);
        d.bbnOk->click();
        QStringList shown;
        for (const MessageBoxRequest& r : dialogs.shown())
            shown << r.caption + u'|' + r.text;
        return shown;
    }
    // Sorted as text and returned with the digits exactly as stored, so a voucher put back with
    // added zeros would also count as changed.
    QString AllNumbers() { return m_db.exec(QStringLiteral("select bizszam, datum, kibe from penztar order by 1, 2, 3")); }
    QString Next() { return m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")); }
    QStringList Shown() const
    {
        QStringList lines;
        for (const MessageBoxRequest& r : m_dialogs.shown())
            lines << r.caption + u'|' + r.text;
        return lines;
    }
    // A trigger of the voucher table that acts when a voucher gets `number`.
    void Trigger(const QString& number, const QString& action)
    {
        // The comparison is between strings, so `number` needs its ten digits: '0000100007' fires
        // when the new number is written, but not when the old '100007' is put back. The changed
        // delimiter lets the semicolons of the body through. The trigger name is fixed, so a test
        // can create only one.
        m_db.execAsAdmin(QStringLiteral("DELIMITER //\ncreate trigger atsz_probe before update on penztar for each row "
                                 "begin if new.bizszam = '%1' then %2; end if; end//\nDELIMITER ;\n")
                      .arg(number, action));
    }

    FormPrepScope m_prep;
    TestDatabase m_db;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
};

TEST_P(Renumbering, ThePartsExampleGetsNumbersInDateOrderAndTheNextNumbersAfterThem)
{
    Example();
    TfrmAtsz& d = Dialog(QStringLiteral("2004.03.01"));
    // One above the highest number that stays, 200040 for incomes and 100005 for expenses.
    EXPECT_EQ(d.edtElsoBe->text(), QStringLiteral("200041"));
    EXPECT_EQ(d.edtElsoKi->text(), QStringLiteral("100006"));
    const QString before = m_db.exec(QStringLiteral("select bizszam from penztar where szoveg1 = 'régi' order by 1"));
    d.bbnOk->click();
    EXPECT_EQ(Shown(), QStringList{Done(10, 3)});
    EXPECT_EQ(Numbers(), QStringLiteral("Bevétel\t20040301\t0000200041\nBevétel\t20040302\t0000200042\n"
                                        "Bevétel\t20040303\t0000200043\nBevétel\t20040304\t0000200044\n"
                                        "Bevétel\t20040305\t0000200045\nBevétel\t20040306\t0000200046\n"
                                        "Bevétel\t20040307\t0000200047\nBevétel\t20040308\t0000200048\n"
                                        "Bevétel\t20040309\t0000200049\nBevétel\t20040310\t0000200050\n"
                                        "Kiadás\t20040301\t0000100006\nKiadás\t20040311\t0000100007\n"
                                        "Kiadás\t20040320\t0000100008\n"));
    // Vouchers before the day must keep even their unpadded form.
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where szoveg1 = 'régi' order by 1")), before);
    EXPECT_EQ(Next(), QStringLiteral("200051\t100009\n"));
    // The next numbers have to agree in the table and in the program's own copy, since new
    // vouchers may follow without a reload.
    EXPECT_EQ(PnzBeall.kovbe, 200051);
    EXPECT_EQ(PnzBeall.kovki, 100009);
    // The table shows its earlier view again and the dialog stays for more.
    EXPECT_TRUE(VoucherTable->Active());
    EXPECT_FALSE(VoucherTable->Filtered());
    EXPECT_EQ(VoucherTable->IndexFields(), QStringLiteral("bizszam"));
    EXPECT_EQ(VoucherTable->RecordCount(), 58);
    EXPECT_TRUE(d.pnlAtsz->isEnabled());
    EXPECT_TRUE(d.pnlProgress->isHidden());
}

TEST_P(Renumbering, RefusalsShowTheirMessageAndChangeNothing)
{
    Example();
    const QString before = AllNumbers();
    struct Case {
        QString day;
        QString firstIn;
        QString firstOut;
        QString message;
    };
    // From 15 March only the expense of 20 March is left, so the incomes have nothing to renumber.
    // From 21 March neither kind has a voucher, and the expense check speaks first. The first case
    // would give 200030-200039, all of them numbers that stay. 30 February and "2004.1" fail as
    // dates before any number is looked at.
    for (const Case& c : {Case{QStringLiteral("2004.03.01"), QStringLiteral("200030"), {},
                               QStringLiteral("HIBA!|A bevételi bizonylatok átszámozása nem hajtható végre: az "
                                              "átszámozás utáni bizonylatszámok ütköznének a nem átszámozandó "
                                              "bizonylatokkal!")},
                          Case{QStringLiteral("2004.03.15"), {}, {}, QStringLiteral("HIBA!|") + kIncomeRoom},
                          Case{QStringLiteral("2004.03.21"), {}, {}, QStringLiteral("HIBA!|") + kExpenseRoom},
                          Case{QStringLiteral("2004.03.01"), QStringLiteral("12a"), {},
                               QStringLiteral("HIBA!|Érvénytelen bizonylatszám!")},
                          Case{QStringLiteral("2004.03.01"), {}, QStringLiteral(" "),
                               QStringLiteral("HIBA!|Érvénytelen bizonylatszám!")},
                          Case{QStringLiteral("2004.02.30"), {}, {}, QStringLiteral("HIBA!|Érvénytelen dátum!")},
                          Case{QStringLiteral("2004.1"), {}, {}, QStringLiteral("HIBA!|Érvénytelen dátum!")}}) {
        EXPECT_EQ(Run(c.day, c.firstIn, c.firstOut), QStringList{c.message}) << c.day.toStdString();
        EXPECT_EQ(AllNumbers(), before) << c.message.toStdString();
        EXPECT_EQ(Next(), QStringLiteral("200051\t100009\n"));
        // The same dialog must accept another try after each refusal.
        EXPECT_TRUE(frmAtsz->pnlAtsz->isEnabled());
    }
}

TEST_P(Renumbering, NumbersThatStayAreNeverGivenAgainWhateverGapsTheyHave)
{
    // Before the day: incomes 200001 to 200010 with 200004 deleted (nine
    // vouchers) and expenses 100001, 100002 and 100009 (one entered for an
    // earlier day after the ones below); from the day one of each.
    for (std::int64_t n : {200001, 200002, 200003, 200005, 200006, 200007, 200008, 200009, 200010})
        Insert(n, QStringLiteral("Bevétel"), QStringLiteral("20040201"), QStringLiteral("régi"));
    for (std::int64_t n : {100001, 100002, 100009})
        Insert(n, QStringLiteral("Kiadás"), QStringLiteral("20040201"), QStringLiteral("régi"));
    Insert(200011, QStringLiteral("Bevétel"), QStringLiteral("20040301"), QStringLiteral("új"));
    Insert(100010, QStringLiteral("Kiadás"), QStringLiteral("20040301"), QStringLiteral("új"));
    // The next numbers lie just above the highest stored ones, 200011 and 100010, so the only
    // thing left to refuse is the first number typed in.
    SetNextNumbersAndEngine(200012, 100011);
    const QString before = AllNumbers();
    struct Case {
        QString firstIn;
        QString firstOut;
        QString message;
    };
    // A range taken from the count of vouchers would miss these. Nine incomes from 200001 would
    // seem to end at 200009, but 200010 is in use; three expenses from 100001 would seem to end at
    // 100003, but 100009 is in use. Each case types one such number, against its own kind or the
    // other one.
    for (const Case& c :
         {Case{QStringLiteral("200010"), QStringLiteral("100011"),
               QStringLiteral("HIBA!|A bevételi bizonylatok átszámozása nem hajtható végre: az átszámozás utáni "
                              "bizonylatszámok ütköznének a nem átszámozandó bizonylatokkal!")},
          Case{QStringLiteral("200011"), QStringLiteral("200010"),
               QStringLiteral("HIBA!|A kiadási szám rácsorog a  jelenlegi bevételire!")},
          Case{QStringLiteral("100009"), QStringLiteral("100011"),
               QStringLiteral("HIBA!|A bevételi bizonylatszám rá csorog a jelenlegi kiadásira!")}}) {
        EXPECT_EQ(Run(QStringLiteral("2004.03.01"), c.firstIn, c.firstOut), QStringList{c.message})
            << c.firstIn.toStdString();
        EXPECT_EQ(AllNumbers(), before) << c.firstIn.toStdString();
    }
    // The proposals lie above every number that stays.
    ScriptedDialogs dialogs;
    TfrmAtsz& d = Dialog(QStringLiteral("2004.03.01"));
    EXPECT_EQ(d.edtElsoBe->text(), QStringLiteral("200011"));
    EXPECT_EQ(d.edtElsoKi->text(), QStringLiteral("100010"));
    d.bbnOk->click();
    // Adding 0 compares the values as numbers: an untouched "200010" and a renumbered "0000200010"
    // would be different texts and the duplicate would go unseen.
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from (select kibe, bizszam + 0 from penztar "
                                       "group by 1, 2 having count(*) > 1) twice")),
              QStringLiteral("0\n"));
}

TEST_P(Renumbering, NextNumbersBelowTheStoredOnesStopItBeforeAnythingChanges)
{
    Example();
    // The highest income is 200050, so a next number of 200049 would be given out a second time.
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200049"));
    LoadPnzBeall();
    const QString before = AllNumbers();
    Dialog(QStringLiteral("2004.03.01")).bbnOk->click();
    // Two boxes are expected, the warning of the checker and then the refusal itself. The
    // assertion stops the test before at(1) could reach past the end.
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Shown().at(0).startsWith(QStringLiteral("FIGYELEM!|Pénztár Ellenőr: A legnagyobb bevételi")));
    EXPECT_EQ(Shown().at(1), QStringLiteral("HIBA!|Hiba van a ") + DatabaseName
                                 + QStringLiteral(": penztar táblában ezért az átszámozás nem hajtható végre."));
    EXPECT_EQ(AllNumbers(), before);
}

TEST_P(Renumbering, TheNextNumbersAreCheckedAsAnotherCopySavedThemMeanwhile)
{
    Example();
    // Another station stores two incomes after this one read its settings.
    Insert(200051, QStringLiteral("Bevétel"), QStringLiteral("20040401"), QStringLiteral("másik"));
    Insert(200052, QStringLiteral("Bevétel"), QStringLiteral("20040402"), QStringLiteral("másik"));
    // Deliberately without LoadPnzBeall: the program still believes in 200051, as the assertion
    // below confirms. If the dialog trusted that value, the stored 200052 would lie above it and
    // the run would be refused as in the test before.
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200053"));
    ASSERT_EQ(PnzBeall.kovbe, 200051);
    TfrmAtsz& d = Dialog(QStringLiteral("2004.03.01"));
    d.bbnOk->click();
    // Ten incomes of the example and the two new ones fill 200041-200052. The new ones have the
    // latest dates, so they keep their values and only gain leading zeros.
    EXPECT_EQ(Shown(), QStringList{Done(12, 3)});
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where szoveg1 = 'másik' order by datum")),
              QStringLiteral("0000200051\n0000200052\n"));
    EXPECT_EQ(Next(), QStringLiteral("200053\t100009\n"));
    EXPECT_EQ(PnzBeall.kovbe, 200053);
}

TEST_P(Renumbering, NoBoxWaitsWhileTheVoucherTablesAreLocked)
{
    Example();
    // Told which database and tables to watch, and gathers the boxes of all three clicks, so the
    // list below runs across them.
    BoxesWithTablesReadable boxes(m_db.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")});
    TfrmAtsz& d = Dialog(QStringLiteral("2004.03.01"));
    // The first click meets a collision, the second a next number that is too low, the third goes
    // through: one, two and one box. The settings are changed by SQL only, so the second and third
    // results also depend on the dialog reading them again at each click.
    d.edtElsoBe->setText(QStringLiteral("200030"));
    d.bbnOk->click();
    d.edtElsoBe->setText(QStringLiteral("200041"));
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200049"));
    d.bbnOk->click();
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200051"));
    d.bbnOk->click();
    EXPECT_EQ(boxes.shown(),
              (QStringList{QStringLiteral("HIBA!|A bevételi bizonylatok átszámozása nem hajtható végre: az átszámozás "
                                          "utáni bizonylatszámok ütköznének a nem átszámozandó bizonylatokkal!"),
                           QStringLiteral("FIGYELEM!|Pénztár Ellenőr: A legnagyobb bevételi bizonylatszám nagyobb "
                                          "mint a felvitelnél használt \"következö bevételi bizonylat\" sorszám!"),
                           QStringLiteral("HIBA!|Hiba van a ") + DatabaseName
                               + QStringLiteral(": penztar táblában ezért az átszámozás nem hajtható végre."),
                           Done(10, 3)}));
}

TEST_P(Renumbering, ColumnsItDoesNotRenumberKeepTheirValuesNullsToo)
{
    Example();
    // Written by another program: no partner, no second or third line, no
    // kind of its own.
    m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, szoveg1, osszeg1, osszeg, storno) "
                             "values ('200051', '20040315', 'Bevétel', 'új', 5, 5, 'N')"));
    // The extra income took 200051, so the next number moves up before the dialog may run.
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200052"));
    LoadPnzBeall();
    // Nulls are asked for as 1 or 0, which keeps a null apart from an empty text or a zero that a
    // rewrite of the row might leave behind.
    const QString columns = QStringLiteral(
        "select bizszam, datum, kibe, nev is null, szoveg1, osszeg1, szoveg2 is null, osszeg2 is null, "
        "szoveg3 is null, osszeg3 is null, osszeg, tipus is null, pazon is null, tartalek is null, storno, "
        "foglalt is null, azonnalnyomtat is null, penznem is null from penztar where datum = '20040315'");
    EXPECT_EQ(m_db.exec(columns), QStringLiteral("200051\t20040315\tBevétel\t1\túj\t5.00\t1\t1\t1\t1\t5.00\t1\t1\t1\tN\t1\t1\t1\n"));
    Dialog(QStringLiteral("2004.03.01")).bbnOk->click();
    EXPECT_EQ(Shown(), QStringList{Done(11, 3)});
    // As the latest of eleven incomes the voucher gets its own number again, 200051; only the
    // padding shows that it was written.
    EXPECT_EQ(m_db.exec(columns), QStringLiteral("0000200051\t20040315\tBevétel\t1\túj\t5.00\t1\t1\t1\t1\t5.00\t1\t1\t1\tN\t1\t1\t1\n"));
    // So do the other renumbered vouchers (none of them has a second line).
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar where szoveg2 is null and osszeg2 is null")),
              QStringLiteral("59\n"));
}

TEST_P(Renumbering, ManyVouchersOnFewDaysEachGetOneNumberInDateOrderAndNothingElseChanges)
{
    // More vouchers than the table rereads after, on three days, stored in an
    // order that is neither by day nor by number.
    struct Voucher {
        QString tag;
        QString kind;
        QString date;
        std::int64_t number;
    };
    std::vector<Voucher> vouchers;
    const int incomes = 150;
    const int expenses = 110;
    for (int i = 0; i < incomes + expenses; ++i) {
        const bool income = i < incomes;
        const int nth = income ? i : i - incomes;
        const int count = income ? incomes : expenses;
        // 37 has no common factor with 150 or 110, so each number of a kind comes up exactly once,
        // out of step with the days. Voucher 0 gets 200001 on the 1st, voucher 1 gets 200038 on
        // the 2nd.
        vouchers.push_back({QStringLiteral("v%1").arg(i, 3, 10, QChar(u'0')),
                            income ? QStringLiteral("Bevétel") : QStringLiteral("Kiadás"),
                            QStringLiteral("2004030%1").arg(1 + (nth * 7) % 3),
                            (income ? 200001 : 100001) + (nth * 37) % count});
    }
    for (int i = 0; i < static_cast<int>(vouchers.size()); ++i) {
        // 101 and 260 have no common factor either, so this visits every voucher once while mixing
        // the order of insertion.
        const Voucher& v = vouchers[static_cast<std::size_t>((i * 101) % vouchers.size())];
        // Each row gets an amount of its own, tags ending in 7 have no partner, and tartalek
        // starts with a blank. If rows were swapped, or nulls and blanks lost, the comparison of
        // the other columns would show it.
        m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, "
                                 "storno) values ('%1', '%2', '%3', %4, '%5', %6, %6, ' 1', 'N')")
                      .arg(QString::number(v.number), v.date, v.kind,
                           v.tag.endsWith(u'7') ? QStringLiteral("NULL") : QStringLiteral("'P'"), v.tag)
                      .arg(i + 1));
    }
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200151, kovki = 100111"));
    if (GetParam() != u"InnoDB")
        m_db.exec(QStringLiteral("alter table penztar engine = %1; alter table pnzbeall engine = %1").arg(GetParam()));
    LoadPnzBeall();
    VoucherTable->Close();
    VoucherTable->Open();
    // Everything except bizszam, keyed by the tag, which stays with its voucher whatever number it
    // gets.
    const QString others = QStringLiteral("select szoveg1, datum, kibe, nev, osszeg1, szoveg2, osszeg2, szoveg3, "
                                          "osszeg3, osszeg, tipus, pazon, tartalek, storno, foglalt from penztar "
                                          "order by szoveg1");
    const QString before = m_db.exec(others);

    TfrmAtsz& d = Dialog(QStringLiteral("2004.03.01"));
    d.edtElsoBe->setText(QStringLiteral("300001"));
    d.edtElsoKi->setText(QStringLiteral("400001"));
    d.bbnOk->click();
    EXPECT_EQ(Shown(), QStringList{Done(incomes, expenses)});

    // By day, a day's vouchers in the order of their old numbers.
    std::vector<Voucher> ordered = vouchers;
    // Dates are eight digits, so comparing them as text follows the calendar. The order between
    // the kinds does not matter, because each has its own counter below.
    std::sort(ordered.begin(), ordered.end(), [](const Voucher& a, const Voucher& b) {
        return std::tie(a.kind, a.date, a.number) < std::tie(b.kind, b.date, b.number);
    });
    std::map<QString, QString> expected;
    std::int64_t nextIn = 300001;
    std::int64_t nextOut = 400001;
    for (const Voucher& v : ordered)
        expected[v.tag] = QStringLiteral("%1").arg(v.kind == u"Bevétel" ? nextIn++ : nextOut++, 10, 10, QChar(u'0'));
    QString numbers;
    // The map runs by tag, and tags have three padded digits, so this order matches the "order by
    // szoveg1" of the query.
    for (const auto& [tag, number] : expected)
        numbers += tag + u'\t' + number + u'\n';
    // Every voucher one number of its kind's run, none twice, none skipped.
    EXPECT_EQ(m_db.exec(QStringLiteral("select kibe, count(*), count(distinct bizszam), min(bizszam), max(bizszam) "
                                       "from penztar group by kibe order by kibe")),
              QStringLiteral("Bevétel\t150\t150\t0000300001\t0000300150\nKiadás\t110\t110\t0000400001\t0000400110\n"));
    // Compared as std::string because GoogleTest then prints a line-by-line difference of the 260
    // rows.
    EXPECT_EQ(m_db.exec(QStringLiteral("select szoveg1, bizszam from penztar order by szoveg1")).toStdString(),
              numbers.toStdString());
    EXPECT_EQ(m_db.exec(others), before);
    EXPECT_EQ(Next(), QStringLiteral("300151\t400111\n"));
}

TEST_P(Renumbering, AFailureInTheLastPassNamesTheVoucherAndLeavesEveryNumberAsItWas)
{
    Example();
    const QString before = AllNumbers();
    // The temporary expenses are 100009-100011, so 100007 is first written when the final numbers
    // are given out. By then other vouchers have already been changed, and all of that has to be
    // undone.
    Trigger(QStringLiteral("0000100007"), QStringLiteral("signal sqlstate '45000' set message_text = 'probe'"));
    Dialog(QStringLiteral("2004.03.01")).bbnOk->click();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral(
                           "HIBA!|Adatbázis hiba! Az átszámozás nem folytatható! A hibás bizonylat: 0000100007")});
    EXPECT_EQ(AllNumbers(), before);
    EXPECT_EQ(Next(), QStringLiteral("200051\t100009\n"));
    EXPECT_EQ(PnzBeall.kovbe, 200051);
    // The locks are gone: another copy gets at the table at once.
    EXPECT_EQ(m_db.exec(QStringLiteral("set session lock_wait_timeout = 5; select count(*) from penztar")),
              QStringLiteral("58\n"));
}

TEST_P(Renumbering, AConnectionLostInAPassLeavesEveryNumberAsItWas)
{
    // The skip comes before any setup, so nothing is inserted for the other engine.
    if (GetParam() != u"InnoDB")
        GTEST_SKIP() << "without transactions nothing can be put back over a lost connection";
    Example();
    const QString before = AllNumbers();
    // The new incomes are 200041-200050 and the temporary ones start at 200051, so the sleep
    // begins among the final numbers. Its 60 seconds outlast the 30 during which the thread below
    // searches.
    Trigger(QStringLiteral("0000200045"), QStringLiteral("set @wait = sleep(60)"));
    // The company connection, found by the statement it is waiting in, is killed.
    std::atomic<bool> killed{false};
    // A separate thread is needed because the click blocks this one until the statement ends.
    // Searching by state and by this test's own database keeps other connections and other
    // databases out of reach.
    std::thread killer([&] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            // As the administrator: the trigger runs under its definer's rights.
            const ClientResult r = RunSqlAsServerAdmin(QStringLiteral(
                "select id from information_schema.processlist where state = 'User sleep' and db = '%1'")
                                                           .arg(m_db.name()));
            const QString found = r.output.trimmed();
            if (!found.isEmpty()) {
                RunSqlAsServerAdmin(QStringLiteral("kill connection %1").arg(found.section(u'\n', 0, 0)));
                // Set only after the kill was sent. Without it, a search that found nothing would
                // let the sleep run out and the renumbering succeed, and the assertion below says
                // which of the two happened.
                killed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    Dialog(QStringLiteral("2004.03.01")).bbnOk->click();
    // Joined before any assertion, since an assertion that returned early would destroy a running
    // thread and end the whole program.
    killer.join();
    ASSERT_TRUE(killed);
    ASSERT_FALSE(Shown().isEmpty());
    // Only the first box is fixed; the lost connection may bring more after it.
    EXPECT_EQ(Shown().at(0),
              QStringLiteral("HIBA!|Adatbázis hiba! Az átszámozás nem folytatható! A hibás bizonylat: 0000200045"));
    // Read through the fixture's connection, which was not the one killed, so it shows what the
    // server kept.
    EXPECT_EQ(AllNumbers(), before);
    EXPECT_EQ(Next(), QStringLiteral("200051\t100009\n"));
    EXPECT_EQ(PnzBeall.kovbe, 200051);
}

// The engine name becomes the end of the test name, so it may hold only letters, digits and
// underscores. It is also put into the "alter table" statements as it stands.
INSTANTIATE_TEST_SUITE_P(Engines, Renumbering, ::testing::Values(QStringLiteral("InnoDB"), QStringLiteral("MyISAM")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

} // namespace
} // namespace karvo::test
