#pragma once

#include "dbaccess/sqlsession.h"
#include "dbaccess/sqltext.h"
#include "platform/dataset.h"
#include "platform/pascaldate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace karvo {

class SqlConnection;
class SqlResult;

// The engine selector: 0 is MySQL, the only engine with a driver.
inline int SqlEngine = 0;

// 1900-01-01, which stands for "no date" in stored rows.
TDateTime FloorDate();
inline const QString kFloorDateText = QStringLiteral("1900.01.01");

class Tunisqldataset;

// A connection to the server. Opening with an empty Databasename does nothing.
// Datasets never keep the client connection itself: each statement asks for
// the one open now, so closing, opening or replacing it leaves no dataset
// pointing at a freed one.
class TUniSQLDatabase : public QObject {
public:
    explicit TUniSQLDatabase(QObject* owner = nullptr);
    ~TUniSQLDatabase() override;

    const QString& Databasename() const { return m_databaseName; }
    void SetDatabasename(const QString& name) { m_databaseName = name; }
    const QString& User() const { return m_user; }
    void SetUser(const QString& user) { m_user = user; }
    const QString& password() const { return m_password; }
    void Setpassword(const QString& password) { m_password = password; }
    const QString& Host() const { return m_host; }
    void SetHost(const QString& host) { m_host = host; }
    const QString& Port() const { return m_port; }
    void SetPort(const QString& port) { m_port = port; }
    bool Connected() const { return m_session.Connected(); }
    void SetConnected(bool connected);

    // Raises DatabaseError ("MySQL Error " + the client's text) or, for a Port
    // that is no number, ConversionError; the connection stays closed then.
    void OpenConnection();
    void CloseConnection();

    // The open client connection (none while closed).
    SqlConnection* Handle() const { return m_session.Connection(); }
    // The session alone, without the datasets: what work on another thread
    // may use (while the GUI thread leaves the connection to it).
    SqlSession& Session() { return m_session; }

    // Runs one statement for `caller` on the session (SqlSession::Execute)
    // and gives the connection it ran on; raises DatabaseError. Whenever a
    // new session replaced a dropped one, the other open datasets are read
    // again at their current record before the statement runs.
    SqlConnection& Execute(const QString& statement, Tunisqldataset* caller, bool repeatable);
    // A table lock or a transaction of this connection is in force (or was
    // lost and not yet given up).
    bool InTableLock() const { return m_session.InGuard(); }
    // Reads every open dataset of this connection again at its current
    // record, except `caller` and those being edited.
    void RereadDatasets(Tunisqldataset* caller = nullptr);

private:
    friend class Tunisqldataset;
    void Attach(Tunisqldataset* dataset);
    void Detach(Tunisqldataset* dataset);

    QString m_databaseName;
    QString m_user = QStringLiteral("root");
    QString m_password;
    QString m_host = QStringLiteral("Localhost");
    QString m_port = QStringLiteral("3306");
    SqlSession m_session;
    std::uint64_t m_seenRenewals = 0; // the session's renewals the datasets followed
    std::vector<Tunisqldataset*> m_datasets; // open, reading this connection
};

// A DatabaseError for a session the client lost (2006, 2013).
bool IsConnectionLost(const KarvoError& error);

// The base of the query and table datasets: runs its statement, keeps the
// whole result in memory and serves records by row number, with an overlay of
// the rows posted or deleted since opening. A record buffer holds the field
// data (the fields back to back in result order), then the row number (32
// bits) and the bookmark flag (1 byte) in 8 further bytes; a bookmark is 8
// bytes whose first 4 hold the row number.
class Tunisqldataset : public QObject, public DataSet {
public:
    explicit Tunisqldataset(QObject* owner = nullptr);
    ~Tunisqldataset() override;

    QString About() const { return {}; }
    void SetAbout(const QString&) {}
    TUniSQLDatabase* Database() const { return m_database; }
    void SetDatabase(TUniSQLDatabase* database) { m_database = database; }

    void SetRecNo(int recNo) override;
    // "MySQL Error " + the client's text for the handle.
    virtual QString GetErrorText(const SqlConnection* handle) const;
    // Runs the statement as one command on a dataset that is not open.
    virtual void ExecSQL();
    // Reads the result again and returns to the same record: the row with
    // the same values, nearest to where it stood; else the same row number;
    // else the first.
    void RefreshKeepPosition();

