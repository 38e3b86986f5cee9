// Backup and restore of a company through the real dialogs ("Mentés" and
// "Töltés" with the file dialog and the boxes answered), beside
// `mariadb-dump | zip -9` and `unzip -p | mariadb` of the same data in the
// same run, the four in alternating rounds. Target: each dialog takes at
// most 1.5 times as long. Every restore must bring back the rows backed up.
// scripts/bench creates the empty company database KARVO_BENCH_BACKUP_DB;
// KARVO_BENCH_BACKUP_VOUCHERS sets the number of vouchers (1,000,000).

#include "bench/goal.h"
#include "cashbook/backup.h"
#include "cashbook/penzdb.h"
#include "cashbook/restore.h"
#include "dbaccess/sqldump.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "tests/cashbook/company_helper.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kRounds = 3;
// Set in main before the first dialog runs; the file chooser script and both pipelines append
// their file names to it.
QString g_folder; // ends with "/"

QString CompanyDb()
{
    return qEnvironmentVariable("KARVO_BENCH_BACKUP_DB");
}
// Zero, a negative number or text that is no number gives 1,000,000, since Qt reads what it cannot
// parse as 0.
int Vouchers()
{
    return qEnvironmentVariableIntValue("KARVO_BENCH_BACKUP_VOUCHERS") > 0
               ? qEnvironmentVariableIntValue("KARVO_BENCH_BACKUP_VOUCHERS")
               : 1000000;
}
QString ClientConfig()
{
    return qEnvironmentVariable("KARVO_TEST_DB_CNF");
}


// Presses "&Start" of the first dialog of type Form that has its archive name.
template <class Form> void StartWhenPrepared()
{
    // Has to exist before the dialog opens: it can fire only inside the event loop that runs while
    // the dialog is up. The few milliseconds between a prepared form and the click count in the
    // measured time.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<Form*>(window);
            if (form && form->isVisible() && !form->ZipNameLabel->text().isEmpty() && form->BtnOK->isEnabled()) {
                timer->deleteLater();
                // Stopped before the click, because events handled during the click could let the
                // timer fire again and press the button twice. deleteLater only takes effect after
                // this handler has returned.
                timer->stop();
                form->BtnOK->click();
                return;
            }
        }
    });
    timer->start();
}

