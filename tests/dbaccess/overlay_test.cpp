/*
 * Runs SqlDataset against a six-row MySQL table and checks how its cursor behaves when rows are
 * deleted in the overlay, the dataset's own record of changes. The fixture fills a database and
 * connects to it before each test, and the test opens its own datasets over that connection.
 * OverlayDelete takes a zero-based row index, while RecNo and SetRecNo count from one. Later tests
 * cover posting, closing, refreshing, saving the last statement to a file, and error texts.
 */
#include "dbaccess/unisqltable.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <set>

namespace karvo::test {
namespace {

class Overlay : public ::testing::Test {
protected:
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;

    void SetUp() override
    {
        // Ordered by n, each row's n equals its zero-based index, so n = 2 is row 2 and record
        // number 3. The tests rely on this when they name a row.
        database.exec(QStringLiteral("CREATE TABLE sorok (n INT, nev CHAR(8));"
                                     "INSERT INTO sorok VALUES (0,'nulla'),(1,'egy'),(2,'ketto'),"
                                     "(3,'harom'),(4,'negy'),(5,'ot');"
                                     "CREATE TABLE ures (n INT);"));
        db = ConnectTo(database.name());
    }
};

TEST_F(Overlay, GetRecordSkipsDeletedRows)
{
    struct Case {
        const char* what;
        std::set<int> deleted;
        int start;
        GetMode mode;
        GetResult result;
        int row; // where the cursor ends
    };
    // Deleted rows keep their index: with 3 and 4 deleted, Next from 2 lands on 5. The two ends
    // differ: Next with nothing left to find stops on the last index, 5, even if that row is
    // deleted, while Prior from row 0 ends at -1. Current does not move at all.
    const Case cases[] = {
        {"next over two deleted rows", {3, 4}, 2, GetMode::Next, GetResult::Ok, 5},
        {"next with every later row deleted", {3, 4, 5}, 2, GetMode::Next, GetResult::Eof, 5},
        {"prior onto deleted first rows", {0, 1}, 1, GetMode::Prior, GetResult::Bof, 0},
        {"prior over a deleted row", {2}, 3, GetMode::Prior, GetResult::Ok, 1},
        {"prior from the first row", {}, 0, GetMode::Prior, GetResult::Bof, -1},
        {"next from the last row", {}, 5, GetMode::Next, GetResult::Eof, 5},
        {"current deleted row", {2}, 2, GetMode::Current, GetResult::Error, 2},
        {"current past the end", {}, 6, GetMode::Current, GetResult::Error, 6},
        {"current row", {}, 4, GetMode::Current, GetResult::Ok, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"));
        q.Open();
        for (int row : c.deleted)
            q.OverlayDelete(row);
        q.SetCurrentRowForTest(c.start);
        std::vector<char> buffer(q.RecordCount() > 0 ? 4096 : 0);
        // With checking off, an unusable current row comes back as GetResult::Error; the next test
        // passes true and gets an exception instead.
        EXPECT_EQ(q.GetRecord(buffer.data(), c.mode, false), c.result);
        EXPECT_EQ(q.CurrentRow(), c.row);
    }
}

TEST_F(Overlay, ReadingAMissingRecordWithCheckingIsNoRecord)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok"));
    q.Open();
    q.OverlayDelete(1);
    q.SetCurrentRowForTest(1);
    std::vector<char> buffer(4096);
    try {
        q.GetRecord(buffer.data(), GetMode::Current, true);
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"No record");
    }
}

TEST_F(Overlay, NoRowsGivesEndOfDataInEveryMode)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM ures"));
    q.Open();
    std::vector<char> buffer(64);
    // An empty result wins over the check: Current with checking on returns Eof here, where a
    // deleted row in a filled table throws.
    for (GetMode mode : {GetMode::Current, GetMode::Next, GetMode::Prior})
        EXPECT_EQ(q.GetRecord(buffer.data(), mode, true), GetResult::Eof);
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Bof());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);
}

TEST_F(Overlay, NextAndPriorWalkPastDeletedRows)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"));
    q.Open();
    q.OverlayDelete(0);
    q.OverlayDelete(3);
    q.OverlayDelete(5);
    q.First();
    QStringList seen;
    // Eof turns true once Next finds no live row: after "negy" the remaining row 5 is deleted, so
    // the loop ends without showing a name twice.
    while (!q.Eof()) {
        seen << q.FieldByName(QStringLiteral("nev")).AsString();
        q.Next();
    }
    EXPECT_EQ(seen, QStringList({"egy", "ketto", "negy"}));
    seen.clear();
    q.Last();
    while (!q.Bof()) {
        seen << q.FieldByName(QStringLiteral("nev")).AsString();
        q.Prior();
    }
    EXPECT_EQ(seen, QStringList({"negy", "ketto", "egy"}));
}

TEST_F(Overlay, SetRecNoMovesOnlyWithinTheRecords)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"));
    q.Open();
    int scrolls = 0;
    q.AfterScroll = [&](DataSet&) { ++scrolls; };
    q.SetRecNo(3);
    EXPECT_EQ(q.RecNo(), 3);
    struct Case {
        int recNo;
        int expected;
        int scrolls;
    };
    // Valid numbers run from 1 to 6. The calls with 0, 7 and -1 leave the position at 6 and do not
    // fire AfterScroll, while the moves to 6 and 1 fire it once each.
    for (const Case c : {Case{6, 6, 1}, Case{0, 6, 0}, Case{7, 6, 0}, Case{-1, 6, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.recNo);
        scrolls = 0;
        q.SetRecNo(c.recNo);
        EXPECT_EQ(q.RecNo(), c.expected);
        EXPECT_EQ(scrolls, c.scrolls);
    }
    q.SetRecNo(6);
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).AsString(), u"ot");
}

