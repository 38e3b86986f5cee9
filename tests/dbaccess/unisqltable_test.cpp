/*
 * Runs the table dataset against a live test database and checks the statement text it sends, read
 * from a trace; the rows the server holds, read by a separate client; and the record the dataset
 * shows. The fixture makes two tables without keys and connects before each test. A test builds
 * its table object, sets index, filter or numbering, opens it, then edits and posts. Posted
 * changes are kept in an overlay that is emptied by reading the table again at the hundredth
 * change, so order and position are checked on both sides of that point.
 */
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/dbgrid.h"
#include "platform/errors.h"
#include "tests/dbaccess/dbtest.h"
#include "tests/dbaccess/statementtrace.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

const QString kChanged =
    QStringLiteral("A rekordot időközben módosították vagy törölték, a változás nem került mentésre!");

// The table dataset with its overlay size in sight and its reopenings counted.
class Table : public TUniSQLTable {
public:
    // Leaves the table closed, so a test can still set a filter, the read-only flag or the
    // numbering field before Open. The handler counts through this object's address; a test that
    // sets its own AfterOpen loses the count.
    Table(TUniSQLDatabase* database, const QString& table, const QString& index = {})
    {
        SetDatabase(database);
        SetTablename(table);
        SetIndexFields(index);
        AfterOpen = [this](DataSet&) { ++opened; };
    }
    using TUniSQLTable::OverlayCount;
    // 1 after the first Open; a higher value means the dataset has read the table again.
    int opened = 0;
};

class TableDataset : public ::testing::Test {
protected:
    // Declared before the connection and therefore destroyed after it.
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
    StatementTrace trace;

    void SetUp() override
    {
        // The column order of partner matters: the INSERT column list and the WHERE conditions
        // expected below follow it. Neither table has a unique key, so identical rows are
        // possible.
        database.exec(QStringLiteral(
            "CREATE TABLE partner (PAZON CHAR(8), PNEV1 CHAR(40), HATIDO SMALLINT, FELDAT DATE, "
            "OSSZEG DECIMAL(10,2));"
            "CREATE TABLE sorok (n INT, v CHAR(10));"));
        db = ConnectTo(database.name());
    }
    // Asks the server through a client of its own, so the answer is what was stored and not what
    // the dataset shows. Columns come separated by tabs and rows by line ends; the trim takes off
    // the last line end, but would also take an empty last column.
    QString Sql(const QString& select) const { return RunSqlClient(select, database.name()).output.trimmed(); }
    QByteArray Cp1250(const char* utf8) const { return ToCp1250(QString::fromUtf8(utf8)); }
    Field& F(DataSet& d, const char* name) const { return d.FieldByName(QString::fromLatin1(name)); }
};

