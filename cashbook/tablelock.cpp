#include "cashbook/tablelock.h"

#include "dbaccess/unisqltable.h"
#include "platform/errors.h"

namespace karvo {

namespace {
constexpr int kDeadlock = 1213;
constexpr int kLockAttempts = 5;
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
}

TableLock::~TableLock()
{
    if (!m_held)
        return;
    try {
        Unlock();
    } catch (const KarvoError&) {
        // A failure already on its way out is the one to report.
    }
}

void TableLock::Release()
{
    if (m_held)
        Unlock();
}

void TableLock::Unlock()
{
    m_held = false;
    TUniSQLQuery unlock;
    unlock.SetDatabase(&m_database);
    unlock.SetSQL({QStringLiteral("UNLOCK TABLES")});
    unlock.ExecSQL();
}

QString VoucherLockStatement()
{
    return QStringLiteral("LOCK TABLE penztar WRITE,\n           pnzbeall WRITE;");
}

QString PartnerLockStatement() { return QStringLiteral("lock table partner write"); }

} // namespace karvo
