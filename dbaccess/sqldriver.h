#pragma once

// The MySQL driver of the dataset layer: the only place that talks to the
// client library and knows the connection's character set.

#include "dbaccess/mysqlclient.h"
#include "platform/fields.h"
#include "platform/pascaldate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace karvo {

struct ConnectParameters {
    QString host;
    QString user;
    QString password;
    int port = 3306;
    QString database;
    // How long the server lets a statement wait for another station's lock,
    // and how long the program waits for any answer of the server: longer,
    // so an answer that takes longer comes from a server that froze.
    int lockWaitSeconds = 300;
    int replySeconds = 330;
};

// The character sets of a database's company text columns (penztar,
// partner, pnzbeall). A single-byte set (latin1, cp1250) holds code page 1250
// bytes; every other set is text the server converts.
struct CompanyTextSets {
    QStringList singleByte;
    QStringList multiByte;
    // Sorts a column's set (as information_schema names it) into its list.
    void Add(const QString& set);
    bool SingleByte() const { return !singleByte.isEmpty() && multiByte.isEmpty() && singleByte.size() == 1; }
    bool Mixed() const { return !singleByte.isEmpty() && (!multiByte.isEmpty() || singleByte.size() > 1); }
};

// One open client connection (the "handle").
class SqlConnection {
public:
    // Raises DatabaseError "MySQL Error " + the client's text; no handle is
    // left open then.
    static std::unique_ptr<SqlConnection> Connect(const ConnectParameters& parameters);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Text of the database as single-byte code page 1250 bytes (tables made by
    // the Windows programs) rather than utf8mb4.
    bool SingleByte() const { return m_singleByte; }
    // The set Encode writes and Decode reads, as the server names it.
    QString CharacterSetName() const { return m_singleByte ? m_singleByteSet : QStringLiteral("utf8mb4"); }
    // How a company text column of a database with these sets is read on
    // this connection so that its text follows the code-page rule, whichever
    // set the connection and the database use: an SQL expression around
    // `column` (a column name the program itself supplies).
    QString CompanyTextColumn(const QString& column, const CompanyTextSets& sets) const;
    QByteArray Encode(const QString& text) const;
    QString Decode(const char* bytes, unsigned long length) const;

    // Runs one statement; false on failure (ErrorText tells why).
    bool Execute(const QString& statement);
    // The server has dropped the session (restart, KILL, wait_timeout): a
    // statement failed with a lost connection, or the idle socket shows the
    // server's end and a ping confirms it. Costs no round trip while the
    // socket is quiet.
    bool Dropped();
    // Runs one statement and reads and drops every result it returns; raises
    // DatabaseError on failure.
    void ExecuteDiscardingResults(const QString& statement);
    // Reads and drops the results still pending after a statement (a
    // statement may return several); raises DatabaseError on a failure.
    void DiscardPendingResults();
    // The same after the first result has been stored.
    void DiscardFurtherResults();
    QString ErrorText() const; // "MySQL Error " + the client's text
    // Rows the last statement matched (the connection counts found rows).
    long long AffectedRows() const;
    int ErrorCode() const;
    // sql_mode without ANSI_QUOTES (nor ANSI) and NO_BACKSLASH_ESCAPES, and the
    // lock wait of the connect parameters (minutes).
    void ApplySessionSettings();

    const MySqlClient& client() const { return m_client; }
    MYSQL* handle() const { return m_handle; }

private:
    SqlConnection(const MySqlClient& client, MYSQL* handle);
    [[noreturn]] void RaiseError() const;
    // A failed connect: a server not reached is told in Hungarian, naming
    // the address tried (the client library's texts are English).
    [[noreturn]] void RaiseConnectError(const ConnectParameters& p) const;
    void ChooseCharacterSet();
    // Rows of (database, set) for `where` over information_schema.COLUMNS.
    QMap<QString, CompanyTextSets> CompanyTextSetsWhere(const QString& where);
    void KeepSocketFromChildren();

    const MySqlClient& m_client;
    MYSQL* m_handle;
    bool m_singleByte = false;
    QString m_singleByteSet; // the connection's set while m_singleByte
    bool m_lost = false;
    int m_lockWaitSeconds = ConnectParameters{}.lockWaitSeconds;
};

// The client's codes for a session it lost: "server has gone away" and
// "lost connection during query".
constexpr int kServerGoneError = 2006;
constexpr int kServerLostError = 2013;
// The client's codes for a server it could not reach: none on the socket,
// none at the address and port, a host name it cannot resolve.
constexpr int kNoSocketServerError = 2002;
constexpr int kNoHostServerError = 2003;
constexpr int kUnknownHostError = 2005;
// The server's code for a statement that waited for another session's lock
// longer than the session's lock wait.
constexpr int kLockWaitTimeoutError = 1205;
inline bool IsConnectionLostCode(int code) { return code == kServerGoneError || code == kServerLostError; }

// How a result column is held in a record buffer.
struct ColumnLayout {
    QString name;
    int mysqlType = 0;
    FieldType type = FieldType::Unknown; // Unknown: left out of the dataset
    int size = 0;                        // characters for strings
    int offset = 0;
    int dataSize = 0;
};

// A stored result: all rows in client memory, reached by row number.
class SqlResult {
public:
    // Stores the result of the statement just run; raises DatabaseError with
    // the client's text alone when there is none.
    static std::unique_ptr<SqlResult> Store(const SqlConnection& connection);
    ~SqlResult();
    SqlResult(const SqlResult&) = delete;
    SqlResult& operator=(const SqlResult&) = delete;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int RecordSize() const { return m_recordSize; }
    const std::vector<ColumnLayout>& Columns() const { return m_columns; }
    // One definition per column that has a field type, numbered by its
    // position in the result from 1 (left-out columns counted).
    std::vector<FieldDef> FieldDefs() const;
    // Converts the row's values into the buffer's field data; false when
    // there is no such row. Conversion failures raise ConversionError.
    bool FetchRow(int row, char* buffer) const;

private:
    SqlResult(const SqlConnection& connection, MYSQL_RES* result);
    void Layout();

    QString Decode(const char* bytes, unsigned long length) const;

    // The result lives on its own: it stays readable (and is freed safely)
    // even when its connection closes first.
    const MySqlClient& m_client;
    bool m_singleByte;
    MYSQL_RES* m_result;
    std::vector<MYSQL_ROW_OFFSET> m_rows;
    std::vector<ColumnLayout> m_columns;
    int m_recordSize = 0;
};

// get field / set field on a record buffer; a string has a value only when
// it is not empty, every other type always.
bool GetColumnData(const ColumnLayout& column, const char* record, void* target);
void SetColumnData(const ColumnLayout& column, char* record, const void* source);

// '2004-03-05' (with the quotes) for 5 March 2004.
QString SqlDateLiteral(TDateTime date);

} // namespace karvo