TEST_F(TableDataset, TheSelectFollowsTableIndexAndFilter)
{
    database.exec(QStringLiteral("INSERT INTO partner (PAZON) VALUES ('00000101'), ('00000202');"));
    struct Case {
        const char* index;
        const char* filter;
        bool filtered;
        QByteArray statement;
        int rows;
    };
    // A filter text without the filtered flag has no effect (second case, both rows), and the flag
    // without a text adds no WHERE (fourth case). The name is given as PARTNER and sent in lower
    // case.
    const Case cases[] = {
        {"PAZON", "", false, "SELECT * FROM partner\r\nORDER BY PAZON\r\n", 2},
        {"", "PAZON='00000202'", false, "SELECT * FROM partner\r\n", 2},
        {"PAZON DESC", "PAZON='00000202'", true, "SELECT * FROM partner\r\nWHERE PAZON='00000202'\r\nORDER BY PAZON DESC\r\n", 1},
        {"", "", true, "SELECT * FROM partner\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        Table t(db.get(), QStringLiteral("PARTNER"), QString::fromLatin1(c.index));
        t.SetFilter(QString::fromLatin1(c.filter));
        t.SetFiltered(c.filtered);
        t.Open();
        EXPECT_EQ(trace.Last(), c.statement);
        EXPECT_EQ(t.RecordCount(), c.rows);
    }
}

TEST_F(TableDataset, InsertUpdateAndDeleteStatements)
{
    Table t(db.get(), QStringLiteral("PARTNER"));
    t.Open();
    t.Append();
    EXPECT_EQ(t.GetState(), DataSetState::Insert);
    // A quote and a backslash in one value: the statement must carry each of them doubled.
    F(t, "PAZON").SetAsString(QStringLiteral("O'Br\\en"));
    F(t, "PNEV1").SetAsString(QStringLiteral("Alfa és Társa"));
    F(t, "OSSZEG").SetAsFloat(12.5);
    t.Post();
    // The untouched columns are written too, as 0 and 1900-01-01 and not as NULL.
    EXPECT_EQ(trace.Last(), Cp1250("INSERT INTO partner\r\n(PAZON,PNEV1,HATIDO,FELDAT,OSSZEG) VALUES\r\n"
                                   "('O''Br\\\\en','Alfa és Társa',0,'1900-01-01',12.5);\r\n"));
    // PAZON is compared in hex, so escaping in the client's output cannot blur the backslash.
    EXPECT_EQ(Sql(QStringLiteral("SELECT HEX(PAZON), PNEV1, HATIDO, FELDAT, OSSZEG FROM partner")),
              QStringLiteral("%1\tAlfa és Társa\t0\t1900-01-01\t12.50")
                  .arg(QString::fromLatin1(QByteArray("O'Br\\en").toHex().toUpper())));
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(F(t, "FELDAT").AsString(), u""); // shown as the empty date

    // The row is found by its old values in every column. An empty reading may stand for several
    // stored ones, so 0 also accepts NULL and the empty date has its own set of conditions. The
    // bytes E9 and E1 are é and á in code page 1250, since this part is joined to text already
    // converted.
    const QByteArray where = "WHERE PAZON='O''Br\\\\en' and PNEV1='Alfa \xE9s T\xE1rsa' and (HATIDO=0 or HATIDO is NULL)"
                             " and (FELDAT is NULL or YEAR(FELDAT)<=1900 or MONTH(FELDAT)=0 or DAY(FELDAT)=0)"
                             " and OSSZEG=12.5 LIMIT 1;\r\n";
    t.Edit();
    F(t, "PNEV1").SetAsString(QStringLiteral("Béta's"));
    F(t, "HATIDO").SetAsInteger(8);
    t.Post();
    // Only the columns the edit changed are written.
    EXPECT_EQ(trace.Last(), Cp1250("UPDATE partner SET\r\nPNEV1='Béta''s',HATIDO=8\r\n") + where);
    EXPECT_EQ(Sql(QStringLiteral("SELECT PNEV1, HATIDO FROM partner")), u"Béta's\t8");

    // The condition must now hold the values of the last post, Béta's and 8; with those of the
    // insert it would match no row.
    t.Delete();
    EXPECT_EQ(trace.Last(), QByteArray("DELETE FROM partner\r\n"
                                       "WHERE PAZON='O''Br\\\\en' and PNEV1='B\xE9ta''s' and HATIDO=8"
                                       " and (FELDAT is NULL or YEAR(FELDAT)<=1900 or MONTH(FELDAT)=0 or DAY(FELDAT)=0)"
                                       " and OSSZEG=12.5 LIMIT 1;\r\n"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM partner")), u"0");
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(TableDataset, TextIsCutToTheFieldAndDatesWrittenAsLiterals)
{
    Table t(db.get(), QStringLiteral("partner"));
    t.Open();
    t.Append();
    // Twelve characters for a CHAR(8) column: 12345678 is stored and the rest dropped.
    F(t, "PAZON").SetAsString(QStringLiteral("123456789012"));
    F(t, "FELDAT").SetAsString(QStringLiteral("2004.03.05"));
    t.Post();
    EXPECT_EQ(Sql(QStringLiteral("SELECT PAZON, FELDAT FROM partner")), u"12345678\t2004-03-05");
    t.Edit();
    F(t, "FELDAT").SetAsString(QStringLiteral("2005.12.31"));
    t.Post();
    EXPECT_TRUE(trace.Last().contains("FELDAT='2005-12-31'"));
    // The "and" on both sides places the old date in the WHERE part; the new one stands in SET.
    EXPECT_TRUE(trace.Last().contains("and FELDAT='2004-03-05' and"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT FELDAT FROM partner")), u"2005-12-31");
}

// Every stored value the driver reads as the empty date can be corrected.
TEST_F(TableDataset, RowsWithAnEmptyReadingDateCanBeCorrected)
{
    // The empty sql_mode lets this client session store zero and partial dates that a strict
    // server refuses.
    database.exec(QStringLiteral(
        "SET SESSION sql_mode='';"
        "INSERT INTO partner (PAZON, FELDAT) VALUES ('null', NULL), ('zero', '0000-00-00'), "
        "('floor', '1900-01-01'), ('early', '1850-03-01'), ('may1900', '1900-05-01'), ('month0', '2004-00-05'), "
        "('day0', '2004-03-00');"));
    // IFNULL is needed because GROUP_CONCAT leaves out a row when one of its parts is NULL.
    const QString dates = QStringLiteral("SELECT GROUP_CONCAT(PAZON, '=', IFNULL(FELDAT, 'NULL') ORDER BY PAZON) FROM partner");
    const QString stored = Sql(dates);
    Table t(db.get(), QStringLiteral("partner"), QStringLiteral("PAZON"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 7);
    while (!t.Eof()) {
        SCOPED_TRACE(F(t, "PAZON").AsString().toStdString());
        // Even 1900-05-01, a full date, reads as empty: the year 1900 and all before it count as
        // no date.
        EXPECT_EQ(F(t, "FELDAT").AsString(), u"");
        t.Edit();
        F(t, "PNEV1").SetAsString(QStringLiteral("javitva"));
        // The post finds its row only if the WHERE covers the stored form, for example 1850-03-01
        // by its year and 2004-00-05 by its month.
        EXPECT_NO_THROW(t.Post());
        t.Next();
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM partner WHERE PNEV1='javitva'")), u"7");
    // The date nobody changed stays as it was stored.
    EXPECT_EQ(Sql(dates), stored);
}

TEST_F(TableDataset, OneOfTwoIdenticalRowsIsCorrectedOrDeletedAlone)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (1,'a'),(1,'a'),(2,'b');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.Open();
    t.Edit();
    F(t, "v").SetAsString(QStringLiteral("c"));
    // Both (1,'a') rows fit the condition; LIMIT 1 keeps the second one as it was.
    t.Post();
    EXPECT_EQ(Sql(QStringLiteral("SELECT n, v FROM sorok ORDER BY n, v")).split(u'\n'),
              QStringList({"1\ta", "1\tc", "2\tb"}));
    t.Next();
    EXPECT_EQ(F(t, "v").AsString(), u"a");
    t.Delete();
    EXPECT_EQ(Sql(QStringLiteral("SELECT n, v FROM sorok ORDER BY n, v")).split(u'\n'),
              QStringList({"1\tc", "2\tb"}));
    QStringList shown;
    for (t.First(); !t.Eof(); t.Next())
        shown << F(t, "v").AsString();
    EXPECT_EQ(shown, QStringList({"c", "b"}));
    // The count is still 3 while the walk shows two records, so it is no bound for a loop.
    EXPECT_EQ(t.RecordCount(), 3); // a deletion leaves the count
}

TEST_F(TableDataset, ARowChangedBehindTheProgramsBackIsNotReportedAsSaved)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (1,'a'),(2,'b');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.Open();
    // Changed after Open, so the dataset still holds (1,'a') and (2,'b') and builds its conditions
    // from them.
    database.exec(QStringLiteral("UPDATE sorok SET v='masik' WHERE n=1; DELETE FROM sorok WHERE n=2;"));

    t.Edit();
    F(t, "v").SetAsString(QStringLiteral("enyem"));
    try {
        t.Post();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), kChanged);
    }
    // A refused post leaves the edit open and adds nothing to the overlay; the user can correct or
    // cancel.
    EXPECT_EQ(t.GetState(), DataSetState::Edit);
    EXPECT_EQ(t.OverlayCount(), 0);
    t.Cancel();
    // Cancel brings back the value read at Open, not the 'masik' that is on the server by now.
    EXPECT_EQ(F(t, "v").AsString(), u"a");

    t.Next();
    try {
        t.Delete();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), kChanged);
    }
    EXPECT_EQ(t.OverlayCount(), 0);
    EXPECT_EQ(F(t, "n").AsInteger(), 2); // still shown
    EXPECT_EQ(Sql(QStringLiteral("SELECT n, v FROM sorok")), u"1\tmasik");
}

TEST_F(TableDataset, TheOverlayIsFlushedAfterAHundredChangesKeepingThePosition)
{
    // seq_1_to_150 is a virtual table of MariaDB's sequence engine that yields the numbers 1 to
    // 150.
    database.exec(QStringLiteral("INSERT INTO sorok SELECT seq, 'regi' FROM seq_1_to_150;"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.Open();
    ASSERT_EQ(t.opened, 1);
    auto post = [&](int recNo) {
        t.SetRecNo(recNo);
        t.Edit();
        F(t, "v").SetAsString(QStringLiteral("uj%1").arg(recNo));
        t.Post();
    };
    for (int recNo = 1; recNo <= 99; ++recNo)
        post(recNo);
    EXPECT_EQ(t.OverlayCount(), 99);
    EXPECT_EQ(t.opened, 1);
    // The hundredth change: the overlay is emptied by a reopen, and the cursor has to come back to
    // record 120 with its new value.
    post(120);
    EXPECT_EQ(t.OverlayCount(), 0);
    EXPECT_EQ(t.opened, 2);
    EXPECT_EQ(t.RecNo(), 120);
    EXPECT_EQ(F(t, "n").AsInteger(), 120);
    EXPECT_EQ(F(t, "v").AsString(), u"uj120");
    EXPECT_EQ(t.GetState(), DataSetState::Browse);

    // Deletions count too, and the reopened table no longer holds the row.
    for (int recNo = 1; recNo <= 99; ++recNo)
        post(recNo);
    // The 99 posts before this repeat values already stored and count all the same; the deletion
    // makes a hundred and brings the second reopen.
    t.SetRecNo(130);
    t.Delete();
    EXPECT_EQ(t.OverlayCount(), 0);
    EXPECT_EQ(t.opened, 3);
    EXPECT_EQ(t.RecNo(), 130);
    // Row 130 is gone after the reread, so place 130 now holds 131 and the count falls to 149.
    EXPECT_EQ(F(t, "n").AsInteger(), 131);
    EXPECT_EQ(t.RecordCount(), 149);
    t.SetRecNo(99);
    EXPECT_EQ(F(t, "v").AsString(), u"uj99");
    // Rows 1 to 99 and row 120 make the hundred.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM sorok WHERE v LIKE 'uj%'")), u"100");
}

TEST_F(TableDataset, DeletingTheLastRecordHidesIt)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (1,'a'),(2,'b'),(3,'c');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.Open();
    t.Last();
    t.Delete();
    // With nothing after the deleted record, the cursor falls back to the one before it.
    EXPECT_EQ(F(t, "n").AsInteger(), 2);
    t.First();
    t.Next();
    EXPECT_EQ(F(t, "n").AsInteger(), 2);
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(F(t, "n").AsInteger(), 2);
}

TEST_F(TableDataset, NumberingDrawsTheNextNumberUnderALockThatIsAlwaysReleased)
{
    // The unique index makes the server refuse the third post, which gives the numbering a failure
    // to recover from.
    database.exec(QStringLiteral("CREATE UNIQUE INDEX egyedi ON sorok (v);"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.SetAutoIncField(QStringLiteral("n"));
    t.Open();
    for (const char* v : {"a", "b"}) {
        t.Append();
        F(t, "v").SetAsString(QString::fromLatin1(v));
        t.Post();
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT n, v FROM sorok ORDER BY n")).split(u'\n'), QStringList({"1\ta", "2\tb"}));
    EXPECT_EQ(F(t, "n").AsInteger(), 0); // the record shows what was typed; the server has the number

    t.Append();
    F(t, "v").SetAsString(QStringLiteral("a"));
    try {
        t.Post();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"MySQL Error Duplicate entry")) << e.message().toStdString();
    }
    EXPECT_EQ(t.GetState(), DataSetState::Insert);
    t.Cancel();
    // Another session may write the table again at once.
    const ClientResult other =
        RunSqlClient(QStringLiteral("SET SESSION lock_wait_timeout=2; INSERT INTO sorok VALUES (9,'z');"),
                     database.name());
    // The dataset's connection is still open here, so closing it cannot have freed the table. If
    // the lock were still held, this insert would give up after two seconds and the client would
    // return an error.
    EXPECT_EQ(other.exitCode, 0) << other.errors.toStdString();
}

// The values of `column` in a walk from the first record to the end.
QStringList Walk(DataSet& d, const char* column)
{
    QStringList values;
    // Leaves the cursor at the end, so a test checks the current record before it walks.
    for (d.First(); !d.Eof(); d.Next())
        values << d.FieldByName(QString::fromLatin1(column)).AsString();
    return values;
}

TEST_F(TableDataset, RowsPostedInTheSessionStandInIndexOrderAndThePostedOneIsCurrent)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (10,'tiz'),(30,'harminc'),(50,'otven');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("n"));
    t.Open();
    t.Last();
    // Taken before the inserts: it must still lead to 50 when other records have moved that one
    // down.
    const Bookmark fifty = t.GetBookmark();
    struct Case {
        int n;
        int recNo; // where the posted record stands
    };
    // Starting from 10, 30, 50: 40 becomes the third, 5 the first, 60 the sixth. The new 30
    // becomes the fourth, behind the 30 already there.
    for (const Case c : {Case{40, 3}, Case{5, 1}, Case{60, 6}, Case{30, 4}}) {
        t.Append();
        F(t, "n").SetAsInteger(c.n);
        F(t, "v").SetAsString(QStringLiteral("uj"));
        t.Post();
        EXPECT_EQ(F(t, "n").AsInteger(), c.n);
        EXPECT_EQ(t.RecNo(), c.recNo) << c.n;
    }
    EXPECT_EQ(Walk(t, "n"), QStringList({"5", "10", "30", "30", "40", "50", "60"}));
    EXPECT_EQ(t.opened, 1); // kept in order without reading the table again
    t.GotoBookmark(fifty);
    EXPECT_EQ(F(t, "n").AsInteger(), 50);

    // A corrected key moves its record; a deleted one is passed over.
    t.First();
    t.Next(); // 10
    t.Delete();
    EXPECT_EQ(F(t, "v").AsString(), u"harminc"); // the first 30
    t.Edit();
    // From 30 to 55 the record passes 40 and 50 and must stay current at its new place.
    F(t, "n").SetAsInteger(55);
    t.Post();
    EXPECT_EQ(F(t, "n").AsInteger(), 55);
    EXPECT_EQ(Walk(t, "n"), QStringList({"5", "30", "40", "50", "55", "60"}));
    EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(n ORDER BY n) FROM sorok")), u"5,30,40,50,55,60");
}

TEST_F(TableDataset, AnEmptyTableKeepsItsPostedRowsInOrder)
{
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("v"));
    // A grid follows the table, reading its cursor at every change.
    DataSource source(&t);
    DataGridModel grid;
    // Attached before Open, so the grid also reads the cursor while the table is empty.
    grid.SetDataSource(&source);
    t.Open();
    for (const char* v : {"200000", "100000", "200001", "100001", "200002"}) {
        t.Append();
        F(t, "v").SetAsString(QString::fromLatin1(v));
        t.Post();
        EXPECT_EQ(F(t, "v").AsString(), QString::fromLatin1(v));
    }
    EXPECT_EQ(Walk(t, "v"), QStringList({"100000", "100001", "200000", "200001", "200002"}));
}

TEST_F(TableDataset, TextKeysFollowTheHungarianOrderIgnoringCase)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (1,'alma'),(2,'Cica'),(3,'zebra');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("v"));
    t.Open();
    for (const char* v : {"Béla", "csiga", "ZA", "ábel"}) {
        t.Append();
        F(t, "v").SetAsString(QString::fromUtf8(v));
        t.Post();
        EXPECT_EQ(F(t, "v").AsString(), QString::fromUtf8(v));
    }
    // Where the server orders them: the same walk after reading the table again.
    const QStringList kept = Walk(t, "v");
    t.Close();
    t.Open();
    // The expected order is taken from the server's ORDER BY, not written out here, so the
    // dataset's own comparison is held to the server's collation.
    EXPECT_EQ(kept, Walk(t, "v"));
}

