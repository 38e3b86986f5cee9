/*
 * Exercises a SQL-backed dataset against a small three-row table: cursor moves, events, field
 * access, editing, deleting, error handling and the links that controls hang on. The fixture
 * builds a fresh table and a connection, and hands out closed datasets, so that a test can attach
 * its handlers before opening. Event tests hook an EventLog to the dataset, make a few calls and
 * compare the drained log with the exact expected order. Two tests derive from the dataset and
 * override one internal step to make it fail. Record numbers start at 1 and follow the sort order
 * B1, B2, B3.
 */
#include "dbaccess/unisqltable.h"
#include "platform/dataset.h"
#include "platform/errors.h"
#include "platform/pascalfmt.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Records every event of a dataset as its name, with the record number where
// the cursor stands.
struct EventLog {
    QStringList events;
    void Attach(DataSet& d)
    {
        // Builds one handler per event. The name is kept as a bare pointer, which works because
        // each caller passes a string literal. The number is read when the event fires, so
        // "AfterScroll:2" means the cursor already stood on record 2 at that moment.
        auto add = [this](const char* name, bool withRecNo) {
            return [this, name, withRecNo](DataSet& set) {
                events << (withRecNo ? QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(set.RecNo())
                                     : QString::fromLatin1(name));
            };
        };
        d.BeforeOpen = add("BeforeOpen", false);
        d.AfterOpen = add("AfterOpen", true);
        d.BeforeClose = add("BeforeClose", true);
        d.AfterClose = add("AfterClose", false);
        d.BeforeInsert = add("BeforeInsert", true);
        d.AfterInsert = add("AfterInsert", false);
        d.BeforeEdit = add("BeforeEdit", true);
        d.AfterEdit = add("AfterEdit", true);
        d.BeforePost = add("BeforePost", false);
        d.AfterPost = add("AfterPost", true);
        d.BeforeCancel = add("BeforeCancel", false);
        d.AfterCancel = add("AfterCancel", true);
        d.BeforeDelete = add("BeforeDelete", true);
        d.AfterDelete = add("AfterDelete", true);
        d.BeforeScroll = add("BeforeScroll", false);
        d.AfterScroll = add("AfterScroll", true);
    }
    // Hands over the log and empties it in one step, so the next comparison sees only what
    // happened since this call.
    QStringList Take() { return std::exchange(events, {}); }
};

// A control stand-in: counts what its data source tells it.
class CountingLink : public DataLink {
public:
    // Each counter goes up once per notification, so a test can tell a single notice from a
    // repeated one.
    int active = 0, changed = 0, record = 0, state = 0, update = 0;
    QString lastField;

protected:
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void RecordChanged(Field* field) override
    {
        ++record;
        // A null field leaves an empty name instead of being dereferenced.
        lastField = field ? field->FieldName() : QString();
    }
    void StateChanged() override { ++state; }
    void UpdateData() override { ++update; }
};

class Framework : public ::testing::Test {
protected:
    TestDatabase database;
    // Declared after the test database, so it is destroyed first and the connection object is gone
    // before the database it points at.
    std::unique_ptr<TUniSQLDatabase> db;

    void SetUp() override
    {
        // The amounts cover a fraction, a negative and zero; the codes cover a full, a short and
        // an empty CHAR(8). The formatting test relies on this mix.
        database.exec(QStringLiteral(
            "CREATE TABLE p (bizszam CHAR(10), datum DATE, osszeg DECIMAL(12,2), pazon CHAR(8));"
            "INSERT INTO p VALUES ('B1','2004-03-05',1234.5,'ABCDEF12'),('B2','2004-03-06',-3,'XY'),"
            "('B3','2004-03-07',0,'');"));
        db = ConnectTo(database.name());
    }
    // Returns the dataset still closed. The ORDER BY is what lets tests equate record 1 with B1, 2
    // with B2 and 3 with B3.
    std::unique_ptr<SqlDataset> Vouchers(bool writable = false)
    {
        return std::make_unique<SqlDataset>(db.get(), QStringLiteral("SELECT * FROM p ORDER BY bizszam"),
                                            writable);
    }
};

// Names the record under the cursor by its key column. During an edit or insert it gives the value
// being edited, which several tests rely on.
QString Current(DataSet& d)
{
    return d.FieldByName(QStringLiteral("bizszam")).AsString();
}

