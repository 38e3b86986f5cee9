// Opening the voucher table and walking it to the end, every field of every
// row read as text, beside the server's own command-line client reading the
// same table. scripts/bench fills the table and passes the database in
// KARVO_BENCH_DB.

#include "dbaccess/unisqltable.h"

#include <benchmark/benchmark.h>

#include <QProcess>

namespace {

using namespace karvo;

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Gives the dataset its database and its single SQL line on construction, leaving only Open to the
// caller.
class BenchDataset : public Tunisqldataset {
public:
    BenchDataset(TUniSQLDatabase* db, const QString& sql)
    {
        SetDatabase(db);
        SetStatement({sql});
    }
};

void ClientBatch(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration pays for a new process and a new connection. The rows go to the null
        // device, so no reader on this side slows the client.
        QProcess client;
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--defaults-extra-file=") + Env("KARVO_TEST_DB_CNF"),
                      QStringLiteral("--batch"), QStringLiteral("-e"), QStringLiteral("select * from penztar"),
                      Env("KARVO_BENCH_DB")});
        // waitForFinished is also false when the program could not be started or needs more than
        // 120 seconds.
        if (!client.waitForFinished(120000) || client.exitCode() != 0) {
            state.SkipWithError("the mariadb client failed");
            return;
        }
    }
}

void OpenAndWalk(benchmark::State& state)
{
    TUniSQLDatabase db;
    db.SetHost(Env("KARVO_DB_HOST"));
    db.SetPort(Env("KARVO_DB_PORT"));
    db.SetUser(Env("KARVO_DB_USER"));
    db.Setpassword(Env("KARVO_DB_PASSWORD"));
    db.SetDatabasename(Env("KARVO_BENCH_DB"));
    // Connecting happens once, outside the timed loop; the loop covers opening the query, walking
    // it and closing it.
    db.SetConnected(true);
    std::int64_t rows = 0;
    for (auto _ : state) {
        BenchDataset vouchers(&db, QStringLiteral("select * from penztar"));
        vouchers.Open();
        const int fields = vouchers.FieldCount();
        while (!vouchers.Eof()) {
            // DoNotOptimize keeps the compiler from dropping the text, which nothing else uses.
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(vouchers.Fields(i).AsString());
            vouchers.Next();
            ++rows;
        }
        vouchers.Close();
    }
    // rows adds up over all iterations and kAvgIterations divides it again: three walks of 1,000
    // rows show 1,000.
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

// Real time counts the waiting for the client process and the server, which this process's CPU
// time would leave out.
BENCHMARK(ClientBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(OpenAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