TEST_F(TableDataset, AfterTheReopenOfAHundredPostsThePostedRecordIsCurrent)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (100000,'K'),(200000,'B');"));
    Table t(db.get(), QStringLiteral("sorok"), QStringLiteral("v, n"));
    t.Open();
    for (int i = 1; i <= 201; ++i) {
        // Another copy's rows come between ours at the reread.
        if (i == 100)
            database.exec(QStringLiteral("INSERT INTO sorok VALUES (150000,'B'),(150001,'K');"));
        const bool income = i % 2 == 1;
        // Odd posts give B from 200001 up, even ones K from 100001 up: post 1 is 200001, post 2 is
        // 100001, post 201 is 200101. The new records thus alternate between the two groups of the
        // index.
        const int n = (income ? 200000 : 100000) + (i + 1) / 2;
        t.Append();
        F(t, "n").SetAsInteger(n);
        F(t, "v").SetAsString(income ? QStringLiteral("B") : QStringLiteral("K"));
        t.Post();
        ASSERT_EQ(F(t, "n").AsInteger(), n) << "post " << i;
        ASSERT_EQ(F(t, "v").AsString(), income ? u"B" : u"K") << "post " << i;
    }
    // The first Open and the rereads after posts 100 and 200. The foreign B row 150000 sorts
    // before our B rows and moves the K rows down by one, so a remembered record number would
    // point to the wrong record.
    EXPECT_EQ(t.opened, 3);
    const QStringList walked = Walk(t, "n");
    t.Close();
    t.Open();
    EXPECT_EQ(walked, Walk(t, "n"));
    // Two rows at the start, two from the other copy and 201 posts.
    EXPECT_EQ(walked.size(), 205);
}

TEST_F(TableDataset, AReadOnlyTableRefusesEdits)
{
    database.exec(QStringLiteral("INSERT INTO sorok VALUES (1,'a');"));
    Table t(db.get(), QStringLiteral("sorok"));
    t.SetReadOnly(true);
    t.Open();
    EXPECT_THROW(t.Edit(), DatabaseError);
    EXPECT_THROW(t.Append(), DatabaseError);
    EXPECT_EQ(t.GetState(), DataSetState::Browse);
}

} // namespace
} // namespace karvo::test
