/*
 * Runs SQL statements one at a time on a single server connection and replaces that connection
 * when the server has dropped it. Each statement goes through Execute, which traces it, checks the
 * guard state, runs it and, on success, records whether it opened or ended a lock or transaction.
 * That record decides what a lost connection means: outside a guard the session can be renewed,
 * inside one the work must fail until the guard is given up. Open must have succeeded first, since
 * renewal reuses the settings it stored.
 */
#include "dbaccess/sqlsession.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>

#include <string_view>

namespace karvo {
namespace {

// Its length is also used to cut the prefix off a driver's message before that text is put inside
// another one, so the prefix appears once.
const QString kErrorPrefix = QStringLiteral("MySQL Error ");
const QString kLockLostText = QStringLiteral(
    "Megszakadt a kapcsolat az adatbázis-kiszolgálóval a táblák zárolása alatt. A zárolás elveszett, a "
    "művelet nem fejeződött be, a tárolás nem történt meg.");
// Renew reuses the part before the first comma, so a rewording must keep a comma after a clause
// that can stand alone.
const QString kLostText = QStringLiteral(
    "Megszakadt a kapcsolat az adatbázis-kiszolgálóval, ezért nem tudható, hogy a művelet végrehajtódott-e.");

// What a statement does to the session's guards (table locks, open
// transactions), which a new session would silently lack.
enum class GuardStep { None, Lock, Unlock, Begin, Commit, Rollback };

// Whether the statement may be a lock or transaction step: the first three
// characters other than blanks are those of one of the step's words. Every
// select, insert and update is passed over without copying it whole.
bool MayBeGuardStep(const QString& statement)
{
    char start[3];
    int found = 0;
    for (const QChar c : statement) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7F)
            return true; // upper-cased in full below, as it stands
        start[found++] = char(QChar::toUpper(c.unicode()));
        if (found == 3)
            break;
    }
    // Too short to decide, so the full reading does. A wrong true costs only time, while a wrong
    // false would leave a guard unrecorded.
    if (found < 3)
        return true;
    const std::string_view word(start, 3);
    for (const std::string_view step : {"LOC", "UNL", "STA", "BEG", "COM", "ROL", "SET"})
        if (word == step)
            return true;
    return false;
}

// Reads the statement in upper case with runs of blanks collapsed and end semicolons removed. The
// compact form drops the remaining blanks, so "set autocommit = 0;" becomes "SETAUTOCOMMIT=0" and
// counts as Begin.
GuardStep GuardStepOf(const QString& statement)
{
    if (!MayBeGuardStep(statement))
        return GuardStep::None;
    QString text = statement.simplified().toUpper();
    while (text.endsWith(u';'))
        text.chop(1);
    const QString compact = QString(text).remove(u' ');
    if (text.startsWith(QStringLiteral("LOCK TABLE")))
        return GuardStep::Lock;
    if (text.startsWith(QStringLiteral("UNLOCK TABLE")))
        return GuardStep::Unlock;
    if (text.startsWith(QStringLiteral("START TRANSACTION")) || text == u"BEGIN" || text == u"BEGIN WORK"
        || compact == u"SETAUTOCOMMIT=0" || compact == u"SETSESSIONAUTOCOMMIT=0")
        return GuardStep::Begin;
    if (text.startsWith(QStringLiteral("COMMIT")))
        return GuardStep::Commit;
    if (text.startsWith(QStringLiteral("ROLLBACK")) || compact == u"SETAUTOCOMMIT=1"
        || compact == u"SETSESSIONAUTOCOMMIT=1")
        return GuardStep::Rollback;
    return GuardStep::None;
}

} // namespace

QString NoConnectionText()
{
    return kErrorPrefix + QStringLiteral("Nincs kapcsolat az adatbázis-kiszolgálóval");
}

void SqlSession::Open(const ConnectParameters& parameters)
{
    Close();
    m_connection = SqlConnection::Connect(parameters);
    // Stored only after the connection succeeded, so a failed Open leaves the earlier settings in
    // place.
    m_parameters = parameters;
}

