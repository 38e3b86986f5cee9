#pragma once

#include "dbaccess/unisqltable.h"
#include "tests/support/testsupport.h"

#include <cstring>
#include <memory>

namespace karvo::test {

// A connection to the private test server, to `database`.
inline std::unique_ptr<TUniSQLDatabase> ConnectTo(const QString& database)
{
    const DbServerAccount& account = TestDbServer();
    auto db = std::make_unique<TUniSQLDatabase>();
    db->SetHost(account.host);
    db->SetPort(QString::number(account.port));
    db->SetUser(account.user);
    db->Setpassword(account.password);
    db->SetDatabasename(database);
    db->SetConnected(true);
    return db;
}

// The base dataset with its statement and overlay reachable from tests, and
// (when asked) writable the way the table dataset writes: posted records and
// deletions go to the overlay.
class SqlDataset : public Tunisqldataset {
public:
    explicit SqlDataset(TUniSQLDatabase* database, const QString& sql = {}, bool writable = false)
        : m_writable(writable)
    {
        SetDatabase(database);
        if (!sql.isEmpty())
            SetStatement(QStringList{sql});
    }
    using Tunisqldataset::SetStatement;
    using Tunisqldataset::OverlayCount;
    using Tunisqldataset::OverlayStore;
    using Tunisqldataset::OverlayDelete;
    using Tunisqldataset::CurrentRow;
    using Tunisqldataset::GetRecord;
    using Tunisqldataset::ActiveBuffer;
    using Tunisqldataset::InternalFirst;
    using Tunisqldataset::InternalLast;

    void SetCurrentRowForTest(int row) { InternalGotoBookmark(RowBookmark(row)); }
    static Bookmark RowBookmark(int row)
    {
        Bookmark b(8, '\0');
        std::memcpy(b.data(), &row, 4);
        return b;
    }

protected:
    bool GetCanModify() override { return m_writable; }
    void InternalPost() override
    {
        if (State() == DataSetState::Insert)
            SetRecordCount(RecordCount() + 1);
        OverlayStore(CurrentRow(), ActiveBuffer());
    }
    void InternalDelete() override { OverlayDelete(CurrentRow()); }

private:
    bool m_writable;
};

} // namespace karvo::test
