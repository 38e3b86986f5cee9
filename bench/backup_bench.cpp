// Backup and restore of a company through the real dialogs ("Mentés" and
// "Töltés" with the file dialog and the boxes answered), beside
// `mariadb-dump | zip -9` and `unzip -p | mariadb` of the same data in the
// same run. Target: each dialog takes at most 1.5 times as long.
// scripts/bench creates the empty company database KARVO_BENCH_BACKUP_DB;
// KARVO_BENCH_BACKUP_VOUCHERS sets the number of vouchers (1,000,000).

#include "cashbook/backup.h"
#include "cashbook/penzdb.h"
#include "cashbook/restore.h"
#include "dbaccess/sqldump.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "tests/cashbook/company_helper.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

using namespace karvo;

// Seconds of the latest run of each side, written by the four benchmarks and read by main once
// they have finished. A side that did not run stays at 0.
double g_backup = 0, g_dumpZip = 0, g_restore = 0, g_unzipLoad = 0;
QString g_folder; // ends with "/"

QString CompanyDb() { return qEnvironmentVariable("KARVO_BENCH_BACKUP_DB"); }
// An unset, unreadable, zero or negative value gives the default of 1,000,000.
int Vouchers() { return qEnvironmentVariableIntValue("KARVO_BENCH_BACKUP_VOUCHERS") > 0 ? qEnvironmentVariableIntValue("KARVO_BENCH_BACKUP_VOUCHERS") : 1000000; }
QString ClientConfig() { return qEnvironmentVariable("KARVO_TEST_DB_CNF"); }

// Wall time of one call. The steady clock is not moved by changes to the system time.
template <class F>
double Seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Presses "&Start" of the first dialog of type Form that has its archive name.
template <class Form>
void StartWhenPrepared()
{
    // The timer can fire only once an event loop runs, so this is called just before the dialog is
    // opened and the press happens inside the dialog's own loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<Form*>(window);
            if (form && form->isVisible() && !form->ZipNameLabel->text().isEmpty() && form->BtnOK->isEnabled()) {
                // The timer is stopped before the click because the click runs the dialog's work
                // at once, and an event loop entered there could tick again and press a second
                // time. deleteLater is used since this code runs in the timer's own signal.
                timer->deleteLater();
                timer->stop();
                form->BtnOK->click();
                return;
            }
        }
    });
    timer->start();
}

