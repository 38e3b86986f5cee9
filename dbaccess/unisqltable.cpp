/*
 * Runs SQL on a MySQL session and presents each result as a dataset with a cursor that can be
 * browsed and, for tables, edited. TUniSQLQuery and TUniSQLTable build the statement text, the
 * base dataset's Run passes it to the database object, and that hands it to the session. The
 * stored result itself is not changed: posted and deleted rows go to the server first and then
 * into an overlay keyed by stored row, while a separate order list maps positions to stored rows.
 * Both live until the dataset closes. When the session has been renewed, datasets in browse state
 * are read again. A database must be set before a dataset opens or executes.
 */
#include "dbaccess/unisqltable.h"

#include "dbaccess/sqldriver.h"
#include "dbaccess/sqlsession.h"
#include "platform/errors.h"
#include "platform/numconv.h"

#include <QCollator>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace karvo {
namespace {

const QString kErrorPrefix = QStringLiteral("MySQL Error ");
const QString kChangedMeanwhile = QStringLiteral(
    "A rekordot időközben módosították vagy törölték, a változás nem került mentésre!");
const QString kLineEnd = QStringLiteral("\r\n");

// The SQL-wait cursor while a statement runs; the previous cursor comes back
// however the statement ends.
class SqlWaitCursor {
public:
    // Without a QGuiApplication, as in a console program, there is no cursor to set. The outcome
    // is kept in m_shown so that each set is matched by exactly one restore.
    SqlWaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~SqlWaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take away an override that belongs to
    // someone else.
    SqlWaitCursor(const SqlWaitCursor&) = delete;
    SqlWaitCursor& operator=(const SqlWaitCursor&) = delete;

private:
    bool m_shown;
};

// The port as the client library gets it. The library keeps only its low
// 16 bits (68842 would reach 3306) and takes 0 for its default port, so a
// number outside 1..65535 connects nowhere.
int ConnectionPort(const QString& text)
{
    std::int64_t port = 0;
    // PascalValInt returns 0 when the whole text is a number. For other text StrToInt is called on
    // the same input, so a wrong port setting is reported as a conversion error and not as a range
    // error.
    if (PascalValInt(text, port) != 0)
        return StrToInt(text); // no number: the conversion error
    if (port < 1 || port > 65535)
        throw DatabaseError(kErrorPrefix
                            + QStringLiteral("A beállított port (SRVPORT=%1) nem használható: a port csak 1 és 65535 "
                                             "közötti szám lehet.")
                                  .arg(text.trimmed()));
    return static_cast<int>(port);
}

} // namespace

// The earliest date that is written to the server. An empty or earlier date field is set to it
// before posting, see NormaliseFields.
TDateTime FloorDate()
{
    return EncodeDate(1900, 1, 1);
}

// ---- TUniSQLDatabase ----

bool IsConnectionLost(const KarvoError& error)
{
    // Errors that are not a DatabaseError, such as conversion errors, carry no server code and so
    // count as not lost.
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    return database && IsConnectionLostCode(database->serverCode());
}

TUniSQLDatabase::TUniSQLDatabase(QObject* owner) : QObject(owner) {}

// The pointers are cleared directly and not through Detach, so a dataset destroyed later does not
// call into a dead database. m_database is cleared only where it still names this object, because
// a dataset may have been given another database since it was opened.
TUniSQLDatabase::~TUniSQLDatabase()
{
    // Datasets that outlive the connection forget it.
    for (Tunisqldataset* dataset : std::vector<Tunisqldataset*>(m_datasets)) {
        dataset->m_attachedTo = nullptr;
        if (dataset->m_database == this)
            dataset->m_database = nullptr;
    }
    CloseConnection();
}

void TUniSQLDatabase::SetConnected(bool connected)
{
    if (connected && !Connected())
        OpenConnection();
    else if (!connected && Connected())
        CloseConnection();
}

void TUniSQLDatabase::OpenConnection()
{
    // Checked before anything else, so an unsupported engine neither loads the client library nor
    // disturbs a session that is already open.
    if (SqlEngine != 0)
        throw DatabaseError(kErrorPrefix
                            + QStringLiteral("A beállított adatbázis-kezelőhöz (SRVTYPE=%1) nincs illesztőprogram, "
                                             "csak a MySQL (SRVTYPE=0) használható.")
                                  .arg(SqlEngine));
    LoadMySqlClient();
    // With no database name the client library is loaded but no session is opened and no error is
    // raised, so Connected() must still be checked by callers that need a session.
    if (m_databaseName.isEmpty())
        return;
    // The port is worked out before the old session is closed: a bad port throws here and leaves
    // that session as it was.
    const int port = ConnectionPort(m_port);
    CloseConnection();
    m_session.Open({m_host, m_user, m_password, port, m_databaseName});
}

void TUniSQLDatabase::CloseConnection()
{
    m_session.Close();
}

void TUniSQLDatabase::Attach(Tunisqldataset* dataset)
{
    if (std::find(m_datasets.begin(), m_datasets.end(), dataset) == m_datasets.end())
        m_datasets.push_back(dataset);
}

void TUniSQLDatabase::Detach(Tunisqldataset* dataset)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), dataset), m_datasets.end());
}

// Works on a copy of the list, because each refresh closes and reopens its dataset and so removes
// it from m_datasets and adds it again. The caller is left out since its own statement is under
// way, and datasets being edited or inserted into are left out since a reread would lose the
// pending values.
void TUniSQLDatabase::RereadDatasets(Tunisqldataset* caller)
{
    for (Tunisqldataset* dataset : std::vector<Tunisqldataset*>(m_datasets)) {
        // One may have closed another meanwhile.
        if (dataset == caller || std::find(m_datasets.begin(), m_datasets.end(), dataset) == m_datasets.end())
            continue;
        if (dataset->State() == DataSetState::Browse)
            dataset->RefreshKeepPosition();
    }
}

