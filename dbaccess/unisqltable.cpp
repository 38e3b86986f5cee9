#include "dbaccess/unisqltable.h"

#include "dbaccess/sqldriver.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/numconv.h"
#include "platform/paths.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>

#include <cstring>

namespace karvo {
namespace {

const QString kErrorPrefix = QStringLiteral("MySQL Error ");

QString NoConnectionText()
{
    return kErrorPrefix + QStringLiteral("Nincs kapcsolat az adatbázis-kiszolgálóval");
}

// The SQL-wait cursor while a statement runs; the previous cursor comes back
// however the statement ends.
class SqlWaitCursor {
public:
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
    SqlWaitCursor(const SqlWaitCursor&) = delete;
    SqlWaitCursor& operator=(const SqlWaitCursor&) = delete;

private:
    bool m_shown;
};

// With "teszt.ini" in the current folder every statement run is saved to
// "teszt.sql" there (code page 1250, CR LF).
void TraceStatement(const QStringList& lines)
{
    if (!FileExistsResolved(QStringLiteral("teszt.ini")))
        return;
    QFile file(ResolvePath(QStringLiteral("teszt.sql")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // the trace never stops a statement
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1250(line) + "\r\n";
    file.write(bytes);
}

} // namespace

TDateTime FloorDate()
{
    return EncodeDate(1900, 1, 1);
}

// ---- TUniSQLDatabase ----

TUniSQLDatabase::TUniSQLDatabase(QObject* owner) : QObject(owner) {}

TUniSQLDatabase::~TUniSQLDatabase()
{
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
    if (SqlEngine != 0)
        throw DatabaseError(kErrorPrefix
                            + QStringLiteral("Ehhez az adatbázis-kezelőhöz nincs illesztőprogram (%1)")
                                  .arg(SqlEngine));
    LoadMySqlClient();
    if (m_databaseName.isEmpty())
        return;
    const int port = StrToInt(m_port);
    CloseConnection();
    m_handle = SqlConnection::Connect({m_host, m_user, m_password, port, m_databaseName});
}

void TUniSQLDatabase::CloseConnection()
{
    m_handle.reset();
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

void Tunisqldataset::RunStatement()
{
    TraceStatement(m_statement);
    if (!m_handle->Execute(m_statement.join(QStringLiteral("\r\n"))))
        throw DatabaseError(GetErrorText(m_handle), m_handle->ErrorCode());
}

void Tunisqldataset::InternalOpen()
{
    const SqlWaitCursor wait;
    m_fieldDefsMade = false;
    if (!m_database)
        throw DatabaseError(QStringLiteral("Database not defined!"));
    m_handle = m_database->Handle();
    m_result.reset();
    try {
        if (!m_handle)
            throw DatabaseError(NoConnectionText());
        RunStatement();
        m_result = SqlResult::Store(*m_handle);
        m_handle->DiscardFurtherResults();
        m_currentRow = -1;
        InternalInitFieldDefs();
        CreateDefaultFields();
        m_recordSize = m_result->RecordSize();
        m_bufferSize = m_recordSize + 8;
        BindFields();
        m_recordCount = m_result->RowCount();
    } catch (const KarvoError& error) {
        // Server errors carry their prefix already; our own failures keep
        // their text after it.
        const QString text = error.message().startsWith(kErrorPrefix) ? error.message()
                                                                       : kErrorPrefix + error.message();
        const int code = m_handle ? m_handle->ErrorCode() : 0;
        m_result.reset();
        m_handle = nullptr;
        UnbindFields();
        DestroyDefaultFields();
        m_fieldDefsMade = false;
        throw DatabaseError(text, code);
    }
}

void Tunisqldataset::InternalInitFieldDefs()
{
    if (m_fieldDefsMade)
        return;
    m_fieldDefsMade = true;
    std::unique_ptr<SqlResult> temporary;
    const SqlResult* result = m_result.get();
    if (!IsCursorOpen() || !result) {
        if (!m_database || !m_database->Handle())
            throw DatabaseError(m_database ? NoConnectionText() : QStringLiteral("Database not defined!"));
        m_handle = m_database->Handle();
        struct ClearHandle {
            SqlConnection*& handle;
            ~ClearHandle() { handle = nullptr; }
        } clear{m_handle};
        RunStatement();
        temporary = SqlResult::Store(*m_handle);
        m_handle->DiscardFurtherResults();
        result = temporary.get();
    }
    ClearFieldDefs();
    for (const FieldDef& def : result->FieldDefs())
        AddFieldDef(def);
}

void Tunisqldataset::InternalClose()
{
    m_currentRow = -1;
    m_result.reset();
    m_handle = nullptr;
    UnbindFields();
    DestroyDefaultFields();
    m_overlay.clear();
    m_fieldDefsMade = false;
    m_recordCount = 0;
    m_recordSize = 0;
    m_bufferSize = 0;
}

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

int Tunisqldataset::RowOf(const char* buffer) const
{
    std::int32_t row = 0;
    std::memcpy(&row, buffer + m_recordSize, sizeof row);
    return row;
}

Bookmark Tunisqldataset::GetBookmarkData(const char* buffer)
{
    Bookmark bookmark(8, '\0');
    std::memcpy(bookmark.data(), buffer + m_recordSize, 4);
    return bookmark;
}

void Tunisqldataset::SetBookmarkData(char* buffer, const Bookmark& bookmark)
{
    std::int32_t row = -1;
    if (bookmark.size() >= 4)
        std::memcpy(&row, bookmark.constData(), sizeof row);
    std::memcpy(buffer + m_recordSize, &row, sizeof row);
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
    m_currentRow = row;
}

void Tunisqldataset::InternalSetToRecord(const char* buffer)
{
    m_currentRow = RowOf(buffer);
}

void Tunisqldataset::InternalInitRecord(char* buffer)
{
    std::memset(buffer, 0, size_t(m_bufferSize));
}

int Tunisqldataset::GetRecNo()
{
    if (m_currentRow == -1 && m_recordCount > 0)
        return 1;
    return m_currentRow + 1;
}

void Tunisqldataset::SetRecNo(int recNo)
{
    if (!Active() || recNo < 1 || recNo > m_recordCount)
        return;
    MoveCursor([&] { m_currentRow = recNo - 1; });
}

const Tunisqldataset::OverlayEntry* Tunisqldataset::FindOverlay(int row) const
{
    for (auto entry = m_overlay.rbegin(); entry != m_overlay.rend(); ++entry)
        if (entry->row == row)
            return &*entry;
    return nullptr;
}

bool Tunisqldataset::IsDeleted(int row) const
{
    const OverlayEntry* entry = FindOverlay(row);
    return entry && !entry->data;
}

void Tunisqldataset::OverlayStore(int row, const char* buffer)
{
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

void Tunisqldataset::OverlayDelete(int row)
{
    for (auto entry = m_overlay.rbegin(); entry != m_overlay.rend(); ++entry) {
        if (entry->row == row) {
            entry->data.reset();
            return;
        }
    }
    m_overlay.push_back({row, nullptr});
}

void Tunisqldataset::ReadRow(int row, char* buffer)
{
    if (const OverlayEntry* entry = FindOverlay(row); entry && entry->data)
        std::memcpy(buffer, entry->data.get(), size_t(m_recordSize));
    else if (!m_result || !m_result->FetchRow(row, buffer))
        throw DatabaseError(GetErrorText(m_database ? m_database->Handle() : nullptr));
    std::int32_t stored = row;
    std::memcpy(buffer + m_recordSize, &stored, sizeof stored);
    SetBookmarkFlag(buffer, BookmarkFlag::Current);
}

GetResult Tunisqldataset::GetRecord(char* buffer, GetMode mode, bool doCheck)
{
    if (m_recordCount <= 0)
        return GetResult::Eof;
    GetResult result = GetResult::Ok;
    switch (mode) {
    case GetMode::Current:
        if (m_currentRow < 0 || m_currentRow >= m_recordCount || IsDeleted(m_currentRow))
            result = GetResult::Error;
        break;
    case GetMode::Next:
        if (m_currentRow < m_recordCount - 1)
            ++m_currentRow;
        else
            result = GetResult::Eof;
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

bool Tunisqldataset::GetRecordAt(int recNo, char* buffer)
{
    const int row = recNo - 1;
    if (row < 0 || row >= m_recordCount || IsDeleted(row))
        return false;
    ReadRow(row, buffer);
    return true;
}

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
    if (!m_database)
        throw DatabaseError(QStringLiteral("Database not defined!"));
    // An open dataset keeps its own cursor; the statement runs beside it.
    SqlConnection* handle = m_database->Handle();
    if (!handle)
        throw DatabaseError(NoConnectionText());
    TraceStatement(m_statement);
    if (!handle->Execute(m_statement.join(QStringLiteral("\r\n"))))
        throw DatabaseError(GetErrorText(handle), handle->ErrorCode());
    // Rows a statement returns (REPAIR TABLE does) are read and dropped, so
    // the next statement is not out of step with the server.
    handle->DiscardPendingResults();
    if (!Active()) {
        m_handle = nullptr;
        m_result.reset();
    }
}

void Tunisqldataset::RefreshKeepPosition()
{
    if (!Active())
        return;
    const Bookmark bookmark = GetBookmark();
    Close();
    try {
        Open();
        try {
            GotoBookmark(bookmark);
        } catch (const KarvoError&) {
            First();
        }
    } catch (const KarvoError&) {
        Close();
        Open();
        First();
    }
}

} // namespace karvo
