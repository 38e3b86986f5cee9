/*
 * Checks that a DBGrid bound to a table through a DataSource reads few records, and that its
 * current row and the table's cursor follow each other. Each test fills a table on the test
 * server, opens it as a CountingTable, moves either side and compares the other. The read and
 * scroll counts reveal work that cell values alone would hide. Grid rows count from 0 and record
 * numbers from 1, so record 41 is row 40.
 */
#include "dbaccess/unisqltable.h"
#include "platform/dbgrid.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace karvo::test {
namespace {

// A table that counts the rows the grid reads and the scroll events it fires.
class CountingTable : public TUniSQLTable {
public:
    CountingTable(TUniSQLDatabase* database, const QString& table)
    {
        SetDatabase(database);
        SetTablename(table);
        // The tables in these tests all have a column n; a table without one does not fit this
        // class.
        SetIndexFields(QStringLiteral("n"));
        AfterScroll = [this](DataSet&) { ++scrolls; };
    }
    std::map<int, int> reads; // record number -> times read
    int scrolls = 0;
    int TotalReads() const
    {
        int total = 0;
        for (const auto& [recNo, times] : reads)
            total += times;
        return total;
    }

protected:
    // Counts before passing the call on, so a read that fails is counted too.
    bool GetRecordAt(int recNo, char* buffer) override
    {
        ++reads[recNo];
        return TUniSQLTable::GetRecordAt(recNo, buffer);
    }
};

// Pending events run first so that queued scrolls and layout take effect; grab then renders at
// once, which makes the view ask its model for the visible cells.
void Paint(QWidget& widget)
{
    QApplication::processEvents();
    (void)widget.grab();
}

class Grid : public ::testing::Test {
protected:
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
    void SetUp() override { db = ConnectTo(database.name()); }
    QString Cell(const DBGrid& grid, int row, int column) const
    {
        return grid.model()->index(row, column).data().toString();
    }
};

TEST_F(Grid, ShowsAHundredThousandRowsReadingOnlyWhatItPaintsOnce)
{
    database.exec(QStringLiteral("CREATE TABLE nagy (n INT, nev CHAR(12));"
                                 "INSERT INTO nagy SELECT seq, CONCAT('sor', seq) FROM seq_1_to_100000;"));
    CountingTable table(db.get(), QStringLiteral("nagy"));
    table.Open();
    // Restarts the count after Open, so that it covers just what the grid and its scroll bar
    // cause.
    table.scrolls = 0;
    DataSource source(&table);
    DBGrid grid;
    grid.resize(320, 240);
    grid.SetDataSource(&source);
    grid.show();
    Paint(grid);
    EXPECT_EQ(grid.model()->rowCount(), 100000);
    EXPECT_EQ(Cell(grid, 0, 1), u"sor1");

    // Jumps to the end, the middle, the start and the end again. The second visit to the end must
    // add no reads, because the last loop of the test allows one per record.
    for (int value : {grid.verticalScrollBar()->maximum(), grid.verticalScrollBar()->maximum() / 2, 0,
                      grid.verticalScrollBar()->maximum()}) {
        grid.verticalScrollBar()->setValue(value);
        Paint(grid);
    }
    EXPECT_EQ(table.scrolls, 0);
    EXPECT_EQ(table.RecNo(), 1);
    // A walk of the cursor with the grid following it reads each row once.
    grid.verticalScrollBar()->setValue(0);
    for (int step = 0; step < 40; ++step) {
        table.Next();
        Paint(grid);
    }
    EXPECT_EQ(grid.currentIndex().row(), 40);
    EXPECT_EQ(Cell(grid, 99999, 1), u"sor100000");
    EXPECT_LT(table.TotalReads(), 200);
    // Each count is 0 or 1, so a sum of 3 means the middle, last and first records were all read.
    EXPECT_EQ(table.reads.count(50001) + table.reads.count(100000) + table.reads.count(1), 3u);
    for (const auto& [recNo, times] : table.reads)
        EXPECT_EQ(times, 1) << "record " << recNo;
}

TEST_F(Grid, TitlesDeletedRowsEditsAndTheCursor)
{
    database.exec(QStringLiteral("CREATE TABLE kicsi (n INT, nev CHAR(12));"
                                 "INSERT INTO kicsi VALUES (1,'egy'),(2,'ketto'),(3,'harom'),(4,'negy'),(5,'ot');"));
    CountingTable table(db.get(), QStringLiteral("kicsi"));
    table.Open();
    DataSource source(&table);
    DBGrid grid;
    grid.resize(320, 240);
    grid.SetDataSource(&source);
    // The second column asks for N while the field is n, and gives no title: the field is found
    // regardless of case and its own name becomes the heading.
    grid.SetColumns({{QStringLiteral("nev"), QStringLiteral("Név"), 150, {}}, {QStringLiteral("N"), {}, 0, {}}});
    QStringList clicked;
    grid.OnTitleClick = [&](Field& field) { clicked << field.FieldName(); };
    grid.show();
    Paint(grid);

    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), u"Név");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), u"n");
    EXPECT_EQ(grid.columnWidth(0), 150);
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(clicked, QStringList({"n"}));

    // The grid follows the cursor, and the cursor follows the user's pick.
    table.MoveBy(3);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(table.RecNo(), 2);

    // The cursor is on record 2 (ketto). harom moves up into its place, so the current row stays 1
    // but holds the next name.
    table.Delete();
    Paint(grid);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    QStringList names;
    for (int row = 0; row < 4; ++row)
        names << Cell(grid, row, 0);
    EXPECT_EQ(names, QStringList({"egy", "harom", "negy", "ot"}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("nev")).AsString(), u"harom");

    // The row being edited shows what is typed; the posted value stays.
    table.Edit();
    table.FieldByName(QStringLiteral("nev")).SetAsString(QStringLiteral("HAROM"));
    // Nothing is posted yet, so the model has to answer from the record being edited.
    EXPECT_EQ(Cell(grid, 1, 0), u"HAROM");
    table.Post();
    EXPECT_EQ(Cell(grid, 1, 0), u"HAROM");

    // The unposted record already counts as a fifth row at the end. Cancel removes it and goes
    // back to row 1, where the cursor stood before.
    table.Append();
    table.FieldByName(QStringLiteral("nev")).SetAsString(QStringLiteral("hat"));
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(Cell(grid, 4, 0), u"hat");
    table.Cancel();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 1);

    table.Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    table.Open();
    EXPECT_EQ(grid.model()->rowCount(), 4); // the deletion is on the server
    EXPECT_EQ(Cell(grid, 1, 0), u"HAROM");
}