// Runs a statement on the session for a dataset. Opening a dataset passes repeatable as true,
// while ExecSQL and table writes pass false, since a write sent twice could take effect twice.
SqlConnection& TUniSQLDatabase::Execute(const QString& statement, Tunisqldataset* caller, bool repeatable)
{
    // The open datasets are read again on every new session, also on one
    // that work beside the datasets (another thread's) made.
    auto catchUp = [this, caller] {
        if (m_seenRenewals == m_session.Renewals())
            return;
        // Noted before the reread, not after it: each refreshed dataset comes back through
        // Execute, and with the old number still in place it would start the same reread again
        // without end.
        m_seenRenewals = m_session.Renewals();
        RereadDatasets(caller);
    };
    // Catches up with a renewal that happened before this call. The same function is also handed
    // to the session along with the statement.
    catchUp();
    return m_session.Execute(statement, repeatable, catchUp);
}

// ---- Tunisqldataset ----

Tunisqldataset::Tunisqldataset(QObject* owner) : QObject(owner) {}

Tunisqldataset::~Tunisqldataset()
{
    CloseWhileDestroying();
}

QString Tunisqldataset::GetErrorText(const SqlConnection* handle) const
{
    return handle ? handle->ErrorText() : NoConnectionText();
}

SqlConnection& Tunisqldataset::Run(const QStringList& lines, bool repeatable)
{
    if (!m_database)
        throw DatabaseError(QStringLiteral("Database not defined!"));
    return m_database->Execute(lines.join(kLineEnd), this, repeatable);
}

// Runs the current statement and keeps its first result set. The rows have to be stored before the
// further results are discarded, because the client library delivers results strictly in order on
// one connection.
std::unique_ptr<SqlResult> Tunisqldataset::RunStatement()
{
    SqlConnection& connection = Run(m_statement, true);
    std::unique_ptr<SqlResult> result = SqlResult::Store(connection);
    connection.DiscardFurtherResults();
    return result;
}

// Detaches from the database the dataset was opened on, which need not be the one m_database names
// by now.
void Tunisqldataset::DetachFromDatabase()
{
    if (m_attachedTo)
        m_attachedTo->Detach(this);
    m_attachedTo = nullptr;
}

// Runs the statement and builds everything that depends on its result: field definitions, fields,
// buffer sizes, bindings and the record count. Either all of it is in place at the end or, after
// an error, none of it.
void Tunisqldataset::InternalOpen()
{
    const SqlWaitCursor wait;
    m_fieldDefsMade = false;
    if (!m_database)
        throw DatabaseError(QStringLiteral("Database not defined!"));
    m_result.reset();
    try {
        // The result must be in m_result before InternalInitFieldDefs runs. That method then takes
        // the definitions from it; otherwise it would send the statement a second time.
        m_result = RunStatement();
        m_currentRow = -1;
        InternalInitFieldDefs();
        CreateDefaultFields();
        m_recordSize = m_result->RecordSize();
        // A record buffer is the record's bytes, then a 4-byte position, then one byte for the
        // bookmark flag; the rest is spare. With a record size of 20 the buffer has 28 bytes, the
        // position is at 20 to 23 and the flag at 24.
        m_bufferSize = m_recordSize + 8;
        BindFields();
        m_recordCount = m_result->RowCount();
    } catch (const KarvoError& error) {
        // Server errors carry their prefix already; our own failures keep
        // their text after it.
        const QString text = error.message().startsWith(kErrorPrefix) ? error.message()
                                                                       : kErrorPrefix + error.message();
        // The server code is carried over into the new exception. Without it IsConnectionLost
        // could not recognise a dropped connection, and RefreshKeepPosition would try to open
        // again.
        const auto* database = dynamic_cast<const DatabaseError*>(&error);
        const int code = database ? database->serverCode() : 0;
        m_result.reset();
        UnbindFields();
        DestroyDefaultFields();
        m_fieldDefsMade = false;
        throw DatabaseError(text, code);
    }
    // Attached only after a complete open, so a dataset that failed to open is not in the list
    // that RereadDatasets goes through.
    m_attachedTo = m_database;
    m_attachedTo->Attach(this);
}

// Fills the field definitions, from the open result if there is one. On a closed dataset the
// statement is run just for its column descriptions, which needs an existing connection.
void Tunisqldataset::InternalInitFieldDefs()
{
    if (m_fieldDefsMade)
        return;
    m_fieldDefsMade = true;
    // Owns the extra result until the definitions are copied out; `result` is only a plain pointer
    // to it.
    std::unique_ptr<SqlResult> temporary;
    const SqlResult* result = m_result.get();
    if (!result) {
        if (!m_database || !m_database->Handle())
            throw DatabaseError(m_database ? NoConnectionText() : QStringLiteral("Database not defined!"));
        temporary = RunStatement();
        result = temporary.get();
    }
    ClearFieldDefs();
    for (const FieldDef& def : result->FieldDefs())
        AddFieldDef(def);
}

// Drops all that belongs to the result. The overlay and the order list must go with it, because
// their row numbers mean nothing for the next result.
void Tunisqldataset::InternalClose()
{
    DetachFromDatabase();
    m_currentRow = -1;
    m_result.reset();
    UnbindFields();
    DestroyDefaultFields();
    m_overlay.clear();
    m_order.clear();
    m_fieldDefsMade = false;
    m_recordCount = 0;
    m_recordSize = 0;
    m_bufferSize = 0;
}

// The size is that of the open result, so a buffer allocated before a reopen must not be used
// after it if the columns changed. The caller gives the buffer back through FreeRecordBuffer.
char* Tunisqldataset::AllocRecordBuffer()
{
    char* buffer = new char[size_t(m_bufferSize)];
    std::memset(buffer, 0, size_t(m_bufferSize));
    return buffer;
}

void Tunisqldataset::FreeRecordBuffer(char*& buffer)
{
    delete[] buffer;
    buffer = nullptr;
}

// Reads the position behind the record's bytes. It is copied bytewise because a record size that
// is no multiple of 4 leaves the number unaligned.
int Tunisqldataset::RowOf(const char* buffer) const
{
    std::int32_t row = 0;
    std::memcpy(&row, buffer + m_recordSize, sizeof row);
    return row;
}

// A bookmark names the stored row, so it still finds its record after
// other records moved; a buffer holds the record's position.
Bookmark Tunisqldataset::GetBookmarkData(const char* buffer)
{
    // Only the first 4 of the 8 bytes are used. With the order list 2, 0, 1 the record at position
    // 0 gets a bookmark holding 2, and PositionOf(2) leads back to position 0.
    Bookmark bookmark(8, '\0');
    const std::int32_t row = StoredRow(RowOf(buffer));
    std::memcpy(bookmark.data(), &row, sizeof row);
    return bookmark;
}

