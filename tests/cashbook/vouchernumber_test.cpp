/*
 * Checks how voucher numbers are found, continued and searched for when they are stored as text.
 * Rows go into the database by direct SQL, past the program's voucher table, which must be
 * reopened to see them. Finding the highest number and taking statistics follow numeric order
 * within one kind of voucher, while the sorted search follows text order. The check of the next
 * numbers compares the settings in PnzBeall with the highest numbers on the server.
 */
#include "cashbook/penzdb.h"
#include "cashbook/vouchernumber.h"
#include "tests/cashbook/cashbook_testing.h"

#include <gtest/gtest.h>

#include <string>

namespace karvo::test {
namespace {

const QString kIncome = QStringLiteral("Bevétel");
const QString kExpense = QStringLiteral("Kiadás");

// A company database made by the data module, with vouchers put in directly.
class Vouchers : public CashbookStart {
protected:
    TestDatabase db;

    void SetUp() override
    {
        WriteMainIni();
        StartAndCreate(QStringLiteral("DB=") + db.name());
        // The tests use VoucherTable directly, so a start that did not open it stops here.
        ASSERT_TRUE(VoucherTable->Active());
    }
    // (number, date, kind) rows; the voucher table is read again.
    void Insert(const std::vector<std::tuple<const char*, const char*, QString>>& rows)
    {
        QString sql;
        for (const auto& [number, date, kind] : rows)
            sql += QStringLiteral("INSERT INTO penztar (bizszam, datum, kibe, storno) VALUES ('%1', '%2', '%3', 'N');")
                       .arg(QLatin1String(number), QLatin1String(date), kind);
        db.exec(sql);
        // The open table keeps the rows it read earlier; closing and opening it fetches the
        // inserted ones.
        VoucherTable->Close();
        VoucherTable->Open();
    }
    // Joins the two steps: the query gives the highest number of the kind with its width, and the
    // formatter adds one. The setting counts when there is no voucher of that kind.
    QString Next(const QString& kind, std::int64_t setting)
    {
        return NextVoucherNumber(QueryHighestVoucherNumber(module->dbLodrim, kind), setting);
    }
};

TEST_F(Vouchers, TheNextNumberFollowsTheNumericMaximumInItsWidth)
{
    struct Case {
        const char* what;
        std::vector<const char*> numbers;
        const char* next;
    };
    // The setting is 200000 throughout and is returned as it is, without adding one, when there is
    // no income. For "99" the next value is 100, padded to the least width of six: "000100". With
    // 999999 and 1000000, text order would take 999999 as the higher and give out 1000000 a second
    // time.
    const Case cases[] = {
        {"no voucher: the setting", {}, "200000"},
        {"same width", {"000122", "000123"}, "000124"},
        {"a short number widens to six", {"99"}, "000100"},
        {"a wider number is numerically higher", {"999999", "1000000"}, "1000001"},
        {"an imported short number is lower, not higher", {"200010", "95"}, "200011"},
        {"the widest of equal values", {"123", "000123"}, "000124"},
        {"blanks around a number", {" 200007"}, "200008"},
        {"text that is no number is passed over", {"200004", "A200", "20-01"}, "200005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, otherwise the numbers of earlier cases would set
        // the maximum.
        db.exec(QStringLiteral("DELETE FROM penztar;"));
        std::vector<std::tuple<const char*, const char*, QString>> rows;
        for (const char* n : c.numbers)
            rows.emplace_back(n, "20040101", kIncome);
        rows.emplace_back("900000", "20040101", kExpense); // the other kind never counts
        Insert(rows);
        EXPECT_EQ(Next(kIncome, 200000), QString::fromLatin1(c.next));
    }
}

TEST(VoucherNumberFormat, PadsTheSettingAndTheHighestNumber)
{
    // A highest number of -1 stands for no voucher, so the setting itself is padded to six digits;
    // a longer setting is not cut.
    EXPECT_EQ(NextVoucherNumber({-1, 0}, 42), QStringLiteral("000042"));
    EXPECT_EQ(NextVoucherNumber({-1, 0}, 1234567), QStringLiteral("1234567"));
    // The width is a minimum: 9999999 + 1 needs eight digits although the highest number had
    // seven.
    EXPECT_EQ(NextVoucherNumber({9999999, 7}, 0), QStringLiteral("10000000"));
    EXPECT_EQ(VoucherNumberWidth({5, 2}), 6);
    EXPECT_EQ(VoucherNumberWidth({5, 8}), 8);
}

TEST_F(Vouchers, StatisticsAreReadByKindAlsoWhenBothKindsAreAlike)
{
    // Equal statistics for both kinds made one row of a duplicate-removing union.
    Insert({{"100000", "20040105", kIncome}, {"100000", "20040105", kExpense}});
    VoucherStats stats;
    GetVoucherStats(QStringLiteral("20040101"), QStringLiteral("20050101"), stats);
    EXPECT_EQ(stats.incomeCount, 1);
    EXPECT_EQ(stats.incomeLowest, 100000);
    EXPECT_EQ(stats.incomeHighest, 100000);
    EXPECT_EQ(stats.expenseCount, 1);
    EXPECT_EQ(stats.expenseLowest, 100000);
    EXPECT_EQ(stats.expenseHighest, 100000);

    // Both settings equal the highest number of their kind, which the check still accepts.
    PnzBeall.kovbe = 100000;
    PnzBeall.kovki = 100000;
    EXPECT_TRUE(CheckNextNumbers());
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
}

TEST_F(Vouchers, StatisticsOfARangeUseTheNumericOrderAndTheBounds)
{
    // The start date counts and the end date does not: 999999 on 20040101 is in, 1000001 on
    // 20040201 is out. As text 1000000 would sort below 999999. The expenses carry the higher
    // number on the earlier day, so taking the first and last by date would swap their lowest and
    // highest.
    Insert({{"999999", "20040101", kIncome},
            {"1000000", "20040131", kIncome},
            {"1000001", "20040201", kIncome},
            {"100005", "20031231", kExpense},
            {"100007", "20040110", kExpense},
            {"100006", "20040111", kExpense}});
    VoucherStats stats;
    GetVoucherStats(QStringLiteral("20040101"), QStringLiteral("20040201"), stats);
    EXPECT_EQ(stats.incomeCount, 2);
    EXPECT_EQ(stats.incomeLowest, 999999);
    EXPECT_EQ(stats.incomeHighest, 1000000);
    EXPECT_EQ(stats.expenseCount, 2);
    EXPECT_EQ(stats.expenseLowest, 100006);
    EXPECT_EQ(stats.expenseHighest, 100007);

    // The same stats object is used again, so the -1 and 0 values must replace the results of the
    // first call.
    GetVoucherStats(QStringLiteral("20100101"), QStringLiteral("20110101"), stats);
    EXPECT_EQ(stats.incomeCount, 0);
    EXPECT_EQ(stats.incomeLowest, -1);
    EXPECT_EQ(stats.incomeHighest, -1);
    EXPECT_EQ(stats.expenseCount, 0);
    EXPECT_EQ(stats.expenseLowest, -1);
    EXPECT_EQ(stats.expenseHighest, -1);
}

TEST_F(Vouchers, AnEmptyVoucherTableGivesEmptyStatisticsWithoutAQuery)
{
    VoucherStats stats;
    // A leftover value shows that the counts are reset even when the voucher table is empty.
    stats.incomeCount = 7;
    GetVoucherStats(QStringLiteral("20040101"), QStringLiteral("20050101"), stats);
    EXPECT_EQ(stats.incomeCount, 0);
    EXPECT_EQ(stats.expenseHighest, -1);
    EXPECT_FALSE(StatQuery->Active());
    EXPECT_TRUE(CheckNextNumbers());
}

TEST_F(Vouchers, RowsStoredOrDeletedByAnotherCopyCountAsTheServerHoldsThem)
{
    // This copy read the table empty; another copy stores meanwhile.
    db.exec(QStringLiteral("INSERT INTO penztar (bizszam, datum, kibe, storno) VALUES ('200007', '20040101', '%1', 'N');")
                .arg(kIncome));
    // The table object still shows its old, empty reading, while VoucherTableEmpty() gives the
    // state on the server.
    ASSERT_EQ(VoucherTable->RecordCount(), 0);
    EXPECT_FALSE(VoucherTableEmpty());
    PnzBeall.kovbe = 200000;
    PnzBeall.kovki = 100000;
    // The other copy's 200007 is above the setting 200000, so the check fails though this copy has
    // not read that row.
    EXPECT_FALSE(CheckNextNumbers());
    VoucherStats stats;
    GetVoucherStats(QStringLiteral("20040101"), QStringLiteral("20050101"), stats);
    EXPECT_EQ(stats.incomeHighest, 200007);

    // This copy holds the row; another copy deletes it.
    VoucherTable->Close();
    VoucherTable->Open();
    ASSERT_EQ(VoucherTable->RecordCount(), 1);
    db.exec(QStringLiteral("DELETE FROM penztar;"));
    // The reverse case: the table was read with one row, but the server has none left.
    EXPECT_TRUE(VoucherTableEmpty());
}

TEST_F(Vouchers, TheNextNumberCheckPassesAtEqualityAndWarnsOneAbove)
{
    Insert({{"200005", "20040101", kIncome}, {"100003", "20040101", kExpense}});
    struct Case {
        std::int64_t kovbe;
        std::int64_t kovki;
        bool passes;
        const char* warning;
    };
    // Each failing case puts one kind one below its highest number and keeps the other equal, so
    // exactly one warning is due.
    const Case cases[] = {
        {200005, 100003, true, nullptr},
        {200004, 100003, false,
         "FIGYELEM!|Pénztár Ellenőr: A legnagyobb bevételi bizonylatszám nagyobb mint a felvitelnél használt "
         "\"következö bevételi bizonylat\" sorszám!"},
        {200005, 100002, false,
         "FIGYELEM!|Pénztár Ellenőr: A legnagyobb kiadási bizonylatszám nagyobb mint a felvitelnél használt "
         "\"következö kiadási bizonylat\" sorszám!"},
    };
    for (const Case& c : cases) {
        const QStringList before = Shown();
        PnzBeall.kovbe = c.kovbe;
        PnzBeall.kovki = c.kovki;
        EXPECT_EQ(CheckNextNumbers(), c.passes) << c.kovbe << " " << c.kovki;
        // Shown() keeps growing over the cases; cutting off what was there before leaves the boxes
        // of this case.
        QStringList added = Shown().mid(before.size());
        EXPECT_EQ(added, c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList{});
    }
}

TEST_F(Vouchers, LocateSortedStopsAtOrAfterTheValue)
{
    Insert({{"200001", "20040101", kIncome}, {"200003", "20040101", kIncome}, {"200005", "20040101", kIncome}});
    int refreshed = 0;
    module->OnVoucherRowChanged = [&] { ++refreshed; };
    // Standing on the last row makes the first search go backwards.
    VoucherTable->Last();
    EXPECT_TRUE(module->LocateSorted(*VoucherTable, QStringLiteral("bizszam"), QStringLiteral("200003")));
    EXPECT_EQ(VoucherTable->FieldByName(QStringLiteral("bizszam")).AsString(), QStringLiteral("200003"));
    // 200004 is missing, so the search answers false but still moves to the next higher row,
    // 200005. Single quotes around the value are ignored, as are the double quotes below.
    EXPECT_FALSE(module->LocateSorted(*VoucherTable, QStringLiteral("bizszam"), QStringLiteral("'200004'")));
    EXPECT_EQ(VoucherTable->FieldByName(QStringLiteral("bizszam")).AsString(), QStringLiteral("200005"));
    VoucherTable->First();
    EXPECT_TRUE(module->LocateSorted(*VoucherTable, QStringLiteral("bizszam"), QStringLiteral("\"200005\"")));
    EXPECT_GT(refreshed, 0);
}

// The walk of a search passes every voucher between where the table stands
// and the value: it moves the cursor once, where it ends, so the form and
// the grid show one voucher, not each one passed.
TEST_F(Vouchers, LocateSortedMovesTheCursorOnceWhereItsWalkEnds)
{
    // The rows hold bare pointers into these strings, so the vector is filled completely before
    // the first c_str() is taken; growing it later would move the strings.
    std::vector<std::string> numbers;
    for (int i = 1; i <= 300; ++i)
        numbers.push_back(std::to_string(200000 + i));
    std::vector<std::tuple<const char*, const char*, QString>> rows;
    for (const std::string& number : numbers)
        rows.emplace_back(number.c_str(), "20040101", kIncome);
    Insert(rows);
    TUniSQLTable& table = *VoucherTable;
    table.Last();
    table.MoveBy(-200); // 200100, deleted: the walks pass over it
    ASSERT_EQ(table.FieldByName(QStringLiteral("bizszam")).AsString(), QStringLiteral("200100"));
    table.Delete();
    int scrolls = 0;
    // The handler already in place is called from the counting one, so its work still happens, and
    // it is put back at the end because the counter refers to locals of this test.
    const DataSetEvent scroll = table.AfterScroll;
    table.AfterScroll = [&](DataSet& set) {
        ++scrolls;
        if (scroll)
            scroll(set);
    };
    struct Case {
        const char* from; // "first", "last" or a number to stand on first
        const char* value;
        bool found;
        const char* lands;
    };
    // The order is that of text: "9" sorts after every "200..." number and ends on the last row,
    // where a numeric search would stop at 200001. "1" sorts before them all and ends on the
    // first. The deleted 200100 leads to 200101 from either side.
    const Case cases[] = {
        {"last", "200010", true, "200010"},   {"first", "200290", true, "200290"},
        {"first", "2002995", false, "200300"}, {"200150", "1", false, "200001"},
        {"first", "9", false, "200300"},       {"last", "200100", false, "200101"},
        {"first", "200100", false, "200101"},  {"200300", "200300", true, "200300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.value);
        const QString from = QString::fromLatin1(c.from);
        if (from == u"first")
            table.First();
        else if (from == u"last")
            table.Last();
        else
            ASSERT_TRUE(module->LocateSorted(table, QStringLiteral("bizszam"), from));
        // Getting to the starting row scrolls too, so the count begins anew just before the search
        // under test.
        scrolls = 0;
        EXPECT_EQ(module->LocateSorted(table, QStringLiteral("bizszam"), QString::fromLatin1(c.value)), c.found);
        EXPECT_EQ(table.FieldByName(QStringLiteral("bizszam")).AsString(), QString::fromLatin1(c.lands));
        // At most one, not exactly one, since a search may start on the row where it ends, as with
        // 200300.
        EXPECT_LE(scrolls, 1);
    }
    table.AfterScroll = scroll;
}

} // namespace
} // namespace karvo::test
