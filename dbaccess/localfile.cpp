/*
 * Sends one local file to the server for a LOAD DATA LOCAL INFILE statement, out of memory and
 * through callbacks given to the client library. LoadLocalFile reads and converts the file into an
 * Offer, and while an OfferScope lives the client library pulls the bytes with OfferInit and
 * OfferRead, or asks OfferError for the reason of a failure. The Offer is their shared state and
 * must outlive the statement. Sending is switched on for that statement and off again when the
 * scope ends, also when the statement raises an error.
 */
#include "dbaccess/localfile.h"

#include "dbaccess/sqldriver.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/errors.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace karvo {

namespace {

// What the handler serves: the bytes of the one file, for the one name.
struct Offer {
    QByteArray name;
    QByteArray bytes;
    qsizetype sent = 0;
    bool refused = false;
};

int OfferInit(void** state, const char* fileName, void* userData)
{
    auto* offer = static_cast<Offer*>(userData);
    *state = offer;
    offer->sent = 0;
    // The server picks the name it asks for, so it is compared byte for byte with the encoded
    // path; another name or null returns 1, and no byte is handed out.
    offer->refused = !fileName || offer->name != QByteArray(fileName);
    return offer->refused ? 1 : 0;
}

int OfferRead(void* state, char* buffer, unsigned int size)
{
    auto* offer = static_cast<Offer*>(state);
    // Hands out the next piece; 0 tells the client that the file is finished. With 10000 bytes and
    // a 4096-byte buffer the calls return 4096, 4096, 1808 and 0.
    const qsizetype count = std::min<qsizetype>(size, offer->bytes.size() - offer->sent);
    std::memcpy(buffer, offer->bytes.constData() + offer->sent, static_cast<size_t>(count));
    offer->sent += count;
    return static_cast<int>(count);
}

// Nothing to free: the Offer belongs to LoadLocalFile.
void OfferEnd(void*) {}

int OfferError(void* state, char* message, unsigned int size)
{
    const auto* offer = static_cast<const Offer*>(state);
    const char* text = offer && offer->refused ? "a szerver más fájlt kért" : "a fájl nem olvasható";
    if (size > 0)
        std::snprintf(message, size, "%s", text);
    return 2000;
}

void SetLocalFiles(const SqlConnection& connection, bool allowed)
{
    const unsigned int value = allowed ? 1 : 0;
    connection.client().options(connection.handle(), MYSQL_OPT_LOCAL_INFILE, &value);
}

// Allows the handler's file while it lives; refuses again at its end.
class OfferScope {
public:
    OfferScope(const SqlConnection& connection, Offer& offer) : m_connection(connection)
    {
        connection.client().set_local_infile_handler(connection.handle(), OfferInit, OfferRead, OfferEnd,
                                                     OfferError, &offer);
        SetLocalFiles(connection, true);
    }
    ~OfferScope() { SetLocalFiles(m_connection, false); }
    OfferScope(const OfferScope&) = delete;
    OfferScope& operator=(const OfferScope&) = delete;

private:
    const SqlConnection& m_connection;
};

long long WarningCount(TUniSQLDatabase& database)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select @@warning_count WARNINGS")});
    query.Open();
    const long long count = query.IsEmpty() ? 0 : query.Fields(0).AsInteger();
    query.Close();
    return count;
}

} // namespace

void RefuseLocalFiles(SqlConnection& connection) { SetLocalFiles(connection, false); }

LocalFileLoad LoadLocalFile(TUniSQLDatabase& database, const QString& path, const QString& table,
                            const QString& format)
{
    if (!database.Connected())
        database.SetConnected(true);
    SqlConnection& connection = *database.Handle();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("MySQL Error A fájl nem olvasható: %1").arg(path));
    Offer offer;
    offer.bytes = connection.Encode(FromCp1250(file.readAll()));
    file.close();
    offer.name = connection.Encode(path);
    // The bytes are sent as Encode made them: in the connection's own set
    // (a cp1250 company's columns would take latin1 bytes for other letters).
    const QString statement = QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE %2 CHARACTER SET %3 %4")
                                  .arg(SqlStringLiteral(path), table.toLower(), connection.CharacterSetName(), format);
    LocalFileLoad result;
    {
        OfferScope scope(connection, offer);
        connection.ExecuteDiscardingResults(statement);
        // Read before WarningCount runs, whose own query would replace the count.
        result.rows = connection.AffectedRows();
    }
    // Has to be the first statement after the load, since the server keeps the warnings of the
    // latest statement.
    result.warnings = WarningCount(database);
    return result;
}

} // namespace karvo