void Tunisqldataset::SetBookmarkData(char* buffer, const Bookmark& bookmark)
{
    // A bookmark shorter than 4 bytes gives row -1, which means no record.
    std::int32_t row = -1;
    if (bookmark.size() >= 4)
        std::memcpy(&row, bookmark.constData(), sizeof row);
    row = PositionOf(row);
    std::memcpy(buffer + m_recordSize, &row, sizeof row);
}

// Finds where a stored row now stands by searching the order list, so the cost grows with the
// number of records. An empty list means nothing has moved and the two numbers are equal. A row
// that is not in the list comes back unchanged.
int Tunisqldataset::PositionOf(int storedRow) const
{
    if (m_order.empty() || storedRow < 0)
        return storedRow;
    const auto found = std::find(m_order.begin(), m_order.end(), storedRow);
    return found == m_order.end() ? storedRow : int(found - m_order.begin());
}

// Keeps the order list as long as the record count once the list exists. With 5 records and a list
// of 5, a count of 6 appends stored row 5 at position 5.
void Tunisqldataset::SetRecordCount(int count)
{
    m_recordCount = count;
    // Rows inserted since opening are stored after the result's.
    while (!m_order.empty() && m_order.size() < size_t(count))
        m_order.push_back(int(m_order.size()));
}

// Moves one record to another position and shifts those between by one. The list is created at the
// first move only. From 0 1 2 3 4, moving 1 to 3 gives 0 2 3 1 4, and moving 3 to 1 gives 0 3 1 2
// 4. Positions outside the records are ignored.
void Tunisqldataset::MoveRecord(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_recordCount || to >= m_recordCount)
        return;
    if (m_order.empty()) {
        m_order.resize(size_t(m_recordCount));
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = int(i);
    }
    const auto first = m_order.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    NoteRowsMoved();
}

BookmarkFlag Tunisqldataset::GetBookmarkFlag(const char* buffer)
{
    return static_cast<BookmarkFlag>(buffer[m_recordSize + 4]);
}

void Tunisqldataset::SetBookmarkFlag(char* buffer, BookmarkFlag flag)
{
    buffer[m_recordSize + 4] = static_cast<char>(flag);
}

void Tunisqldataset::InternalGotoBookmark(const Bookmark& bookmark)
{
    std::int32_t row = -1;
    if (bookmark.size() >= 4)
        std::memcpy(&row, bookmark.constData(), sizeof row);
    m_currentRow = PositionOf(row);
}

void Tunisqldataset::InternalSetToRecord(const char* buffer)
{
    m_currentRow = RowOf(buffer);
}

void Tunisqldataset::InternalInitRecord(char* buffer)
{
    std::memset(buffer, 0, size_t(m_bufferSize));
}

// Record numbers start at 1, positions at 0. While the cursor stands before the first record (-1)
// and there are records, 1 is reported and not 0.
int Tunisqldataset::GetRecNo()
{
    if (m_currentRow == -1 && m_recordCount > 0)
        return 1;
    return m_currentRow + 1;
}

// A number outside the records is ignored without an error, and the cursor stays where it was.
void Tunisqldataset::SetRecNo(int recNo)
{
    if (!Active() || recNo < 1 || recNo > m_recordCount)
        return;
    MoveCursor([&] { m_currentRow = recNo - 1; });
}

// Looks up what happened to a stored row since opening. No entry means the result's row still
// holds, an entry with data replaces it, and an entry without data marks it as deleted.
const Tunisqldataset::OverlayEntry* Tunisqldataset::FindOverlay(int storedRow) const
{
    for (auto entry = m_overlay.rbegin(); entry != m_overlay.rend(); ++entry)
        if (entry->row == storedRow)
            return &*entry;
    return nullptr;
}

bool Tunisqldataset::IsDeleted(int position) const
{
    const OverlayEntry* entry = FindOverlay(StoredRow(position));
    return entry && !entry->data;
}

// Saves the record's bytes under its stored row, so the entry stays with its record when
// MoveRecord changes positions. The position and flag behind the bytes are left out; ReadRow
// writes them anew. Storing over a deleted row makes it visible again.
void Tunisqldataset::OverlayStore(int position, const char* buffer)
{
    const int row = StoredRow(position);
    auto data = std::make_unique<char[]>(size_t(m_recordSize));
    std::memcpy(data.get(), buffer, size_t(m_recordSize));
    for (auto entry = m_overlay.rbegin(); entry != m_overlay.rend(); ++entry) {
        if (entry->row == row) {
            entry->data = std::move(data);
            return;
        }
    }
    m_overlay.push_back({row, std::move(data)});
}

// The row keeps its position and stays in the record count. Only the empty entry tells the cursor
// methods to pass over it.
void Tunisqldataset::OverlayDelete(int position)
{
    const int row = StoredRow(position);
    for (auto entry = m_overlay.rbegin(); entry != m_overlay.rend(); ++entry) {
        if (entry->row == row) {
            entry->data.reset();
            return;
        }
    }
    m_overlay.push_back({row, nullptr});
}

// Fills a buffer with the record at a position. The overlay comes before the result, so a posted
// row is seen with its new values. Deleted rows have to be ruled out by the caller: an entry
// without data is not used here, and the old row would be read.
void Tunisqldataset::ReadRow(int position, char* buffer)
{
    const int row = StoredRow(position);
    if (const OverlayEntry* entry = FindOverlay(row); entry && entry->data)
        std::memcpy(buffer, entry->data.get(), size_t(m_recordSize));
    else if (!m_result || !m_result->FetchRow(row, buffer))
        throw DatabaseError(GetErrorText(m_database ? m_database->Handle() : nullptr));
    // The buffer gets the position and not the stored row, since RowOf and InternalSetToRecord use
    // it as the cursor.
    std::int32_t stored = position;
    std::memcpy(buffer + m_recordSize, &stored, sizeof stored);
    SetBookmarkFlag(buffer, BookmarkFlag::Current);
}