TEST_F(Framework, OpenCloseAndEveryMoveFireTheirEvents)
{
    auto q = Vouchers();
    EventLog log;
    log.Attach(*q);
    q->Open();
    // Opening lands on the first record and reports that as a scroll, after AfterOpen and without
    // a BeforeScroll.
    EXPECT_EQ(log.Take(), QStringList({"BeforeOpen", "AfterOpen:1", "AfterScroll:1"}));
    EXPECT_EQ(q->State(), DataSetState::Browse);
    q->Next();
    q->Last();
    q->Next(); // at the end: still a move
    q->Prior();
    q->First();
    q->Prior();
    // A jump over two records is one move: it adds a single BeforeScroll and AfterScroll pair,
    // going straight from 1 to 3.
    EXPECT_EQ(q->MoveBy(2), 2);
    q->Close();
    // Seven moves give seven pairs. The Next at record 3 and the Prior at record 1 fire theirs
    // too, with the number unchanged.
    EXPECT_EQ(log.Take(), QStringList({"BeforeScroll", "AfterScroll:2", "BeforeScroll", "AfterScroll:3",
                                       "BeforeScroll", "AfterScroll:3", "BeforeScroll", "AfterScroll:2",
                                       "BeforeScroll", "AfterScroll:1", "BeforeScroll", "AfterScroll:1",
                                       "BeforeScroll", "AfterScroll:3", "BeforeClose:3", "AfterClose"}));
    EXPECT_FALSE(q->Active());
}