    const QStringList& Statement() const { return m_statement; }

protected:
    void SetStatement(const QStringList& lines) { m_statement = lines; }
    // A new statement: the field definitions are built again at the next open.
    void InvalidateFieldDefs()
    {
        m_fieldDefsMade = false;
        ClearFieldDefs();
    }
    // The cursor is a position in the dataset's order; rows inserted since
    // opening, and rows moved to keep an order, are kept apart from the
    // result's own row numbers.
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int position) { m_currentRow = position; }
    void SetRecordCount(int count);
    // The record at position `from` goes to position `to`; the rows between
    // move by one.
    void MoveRecord(int from, int to);
    // Runs one statement on the dataset's connection (see
    // TUniSQLDatabase::Execute); "Database not defined!" without one.
    SqlConnection& Run(const QStringList& lines, bool repeatable);

    // The edit overlay (written by the table dataset).
    int OverlayCount() const { return static_cast<int>(m_overlay.size()); }
    // A posted change: overwrites the row's last entry or appends one.
    void OverlayStore(int row, const char* buffer);
    void OverlayDelete(int row);
    void OverlayClear() { m_overlay.clear(); }

    bool GetCanModify() override { return false; }
    int GetRecordCount() override { return m_recordCount; }
    int GetRecNo() override;
    char* AllocRecordBuffer() override;
    void FreeRecordBuffer(char*& buffer) override;
    Bookmark GetBookmarkData(const char* buffer) override;
    void SetBookmarkData(char* buffer, const Bookmark& bookmark) override;
    BookmarkFlag GetBookmarkFlag(const char* buffer) override;
    void SetBookmarkFlag(char* buffer, BookmarkFlag flag) override;
    GetResult GetRecord(char* buffer, GetMode mode, bool doCheck) override;
    int GetRecordSize() override { return m_recordSize; }
    void InternalClose() override;
    void InternalFirst() override { m_currentRow = -1; }
    void InternalLast() override { m_currentRow = m_recordCount; }
    void InternalGotoBookmark(const Bookmark& bookmark) override;
    void InternalSetToRecord(const char* buffer) override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(char* buffer) override;
    void InternalOpen() override;
    bool IsCursorOpen() override { return m_result != nullptr; }
    bool GetFieldData(const Field& field, void* target) override;
    void SetFieldData(Field& field, const void* source) override;
    bool GetRecordAt(int recNo, char* buffer) override;
    std::vector<int> GetDeletedRecords() override;

private:
    struct OverlayEntry {
        int row;
        std::unique_ptr<char[]> data; // none: the row is deleted
    };
    friend class TUniSQLDatabase;
    // Runs the statement and stores its result.
    std::unique_ptr<SqlResult> RunStatement();
    void DetachFromDatabase();
    int RowWithData(const QByteArray& data, int near);
    const OverlayEntry* FindOverlay(int storedRow) const;
    bool IsDeleted(int position) const;
    int StoredRow(int position) const
    {
        return position >= 0 && size_t(position) < m_order.size() ? m_order[size_t(position)] : position;
    }
    int PositionOf(int storedRow) const;
    void ReadRow(int row, char* buffer);
    int RowOf(const char* buffer) const;

    QStringList m_statement;
    TUniSQLDatabase* m_database = nullptr;
    TUniSQLDatabase* m_attachedTo = nullptr; // while open
    std::unique_ptr<SqlResult> m_result;
    int m_recordSize = 0;
    int m_bufferSize = 0;
    int m_currentRow = -1;
    int m_recordCount = 0;
    bool m_fieldDefsMade = false;
    std::vector<OverlayEntry> m_overlay; // by stored row
    std::vector<int> m_order;            // position -> stored row; empty: the same
};

// `text` cut to `width` characters (a width of 0 or less: whole), or to the
// field's column width.
QString CutToCharacters(const QString& text, int width);
QString CutToSize(const Field& field, const QString& text);

// The dataset of a free SQL text with ":NAME" parameters. The text is read
// once as the server reads it; every parameter is put in in one pass over
// that reading, so a value is never read again as SQL. Inside a quoted
// literal a value is written escaped; outside one only values the program
// vouches for may stand (numbers, names from its own list, checked database
// names, fragments it composed), and a plain text value there is refused.
class TUniSQLQuery : public Tunisqldataset {
public:
    explicit TUniSQLQuery(QObject* owner = nullptr);
    ~TUniSQLQuery() override;

