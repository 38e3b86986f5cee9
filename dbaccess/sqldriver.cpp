#include "dbaccess/sqldriver.h"

#include "dbaccess/localfile.h"
#include "dbaccess/sqltext.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/numconv.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <limits>

namespace karvo {
namespace {

constexpr unsigned int kConnectTimeoutSeconds = 5;
// The number by which MySQL marks columns of bytes without a character set; their length is
// counted in bytes, not characters.
constexpr unsigned int kBinaryCharset = 63;
constexpr int kUtf8mb4MaxBytes = 4;

QString ClientText(const MySqlClient& client, MYSQL* handle)
{
    return QString::fromUtf8(client.error(handle));
}

// Types not listed, such as BLOB, TEXT and YEAR, become Unknown: FieldDefs leaves them out and
// FetchRow writes nothing for them.
FieldType TypeOf(int mysqlType)
{
    switch (mysqlType) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: // what current servers send for DECIMAL and SUM over it
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return FieldType::Float;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24: return FieldType::Integer;
    case MYSQL_TYPE_DATE: return FieldType::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return FieldType::DateTime;
    case MYSQL_TYPE_TIME: return FieldType::Time;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING: return FieldType::String;
    default: return FieldType::Unknown;
    }
}

// Digits of text[from, from + count) as a number; -1 when they are not digits.
int Digits(const char* text, unsigned long length, unsigned long from, unsigned long count)
{
    // A text too short for the requested part counts as no number, so nothing is read past its
    // end.
    if (from + count > length)
        return -1;
    int value = 0;
    for (unsigned long i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The date of "yyyy-mm-dd..."; 0 (empty) when a part is 0 or, for DATE, the
// year is 1900 or less, or when it is no valid date.
TDateTime ParseDate(const char* text, unsigned long length, bool dateColumn)
{
    // The parts are taken by position: in "2024-03-05" the year starts at 0, the month at 5 and
    // the day at 8. What stands between them is not examined.
    const int year = Digits(text, length, 0, 4);
    const int month = Digits(text, length, 5, 2);
    const int day = Digits(text, length, 8, 2);
    if (year <= 0 || month <= 0 || day <= 0 || (dateColumn && year <= 1900))
        return 0;
    TDateTime value = 0;
    // The digits alone do not make a date: "2023-02-30" passes the test above and is turned into 0
    // here.
    return TryEncodeDate(year, month, day, value) ? value : 0;
}

// "hh:mm:ss" as a fraction of a day (hours may exceed 23 and carry a sign).
TDateTime ParseTime(const char* text, unsigned long length)
{
    bool negative = false;
    unsigned long i = 0;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Parts that are missing stay 0, so "12:30" is read as 12:30:00. Reading stops at the first
    // character that is neither digit nor colon, which drops fractions of a second.
    long parts[3] = {0, 0, 0};
    for (int part = 0; part < 3 && i < length; ++part) {
        while (i < length && text[i] >= '0' && text[i] <= '9')
            parts[part] = parts[part] * 10 + (text[i++] - '0');
        if (i < length && text[i] == ':')
            ++i;
        else
            break;
    }
    // "36:00:00" gives 129600 seconds and so 1.5 days; "-01:30:00" gives -5400 seconds and so
    // -0.0625.
    const double seconds = double(parts[0]) * 3600 + double(parts[1]) * 60 + double(parts[2]);
    return (negative ? -seconds : seconds) / 86400.0;
}

double ParseFloat(const char* text, unsigned long length)
{
    // Anything but signs, digits and exponents stands for the decimal separator.
    char local[64];
    std::string heap;
    char* copy = local;
    // Short numbers are converted on the stack without an allocation; 64 characters or more go to
    // the heap copy.
    if (length >= sizeof(local)) {
        heap.resize(length);
        copy = heap.data();
    }
    for (unsigned long i = 0; i < length; ++i) {
        const char c = text[i];
        copy[i] = (c == '+' || c == '-' || c == 'e' || c == 'E' || (c >= '0' && c <= '9')) ? c : '.';
    }
    const char* begin = copy;
    // std::from_chars accepts a leading minus but not a leading plus.
    if (length > 0 && *begin == '+')
        ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, copy + length, value);
    // The whole text has to be used up. "12,5" became "12.5" and passes, whereas "1.2.3" stops
    // after "1.2" and is handed to StrToFloat.
    if (error != std::errc() || end != copy + length || length == 0)
        return StrToFloat(QString::fromLatin1(copy, qsizetype(length))); // raises its error
    return value;
}

std::int64_t ParseInteger(const char* text, unsigned long length)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    // Empty text, trailing characters and values outside the signed 64-bit range all throw, so an
    // unsigned BIGINT above 9223372036854775807 is an error and not a wrapped number.
    if (error != std::errc() || end != text + length || length == 0)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value")
                                  .arg(QString::fromLatin1(text, qsizetype(length))));
    return value;
}

} // namespace