TEST_F(Overlay, PostingARowTwiceLeavesOneEntryWithTheLaterData)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"), true);
    q.Open();
    q.SetRecNo(2);
    for (const char* name : {"elso", "masodik"}) {
        q.Edit();
        q.FieldByName(QStringLiteral("nev")).SetAsString(QString::fromLatin1(name));
        q.Post();
    }
    EXPECT_EQ(q.OverlayCount(), 1);
    // Leaving the record and coming back makes the dataset fetch the row again, so the value
    // checked below comes from the stored entry and not from the buffer just edited.
    q.First();
    q.Last();
    q.SetRecNo(2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).AsString(), u"masodik");
    EXPECT_EQ(q.RecNo(), 2);
}

TEST_F(Overlay, ClosingEmptiesTheOverlay)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"), true);
    q.Open();
    q.Delete();
    EXPECT_EQ(q.OverlayCount(), 1);
    q.Close();
    q.Open();
    // The deletion lived in the overlay only: reopening reads "nulla" from the server again, so
    // the table itself was not changed.
    EXPECT_EQ(q.OverlayCount(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).AsString(), u"nulla");
}

TEST_F(Overlay, TesztIniSavesTheLastStatementToTesztSql)
{
    TempFolder folder;
    const QString previous = QDir::currentPath();
    // TESZT.INI is looked for in the current directory, which belongs to the whole test process,
    // so the previous directory is put back after each use.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok"));
    q.Open();
    q.Close();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("teszt.sql"))));

    WriteFileBytes(folder.file(QStringLiteral("TESZT.INI")), "");
    q.SetStatement({QStringLiteral("SELECT nev"), QStringLiteral("FROM sorok WHERE nev = 'kettő'")});
    q.Open();
    q.Close();
    SqlDataset exec(db.get(), QStringLiteral("UPDATE sorok SET n = n"));
    exec.ExecSQL();
    QDir::setCurrent(previous);
    // The file holds just the last statement: the UPDATE has replaced the SELECT run before it.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("teszt.sql"))), QByteArray("UPDATE sorok SET n = n\r\n"));

    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    q.Open();
    QDir::setCurrent(previous);
    // The two strings of the statement become two lines, and ő is written as the single byte F5,
    // not as UTF-8. Opening q again is enough to write its unchanged statement anew.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("teszt.sql"))),
              QByteArray("SELECT nev\r\nFROM sorok WHERE nev = 'kett\xF5'\r\n"));
}

TEST_F(Overlay, ServerErrorsAndMissingDatabase)
{
    SqlDataset noDatabase(nullptr, QStringLiteral("SELECT 1"));
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share one list.
    for (auto run : {+[](SqlDataset& d) { d.Open(); }, +[](SqlDataset& d) { d.ExecSQL(); }}) {
        try {
            run(noDatabase);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), u"Database not defined!");
        }
    }
    SqlDataset bad(db.get(), QStringLiteral("SELECT * FROM nincs_ilyen"));
    for (auto run : {+[](SqlDataset& d) { d.Open(); }, +[](SqlDataset& d) { d.ExecSQL(); }}) {
        try {
            run(bad);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"MySQL Error Table '")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"nincs_ilyen' doesn't exist")) << e.message().toStdString();
        }
        EXPECT_FALSE(bad.Active());
    }
    // A statement that returns no rows cannot be opened; the text says why.
    SqlDataset update(db.get(), QStringLiteral("UPDATE sorok SET n = n"));
    try {
        update.Open();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"MySQL Error ")) << e.message().toStdString();
        EXPECT_GT(e.message().size(), 12);
    }
    // The connection is still usable.
    SqlDataset q(db.get(), QStringLiteral("SELECT COUNT(*) FROM sorok"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 6);
}

TEST_F(Overlay, APersistentFieldMissingFromTheResultFailsTheOpen)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok"));
    // "N" matches the column n despite the case, so the error names only the second field.
    q.AddField<IntegerField>(QStringLiteral("N"));
    q.AddField<StringField>(QStringLiteral("hianyzo"), 10);
    try {
        q.Open();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"MySQL Error Nincs ilyen mező: hianyzo");
    }
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.FieldCount(), 2); // persistent fields stay declared
}

TEST_F(Overlay, RefreshKeepPositionReadsAgainAndStaysOnTheRecord)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM sorok ORDER BY n"));
    q.Open();
    q.SetRecNo(4);
    database.exec(QStringLiteral("UPDATE sorok SET nev = 'NEGY' WHERE n = 3;"));
    q.RefreshKeepPosition();
    EXPECT_EQ(q.RecNo(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).AsString(), u"NEGY");
    database.exec(QStringLiteral("DELETE FROM sorok WHERE n >= 2;"));
    q.RefreshKeepPosition();
    // Only two rows are left, so record 4 no longer exists and the position falls back to the
    // first record, not to the nearest one.
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).AsString(), u"nulla");
}

} // namespace
} // namespace karvo::test
