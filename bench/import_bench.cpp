// Importing a voucher file through the import dialog as the operator waits
// for it ("Megnyitás": the file scanned; "Beolvasás": the period deleted,
// every row read, checked and inserted under the voucher lock, the next
// numbers set, the voucher table refreshed) beside the server's own LOAD DATA
// LOCAL INFILE of the same file into the same empty table, the two in
// alternating rounds. Target: the dialog takes at most 3 times as long. Both
// must store the same rows.
// Rows: KARVO_BENCH_IMPORT_ROWS (default 100,000). scripts/bench creates the
// empty company database KARVO_BENCH_IMPORT_DB.

#include "bench/goal.h"
#include "cashbook/import.h"
#include "cashbook/penzdb.h"
#include "platform/application.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "tests/cashbook/company_helper.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kRounds = 5;
int g_rows = 100000;
QString g_file;

QString CompanyDb()
{
    return qEnvironmentVariable("KARVO_BENCH_IMPORT_DB");
}

void WriteImportFile(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the import file");
    QByteArray bytes;
    for (int i = 0; i < rows; ++i) {
        const bool expense = i % 3 == 0;
        bytes += ToCp1250(QStringLiteral("%1%2;E%3;%4;2024.%5.%6;Tükörfúrógép javítás "
                                         "%3;;;Árvíztűrő Partner %7;%8.%9\r\n")
                              .arg(QChar(expense ? u'K' : u'B'))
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


// What a side stored, row by row, in one line: the count, the sum and a
// checksum over the columns both sides fill, then its first row to show;
// the table is emptied again.
QString TakeStored(const char* side)
{
    const QString first = RunSql(QStringLiteral("select bizszam, datum, kibe, nev, szoveg1, "
                                                "osszeg1, osszeg, storno "
                                                "from penztar order by bizszam limit 1"))
                              .section(u'\n', 1, 1);
    const QStringList lines = RunSql(QStringLiteral("select count(*), sum(osszeg), count(distinct "
                                                    "bizszam), min(bizszam), max(bizszam), "
                                                    "sum(crc32(concat_ws('|', bizszam, datum, kibe, "
                                                    "nev, szoveg1, osszeg1, osszeg, "
                                                    "storno))) from penztar"))
                                  .split(u'\n');
    RunSql(QStringLiteral("delete from penztar"));
    const QString stored = lines.value(1);
    if (stored.section(u'\t', 0, 0).toInt() != g_rows || stored.section(u'\t', 2, 2).toInt() != g_rows)
        FailCheck(std::string(side) + " stored " + stored.toStdString() + " of " + std::to_string(g_rows) + " rows");
    return stored + QStringLiteral(" | ") + first;
}

double LoadDataLocalInfile()
{
    // The same rows into the same columns, the file's fields mapped as the
    // dialog maps them (a new company keeps the file's own numbers in front
    // of the first text).
    const QString load = QStringLiteral("delete from penztar where datum >= '20240101' and datum <= "
                                        "'20241231';"
                                        "LOAD DATA LOCAL INFILE '%1' INTO TABLE penztar CHARACTER SET cp1250 "
                                        "FIELDS TERMINATED BY ';' "
                                        "LINES TERMINATED BY '\\r\\n' (@f0, @f1, @f2, @f3, @f4, @f5, @f6, "
                                        "@f7, @f8) "
                                        "SET bizszam = replace(replace(@f0, 'K', '1'), 'B', '2'), datum = "
                                        "replace(@f3, '.', ''), kibe = @f2, "
                                        "nev = @f7, szoveg1 = concat(rpad(@f1, 12, ' '), @f4), osszeg1 = "
                                        "@f8, szoveg2 = '', osszeg2 = 0, szoveg3 = '', osszeg3 = 0, "
                                        "osszeg = @f8, tipus = '', pazon = '', tartalek = ' 0', storno = "
                                        "'N', foglalt = 0")
                             .arg(g_file);
    return SecondsOf([&] { RunSql(load, true); });
}

// What the operator waits for: the scan of the chosen file, then the import.
double DialogImport()
{
    SetScriptedAnswerer([](const MessageBoxRequest&) { return YesButton; });
    TfrmImport dialog;
    dialog.show();
    dialog.edtImpFile->setText(g_file);
    const double seconds = SecondsOf([&] {
        dialog.bbnMegnyit->click();
        dialog.bbnBeolvOk->click();
    });
    SetScriptedAnswerer({});
    return seconds;
}

void CompareInRounds()
{
    std::vector<double> dialogSeconds, loadSeconds, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double load = LoadDataLocalInfile();
        const QString loaded = TakeStored("LOAD DATA");
        const double dialog = DialogImport();
        const QString imported = TakeStored("the dialog");
        if (imported != loaded)
            FailCheck("the dialog stored " + imported.toStdString() + ", LOAD DATA " + loaded.toStdString());
        loadSeconds.push_back(load);
        dialogSeconds.push_back(dialog);
        ratios.push_back(dialog / load);
    }
    const std::string details = Format("dialog %.3f s, LOAD DATA LOCAL INFILE %.3f s for %d rows; "
                                       "medians of %d alternating rounds; "
                                       "stored rows checked equal",
                                       Median(dialogSeconds), Median(loadSeconds), g_rows, kRounds);
    PrintGoal("import (scan and import) beside LOAD DATA LOCAL INFILE", Median(ratios), Target::AtMost, 3.0, details);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    if (const int rows = qEnvironmentVariableIntValue("KARVO_BENCH_IMPORT_ROWS"); rows > 0)
        g_rows = rows;
    // The data module makes the company's tables and stays for both runs.
    const karvo::test::CompanyScope company(CompanyDb());
    g_file = QStringLiteral(KARVO_TEST_TMP "/import_bench.csv");
    WriteImportFile(g_file, g_rows);
    CompareInRounds();
    QFile::remove(g_file);
    return 0;
}