TEST_F(Framework, BofAndEofFollowTheCursor)
{
    auto q = Vouchers();
    q->Open();
    struct Step {
        const char* what;
        std::function<void(DataSet&)> move;
        const char* record;
        bool bof, eof;
    };
    // The steps share one dataset and build on each other, so their order matters. Reaching B3
    // with Next leaves Eof false; only a further Next, Last or an overrunning MoveBy sets it.
    // MoveBy returns how many records were really passed, as a positive count: -5 from record 3
    // gives 2, and so does 5 from record 1.
    const Step steps[] = {
        {"open", [](DataSet&) {}, "B1", true, false},
        {"next", [](DataSet& d) { d.Next(); }, "B2", false, false},
        {"next", [](DataSet& d) { d.Next(); }, "B3", false, false},
        {"next at the end", [](DataSet& d) { d.Next(); }, "B3", false, true},
        {"prior", [](DataSet& d) { d.Prior(); }, "B2", false, false},
        {"first", [](DataSet& d) { d.First(); }, "B1", true, false},
        {"prior at the start", [](DataSet& d) { d.Prior(); }, "B1", true, false},
        {"last", [](DataSet& d) { d.Last(); }, "B3", false, true},
        {"move back 5", [](DataSet& d) { EXPECT_EQ(d.MoveBy(-5), 2); }, "B1", true, false},
        {"move on 5", [](DataSet& d) { EXPECT_EQ(d.MoveBy(5), 2); }, "B3", false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.move(*q);
        EXPECT_EQ(Current(*q), QString::fromLatin1(s.record));
        EXPECT_EQ(q->Bof(), s.bof);
        EXPECT_EQ(q->Eof(), s.eof);
    }
}

TEST_F(Framework, BookmarksReturnToTheirRecord)
{
    auto q = Vouchers();
    q->Open();
    q->Next();
    const Bookmark mark = q->GetBookmark();
    EXPECT_EQ(mark.size(), 8);
    q->Last();
    q->GotoBookmark(mark);
    EXPECT_EQ(Current(*q), u"B2");
    // Row 9 does not exist among three rows. The jump must throw and leave the cursor where it
    // was, which the next check confirms.
    EXPECT_THROW(q->GotoBookmark(SqlDataset::RowBookmark(9)), DatabaseError);
    EXPECT_EQ(Current(*q), u"B2");
}

TEST_F(Framework, FieldsAreFoundIgnoringCaseAndWriteOnlyWhileEditing)
{
    auto q = Vouchers(true);
    q->Open();
    // Compares addresses: both spellings must yield the very same field object, not two equal
    // ones.
    EXPECT_EQ(&q->FieldByName(QStringLiteral("BIZSZAM")), &q->FieldByName(QStringLiteral("BizSzam")));
    // FindField answers an unknown name with null, while FieldByName throws, so callers of the
    // latter need no null check.
    EXPECT_EQ(q->FindField(QStringLiteral("nincs")), nullptr);
    EXPECT_THROW(q->FieldByName(QStringLiteral("nincs")), DatabaseError);
    EXPECT_TRUE(q->DefaultFields());
    Field& name = q->FieldByName(QStringLiteral("bizszam"));
    // Outside an edit or insert a write is refused and the old value stays.
    EXPECT_THROW(name.SetAsString(QStringLiteral("X")), DatabaseError);
    EXPECT_EQ(name.AsString(), u"B1");
    q->Edit();
    name.SetAsString(QStringLiteral("nagyon hosszu szoveg")); // cut to the field's size
    // The column is CHAR(10), so "nagyon hosszu szoveg" keeps its first ten characters, the space
    // included.
    EXPECT_EQ(name.AsString(), u"nagyon hos");
    // Empty text set this way makes the field null rather than an empty string.
    name.SetText(QString());
    EXPECT_TRUE(name.IsNull());
    q->FieldByName(QStringLiteral("osszeg")).SetAsString(QStringLiteral("12.5"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("osszeg")).AsFloat(), 12.5);
    // The trailing x makes the text no number, so the conversion throws.
    EXPECT_THROW(q->FieldByName(QStringLiteral("osszeg")).SetAsString(QStringLiteral("12,5x")), ConversionError);
    q->FieldByName(QStringLiteral("datum")).SetAsString(QStringLiteral("2024.05.17"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("datum")).AsDateTime(), EncodeDate(2024, 5, 17));
    q->FieldByName(QStringLiteral("datum")).Clear();
    EXPECT_EQ(q->FieldByName(QStringLiteral("datum")).Text(), QString());
    // One Cancel undoes all the changes above, in the text as well as the cleared date.
    q->Cancel();
    EXPECT_EQ(name.AsString(), u"B1");
    EXPECT_EQ(q->FieldByName(QStringLiteral("datum")).Text(), u"2004.03.05");
}

TEST_F(Framework, ReadOnlyDatasetsRefuseChanges)
{
    auto q = Vouchers(false);
    q->Open();
    EXPECT_THROW(q->Edit(), DatabaseError);
    EXPECT_THROW(q->Append(), DatabaseError);
    EXPECT_THROW(q->Delete(), DatabaseError);
    // A refused call must not leave the dataset half way into an edit or insert.
    EXPECT_EQ(q->State(), DataSetState::Browse);
}

TEST_F(Framework, EditPostAndCancelWithTheirEvents)
{
    auto q = Vouchers(true);
    q->Open();
    // Moves before the log is attached, so the log starts with the edit itself and the numbers in
    // it are 2.
    q->Next();
    EventLog log;
    log.Attach(*q);
    q->Edit();
    EXPECT_EQ(q->State(), DataSetState::Edit);
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("B2x"));
    q->Post();
    // Editing and posting in place fire no scroll events, and the record keeps number 2 although
    // its sort key has changed.
    EXPECT_EQ(log.Take(), QStringList({"BeforeEdit:2", "AfterEdit:2", "BeforePost", "AfterPost:2"}));
    EXPECT_EQ(Current(*q), u"B2x");
    q->Edit();
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("eldobott"));
    q->Cancel();
    EXPECT_EQ(log.Take(), QStringList({"BeforeEdit:2", "AfterEdit:2", "BeforeCancel", "AfterCancel:2"}));
    EXPECT_EQ(Current(*q), u"B2x");
    // Moving while editing posts a changed record first.
    q->Edit();
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("B2y"));
    q->Next();
    // Next has posted the edit and gone to record 3; stepping back shows that the new value was
    // kept.
    q->Prior();
    EXPECT_EQ(Current(*q), u"B2y");
}

TEST_F(Framework, AppendPutsTheNewRecordAfterTheLast)
{
    auto q = Vouchers(true);
    q->Open();
    q->Next();
    EventLog log;
    log.Attach(*q);
    q->Append();
    EXPECT_EQ(q->State(), DataSetState::Insert);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("bizszam")).IsNull());
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("B4"));
    q->Post();
    // The append starts from record 2, so BeforeInsert still reports 2. The new record takes
    // number 4 at once, before it is posted, and the post itself causes no scroll.
    EXPECT_EQ(log.Take(), QStringList({"BeforeInsert:2", "BeforeScroll", "AfterInsert", "AfterScroll:4",
                                       "BeforePost", "AfterPost:4"}));
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(Current(*q), u"B4");
    q->First();
    // From record 1 of four only three steps are possible, so 10 is cut to 3. The appended record
    // counts as an ordinary one.
    EXPECT_EQ(q->MoveBy(10), 3);
    EXPECT_EQ(Current(*q), u"B4");
}

