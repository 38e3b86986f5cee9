#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace karvo {

class TUniSQLDatabase;

// A table lock of the company connection for the guard's lifetime: the
// constructor runs the lock statement, the end of the guard always runs
// "UNLOCK TABLES" (also when a statement inside failed).
//
// No box is shown while a lock is held: every other copy's read of the
// locked tables would wait for the operator. Check first, then lock; what a
// locked step still has to say goes through TellAfterUnlock.
class TableLock {
public:
    TableLock(TUniSQLDatabase& database, const QString& lockStatement);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // Unlocks now; raises the server's error when the unlock fails. The
    // messages kept meanwhile are shown once no lock is held.
    void Release();

private:
    void Unlock();

    TUniSQLDatabase& m_database;
    bool m_held = false;
};

// Shows `message` (a box) at once when no table lock is held, else keeps it
// until the last lock has ended.
void TellAfterUnlock(std::function<void()> message);
// The same for a message box of the message services (ShowMessageKind).
void TellAfterUnlock(const QString& text, int kind);

// The statements of the voucher store: penztar and pnzbeall together, and
// partner alone while an automatic partner is drawn.
QString VoucherLockStatement();
QString PartnerLockStatement();

// Whether every one of `tables` (lower-case names of the company database)
// keeps its changes in transactions.
bool TransactionalTables(TUniSQLDatabase& database, const QStringList& tables);

} // namespace karvo
