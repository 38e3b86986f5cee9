// Importing a voucher file through the import dialog ("Beolvasás": the
// period deleted, every row read, checked and inserted under the voucher
// lock, the next numbers set, the voucher table refreshed) beside the
// server's own LOAD DATA LOCAL INFILE of the same file into the same empty
// table, in the same run. Target: the dialog takes at most 3 times as long.
// Rows: KARVO_BENCH_IMPORT_ROWS (default 100,000). scripts/bench creates the
// empty company database KARVO_BENCH_IMPORT_DB.

#include "cashbook/import.h"
#include "cashbook/penzdb.h"
#include "platform/application.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "tests/cashbook/company_helper.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <chrono>
#include <cstdio>

namespace {

using namespace karvo;

double g_importSeconds = 0;
double g_loadSeconds = 0;
int g_rows = 100000;
QString g_file;

QString CompanyDb() { return qEnvironmentVariable("KARVO_BENCH_IMPORT_DB"); }

void WriteImportFile(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the import file");
    QByteArray bytes;
    for (int i = 0; i < rows; ++i) {
        const bool expense = i % 3 == 0;
        bytes += ToCp1250(QStringLiteral("%1%2;E%3;%4;2024.%5.%6;Tükörfúrógép javítás %3;;;Árvíztűrő Partner %7;%8.%9\r\n")
                              .arg(expense ? u'B' : u'K')
                              .arg(i, 6, 10, QLatin1Char('0'))
                              .arg(i)
                              .arg(expense ? QStringLiteral("Kiadás") : QStringLiteral("Bevétel"))
                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                              .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                              .arg(i % 500)
                              .arg(i % 9973)
                              .arg(i % 100, 2, 10, QLatin1Char('0')));
        if (bytes.size() > (1 << 20)) {
            file.write(bytes);
            bytes.clear();
        }
    }
    file.write(bytes);
}

// The client's output: tab-separated rows.
QString RunSql(const QString& sql, bool localInfile = false)
{
    QStringList arguments{QStringLiteral("--defaults-extra-file=") + qEnvironmentVariable("KARVO_TEST_DB_CNF")};
    if (localInfile)
        arguments << QStringLiteral("--local-infile=1");
    arguments << CompanyDb() << QStringLiteral("-e") << sql;
    QProcess client;
    client.start(QStringLiteral("mariadb"), arguments);
    if (!client.waitForFinished(600000) || client.exitCode() != 0)
        throw std::runtime_error(client.readAllStandardError().toStdString());
    return QString::fromUtf8(client.readAllStandardOutput());
}

// Both sides must have stored every row.
void CheckStored(const char* side)
{
    const QString count = RunSql(QStringLiteral("select count(*) from penztar")).split(u'\n').value(1);
    if (count.toInt() != g_rows)
        throw std::runtime_error(std::string(side) + " stored " + count.toStdString() + " rows");
}

void DialogImport(benchmark::State& state)
{
    SetScriptedAnswerer([](const MessageBoxRequest&) { return YesButton; });
    TfrmImport dialog;
    dialog.show();
    dialog.edtImpFile->setText(g_file);
    dialog.bbnMegnyit->click();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dialog.bbnBeolvOk->click();
        g_importSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetScriptedAnswerer({});
    CheckStored("the dialog");
    RunSql(QStringLiteral("delete from penztar"));
}

void LoadDataLocalInfile(benchmark::State& state)
{
    // The same rows into the same columns, the file's fields mapped as the dialog maps them.
    const QString load = QStringLiteral(
        "delete from penztar where datum >= '20240101' and datum <= '20241231';"
        "LOAD DATA LOCAL INFILE '%1' INTO TABLE penztar CHARACTER SET cp1250 FIELDS TERMINATED BY ';' "
        "LINES TERMINATED BY '\\r\\n' (@f0, @f1, @f2, @f3, @f4, @f5, @f6, @f7, @f8) "
        "SET bizszam = replace(replace(@f0, 'K', '1'), 'B', '2'), datum = replace(@f3, '.', ''), kibe = @f2, "
        "nev = @f7, szoveg1 = @f4, osszeg1 = @f8, szoveg2 = '', osszeg2 = 0, szoveg3 = '', osszeg3 = 0, "
        "osszeg = @f8, tipus = '', pazon = '', tartalek = ' 0', storno = 'N', foglalt = 0")
                             .arg(g_file);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RunSql(load, true);
        g_loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    CheckStored("LOAD DATA");
    RunSql(QStringLiteral("delete from penztar"));
}

BENCHMARK(LoadDataLocalInfile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogImport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    benchmark::Initialize(&argc, argv);
    if (const int rows = qEnvironmentVariableIntValue("KARVO_BENCH_IMPORT_ROWS"); rows > 0)
        g_rows = rows;
    // The data module makes the company's tables and stays for both runs.
    const karvo::test::CompanyScope company(CompanyDb());
    g_file = QStringLiteral(KARVO_TEST_TMP "/import_bench.csv");
    WriteImportFile(g_file, g_rows);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(g_file);
    if (g_loadSeconds > 0 && g_importSeconds > 0)
        std::printf("import rows %d: dialog %.3f s, LOAD DATA LOCAL INFILE %.3f s, ratio %.2f (target at most 3.00)\n",
                    g_rows, g_importSeconds, g_loadSeconds, g_importSeconds / g_loadSeconds);
    return 0;
}