// The commands contain pipes, so a shell has to run them; callers quote each path and name that
// they insert.
int Shell(const QString& command)
{
    return RunProgramAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

// Makes all vouchers in one statement on the server. For i = 4 the row has number 0000000004, date
// 20240105, Bevétel, Partner 4 and amounts 4.5 and 4 with the sum 8.5. The insert names no
// columns, so the values must stay in the column order of penztar.
void Fill()
{
    TUniSQLQuery fill;
    fill.SetDatabase(&frmPenzDb->dbLodrim);
    // The recursion takes one step per voucher, so the session's limit has to lie above the
    // voucher count. Days are taken MOD 366, and as 2024 is a leap year every date stays in that
    // year.
    fill.SetSQL({QStringLiteral("SET SESSION max_recursive_iterations = 100000000;"),
                 QStringLiteral("INSERT INTO penztar WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                "i < %1) SELECT LPAD(i, 10, '0'), DATE_FORMAT('2024-01-01' + INTERVAL (i MOD 366) DAY, "
                                "'%Y%m%d'), IF(i MOD 3 = 0, 'Kiadás', 'Bevétel'), CONCAT('Árvíztűrő Partner ', i MOD 500), "
                                "CONCAT('Tükörfúrógép javítás ', i), (i MOD 9973) + 0.5, 'második sor', i MOD 100, '', 0, "
                                "(i MOD 9973) + 0.5 + (i MOD 100), '', LPAD(i MOD 500, 8, '0'), ' 1', 'N', 0, '', 'HUF' "
                                "FROM n;")
                     .arg(Vouchers())});
    fill.ExecSQL();
}

void DialogBackup(benchmark::State& state)
{
    bool done = false;
    // The success message sets done for good; boxes shown before it go to stderr, so a failed run
    // leaves its reason there. The lambda refers to the local done and must be removed before this
    // function returns.
    SetScriptedAnswerer([&done](const MessageBoxRequest& box) {
        done = done || box.text == QStringLiteral("Mentés elkészült.");
        if (!done)
            std::fprintf(stderr, "%s: %s\n", qPrintable(box.caption), qPrintable(box.text));
        return box.defaultButton;
    });
    // Always picks dialog.zip, the same name DialogRestore picks later.
    SetScriptedFileChooser([](const FileDialogRequest&, QString& chosen) {
        chosen = g_folder + QStringLiteral("dialog.zip");
        return true;
    });
    for (auto _ : state) {
        StartWhenPrepared<TFormBackup>();
        g_backup = Seconds([] { RunBackup(&frmPenzDb->dbLodrim, QStringLiteral("bench"), QStringLiteral("Bench Kft.")); });
    }
    SetScriptedFileChooser({});
    SetScriptedAnswerer({});
    // The measured time alone does not tell success; only the closing message does.
    if (!done)
        state.SkipWithError("the dialog made no backup");
}

void DumpPipedToZip(benchmark::State& state)
{
    // The client accepts --defaults-extra-file only as its first option. --add-drop-table lets the
    // later load replace tables that still hold the vouchers, and the final "-" makes zip read
    // standard input.
    const QString command = ShellQuoted(FindToolProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")})) +
                            QStringLiteral(" --defaults-extra-file=") + ShellQuoted(ClientConfig()) +
                            QStringLiteral(" --add-drop-table ") + ShellQuoted(CompanyDb()) + QStringLiteral(" | zip -9 -q ") +
                            ShellQuoted(g_folder + QStringLiteral("pipe.zip")) + QStringLiteral(" -");
    for (auto _ : state) {
        // zip would update an existing archive instead of starting a new one, so the old file goes
        // first, outside the timed part.
        QFile::remove(g_folder + QStringLiteral("pipe.zip"));
        g_dumpZip = Seconds([&] {
            if (Shell(command) != 0)
                state.SkipWithError("mariadb-dump | zip failed");
        });
    }
}

// Loads dialog.zip back into the database it came from, so DialogBackup must have run before.
// Scripted answers and the done flag work as they do there.
void DialogRestore(benchmark::State& state)
{
    SetScriptedFileChooser([](const FileDialogRequest&, QString& chosen) {
        chosen = g_folder + QStringLiteral("dialog.zip");
        return true;
    });
    bool done = false;
    SetScriptedAnswerer([&done](const MessageBoxRequest& box) {
        done = done || box.text == QStringLiteral("Visszatöltés kész.");
        if (!done)
            std::fprintf(stderr, "%s: %s\n", qPrintable(box.caption), qPrintable(box.text));
        return box.defaultButton;
    });
    for (auto _ : state) {
        StartWhenPrepared<TFormRestore>();
        g_restore = Seconds([] { RunRestore(&frmPenzDb->dbLodrim, QStringLiteral("bench"), QStringLiteral("Bench Kft.")); });
    }
    SetScriptedFileChooser({});
    SetScriptedAnswerer({});
    if (!done)
        state.SkipWithError("the restore did not finish");
}

// Needs pipe.zip from DumpPipedToZip. unzip -p sends the dump to standard output, so no unpacked
// copy is written to disk.
void UnzipPipedToClient(benchmark::State& state)
{
    const QString command = QStringLiteral("unzip -p ") + ShellQuoted(g_folder + QStringLiteral("pipe.zip")) + QStringLiteral(" | ") +
                            ShellQuoted(FindToolProgram({QStringLiteral("mariadb"), QStringLiteral("mysql")})) +
                            QStringLiteral(" --defaults-extra-file=") + ShellQuoted(ClientConfig()) + u' ' +
                            ShellQuoted(CompanyDb());
    for (auto _ : state) {
        g_unzipLoad = Seconds([&] {
            if (Shell(command) != 0)
                state.SkipWithError("unzip | mariadb failed");
        });
    }
}

// Benchmarks run in the order of registration, and both restores depend on it because they read
// the archives made by the first two. One iteration each keeps a run over a million vouchers
// bearable. Real time is needed since much of the work is done by the server and by child
// processes, whose CPU time is not counted here.
BENCHMARK(DialogBackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DumpPipedToZip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DialogRestore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnzipPipedToClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    benchmark::Initialize(&argc, argv);
    // Holds both archives, which can be large, below the current folder; it is deleted when main
    // returns.
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/backup-bench-XXXXXX"));
    g_folder = folder.path() + u'/';
    // Fill and both dialogs use frmPenzDb, so the company scope opens before them and lasts to the
    // end of main.
    const karvo::test::CompanyScope company(CompanyDb());
    Fill();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With 12 s for the dialog and 10 s for the pipe the ratio is 1.20. A pipe that was not timed
    // gives 0.00 instead of a division by zero.
    std::printf("vouchers %d: backup %.2f s, mariadb-dump | zip -9 %.2f s, ratio %.2f (target at most 1.50)\n",
                Vouchers(), g_backup, g_dumpZip, g_dumpZip > 0 ? g_backup / g_dumpZip : 0.0);
    std::printf("vouchers %d: restore %.2f s, unzip -p | mariadb %.2f s, ratio %.2f (target at most 1.50)\n",
                Vouchers(), g_restore, g_unzipLoad, g_unzipLoad > 0 ? g_restore / g_unzipLoad : 0.0);
    return 0;
}
