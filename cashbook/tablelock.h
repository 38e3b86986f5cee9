#pragma once

#include <QString>

namespace karvo {

class TUniSQLDatabase;

// A table lock of the company connection for the guard's lifetime: the
// constructor runs the lock statement, the end of the guard always runs
// "UNLOCK TABLES" (also when a statement inside failed).
class TableLock {
public:
    TableLock(TUniSQLDatabase& database, const QString& lockStatement);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // Unlocks now; raises the server's error when the unlock fails.
    void Release();

private:
    void Unlock();

    TUniSQLDatabase& m_database;
    bool m_held = false;
};

// The statements of the voucher store: penztar and pnzbeall together, and
// partner alone while an automatic partner is drawn.
QString VoucherLockStatement();
QString PartnerLockStatement();

} // namespace karvo