// Moves the cursor as the mode asks and reads the record there. Only a bad current record can
// throw, and only with doCheck; reaching either end is an ordinary return value.
GetResult Tunisqldataset::GetRecord(char* buffer, GetMode mode, bool doCheck)
{
    if (m_recordCount <= 0)
        return GetResult::Eof;
    GetResult result = GetResult::Ok;
    switch (mode) {
    case GetMode::Current:
        // The current record is not searched for: if it is deleted, the result is an error and the
        // cursor does not move on.
        if (m_currentRow < 0 || m_currentRow >= m_recordCount || IsDeleted(m_currentRow))
            result = GetResult::Error;
        break;
    case GetMode::Next:
        if (m_currentRow < m_recordCount - 1)
            ++m_currentRow;
        else
            result = GetResult::Eof;
        // Passes over deleted rows but stops at the last one. With 5 records of which positions 3
        // and 4 are deleted, Next from 2 goes to 3, then to 4, finds that deleted too and reports
        // the end.
        while (IsDeleted(m_currentRow) && m_currentRow < m_recordCount - 1)
            ++m_currentRow;
        if (IsDeleted(m_currentRow))
            result = GetResult::Eof;
        break;
    case GetMode::Prior:
        if (m_currentRow > 0) {
            --m_currentRow;
        } else {
            m_currentRow = -1;
            result = GetResult::Bof;
        }
        while (IsDeleted(m_currentRow) && m_currentRow > 0)
            --m_currentRow;
        if (IsDeleted(m_currentRow))
            result = GetResult::Bof;
        break;
    }
    if (result == GetResult::Ok)
        ReadRow(m_currentRow, buffer);
    else if (result == GetResult::Error && doCheck)
        throw DatabaseError(QStringLiteral("No record"));
    return result;
}

// Reads a record by its number without moving the cursor; false for a number out of range or a
// deleted record.
bool Tunisqldataset::GetRecordAt(int recNo, char* buffer)
{
    const int row = recNo - 1;
    if (row < 0 || row >= m_recordCount || IsDeleted(row))
        return false;
    ReadRow(row, buffer);
    return true;
}

// Gives the record numbers of the deleted rows in ascending order. The order list is inverted once
// instead of calling PositionOf for each entry. With the list 2, 0, 1, stored row 2 is at position
// 0, so its deletion is reported as record 1.
std::vector<int> Tunisqldataset::GetDeletedRecords()
{
    std::vector<int> deleted;
    std::vector<int> positions; // stored row -> position, when records moved
    if (!m_order.empty()) {
        positions.resize(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            positions[size_t(m_order[i])] = int(i);
    }
    // A row has one entry at most (a store or deletion takes over the row's entry).
    for (const OverlayEntry& entry : m_overlay)
        if (!entry.data && entry.row >= 0 && entry.row < m_recordCount)
            deleted.push_back((positions.empty() ? entry.row : positions[size_t(entry.row)]) + 1);
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    return deleted;
}

// Field numbers start at 1 and columns at 0. A field that has no column in the result yields
// false, and the target is not written.
bool Tunisqldataset::GetFieldData(const Field& field, void* target)
{
    if (!m_result || field.FieldNo() < 1 || field.FieldNo() > int(m_result->Columns().size()))
        return false;
    return GetColumnData(m_result->Columns()[size_t(field.FieldNo() - 1)], ActiveBuffer(), target);
}

void Tunisqldataset::SetFieldData(Field& field, const void* source)
{
    if (!m_result || field.FieldNo() < 1 || field.FieldNo() > int(m_result->Columns().size()))
        return;
    SetColumnData(m_result->Columns()[size_t(field.FieldNo() - 1)], ActiveBuffer(), source);
    SetModified(true);
    DataEvent(DataEventKind::RecordChange, &field);
}

void Tunisqldataset::ExecSQL()
{
    const SqlWaitCursor wait;
    // An open dataset keeps its own cursor; the statement runs beside it.
    SqlConnection& connection = Run(m_statement, false);
    // Rows a statement returns (REPAIR TABLE does) are read and dropped, so
    // the next statement is not out of step with the server.
    connection.DiscardPendingResults();
    // An open dataset still reads its rows from m_result, so the result is dropped only when the
    // dataset is closed.
    if (!Active())
        m_result.reset();
}

// Finds a record with exactly these bytes, the nearest one first. From near = 5 it tries 5, 4, 6,
// 3, 7 and so on, so of two equally distant matches the lower one wins. Data of another length, as
// when the columns changed or there was no record, gives -1.
int Tunisqldataset::RowWithData(const QByteArray& data, int near)
{
    if (data.size() != m_recordSize || m_recordSize == 0)
        return -1;
    std::vector<char> buffer(static_cast<size_t>(m_bufferSize));
    auto same = [&](int row) {
        if (row < 0 || row >= m_recordCount || IsDeleted(row))
            return false;
        ReadRow(row, buffer.data());
        return std::memcmp(buffer.data(), data.constData(), size_t(m_recordSize)) == 0;
    };
    // Outward from where it stood: rows others inserted before it move it a little.
    for (int distance = 0; distance < m_recordCount + std::abs(near) + 1; ++distance) {
        if (same(near - distance))
            return near - distance;
        if (distance > 0 && same(near + distance))
            return near + distance;
    }
    return -1;
}

// Reads the data again and returns to the same record if it can be found by its bytes, otherwise
// to the bookmark's row number, otherwise to the first record. The bookmark and the bytes must be
// taken before Close, which drops the rows they come from.
void Tunisqldataset::RefreshKeepPosition()
{
    if (!Active())
        return;
    const Bookmark bookmark = GetBookmark();
    const int row = m_currentRow;
    QByteArray data;
    if (!IsEmpty() && row >= 0 && row < m_recordCount && !IsDeleted(row)) {
        std::vector<char> buffer(static_cast<size_t>(m_bufferSize));
        ReadRow(row, buffer.data());
        data = QByteArray(buffer.data(), m_recordSize);
    }
    Close();
    try {
        Open();
        if (const int found = RowWithData(data, row); found >= 0) {
            SetRecNo(found + 1);
            return;
        }
        try {
            GotoBookmark(bookmark);
        } catch (const KarvoError&) {
            First();
        }
    } catch (const KarvoError& error) {
        // A lost connection is passed on at once. After other errors the dataset is closed and
        // opened one more time, and an error from that attempt reaches the caller.
        if (IsConnectionLost(error))
            throw;
        Close();
        Open();
        First();
    }
}

// ---- TUniSQLQuery ----

namespace {

// Parameter names are upper-cased in the letters a-z only.
QString ParamKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return key;
}


} // namespace