TEST_F(Framework, CancellingAnAppendReturnsToTheRecordBeforeIt)
{
    auto q = Vouchers(true);
    q->Open();
    // Leaves record 1, so that returning to the previous record can be told from jumping to the
    // first.
    q->Next();
    q->Append();
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("eldobott"));
    EventLog log;
    log.Attach(*q);
    q->Cancel();
    // The way back from the dropped record is reported only by AfterScroll, after AfterCancel; no
    // BeforeScroll comes.
    EXPECT_EQ(log.Take(), QStringList({"BeforeCancel", "AfterCancel:2", "AfterScroll:2"}));
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(Current(*q), u"B2");
    // An unchanged appended record is dropped when the cursor moves on.
    q->Append();
    q->First();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->State(), DataSetState::Browse);
}

TEST_F(Framework, EditingAnEmptyDatasetAppends)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM p WHERE bizszam = 'nincs'"), true);
    q.Open();
    // With no record to edit, Edit starts an insert. Cancelling it leaves the dataset empty again,
    // and then Delete has nothing to act on and throws.
    q.Edit();
    EXPECT_EQ(q.State(), DataSetState::Insert);
    q.Cancel();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_THROW(q.Delete(), DatabaseError);
}

TEST_F(Framework, DeleteMovesToTheNextRecordOrTheOneBefore)
{
    auto q = Vouchers(true);
    q->Open();
    q->Next();
    EventLog log;
    log.Attach(*q);
    q->Delete();
    // Numbers are not closed up after a deletion: B3 keeps number 3, so the cursor goes from 2 to
    // 3. AfterDelete already sees the new position.
    EXPECT_EQ(log.Take(), QStringList({"BeforeDelete:2", "BeforeScroll", "AfterDelete:3", "AfterScroll:3"}));
    EXPECT_EQ(Current(*q), u"B3");
    q->Delete(); // the last record: the one before it becomes current
    EXPECT_EQ(Current(*q), u"B1");
    // Only B1 is left undeleted. Next finds no record to go to, so it sets Eof and stays.
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(Current(*q), u"B1");
    q->Delete();
    EXPECT_TRUE(q->IsEmpty());
    // With every record deleted the field can still be asked for and reads as empty text.
    EXPECT_EQ(q->FieldByName(QStringLiteral("bizszam")).AsString(), QString());
    EXPECT_EQ(q->RecordCount(), 3); // deleted rows still count
}

TEST_F(Framework, EditAndDeleteErrorHandlersChooseWhatHappens)
{
    struct FailingDelete : SqlDataset {
        using SqlDataset::SqlDataset;
        int attempts = 0;
        void InternalDelete() override
        {
            // Attempts 1 and 2 throw and the third goes through to the real deletion. Retry
            // therefore has to call the handler twice, while Fail and Abort stop after the first
            // attempt.
            if (++attempts < 3)
                throw DatabaseError(QStringLiteral("MySQL Error zárolva"));
            SqlDataset::InternalDelete();
        }
    };
    struct Case {
        DataAction action;
        bool raises;
        bool deleted;
    };
    // Fail passes the error on to the caller. Abort returns without an exception but leaves the
    // record in place. Retry repeats the deletion until it succeeds.
    for (const Case c : {Case{DataAction::Fail, true, false}, Case{DataAction::Abort, false, false},
                         Case{DataAction::Retry, false, true}}) {
        SCOPED_TRACE(int(c.action));
        FailingDelete q(db.get(), QStringLiteral("SELECT * FROM p ORDER BY bizszam"), true);
        q.Open();
        QString seen;
        // The handler receives the error and answers through the action reference, which the
        // dataset reads after the call.
        q.OnDeleteError = [&](DataSet&, const KarvoError& e, DataAction& action) {
            seen = e.message();
            action = c.action;
        };
        if (c.raises)
            EXPECT_THROW(q.Delete(), DatabaseError);
        else
            EXPECT_NO_THROW(q.Delete());
        EXPECT_EQ(seen, u"MySQL Error zárolva");
        EXPECT_EQ(Current(q), c.deleted ? u"B2" : u"B1");
    }
}