// ---- SqlConnection ----

SqlConnection::SqlConnection(const MySqlClient& client, MYSQL* handle)
    : m_client(client), m_handle(handle)
{
}

SqlConnection::~SqlConnection()
{
    if (m_handle)
        m_client.close(m_handle);
}

std::unique_ptr<SqlConnection> SqlConnection::Connect(const ConnectParameters& p)
{
    const MySqlClient& client = LoadMySqlClient();
    MYSQL* handle = client.init(nullptr);
    if (!handle)
        throw DatabaseError(QStringLiteral("MySQL Error Nincs elég memória a kapcsolathoz"));
    std::unique_ptr<SqlConnection> connection(new SqlConnection(client, handle));

    const unsigned int timeout = kConnectTimeoutSeconds;
    client.options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Without them a server that stops answering (frozen, its machine gone)
    // holds the program in a statement for good.
    const unsigned int reply = static_cast<unsigned int>(p.replySeconds);
    client.options(handle, MYSQL_OPT_READ_TIMEOUT, &reply);
    client.options(handle, MYSQL_OPT_WRITE_TIMEOUT, &reply);
    connection->m_lockWaitSeconds = p.lockWaitSeconds;
    client.options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Only the exact name "localhost" goes through the server's socket.
    if (p.host != u"localhost") {
        const unsigned int tcp = MYSQL_PROTOCOL_TCP;
        client.options(handle, MYSQL_OPT_PROTOCOL, &tcp);
    }
    // Announced so that a load of the program's own can send its file;
    // refused right after connecting for everything else.
    const unsigned int localFiles = 1;
    client.options(handle, MYSQL_OPT_LOCAL_INFILE, &localFiles);
    const QByteArray host = p.host.toUtf8();
    const QByteArray user = p.user.toUtf8();
    const QByteArray password = p.password.toUtf8();
    const QByteArray database = p.database.toUtf8();
    // The socket of "localhost": the client's usual MYSQL_UNIX_PORT, else its default.
    const QByteArray socket = p.host == u"localhost" ? qgetenv("MYSQL_UNIX_PORT") : QByteArray();
    // On failure the handle is closed with the connection object.
    if (!client.real_connect(handle, host.constData(), user.constData(), password.constData(),
                             nullptr, static_cast<unsigned int>(p.port),
                             socket.isEmpty() ? nullptr : socket.constData(), CLIENT_FOUND_ROWS))
        connection->RaiseConnectError(p);
    if (client.select_db(handle, database.constData()) != 0)
        connection->RaiseError();
    connection->KeepSocketFromChildren();
    connection->ChooseCharacterSet();
    connection->ApplySessionSettings();
    RefuseLocalFiles(*connection);
    return connection;
}