void SqlSession::Close()
{
    m_lockHeld = false;
    m_transactionOpen = false;
    m_guardLost = false;
    m_connection.reset();
}

// Leaves the guard flags alone, because Execute calls it only when no guard is in force.
void SqlSession::Renew()
{
    std::unique_ptr<SqlConnection> fresh;
    try {
        fresh = SqlConnection::Connect(m_parameters);
    } catch (const DatabaseError& error) {
        // The dropped session stays, so the next statement tries again.
        throw DatabaseError(kErrorPrefix + kLostText.section(u',', 0, 0)
                                + QStringLiteral(", és az újrakapcsolódás sem sikerült: ")
                                + error.message().mid(kErrorPrefix.size()),
                            error.serverCode());
    }
    m_connection = std::move(fresh);
    ++m_renewals;
}

// Called only after the server accepted the statement, so a refused LOCK TABLES does not count as
// a held lock.
void SqlSession::NoteGuardStatement(const QString& statement)
{
    switch (GuardStepOf(statement)) {
    case GuardStep::Lock: m_lockHeld = true; break;
    case GuardStep::Unlock: m_lockHeld = false; break;
    case GuardStep::Begin: m_transactionOpen = true; break;
    case GuardStep::Commit:
    case GuardStep::Rollback: m_transactionOpen = false; break;
    case GuardStep::None: break;
    }
}

void SqlSession::Trace(const QString& statement)
{
    if (!m_traceSwitch.Present())
        return;
    // Truncated on each call, so the file holds just the latest statement, even one that then
    // fails.
    QFile file(ResolvePath(QStringLiteral("teszt.sql")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // the trace never stops a statement
    file.write(ToCp1250(statement) + "\r\n");
}

SqlConnection& SqlSession::Execute(const QString& statement, bool repeatable, const std::function<void()>& renewed)
{
    Trace(statement);
    if (m_guardLost) {
        // The server ended the lock and the transaction with the session:
        // giving them up is done; everything else of the guarded work fails,
        // a commit above all.
        const GuardStep step = GuardStepOf(statement);
        if (step == GuardStep::Unlock)
            m_lockHeld = false;
        else if (step == GuardStep::Rollback)
            m_transactionOpen = false;
        else
            throw DatabaseError(kErrorPrefix + kLockLostText, kServerLostError);
        // With both a lock and a transaction lost, UNLOCK TABLES alone keeps the state lost; the
        // ROLLBACK after it clears it. Neither is sent to the server.
        m_guardLost = m_lockHeld || m_transactionOpen;
        if (!m_connection)
            throw DatabaseError(NoConnectionText());
        return *m_connection;
    }
    if (!m_connection)
        throw DatabaseError(NoConnectionText());
    auto renew = [&] {
        Renew();
        if (renewed)
            renewed();
    };
    if (!InGuard() && m_connection->Dropped())
        renew();
    // Ends by the second attempt at the latest: a first loss of a repeatable statement renews and
    // loops, a second one throws.
    for (int attempt = 1;; ++attempt) {
        if (m_connection->Execute(statement)) {
            NoteGuardStatement(statement);
            return *m_connection;
        }
        const int code = m_connection->ErrorCode();
        const QString text = m_connection->ErrorText();
        if (!IsConnectionLostCode(code))
            throw DatabaseError(text, code);
        if (InGuard()) {
            // The lock and transaction flags stay set, so InGuard remains true and no renewal can
            // slip in before the caller gives them up.
            m_guardLost = true;
            throw DatabaseError(kErrorPrefix + kLockLostText + QStringLiteral(" (") + text.mid(kErrorPrefix.size())
                                    + u')',
                                code);
        }
        // A write may have taken effect before the connection broke, so running it again could
        // apply it twice.
        if (!repeatable || attempt > 1)
            throw DatabaseError(kErrorPrefix + kLostText + QStringLiteral(" (") + text.mid(kErrorPrefix.size())
                                    + u')',
                                code);
        renew();
    }
}

} // namespace karvo