TEST_F(Framework, ReadRecordAtNeitherMovesNorFires)
{
    auto q = Vouchers(true);
    q->Open();
    q->Next();
    // The argument counts from 0, so 2 removes the third row, B3; records 1 and 2 stay readable.
    q->OverlayDelete(2);
    EventLog log;
    log.Attach(*q);
    QStringList rows;
    // Goes one past both ends: 0 lies before the first record, 3 is the deleted one and 4 lies
    // beyond the last. None of these may run the callback.
    for (int recNo = 0; recNo <= 4; ++recNo) {
        const bool found = q->ReadRecordAt(recNo, [&] {
            // Inside the callback the ordinary field objects show the requested record, although
            // the cursor stays on 2.
            rows << Current(*q) + u'/' + q->FieldByName(QStringLiteral("osszeg")).AsString();
        });
        EXPECT_EQ(found, recNo == 1 || recNo == 2) << recNo;
    }
    EXPECT_EQ(rows, QStringList({"B1/1234.5", "B2/-3"}));
    EXPECT_TRUE(log.Take().isEmpty());
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(Current(*q), u"B2");
    // While a record is edited the others can still be read.
    q->Edit();
    q->FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("szerk"));
    // The callback sees the stored B1, and afterwards the unposted text is back in the fields.
    // Reading another record must not lose the edit buffer.
    q->ReadRecordAt(1, [&] { EXPECT_EQ(Current(*q), u"B1"); });
    EXPECT_EQ(Current(*q), u"szerk");
}

TEST_F(Framework, DataSourcesCanBeDetachedAndAttachedAgain)
{
    auto q = Vouchers(true);
    DataSource source(q.get());
    CountingLink link;
    link.SetDataSource(&source);
    EXPECT_FALSE(link.Active());
    q->Open();
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.active, 2); // linked, opened
    q->Next();
    // The first move gives the first DataSetChanged; opening was reported through ActiveChanged
    // alone.
    EXPECT_EQ(link.changed, 1);
    q->Edit();
    EXPECT_EQ(link.state, 1);
    q->FieldByName(QStringLiteral("osszeg")).SetAsFloat(5);
    EXPECT_EQ(link.lastField, u"osszeg");
    q->Post();
    // Post asks the link once for pending input, so that a control can write it before the record
    // is stored. The state count then rises from 1 to 2 with the return to browsing.
    EXPECT_EQ(link.update, 1);
    EXPECT_EQ(link.state, 2);

    source.SetDataSet(nullptr);
    EXPECT_FALSE(link.Active());
    // Taken after detaching, so the checks below measure only the moves and not the notices of the
    // detaching itself.
    const int changes = link.changed;
    q->Next();
    EXPECT_EQ(link.changed, changes);
    source.SetDataSet(q.get());
    EXPECT_TRUE(link.Active());
    q->Prior();
    EXPECT_EQ(link.changed, changes + 1);
    EXPECT_EQ(source.State(), DataSetState::Browse);
    q->Close();
    EXPECT_FALSE(link.Active());
}

TEST_F(Framework, PersistentFieldsAreBoundByNameAndShowTheirFormats)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM p ORDER BY bizszam"));
    // Spelled in another case than the column, to show that binding ignores case.
    auto* number = q.AddField<StringField>(QStringLiteral("BIZSZAM"), 10);
    auto* amount = q.AddField<FloatField>(QStringLiteral("Osszeg"));
    amount->SetCurrency(true);
    auto* code = q.AddField<StringField>(QStringLiteral("pazon"), 8);
    // The 0 in the second part keeps the hyphen out of the stored value, so it appears only on
    // display.
    code->SetEditMask(QStringLiteral(">AAAAAA-AA;0;_"));
    q.Open();
    EXPECT_FALSE(q.DefaultFields());
    EXPECT_EQ(q.FieldCount(), 3);
    // Once fields are added by hand, columns without one are not reachable by name.
    EXPECT_EQ(q.FindField(QStringLiteral("datum")), nullptr);
    EXPECT_EQ(number->FieldNo(), 1);
    // FieldNo is the column's place in the query, not in the list of added fields: the amount was
    // added second, but datum stands before it in the table.
    EXPECT_EQ(amount->FieldNo(), 3);
    struct Row {
        const char* number;
        const char* text;
        const char* display;
        const char* code;
    };
    // Text has two decimals and no grouping, the display groups the digits. "XY" fills two of the
    // six places before the hyphen, and the unfilled places come out as spaces.
    const Row rows[] = {{"B1", "1234.50", "1 234.50", "ABCDEF-12"},
                        {"B2", "-3.00", "3.00", "XY    -  "},
                        {"B3", "0.00", "0.00", "      -  "}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(number->AsString(), QString::fromLatin1(r.number));
        EXPECT_EQ(amount->Text(), QString::fromLatin1(r.text));
        // Shown in the run time's currency format (its sign and text position are the
        // formatting routine's); the digits are grouped.
        EXPECT_EQ(amount->DisplayText(), FloatToStrF(amount->AsFloat(), FloatFormat::Currency, 15, 2));
        EXPECT_TRUE(amount->DisplayText().contains(QString::fromLatin1(r.display)));
        EXPECT_EQ(code->DisplayText(), QString::fromLatin1(r.code));
        q.Next();
    }
    q.Close();
    q.Open(); // persistent fields survive closing
    EXPECT_EQ(q.FieldCount(), 3);
    // The pointers obtained before the close still work, and the cursor is back on B1.
    EXPECT_EQ(amount->AsFloat(), 1234.5);
}

