/*
 * Takes a server table lock for the lifetime of a guard and holds message boxes back meanwhile. A
 * count shared by all guards goes up once the lock statement has succeeded and down just before
 * UNLOCK TABLES is sent. TellAfterUnlock looks at that count to run a message or queue it, and the
 * guard that brings it to zero empties the queue. A separate query tells whether given tables run
 * on InnoDB.
 */
#include "cashbook/tablelock.h"

#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/guard.h"

#include <vector>

namespace karvo {

namespace {
constexpr int kDeadlock = 1213;
// Four deadlocks are retried at once; the fifth, like any other server error on any attempt, goes
// to the caller.
constexpr int kLockAttempts = 5;

int g_locksHeld = 0;
std::vector<std::function<void()>>& KeptMessages()
{
    static std::vector<std::function<void()>> messages;
    return messages;
}

// Once the last lock has ended: what was said under it, in order.
void TellKeptMessages()
{
    if (g_locksHeld > 0)
        return;
    // The queue is emptied into a local list first: a message that takes and ends a lock itself
    // comes back here, and must neither repeat messages nor change the list being walked.
    std::vector<std::function<void()>> messages;
    messages.swap(KeptMessages());
    for (const std::function<void()>& message : messages)
        RunGuarded(message);
}
} // namespace

TableLock::TableLock(TUniSQLDatabase& database, const QString& lockStatement) : m_database(database)
{
    TUniSQLQuery lock;
    lock.SetDatabase(&m_database);
    lock.SetSQL(lockStatement.split(QStringLiteral("\n")));
    // A lock request chosen as a deadlock's victim holds nothing: it asks again.
    for (int attempt = 1;; ++attempt) {
        try {
            lock.ExecSQL();
            break;
        } catch (const DatabaseError& error) {
            if (error.serverCode() != kDeadlock || attempt == kLockAttempts)
                throw;
        }
    }
    m_held = true;
    ++g_locksHeld;
}

TableLock::~TableLock()
{
    if (!m_held)
        return;
    // An exception leaving a destructor during unwinding would end the program, so the unlock's
    // error stops here.
    try {
        Unlock();
    } catch (const KarvoError&) {
        // A failure already on its way out is the one to report.
    }
    TellKeptMessages();
}

void TableLock::Release()
{
    if (!m_held)
        return;
    // Also when the unlock fails: the lock is given up all the same.
    struct Tell {
        ~Tell() { TellKeptMessages(); }
    } tell;
    Unlock();
}

void TableLock::Unlock()
{
    // Flag and count change before the statement runs. If it throws, the destructor sees nothing
    // held and does not unlock or count down a second time.
    m_held = false;
    --g_locksHeld;
    TUniSQLQuery unlock;
    unlock.SetDatabase(&m_database);
    unlock.SetSQL({QStringLiteral("UNLOCK TABLES")});
    unlock.ExecSQL();
}

void TellAfterUnlock(std::function<void()> message)
{
    if (g_locksHeld > 0)
        KeptMessages().push_back(std::move(message));
    else
        message();
}

void TellAfterUnlock(const QString& text, int kind)
{
    TellAfterUnlock([text, kind] { ShowMessageKind(text, kind); });
}

QString VoucherLockStatement()
{
    return QStringLiteral("LOCK TABLE penztar WRITE,\n           pnzbeall WRITE;");
}

QString PartnerLockStatement() { return QStringLiteral("lock table partner write"); }

// Compares two counts with the length of the list. For two names, both on InnoDB, they are 2 and
// 2: true. With one on another engine they are 2 and 1, with one missing from the database 1 and
// 1: false. A name listed twice also gives false, as the server counts its table once.
bool TransactionalTables(TUniSQLDatabase& database, const QStringList& tables)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select count(*) MIND, sum(upper(engine) = 'INNODB') TRANZ from information_schema.tables"),
                  QStringLiteral("where table_schema = database() and lower(table_name) in (:PTABLAK)")});
    SqlFragment names;
    for (const QString& table : tables) {
        if (!names.Text().isEmpty())
            names.Append(",");
        names.AppendLiteral(table);
    }
    query.SetParamFragment(QStringLiteral("PTABLAK"), names);
    query.Open();
    const bool transactional = !query.IsEmpty() && query.Fields(0).AsInteger() == tables.size()
                               && query.Fields(1).AsInteger() == tables.size();
    query.Close();
    return transactional;
}

} // namespace karvo