TUniSQLQuery::TUniSQLQuery(QObject* owner) : Tunisqldataset(owner) {}

TUniSQLQuery::~TUniSQLQuery()
{
    // Also called here, although the base destructor does it too: by the time that one runs the
    // object is no longer a TUniSQLQuery, and virtual calls reach the base versions.
    CloseWhileDestroying();
}

void TUniSQLQuery::SetSQL(const QStringList& lines)
{
    m_sql = lines;
    InvalidateFieldDefs();
}

// Setting a name again replaces both the value and its kind. A parameter set by SetParamNumber and
// then by SetParam is plain text afterwards and may only stand inside quotes.
void TUniSQLQuery::StoreParam(const QString& name, const QString& value, ParamKind kind)
{
    const QString key = ParamKey(name);
    for (Param& param : m_params) {
        if (param.name.compare(key, Qt::CaseInsensitive) == 0) {
            param.value = value;
            param.kind = kind;
            return;
        }
    }
    m_params.push_back({key, value, kind});
}

void TUniSQLQuery::SetParam(const QString& name, const QString& value)
{
    StoreParam(name, value, ParamKind::Text);
}

void TUniSQLQuery::SetParamNumber(const QString& name, long long value)
{
    StoreParam(name, QString::number(value), ParamKind::Vouched);
}

// The number is checked and then stored as written, because Render puts it into the statement
// outside quotes without any change.
void TUniSQLQuery::SetParamNumber(const QString& name, const QString& number)
{
    if (!IsSqlDecimalNumber(number))
        throw ConversionError(QStringLiteral("'%1' is not a valid number").arg(number));
    StoreParam(name, number, ParamKind::Vouched);
}

void TUniSQLQuery::SetParamName(const QString& name, const QString& value, const QStringList& allowed)
{
    StoreParam(name, CheckedSqlName(value, allowed), ParamKind::Vouched);
}

void TUniSQLQuery::SetParamDatabase(const QString& name, const QString& database)
{
    if (!IsValidDatabaseName(database))
        throw DatabaseError(QStringLiteral("Érvénytelen adatbázisnév: %1").arg(database));
    StoreParam(name, database, ParamKind::Database);
}

void TUniSQLQuery::SetParamFragment(const QString& name, const SqlFragment& fragment)
{
    StoreParam(name, fragment.Text(), ParamKind::Vouched);
}

void TUniSQLQuery::ClearParams()
{
    m_params.clear();
}

QStringList TUniSQLQuery::ParamNames() const
{
    QStringList names;
    for (const Param& param : m_params)
        names << param.name;
    return names;
}

QStringList TUniSQLQuery::ParamValues() const
{
    QStringList values;
    for (const Param& param : m_params)
        values << param.value;
    return values;
}

// Writes a value to suit the place where the parameter stands. Inside single or double quotes any
// kind is escaped. Elsewhere plain text is refused, vouched values go in unchanged and database
// names are quoted as identifiers. Inside a comment every kind is refused.
QString TUniSQLQuery::Render(const Param& param, SqlContext context) const
{
    switch (context) {
    case SqlContext::SingleQuoted: return EscapeSqlContent(param.value, u'\'');
    case SqlContext::DoubleQuoted: return EscapeSqlContent(param.value, u'"');
    case SqlContext::BackQuoted:
        if (param.kind == ParamKind::Text)
            break;
        // The statement already has the backquotes around the parameter, so the outer pair that
        // SqlQuotedIdentifier adds is cut off again.
        return SqlQuotedIdentifier(param.value).mid(1).chopped(1);
    case SqlContext::Outside:
        if (param.kind == ParamKind::Text)
            break;
        return param.kind == ParamKind::Database ? SqlQuotedIdentifier(param.value) : param.value;
    case SqlContext::Comment: break;
    }
    throw DatabaseError(
        QStringLiteral("A(z) %1 paraméter szöveges értéke csak idézőjelek között állhat az SQL utasításban")
            .arg(param.name));
}