TEST_F(Framework, AValueIsCutToTheNarrowerOfFieldAndColumn)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM p ORDER BY bizszam"), true);
    // The two fields cover both directions: 40 over CHAR(8) is limited by the column to 8, and 4
    // over CHAR(10) by the field to 4.
    auto* wide = q.AddField<StringField>(QStringLiteral("pazon"), 40);
    auto* narrow = q.AddField<StringField>(QStringLiteral("bizszam"), 4);
    q.Open();
    q.Edit();
    wide->SetAsString(QStringLiteral("0123456789"));
    narrow->SetAsString(QStringLiteral("0123456789"));
    EXPECT_EQ(wide->AsString(), u"01234567");
    EXPECT_EQ(narrow->AsString(), u"0123");
    wide->SetAsString(QStringLiteral("ő😀ő😀ő😀ő😀ő")); // a character outside the basic plane is one
    // Nine characters are cut to eight, which take 12 UTF-16 units. Counting units would stop in
    // the middle of the third emoji and leave half a surrogate pair.
    EXPECT_EQ(wide->AsString(), u"ő😀ő😀ő😀ő😀");
}

TEST_F(Framework, APersistentFieldOfAnotherTypeFailsTheOpen)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM p"));
    // A CHAR column cannot feed an integer field, so Open throws and the dataset stays closed. The
    // field object remains and reads as 0.
    q.AddField<IntegerField>(QStringLiteral("bizszam"));
    EXPECT_THROW(q.Open(), DatabaseError);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.FieldByName(QStringLiteral("bizszam")).AsInteger(), 0);
}

TEST_F(Framework, AFailedPostKeepsTheRecordBeingEdited)
{
    struct FailingPost : SqlDataset {
        using SqlDataset::SqlDataset;
        void InternalPost() override { throw DatabaseError(QStringLiteral("MySQL Error elutasitva")); }
    };
    FailingPost q(db.get(), QStringLiteral("SELECT * FROM p ORDER BY bizszam"), true);
    q.Open();
    // Both passes use the same open dataset. The Cancel at the end of each returns it to browsing
    // on B1, which the next pass needs.
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting);
        if (inserting)
            q.Append();
        else
            q.Edit();
        q.FieldByName(QStringLiteral("bizszam")).SetAsString(QStringLiteral("uj"));
        EXPECT_THROW(q.Post(), DatabaseError);
        // After the failure the state and the typed value are as before Post, so the user could
        // correct the record and post again.
        EXPECT_EQ(q.State(), inserting ? DataSetState::Insert : DataSetState::Edit);
        EXPECT_EQ(Current(q), u"uj");
        q.Cancel();
    }
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(Current(q), u"B1");
}

TEST_F(Framework, ErrorsOfControlsGoToTheDefaultErrorDisplay)
{
    ScriptedDialogs dialogs;
    auto q = Vouchers();
    q->HandleException(std::make_exception_ptr(DatabaseError(QStringLiteral("MySQL Error hiba"))));
    // An assertion that ends the test, because the next line indexes the first dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, u"MySQL Error hiba."); // the display ends the text with a full stop
}

TEST_F(Framework, ADatasetOutlivingItsConnectionStillReadsAndCloses)
{
    auto q = Vouchers();
    q->Open();
    // The rows were read by Open and stay with the dataset, so moving and closing work without a
    // connection; only opening again needs one.
    db->SetConnected(false);
    q->Last();
    EXPECT_EQ(Current(*q), u"B3");
    q->Close();
    EXPECT_THROW(q->Open(), DatabaseError);
}

} // namespace
} // namespace karvo::test