int Shell(const QString& command)
{
    return RunProgramAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

// The server makes the rows itself. Voucher 1 gets number 0000000001, date 20240102, 'Bevétel',
// partner 1 and the amounts 1.5 and 1 with the total 2.5; every third voucher is a 'Kiadás'. The
// INSERT names no columns, so the values must keep the order of the table's columns.
void Fill()
{
    TUniSQLQuery fill;
    fill.SetDatabase(&frmPenzDb->dbLodrim);
    // The recursion adds one row per iteration, so the session's limit has to exceed the number of
    // vouchers, or the series would end early. The % signs of DATE_FORMAT survive arg(), which
    // replaces only numbered markers.
    fill.SetSQL({QStringLiteral("SET SESSION max_recursive_iterations = 100000000;"),
                 QStringLiteral("INSERT INTO penztar WITH RECURSIVE n (i) AS (SELECT 1 "
                                "UNION ALL SELECT i + 1 FROM n WHERE "
                                "i < %1) SELECT LPAD(i, 10, '0'), "
                                "DATE_FORMAT('2024-01-01' + INTERVAL (i MOD 366) DAY, "
                                "'%Y%m%d'), IF(i MOD 3 = 0, 'Kiadás', 'Bevétel'), "
                                "CONCAT('Árvíztűrő Partner ', i MOD 500), "
                                "CONCAT('Tükörfúrógép javítás ', i), (i MOD 9973) + 0.5, "
                                "'második sor', i MOD 100, '', 0, "
                                "(i MOD 9973) + 0.5 + (i MOD 100), '', LPAD(i MOD 500, "
                                "8, '0'), ' 1', 'N', 0, '', 'HUF' "
                                "FROM n;")
                     .arg(Vouchers())});
    fill.ExecSQL();
}

// The vouchers as they stand: count and a checksum over every column.
QString StoredVouchers()
{
    TUniSQLQuery sum;
    sum.SetDatabase(&frmPenzDb->dbLodrim);
    // A sum of row checksums does not depend on the order in which the server reads the rows, so a
    // restored table compares equal however its rows lie. The separator keeps 'ab', 'c' apart from
    // 'a', 'bc'.
    sum.SetSQL({QStringLiteral("select count(*), sum(crc32(concat_ws('|', "
                               "bizszam, datum, kibe, nev, szoveg1, osszeg1, "
                               "szoveg2, osszeg2, szoveg3, osszeg3, osszeg, "
                               "tipus, pazon, tartalek, storno, foglalt, "
                               "azonnalnyomtat, penznem))) from penztar")});
    sum.Open();
    const QString stored = sum.Fields(0).AsString() + u'/' + sum.Fields(1).AsString();
    sum.Close();
    return stored;
}

// The boxes answered with their default; true once `finished` was said.
class DialogBoxes {
public:
    // Both scripts stay installed until the destructor takes them out, and the first one holds
    // `this`, so the object must outlive the dialog and must not be copied or moved.
    explicit DialogBoxes(const QString& finished)
    {
        SetScriptedAnswerer([this, finished](const MessageBoxRequest& box) {
            // Once true it stays true, so boxes shown after the finishing one change nothing. What
            // was said before it is kept for the failure message of Check.
            m_done = m_done || box.text == finished;
            if (!m_done)
                m_said += box.caption + QStringLiteral(": ") + box.text + u'\n';
            return box.defaultButton;
        });
        // Backup and restore are given the same path, which is how a restore finds the archive
        // written by the backup of its round.
        SetScriptedFileChooser([](const FileDialogRequest&, QString& chosen) {
            chosen = g_folder + QStringLiteral("dialog.zip");
            return true;
        });
    }
    ~DialogBoxes()
    {
        SetScriptedFileChooser({});
        SetScriptedAnswerer({});
    }
    void Check(const char* what) const
    {
        if (!m_done)
            FailCheck(std::string(what) + " did not finish: " + m_said.toStdString());
    }

private:
    bool m_done = false;
    QString m_said;
};

// One run of the dialog of type Form through `run`, until it says `finished`.
template <class Form, class Run>
double RunDialog(const QString& finished, const char* what, Run run)
{
    // The answers must be in place before `run` opens the form, as control does not come back here
    // until the dialog is over. Leaving the function removes them again, so each run starts with
    // an empty record.
    const DialogBoxes boxes(finished);
    StartWhenPrepared<Form>();
    const double seconds =
        SecondsOf([&run] { run(&frmPenzDb->dbLodrim, QStringLiteral("bench"), QStringLiteral("Bench Kft."), nullptr); });
    boxes.Check(what);
    return seconds;
}

double DialogBackup()
{
    QFile::remove(g_folder + QStringLiteral("dialog.zip"));
    QFile::remove(g_folder + QStringLiteral("dialog.txt"));
    return RunDialog<TFormBackup>(QStringLiteral("Mentés elkészült."), "the backup", RunBackup);
}

double DumpPipedToZip()
{
    // The client programs accept --defaults-extra-file only as their first option.
    // --add-drop-table lets the later load replace the existing tables, and the lone - makes zip
    // read the dump from its standard input.
    const QString command =
        ShellQuoted(FindToolProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")})) +
        QStringLiteral(" --defaults-extra-file=") + ShellQuoted(ClientConfig()) + QStringLiteral(" --add-drop-table ") +
        ShellQuoted(CompanyDb()) + QStringLiteral(" | zip -9 -q ") +
        ShellQuoted(g_folder + QStringLiteral("pipe.zip")) + QStringLiteral(" -");
    // zip would update an archive that is already there instead of starting a new one. The removal
    // stays outside the measured time.
    QFile::remove(g_folder + QStringLiteral("pipe.zip"));
    return SecondsOf([&] {
        if (Shell(command) != 0)
            FailCheck("mariadb-dump | zip failed");
    });
}

double DialogRestore()
{
    return RunDialog<TFormRestore>(QStringLiteral("Visszatöltés kész."), "the restore", RunRestore);
}

double UnzipPipedToClient()
{
    const QString command =
        QStringLiteral("unzip -p ") + ShellQuoted(g_folder + QStringLiteral("pipe.zip")) + QStringLiteral(" | ") +
        ShellQuoted(FindToolProgram({QStringLiteral("mariadb"), QStringLiteral("mysql")})) +
        QStringLiteral(" --defaults-extra-file=") + ShellQuoted(ClientConfig()) + u' ' + ShellQuoted(CompanyDb());
    return SecondsOf([&] {
        if (Shell(command) != 0)
            FailCheck("unzip | mariadb failed");
    });
}

void CheckRestored(const QString& expected, const char* side)
{
    // The restore swaps the company's tables: the data module reads them anew.
    const QString restored = StoredVouchers();
    if (restored != expected)
        FailCheck(std::string(side) + " brought back " + restored.toStdString() + " instead of " +
                  expected.toStdString());
}

void CompareInRounds()
{
    // The reference for every restore of all rounds. Each restore replaces the vouchers and the
    // next step starts from what it left, so both are checked before the round goes on.
    const QString stored = StoredVouchers();
    std::vector<double> backups, dumps, restores, loads, backupRatios, restoreRatios;
    for (int round = 0; round < kRounds; ++round) {
        backups.push_back(DialogBackup());
        dumps.push_back(DumpPipedToZip());
        restores.push_back(DialogRestore());
        CheckRestored(stored, "the restore");
        loads.push_back(UnzipPipedToClient());
        CheckRestored(stored, "unzip | mariadb");
        // Each ratio pairs two runs of the same round, so a slower spell of the machine tends to
        // fall on both. A backup of 6 s beside a dump of 5 s gives 1.2, within the target of 1.5.
        backupRatios.push_back(backups.back() / dumps.back());
        restoreRatios.push_back(restores.back() / loads.back());
    }
    const std::string details = Format("backup %.2f s, mariadb-dump | zip -9 %.2f s for %d vouchers; "
                                       "medians of %d alternating rounds",
                                       Median(backups), Median(dumps), Vouchers(), kRounds);
    PrintGoal("backup beside mariadb-dump | zip -9", Median(backupRatios), Target::AtMost, 1.5, details);
    const std::string restoreDetails = Format("restore %.2f s, unzip -p | mariadb %.2f s for %d vouchers; "
                                              "medians of %d alternating rounds; "
                                              "restored vouchers checked equal",
                                              Median(restores), Median(loads), Vouchers(), kRounds);
    PrintGoal("restore beside unzip -p | mariadb", Median(restoreRatios), Target::AtMost, 1.5, restoreDetails);
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, since Qt picks its platform plugin while
    // constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/backup-bench-XXXXXX"));
    g_folder = folder.path() + u'/';
    const karvo::test::CompanyScope company(CompanyDb());
    Fill();
    CompareInRounds();
    return 0;
}
