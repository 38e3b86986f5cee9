// One whole process that opens the voucher table and walks it to the end,
// reading every field of every row as text: timed from outside by
// scripts/bench beside `mariadb --batch` of the same select. The database
// is named by KARVO_BENCH_DB, the server by the test environment.

#include "dbaccess/unisqltable.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace karvo;

QString Env(const char* name) { return qEnvironmentVariable(name); }

class WalkedDataset : public Tunisqldataset {
public:
    WalkedDataset(TUniSQLDatabase* db, const QString& sql)
    {
        SetDatabase(db);
        SetStatement({sql});
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TUniSQLDatabase db;
    db.SetHost(Env("KARVO_DB_HOST"));
    db.SetPort(Env("KARVO_DB_PORT"));
    db.SetUser(Env("KARVO_DB_USER"));
    db.Setpassword(Env("KARVO_DB_PASSWORD"));
    db.SetDatabasename(Env("KARVO_BENCH_DB"));
    db.SetConnected(true);
    WalkedDataset vouchers(&db, QStringLiteral("select * from penztar"));
    vouchers.Open();
    std::int64_t rows = 0;
    std::int64_t characters = 0;
    const int fields = vouchers.FieldCount();
    while (!vouchers.Eof()) {
        for (int i = 0; i < fields; ++i)
            characters += vouchers.Fields(i).AsString().size();
        vouchers.Next();
        ++rows;
    }
    vouchers.Close();
    // The count keeps the reads from being optimised away and shows the walk was whole.
    std::printf("rows %lld, characters %lld\n", static_cast<long long>(rows), static_cast<long long>(characters));
    return rows > 0 ? 0 : 1;
}