void SqlConnection::KeepSocketFromChildren()
{
    // The client library leaves its socket inheritable: a started program
    // would keep this session, and its table locks, alive after we end.
    const int socket = static_cast<int>(m_client.get_socket(m_handle));
    // The existing flags are read first and extended, so only close-on-exec changes. Without a
    // socket or when either call fails, the connection is given up.
    const int flags = socket >= 0 ? ::fcntl(socket, F_GETFD) : -1;
    if (flags < 0 || ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC) != 0)
        throw DatabaseError(QStringLiteral("MySQL Error A kapcsolat csatlakozója nem zárható le a "
                                           "programindításokra (%1)")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

// Text and code come from the handle's last call, so raise the error before any other client call
// replaces them.
void SqlConnection::RaiseError() const
{
    throw DatabaseError(ErrorText(), ErrorCode());
}

void SqlConnection::RaiseConnectError(const ConnectParameters& p) const
{
    const int code = ErrorCode();
    QString reason;
    switch (code) {
    case kNoSocketServerError:
    case kNoHostServerError: reason = QStringLiteral("nem fut, vagy nem ezen a címen figyel"); break;
    case kUnknownHostError: reason = QStringLiteral("a kiszolgáló neve ismeretlen"); break;
    // The address answered but the server said nothing in time (it froze).
    case kServerLostError: reason = QStringLiteral("nem válaszol"); break;
    default: RaiseError(); // the server's own answer (a refused login ...)
    }
    throw DatabaseError(QStringLiteral("MySQL Error Az adatbázis-kiszolgáló (%1, port %2) nem érhető el: %3.")
                            .arg(p.host, QString::number(p.port), reason),
                        code);
}

QString SqlConnection::ErrorText() const
{
    // What the cashier meets when another station keeps the tables locked;
    // the server's own text is English.
    if (ErrorCode() == kLockWaitTimeoutError)
        return QStringLiteral("MySQL Error Egy másik munkahely (vagy program) zárolja a táblákat, és a várakozási idő "
                              "alatt sem engedte el őket, ezért a művelet nem történt meg. Később próbálja újra.");
    return QStringLiteral("MySQL Error ") + ClientText(m_client, m_handle);
}

long long SqlConnection::AffectedRows() const
{
    // The client reports a failed statement as the largest unsigned value, which the cast turns
    // into -1.
    return static_cast<long long>(m_client.affected_rows(m_handle));
}

int SqlConnection::ErrorCode() const
{
    return static_cast<int>(m_client.errnum(m_handle));
}

void CompanyTextSets::Add(const QString& set)
{
    const QString name = set.toLower();
    QStringList& list = name == u"latin1" || name == u"cp1250" ? singleByte : multiByte;
    if (!list.contains(name))
        list << name;
}

QMap<QString, CompanyTextSets> SqlConnection::CompanyTextSetsWhere(const QString& where)
{
    if (!Execute(QStringLiteral("SELECT DISTINCT TABLE_SCHEMA, LOWER(CHARACTER_SET_NAME) FROM information_schema.COLUMNS "
                                "WHERE %1 AND LOWER(TABLE_NAME) IN ('penztar', 'partner', 'pnzbeall') "
                                "AND CHARACTER_SET_NAME IS NOT NULL ORDER BY 1, 2")
                     .arg(where)))
        RaiseError();
    MYSQL_RES* result = m_client.store_result(m_handle);
    if (!result)
        RaiseError();
    QMap<QString, CompanyTextSets> sets;
    while (MYSQL_ROW row = m_client.fetch_row(result)) {
        const unsigned long* lengths = m_client.fetch_lengths(result);
        const QString database = Decode(row[0] ? row[0] : "", row[0] ? lengths[0] : 0);
        const QString set = QString::fromUtf8(row[1] ? row[1] : "");
        sets[database].Add(set);
    }
    m_client.free_result(result);
    return sets;
}

QString SqlConnection::CompanyTextColumn(const QString& column, const CompanyTextSets& sets) const
{
    // A mix is refused when that company opens; here the server's reading stands.
    if (sets.Mixed() || sets.SingleByte() == m_singleByte)
        return column;
    // Code page 1250 bytes in a single-byte column, read on a connection
    // the server converts for: the bytes are taken for what they are.
    if (sets.SingleByte())
        return QStringLiteral("CONVERT(BINARY %1 USING cp1250)").arg(column);
    // Converted text read on a single-byte connection: its code page 1250
    // bytes travel unchanged.
    return QStringLiteral("CONVERT(BINARY CONVERT(%1 USING cp1250) USING %2)").arg(column, m_singleByteSet);
}

void SqlConnection::ChooseCharacterSet()
{
    // Tables made by the Windows programs keep code page 1250 bytes in
    // single-byte columns; such a database is read and written byte for byte.
    // Every other set is converted by the server to and from utf8mb4.
    const QMap<QString, CompanyTextSets> own = CompanyTextSetsWhere(QStringLiteral("TABLE_SCHEMA = DATABASE()"));
    const CompanyTextSets sets = own.isEmpty() ? CompanyTextSets{} : own.first();
    if (sets.singleByte.isEmpty())
        return;
    // Read through one set, the others would come back as "?": refused
    // rather than guessed.
    if (sets.Mixed())
        throw DatabaseError(
            QStringLiteral("MySQL Error A cég adatbázisának szöveges oszlopai különböző karakterkészletűek (%1), "
                           "így a szövegek nem olvashatók biztonságosan. Egységesítse az oszlopok "
                           "karakterkészletét!")
                .arg((sets.singleByte + sets.multiByte).join(QStringLiteral(", "))));
    if (m_client.set_character_set(m_handle, sets.singleByte.constFirst().toLatin1().constData()) != 0)
        RaiseError();
    m_singleByte = true;
    m_singleByteSet = sets.singleByte.constFirst();
}

// Reports failure by its return value and leaves the error on the handle, so callers can inspect
// the code or call RaiseError. Success may leave a result pending.
bool SqlConnection::Execute(const QString& statement)
{
    const QByteArray bytes = Encode(statement);
    if (m_client.real_query(m_handle, bytes.constData(), bytes.size()) == 0)
        return true;
    // A lost session is remembered, so Dropped can answer later without touching the network.
    if (IsConnectionLostCode(ErrorCode()))
        m_lost = true;
    return false;
}

// Tells whether the session has ended, at little cost: a quiet socket is answered locally, and
// only a readable or failing one costs a ping to the server. A ping failing for another reason
// does not mark the session as lost.
bool SqlConnection::Dropped()
{
    if (m_lost)
        return true;
    const int socket = static_cast<int>(m_client.get_socket(m_handle));
    if (socket >= 0) {
        // Between statements the server sends nothing: anything to read is its end.
        pollfd quiet{socket, POLLIN | POLLRDHUP, 0};
        if (::poll(&quiet, 1, 0) == 0)
            return false;
    }
    if (m_client.ping(m_handle) != 0 && IsConnectionLostCode(ErrorCode()))
        m_lost = true;
    return m_lost;
}

void SqlConnection::ExecuteDiscardingResults(const QString& statement)
{
    if (!Execute(statement))
        RaiseError();
    DiscardPendingResults();
}

void SqlConnection::DiscardPendingResults()
{
    // A field count above 0 means the statement produced a result set, so a null from store_result
    // is an error there. After an INSERT or UPDATE the count is 0 and there is nothing to fetch.
    if (m_client.field_count(m_handle) > 0) {
        MYSQL_RES* result = m_client.store_result(m_handle);
        if (!result)
            RaiseError();
        m_client.free_result(result);
    }
    DiscardFurtherResults();
}

void SqlConnection::DiscardFurtherResults()
{
    // Asking for a next result when there is none would clear the affected rows.
    while (m_client.more_results(m_handle)) {
        const int next = m_client.next_result(m_handle);
        // next_result gives a negative number when no result is left, 0 when there is one and a
        // positive number on failure.
        if (next < 0)
            return;
        if (next > 0)
            RaiseError();
        if (m_client.field_count(m_handle) > 0) {
            MYSQL_RES* result = m_client.store_result(m_handle);
            if (!result)
                RaiseError();
            m_client.free_result(result);
        }
    }
}

void SqlConnection::ApplySessionSettings()
{
    // The server sorts rows with their data only up to max_length_for_sort_data
    // (1024) bytes of sort key and columns; a voucher row sorted by a text
    // column is longer, so the sorted row numbers were fetched again one by
    // one: a million vouchers sorted by name took 37 s instead of 4.
    ExecuteDiscardingResults(
        QStringLiteral("SET SESSION max_length_for_sort_data = 8192, "
                       "SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(REPLACE(REPLACE("
                       "CONCAT(',', @@SESSION.sql_mode, ','), ',ANSI_QUOTES,', ','), "
                       "',NO_BACKSLASH_ESCAPES,', ','), ',ANSI,', ',')), "
                       "SESSION lock_wait_timeout = %1")
            .arg(m_lockWaitSeconds));
}

// Has to mirror Decode: both follow the one flag, or text would come back different from what was
// written.
QByteArray SqlConnection::Encode(const QString& text) const
{
    return m_singleByte ? ToCp1250(text) : text.toUtf8();
}

QString SqlConnection::Decode(const char* bytes, unsigned long length) const
{
    return m_singleByte ? FromCp1250(bytes, qsizetype(length))
                        : QString::fromUtf8(bytes, qsizetype(length));
}

// ---- SqlResult ----

SqlResult::SqlResult(const SqlConnection& connection, MYSQL_RES* result)
    : m_client(connection.client()), m_singleByte(connection.SingleByte()), m_result(result)
{
}

// Follows the same rule as SqlConnection::Decode, with the flag taken when the result was made;
// change the two together.
QString SqlResult::Decode(const char* bytes, unsigned long length) const
{
    return m_singleByte ? FromCp1250(bytes, qsizetype(length))
                        : QString::fromUtf8(bytes, qsizetype(length));
}

SqlResult::~SqlResult()
{
    // Frees the rows as well, so the offsets in m_rows are usable only while this object lives.
    m_client.free_result(m_result);
}

std::unique_ptr<SqlResult> SqlResult::Store(const SqlConnection& connection)
{
    const MySqlClient& client = connection.client();
    MYSQL_RES* stored = client.store_result(connection.handle());
    // A null result has two causes: an error, whose text is passed on, or a statement that returns
    // no rows, for which the client has no text and a message is supplied here.
    if (!stored) {
        const QString text = ClientText(client, connection.handle());
        throw DatabaseError(text.isEmpty() ? QStringLiteral("Az utasítás nem adott vissza sorokat")
                                           : text,
                            connection.ErrorCode());
    }
    std::unique_ptr<SqlResult> result(new SqlResult(connection, stored));
    result->m_rows.reserve(size_t(client.num_rows(stored)));
    for (;;) {
        // The position is taken before the fetch, so it belongs to the row about to be read. The
        // one taken after the last row is dropped when the fetch finds nothing.
        MYSQL_ROW_OFFSET offset = client.row_tell(stored);
        if (!client.fetch_row(stored))
            break;
        result->m_rows.push_back(offset);
    }
    // Runs after the offsets are collected, because it may have to go through all the rows to
    // measure a column.
    result->Layout();
    return result;
}

// Works out each column's type, width and place in the record. Columns follow one another without
// padding, so a number may start at any byte and is copied with memcpy instead of being accessed
// through a typed pointer.
void SqlResult::Layout()
{
    const MySqlClient& client = m_client;
    const unsigned int count = client.num_fields(m_result);
    const MYSQL_FIELD* fields = client.fetch_fields(m_result);
    const int bytesPerCharacter = m_singleByte ? 1 : kUtf8mb4MaxBytes;
    m_columns.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        ColumnLayout& column = m_columns[i];
        column.name = QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length));
        column.mysqlType = fields[i].type;
        column.type = TypeOf(fields[i].type);
        if (column.type == FieldType::String) {
            const unsigned long perCharacter = fields[i].charsetnr == kBinaryCharset ? 1 : bytesPerCharacter;
            // The reported length is in bytes: a VARCHAR(30) read through utf8mb4 reports 120, and
            // 120 / 4 gives 30 characters.
            column.size = static_cast<int>(fields[i].length / perCharacter);
        }
    }
    // A string column of no declared length is as wide as its longest value.
    for (unsigned int i = 0; i < count; ++i) {
        if (m_columns[i].type != FieldType::String || m_columns[i].size > 0)
            continue;
        for (MYSQL_ROW_OFFSET offset : m_rows) {
            client.row_seek(m_result, offset);
            MYSQL_ROW row = client.fetch_row(m_result);
            const unsigned long* lengths = client.fetch_lengths(m_result);
            // NULLs do not count towards the width. toUcs4 counts a character outside the basic
            // plane as one, just as FetchRow does when it cuts a value to the column's size.
            if (row[i])
                m_columns[i].size = std::max(m_columns[i].size,
                                             int(Decode(row[i], lengths[i]).toUcs4().size()));
        }
    }
    m_recordSize = 0;
    for (ColumnLayout& column : m_columns) {
        // Each column starts where the previous ones end: after a first column of 8 bytes the
        // second has offset 8. The final sum is the size of a whole record.
        column.offset = m_recordSize;
        column.dataSize = FieldDataSize(column.type, column.size);
        m_recordSize += column.dataSize;
    }
}