    const QStringList& SQL() const { return m_sql; }
    // Copies the lines; the field definitions are built again at the next open.
    void SetSQL(const QStringList& lines);

    // A text value: allowed only inside quoted literals.
    void SetParam(const QString& name, const QString& value);
    // A number; the text form must be a decimal number ("-12", "3.5").
    void SetParamNumber(const QString& name, long long value);
    void SetParamNumber(const QString& name, const QString& number);
    // A table or column name from the program's own list, written as the
    // list spells it.
    void SetParamName(const QString& name, const QString& value, const QStringList& allowed);
    // A database name, checked by the company-name rule, written as a quoted
    // identifier.
    void SetParamDatabase(const QString& name, const QString& database);
    // A condition or other piece the program composed.
    void SetParamFragment(const QString& name, const SqlFragment& fragment);
    void ClearParams();

    QStringList ParamNames() const;
    QStringList ParamValues() const;
    // The text with the parameters put in: the lines of SQL, each followed
    // by CR LF. Raises DatabaseError for a value that may not stand where
    // its name does.
    QString SubstitutedText() const;

    // Substitutes, splits at the semicolons outside literals and runs each
    // statement; a failing one stops the rest.
    void ExecSQL() override;

protected:
    void InternalOpen() override;

private:
    enum class ParamKind { Text, Vouched, Database };
    struct Param {
        QString name;
        QString value;
        ParamKind kind;
    };
    void StoreParam(const QString& name, const QString& value, ParamKind kind);
    QString Render(const Param& param, SqlContext context) const;

    QStringList m_sql;
    std::vector<Param> m_params;
};

// The editable dataset over one table. Rows have no key: an edit remembers
// every old value and the UPDATE finds the row by all of them. Each posted
// insert, edit and delete is written to the server at once and kept in the
// overlay; an UPDATE or DELETE touches one row at most, and one that finds no
// row (changed by another copy) is refused.
class TUniSQLTable : public Tunisqldataset {
public:
    explicit TUniSQLTable(QObject* owner = nullptr);
    ~TUniSQLTable() override;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const QString& Tablename() const { return m_tableName; }
    void SetTablename(const QString& name);
    const QString& IndexFields() const { return m_indexFields; }
    void SetIndexFields(const QString& fields) { m_indexFields = fields; }
    // Program text; values in it must be escaped literals (SqlStringLiteral).
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered) { m_filtered = filtered; }
    const QString& AutoIncField() const { return m_autoIncField; }
    void SetAutoIncField(const QString& field) { m_autoIncField = field; }

    DataSetState GetState() const { return State(); }

protected:
    bool GetCanModify() override { return !m_readOnly; }
    void InternalEdit() override;
    void InternalDelete() override;
    void InternalOpen() override;
    void InternalPost() override;

private:
    QString TableText() const { return m_tableName.toLower(); }
    // "WHERE ..." of the current values, without its end.
    QString WhereClause() const;
    // Which fields the edit changed (all of them for an insert).
    std::vector<bool> ChangedFields() const;
    // Fills empty dates and numbers among the `changed` fields; gives the
    // date fields set to FloorDate.
    std::vector<Field*> NormaliseFields(const std::vector<bool>& changed);
    QString ValueText(const Field& field, std::int64_t nextNumber) const;
    std::int64_t DrawNextNumber(TUniSQLQuery& lock);
    // Runs a generated statement on the dataset's handle; with
    // `oneRow` it must have touched exactly one row.
    void RunWrite(const QStringList& lines, bool oneRow);
    // The fields of `IndexFields` (none when one is no plain field name).
    struct IndexKey {
        Field* field;
        bool descending;
    };
    std::vector<IndexKey> IndexKeys() const;
    // Moves the record just posted to where `IndexFields` orders it among
    // the others, so a walk in that order meets every row.
    void PlaceInIndexOrder();
    // With `stored` the values of a posted record, to be stood on again
    // after the reopen; without, the position is kept.
    void FlushOverlayWhenFull(const QStringList& stored = {});

    bool m_readOnly = false;
    QString m_tableName;
    QString m_indexFields;
    QString m_filter;
    bool m_filtered = false;
    QString m_autoIncField;
    QString m_savedWhere;
    std::vector<std::optional<QString>> m_editValues; // when the edit began; none: NULL
};

} // namespace karvo