// Builds the statement with the parameters filled in. Values go into a separate result and are not
// searched again, so a value that itself looks like a parameter stays as it is.
QString TUniSQLQuery::SubstitutedText() const
{
    QString text;
    for (const QString& line : m_sql)
        text += line + kLineEnd;
    if (m_params.empty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const SqlParameterUse& use : FindSqlParameters(text)) {
        const QString name = text.mid(use.position + 1, use.nameLength);
        const auto param = std::find_if(m_params.begin(), m_params.end(), [&](const Param& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (param == m_params.end())
            continue; // stays as written
        result += QStringView(text).mid(copied, use.position - copied);
        result += Render(*param, use.context);
        // Continues behind the marker character and the name. For a use at position 9 with a name
        // of 2 characters, the name is at 10 and 11 and copying goes on from 12.
        copied = use.position + 1 + use.nameLength;
    }
    result += QStringView(text).mid(copied);
    return result;
}

void TUniSQLQuery::InternalOpen()
{
    // The text ends with a line end, so the split leaves an empty last item, which is removed. Run
    // joins the lines with the same line end, so a value that contains one is restored exactly.
    QStringList lines = SubstitutedText().split(kLineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetStatement(lines);
    Tunisqldataset::InternalOpen();
}

void TUniSQLQuery::ExecSQL()
{
    // The statements are sent one by one. If one fails, the exception stops the loop: the earlier
    // ones have taken effect and the later ones are not sent.
    for (const QString& statement : SplitSqlStatements(SubstitutedText())) {
        SetStatement(QStringList{statement});
        Tunisqldataset::ExecSQL();
    }
}

// Shortens a text to a number of characters, counting a surrogate pair as one and never splitting
// it. For a letter, an emoji and a letter, width 2 keeps 3 code units. A width of 0 or less means
// no limit.
QString CutToCharacters(const QString& text, int width)
{
    if (width <= 0)
        return text;
    qsizetype end = 0;
    int characters = 0;
    while (end < text.size() && characters < width) {
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
        ++characters;
    }
    return text.left(end);
}

QString CutToSize(const Field& field, const QString& text) { return CutToCharacters(text, field.Size()); }

// ---- TUniSQLTable ----

namespace {

// This is a comparison of texts, which matches date order only while both are written year first
// with leading zeros. An empty text is never later, so an empty date counts as the floor date.
bool LaterThanFloorDate(const QString& valueText)
{
    return valueText > kFloorDateText;
}

// What the driver reads as the empty date: NULL, a zero part, and for
// a DATE any year up to 1900.
QString EmptyDateCondition(const Field& field)
{
    const QString& f = field.FieldName();
    // For a DATE column D the whole condition reads (D is NULL or YEAR(D)<=1900 or MONTH(D)=0 or
    // DAY(D)=0). For a DATETIME the first day of 1900 still counts as empty, whatever its time of
    // day.
    const QString early = field.DataType() == FieldType::Date ? QStringLiteral("YEAR(%1)<=1900").arg(f)
                                                              : QStringLiteral("%1<'1900-01-02'").arg(f);
    return QStringLiteral("(%1 is NULL or %2 or MONTH(%1)=0 or DAY(%1)=0)").arg(f, early);
}


// A decimal comma in a field's text would separate two values in SQL: 12,5 becomes 12.5. Only the
// first comma is replaced, so the text may hold just one number.
QString FirstCommaToPoint(QString text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    return text;
}

} // namespace

TUniSQLTable::TUniSQLTable(QObject* owner) : Tunisqldataset(owner) {}

TUniSQLTable::~TUniSQLTable()
{
    CloseWhileDestroying();
}

void TUniSQLTable::SetTablename(const QString& name)
{
    m_tableName = name;
    InvalidateFieldDefs();
}

// Builds the SELECT from the table name, the filter and the index fields. The filter goes in as
// written, so it must be a valid SQL condition.
void TUniSQLTable::InternalOpen()
{
    QStringList lines{QStringLiteral("SELECT * FROM ") + TableText()};
    if (m_filtered && !m_filter.isEmpty())
        lines << QStringLiteral("WHERE ") + m_filter;
    if (!m_indexFields.isEmpty())
        lines << QStringLiteral("ORDER BY ") + m_indexFields;
    SetStatement(lines);
    Tunisqldataset::InternalOpen();
}

// Describes the current record by the values of all its fields, as no key is assumed. Identical
// rows therefore match together, which is why the callers add LIMIT 1. A row that another program
// has changed no longer matches.
QString TUniSQLTable::WhereClause() const
{
    QStringList parts;
    for (int i = 0; i < FieldCount(); ++i) {
        const Field& field = Fields(i);
        const QString& f = field.FieldName();
        const QString v = field.Text();
        switch (field.DataType()) {
        case FieldType::String:
            // NULL reads as the empty text too.
            parts << (v.isEmpty() ? QStringLiteral("(%1='' or %1 is NULL)").arg(f) : f + u'=' + SqlStringLiteral(v));
            break;
        case FieldType::Date:
        case FieldType::DateTime:
            // A plain comparison cannot find an empty date, since in SQL nothing equals NULL. Such
            // fields use the wider condition.
            if (LaterThanFloorDate(v))
                parts << f + u'=' + SqlDateLiteral(field.AsDateTime());
            else
                parts << EmptyDateCondition(field);
            break;
        case FieldType::Time:
            parts << f + u'=' + SqlStringLiteral(v);
            break;
        default: {
            QString part = f + u'=' + v;
            // A zero matches NULL as well: field F with the text 0,0 gives (F=0,0 or F is NULL),
            // and the comma is then turned into a point.
            if (v == u"0" || v == u"0.0" || v == u"0,0")
                part = QStringLiteral("(%1 or %2 is NULL)").arg(part, f);
            parts << FirstCommaToPoint(part);
        }
        }
    }
    return QStringLiteral("WHERE ") + parts.join(QStringLiteral(" and "));
}

namespace {
// Keeps NULL apart from an empty text, so a change from one to the other counts as a change.
std::optional<QString> EditValue(const Field& field)
{
    return field.IsNull() ? std::nullopt : std::optional<QString>(field.Text());
}
} // namespace

// Takes the condition and the field values before the user changes them. The UPDATE has to find
// the row by its old values, and ChangedFields compares against this copy.
void TUniSQLTable::InternalEdit()
{
    m_savedWhere = WhereClause();
    m_editValues.clear();
    for (int i = 0; i < FieldCount(); ++i)
        m_editValues.push_back(EditValue(Fields(i)));
}

// Marks the fields whose value differs from the one at the start of the edit. For an insert, or
// when the saved values do not fit the fields, all are marked and so all are written.
std::vector<bool> TUniSQLTable::ChangedFields() const
{
    std::vector<bool> changed(static_cast<std::size_t>(FieldCount()), true);
    if (State() != DataSetState::Edit || m_editValues.size() != changed.size())
        return changed;
    for (int i = 0; i < FieldCount(); ++i)
        changed[static_cast<std::size_t>(i)] = EditValue(Fields(i)) != m_editValues[static_cast<std::size_t>(i)];
    return changed;
}

// Gives changed fields a value that can be written: empty numbers become 0, empty or too early
// dates become the floor date. It must run before ValueText builds the SQL. The date fields it
// altered are returned so that InternalPost can clear them again for display.
std::vector<Field*> TUniSQLTable::NormaliseFields(const std::vector<bool>& changed)
{
    std::vector<Field*> floored;
    for (int i = 0; i < FieldCount(); ++i) {
        if (!changed[static_cast<std::size_t>(i)])
            continue;
        Field& field = Fields(i);
        switch (field.DataType()) {
        case FieldType::Date:
        case FieldType::DateTime:
            if (!LaterThanFloorDate(field.Text())) {
                field.SetAsDateTime(FloorDate());
                floored.push_back(&field);
            }
            break;
        case FieldType::Integer:
            if (field.Text().trimmed().isEmpty())
                field.SetAsInteger(0);
            break;
        case FieldType::Float:
            if (field.Text().trimmed().isEmpty())
                field.SetAsFloat(0);
            break;
        default: break;
        }
    }
    return floored;
}

// Writes a field's value as SQL. Texts are cut to the column's width first. A nextNumber above 0
// takes the place of the value of the auto-increment field; an UPDATE passes 0 and so keeps the
// field's own number.
QString TUniSQLTable::ValueText(const Field& field, std::int64_t nextNumber) const
{
    switch (field.DataType()) {
    case FieldType::String: return SqlStringLiteral(CutToSize(field, field.Text()));
    case FieldType::Date:
    case FieldType::DateTime: return SqlDateLiteral(field.AsDateTime());
    case FieldType::Float: return FirstCommaToPoint(field.Text());
    case FieldType::Time: return SqlStringLiteral(field.Text());
    default:
        if (nextNumber > 0 && field.FieldName().compare(m_autoIncField, Qt::CaseInsensitive) == 0)
            return QString::number(nextNumber);
        return field.Text();
    }
}

void TUniSQLTable::RunWrite(const QStringList& lines, bool oneRow)
{
    SqlConnection& connection = Run(lines, false);
    // UPDATE and DELETE look for the row by the values it had when read. Any count other than 1 is
    // therefore reported as a change made by someone else.
    if (oneRow && connection.AffectedRows() != 1)
        throw DatabaseError(kChangedMeanwhile);
}

// Returns the highest number in the table plus one, so 41 gives 42. The caller must hold the table
// lock until its insert is done, or two programs could draw the same number.
std::int64_t TUniSQLTable::DrawNextNumber(TUniSQLQuery& lock)
{
    lock.SetSQL({QStringLiteral("SELECT MAX(") + m_autoIncField + QStringLiteral(") UTOLSO FROM ")
                 + TableText()});
    lock.Open();
    const std::int64_t last = lock.IsEmpty() ? 0 : lock.Fields(0).AsInteger();
    lock.Close();
    return last + 1;
}

// Writes the record to the server first and only then updates what the dataset shows. If the
// statement fails, the exception leaves the overlay and the record order as they were.
void TUniSQLTable::InternalPost()
{
    // An edit writes only the columns it changed: the others keep what the
    // row holds (a NULL another program wrote stays NULL).
    const std::vector<bool> changed = ChangedFields();
    const std::vector<Field*> floored = NormaliseFields(changed);
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i)
        names << Fields(i).FieldName();

    if (State() == DataSetState::Insert) {
        // Declared before `unlock`, so it is destroyed after it and the query still exists when
        // UNLOCK TABLES is sent.
        std::unique_ptr<TUniSQLQuery> lock;
        // The lock is released however the insert ends; its own failure
        // never hides the insert's.
        struct Unlock {
            std::unique_ptr<TUniSQLQuery>& lock;
            bool held = false;
            ~Unlock()
            {
                if (!held)
                    return;
                try {
                    lock->SetSQL({QStringLiteral("UNLOCK TABLES")});
                    lock->ExecSQL();
                } catch (const KarvoError&) {
                }
            }
        } unlock{lock};
        std::int64_t nextNumber = 0;
        if (!m_autoIncField.isEmpty()) {
            lock = std::make_unique<TUniSQLQuery>();
            // MySQL table locks belong to a session. The query has to use the table's own database
            // object, as the INSERT would otherwise wait for a lock held by another session.
            lock->SetDatabase(Database());
            lock->SetSQL({QStringLiteral("LOCK TABLES ") + TableText() + QStringLiteral(" WRITE")});
            lock->ExecSQL();
            // Set only once LOCK TABLES has succeeded. From here on the lock is released even if
            // drawing the number or the insert throws.
            unlock.held = true;
            nextNumber = DrawNextNumber(*lock);
        }
        QStringList values;
        for (int i = 0; i < FieldCount(); ++i)
            values << ValueText(Fields(i), nextNumber);
        RunWrite({QStringLiteral("INSERT INTO ") + TableText(),
                  u'(' + names.join(u',') + QStringLiteral(") VALUES"),
                  u'(' + values.join(u',') + QStringLiteral(");")},
                 false);
        // The count is raised before the record is stored and placed, because PlaceInIndexOrder
        // and MoveRecord ignore positions at or above it.
        SetRecordCount(RecordCount() + 1);
    } else {
        QStringList assignments;
        for (int i = 0; i < FieldCount(); ++i)
            if (changed[static_cast<std::size_t>(i)])
                assignments << names.at(i) + u'=' + ValueText(Fields(i), 0);
        // Nothing changed: the statement still finds the row, or says it went.
        if (assignments.isEmpty())
            assignments << names.at(0) + u'=' + names.at(0);
        // Uses the condition saved by InternalEdit, as the fields now hold the new values. LIMIT 1
        // keeps the change to one row where several are identical.
        RunWrite({QStringLiteral("UPDATE ") + TableText() + QStringLiteral(" SET"), assignments.join(u','),
                  m_savedWhere + QStringLiteral(" LIMIT 1;")},
                 true);
    }
    // The overlay shows the row as reading it gives it: a DATE stored as
    // 1900-01-01 reads as the empty date.
    for (Field* field : floored)
        if (field->DataType() == FieldType::Date)
            field->Clear();
    // Stored only after the floored dates were cleared, and before PlaceInIndexOrder, which moves
    // the record by its stored row. The flush comes last because it may close and reopen the
    // table; RecordTexts() is evaluated before that happens.
    OverlayStore(CurrentRow(), ActiveBuffer());
    PlaceInIndexOrder();
    FlushOverlayWhenFull(RecordTexts());
}

void TUniSQLTable::InternalDelete()
{
    RunWrite({QStringLiteral("DELETE FROM ") + TableText(), WhereClause() + QStringLiteral(" LIMIT 1;")},
             true);
    // Reached only when the server has deleted exactly one row; otherwise RunWrite has thrown and
    // the record stays visible.
    OverlayDelete(CurrentRow());
    FlushOverlayWhenFull(); // the next record comes to the deleted one's place
}

// Limits the overlay, whose lookups go through the entries one by one: at 100 entries the table is
// read again from the server. After a post the record is found again by its texts; after a
// deletion `stored` is empty and only the position is used.
void TUniSQLTable::FlushOverlayWhenFull(const QStringList& stored)
{
    if (OverlayCount() < 100)
        return;
    OverlayClear();
    // Read before Close, which sets the cursor back to -1.
    const int position = CurrentRow();
    Close();
    Open();
    // The reread gives the rows in the server's order, where other copies'
    // rows may stand between ours: a posted record is looked up by its
    // values, nearest to where it stood.
    int found = 0;
    auto look = [&](int recNo) {
        ReadRecordAt(recNo, [&] {
            if (RecordTexts() == stored)
                found = recNo;
        });
    };
    // Record numbers start at 1, so found = 0 means not found yet. From position 4 the records 5,
    // 4, 6, 3, 7 and so on are tried.
    for (int distance = 0; !stored.isEmpty() && found == 0 && distance <= RecordCount(); ++distance) {
        look(position + 1 - distance);
        if (distance > 0 && found == 0)
            look(position + 1 + distance);
    }
    if (found > 0) {
        SetRecNo(found);
        return;
    }
    // Built in the layout of GetBookmarkData. After the reopen there is no order list, so the
    // position can stand for the stored row.
    Bookmark bookmark(8, '\0');
    const std::int32_t row = position;
    std::memcpy(bookmark.data(), &row, sizeof row);
    try {
        GotoBookmark(bookmark);
    } catch (const KarvoError&) {
        First();
    }
}

// Splits the index fields into keys: "A, B desc" gives A ascending and B descending. If any part
// is something else, such as an expression or an unknown field, the list is empty and
// PlaceInIndexOrder leaves the record where it is.
std::vector<TUniSQLTable::IndexKey> TUniSQLTable::IndexKeys() const
{
    std::vector<IndexKey> keys;
    for (const QString& part : m_indexFields.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ');
        bool descending = false;
        if (words.size() == 2 && words.at(1).compare(QStringLiteral("desc"), Qt::CaseInsensitive) == 0)
            descending = true;
        else if (words.size() == 2 && words.at(1).compare(QStringLiteral("asc"), Qt::CaseInsensitive) == 0)
            descending = false;
        else if (words.size() != 1)
            return {};
        Field* field = FindField(words.at(0));
        if (!field)
            return {};
        keys.push_back({field, descending});
    }
    return keys;
}

namespace {

// One field's value as the server orders it: NULL first, numbers and dates
// by value, texts by the Hungarian collation ignoring case and trailing
// blanks.
int CompareForOrder(const Field& field, const QVariant& a, const QVariant& b)
{
    // With only a NULL this gives 0 - 1 = -1, so a comes first; with only b NULL it gives 1; with
    // both NULL the values are equal.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (field.DataType() != FieldType::String) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Built once per thread at first use, since this runs for each comparison of a search.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Hungarian, QLocale::Hungary)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a.toString(), b.toString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Turns a field into a value that CompareForOrder can compare: an empty variant for NULL, a text
// without its trailing blanks, otherwise a number. "AB" and "AB  " thus count as equal.
QVariant OrderValue(const Field& field)
{
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case FieldType::String: {
        QString text = field.AsString();
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ')
            --end;
        text.truncate(end);
        return text;
    }
    case FieldType::Integer: return double(field.AsInteger());
    default: return field.AsFloat();
    }
}

} // namespace

// Moves a posted record to where the ORDER BY would put it, without reading the table again. It
// relies on all other records being in order already, which allows a binary search.
void TUniSQLTable::PlaceInIndexOrder()
{
    const std::vector<IndexKey> keys = IndexKeys();
    const int position = CurrentRow();
    if (keys.empty() || position < 0 || position >= RecordCount())
        return;
    auto values = [&keys] {
        std::vector<QVariant> v;
        for (const IndexKey& key : keys)
            v.push_back(OrderValue(*key.field));
        return v;
    };
    // Taken before any other record is read, because ReadRecordAt lets the same fields show
    // another record while its function runs.
    const std::vector<QVariant> stored = values();
    // `order` < 0: the record at `recNo` orders before the stored one, > 0
    // after it; false (nothing compared) when that record is deleted.
    auto compare = [&](int recNo, int& order) {
        std::vector<QVariant> other;
        if (!ReadRecordAt(recNo, [&] { other = values(); }))
            return false;
        order = 0;
        for (size_t i = 0; i < keys.size() && order == 0; ++i) {
            order = CompareForOrder(*keys[i].field, other[i], stored[i]);
            // Turning the sign round makes "after" mean later in the displayed order for
            // descending keys too.
            if (keys[i].descending)
                order = -order;
        }
        return true;
    };
    // The first record (by position, 0-based) in [lo, hi) that orders after
    // the stored one; the others are in order, deleted ones are passed over.
    auto upperBound = [&](int lo, int hi) {
        while (lo < hi) {
            int probe = lo + (hi - lo) / 2;
            int order = 0;
            // A deleted record in the middle cannot be compared, so the nearest undeleted one
            // before it is used, and failing that one after it. If the whole range is deleted, its
            // start is the answer.
            while (probe >= lo && !compare(probe + 1, order))
                --probe;
            if (probe < lo) {
                probe = lo + (hi - lo) / 2 + 1;
                while (probe < hi && !compare(probe + 1, order))
                    ++probe;
                if (probe >= hi)
                    return lo;
            }
            if (order > 0)
                hi = probe;
            else
                lo = probe + 1;
        }
        return lo;
    };
    // Already in place (a new highest key, a correction that keeps it): nothing moves.
    int order = 0;
    // The nearest undeleted neighbours on both sides are compared. `order` is used only if such a
    // neighbour was found, so a value left from the other side does no harm. Equal keys count as
    // in place.
    int before = position - 1;
    while (before >= 0 && !compare(before + 1, order))
        --before;
    const bool afterPrevious = before < 0 || order <= 0;
    int after = position + 1;
    while (after < RecordCount() && !compare(after + 1, order))
        ++after;
    const bool beforeNext = after >= RecordCount() || order >= 0;
    if (afterPrevious && beforeNext)
        return;
    // Moving down, the record's own place closes up, hence the -1. In 10 20 30 40, changing 10 to
    // 35 gives upperBound 3 and target 2: 20 30 35 40. Changing 40 to 15 gives target 1: 10 15 20
    // 30.
    const int target = afterPrevious ? upperBound(position + 1, RecordCount()) - 1 : upperBound(0, position);
    MoveRecord(position, target);
    // The cursor follows the record; otherwise it would point at the one that has taken its old
    // position.
    SetCurrentRow(target);
}
} // namespace karvo