std::vector<FieldDef> SqlResult::FieldDefs() const
{
    std::vector<FieldDef> defs;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].type != FieldType::Unknown)
            defs.push_back({m_columns[i].name, m_columns[i].type, m_columns[i].size, int(i) + 1,
                            m_singleByte && m_columns[i].type == FieldType::String});
    return defs;
}

// Rows can be read in any order, as each call seeks to its own offset. The buffer must hold a
// whole record. A row number out of range returns false and leaves the buffer untouched.
bool SqlResult::FetchRow(int rowNumber, char* buffer) const
{
    if (rowNumber < 0 || rowNumber >= RowCount())
        return false;
    const MySqlClient& client = m_client;
    client.row_seek(m_result, m_rows[size_t(rowNumber)]);
    MYSQL_ROW row = client.fetch_row(m_result);
    if (!row)
        return false;
    // The lengths belong to the row fetched last, so this has to follow fetch_row.
    const unsigned long* lengths = client.fetch_lengths(m_result);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnLayout& column = m_columns[i];
        char* target = buffer + column.offset;
        const char* text = row[i];
        const unsigned long length = lengths[i];
        switch (column.type) {
        case FieldType::Unknown: break;
        case FieldType::Float: {
            // NULL is stored as 0, here and for integers and dates, so the record does not tell it
            // from a real zero.
            const double value = text ? ParseFloat(text, length) : 0.0;
            std::memcpy(target, &value, sizeof value);
            break;
        }
        case FieldType::Integer: {
            const std::int64_t value = text ? ParseInteger(text, length) : 0;
            std::memcpy(target, &value, sizeof value);
            break;
        }
        case FieldType::Date:
        case FieldType::DateTime:
        case FieldType::Time: {
            TDateTime value = 0;
            if (text) {
                if (column.mysqlType == MYSQL_TYPE_TIME)
                    value = ParseTime(text, length);
                else
                    value = ParseDate(text, length, column.mysqlType == MYSQL_TYPE_DATE);
                // Only a TIMESTAMP gets its time of day added: in "2024-03-05 12:00:00" the time
                // starts at position 11 and adds 0.5.
                if (column.mysqlType == MYSQL_TYPE_TIMESTAMP && length > 11)
                    value += ParseTime(text + 11, length - 11);
            }
            std::memcpy(target, &value, sizeof value);
            break;
        }
        case FieldType::String: {
            auto* units = reinterpret_cast<char16_t*>(target);
            // One unit is kept back for the closing zero, so dataSize must cover at least that
            // unit.
            const size_t capacity = size_t(column.dataSize) / sizeof(char16_t) - 1;
            size_t used = 0;
            if (text) {
                bool plain = true; // ASCII needs no decoding
                // A zero byte also ends the plain case, because the text has to be cut there and
                // only the decoding branch does that.
                for (unsigned long b = 0; b < length && plain; ++b)
                    plain = static_cast<unsigned char>(text[b]) < 0x80 && text[b] != 0;
                if (plain) {
                    used = std::min<size_t>(length, std::min<size_t>(capacity, size_t(column.size)));
                    for (size_t u = 0; u < used; ++u)
                        units[u] = static_cast<char16_t>(text[u]);
                } else {
                    const QString value = Decode(text, length);
                    // At most the declared number of characters.
                    qsizetype end = 0;
                    int characters = 0;
                    while (end < value.size() && characters < column.size) {
                        // A surrogate pair is two units but one character. Stepping over both at
                        // once keeps the cut at the column's width from splitting a pair.
                        end += (value.at(end).isHighSurrogate() && end + 1 < value.size()) ? 2 : 1;
                        ++characters;
                    }
                    qsizetype stop = 0; // the text ends at its first zero
                    while (stop < end && value.at(stop) != QChar(0))
                        ++stop;
                    used = std::min<size_t>(size_t(stop), capacity);
                    std::memcpy(units, value.constData(), used * sizeof(char16_t));
                }
            }
            // Fills everything behind the text, which ends the string and removes what an earlier
            // row left in a reused buffer.
            std::memset(units + used, 0, (capacity + 1 - used) * sizeof(char16_t));
            break;
        }
        }
    }
    return true;
}

// Returns whether the column holds a value. A string counts as empty when its first UTF-16 unit,
// two bytes, is zero; the other types always count as filled. A null target asks the question
// without copying.
bool GetColumnData(const ColumnLayout& column, const char* record, void* target)
{
    const char* data = record + column.offset;
    if (target)
        std::memcpy(target, data, size_t(column.dataSize));
    if (column.type == FieldType::String)
        return data[0] != 0 || data[1] != 0;
    return true;
}

// A null source clears the column to zero bytes, which GetColumnData reports as empty for a string
// and as a filled 0 for a number or date.
void SetColumnData(const ColumnLayout& column, char* record, const void* source)
{
    char* data = record + column.offset;
    if (source)
        std::memcpy(data, source, size_t(column.dataSize));
    else
        std::memset(data, 0, size_t(column.dataSize));
}

// The quotes are part of the result and the parts are padded with zeros: 5 March 2024 gives
// '2024-03-05', ready to be put into a statement.
QString SqlDateLiteral(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QStringLiteral("'%1-%2-%3'")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

} // namespace karvo