TEST_F(Grid, AHiddenGridShowsTheCursorsRowWhenShown)
{
    database.exec(QStringLiteral("CREATE TABLE rejtett (n INT, nev CHAR(12));"
                                 "INSERT INTO rejtett SELECT seq, CONCAT('sor', seq) FROM seq_1_to_200;"));
    CountingTable table(db.get(), QStringLiteral("rejtett"));
    table.Open();
    DataSource source(&table);
    QWidget window;
    window.resize(320, 240);
    auto* panel = new QWidget(&window);
    panel->resize(320, 240);
    auto* grid = new DBGrid(panel);
    grid->resize(320, 240);
    grid->SetDataSource(&source);
    window.show();
    Paint(window);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Moves, an append and a cancel while the list is hidden, then the
    // cursor's row is the one shown, scrolled into view.
    panel->hide();
    // Goes from record 1 to 151; the append and its cancel end there again, and 20 back gives
    // record 131, row 130.
    table.MoveBy(150);
    table.Append();
    table.Cancel();
    table.MoveBy(-20);
    panel->show();
    Paint(window);
    EXPECT_EQ(table.RecNo(), 131);
    EXPECT_EQ(grid->currentIndex().row(), 130);
    // A view 240 pixels high that still stood at the top could not show row 130, so this proves
    // the scroll.
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

    // A pick on the shown grid moves the cursor again.
    grid->setCurrentIndex(grid->model()->index(128, 0));
    EXPECT_EQ(table.RecNo(), 129);
}

} // namespace
} // namespace karvo::test
