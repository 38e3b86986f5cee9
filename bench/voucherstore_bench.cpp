// Storing 1,000 vouchers through the voucher form's store path (PgDn on the
// form: partner step, table lock, settings re-read, numbering, insert, next
// number, unlock, the next voucher prepared with its balance), beside the
// same lock, select, insert, update, unlock and balance statements sent
// straight through the client library in the same run. Both sides start on
// the same empty voucher table, so their scans see the same rows. Target:
// the form takes at most 1.3 times as long and at most twice the client CPU.
// scripts/bench creates the empty company database KARVO_BENCH_COMPANY_DB.

#include "cashbook/bizbe.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqldriver.h"
#include "foundation/curredit.h"
#include "platform/application.h"
#include "tests/cashbook/company_helper.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

#include <sys/resource.h>

namespace {

using namespace karvo;

constexpr int kVouchers = 1000;
double g_formSeconds = 0;
double g_directSeconds = 0;
double g_formCpu = 0;
double g_directCpu = 0;

// This process's user and system seconds: the client's CPU, the server's not.
double ClientCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString CompanyDb() { return qEnvironmentVariable("KARVO_BENCH_COMPANY_DB"); }

void FormStore(benchmark::State& state)
{
    PnzBeall.autopartner = 0;
    auto* form = new TfrmBizbe;
    form->show();
    form->StartNew();
    for (auto _ : state) {
        const double cpu = ClientCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kVouchers; ++i) {
            form->cmbTipus->setCurrentIndex(i % 2);
            form->edtPartner->setEditText(QStringLiteral("Partner %1").arg(i % 50));
            form->edtSzoveg[0]->setText(QStringLiteral("bench %1").arg(i));
            form->ceOsszeg[0]->SetValue(10 + i);
            form->bbnOkClick();
        }
        g_formSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_formCpu = ClientCpuSeconds() - cpu;
    }
    delete form;
}

void DirectStore(benchmark::State& state)
{
    const test::ServerLogin login = test::TestServerLogin();
    auto connection = SqlConnection::Connect({login.host, login.user, login.password, login.port.toInt(), CompanyDb()});
    connection->ApplySessionSettings();
    const QString value = VoucherNumberValueSql();
    const QString balance = BalanceStatement().join(QStringLiteral("\r\n"));
    // The next numbers as the form's run must find them again.
    connection->ExecuteDiscardingResults(QStringLiteral("select @kovbe := kovbe, @kovki := kovki from pnzbeall"));
    for (auto _ : state) {
        const double cpu = ClientCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kVouchers; ++i) {
            const QString kind = i % 2 ? QStringLiteral("Kiadás") : QStringLiteral("Bevétel");
            connection->ExecuteDiscardingResults(QStringLiteral("LOCK TABLE penztar WRITE, pnzbeall WRITE"));
            connection->ExecuteDiscardingResults(QStringLiteral("select kovbe, kovki from pnzbeall"));
            if (!connection->Execute(QStringLiteral("select %1 bszertek, length(trim(bizszam)) bszhossz from penztar "
                                                    "where kibe='%2' and %1 is not null order by 1 desc, 2 desc limit 1")
                                         .arg(value, kind)))
                throw DatabaseError(connection->ErrorText());
            auto result = SqlResult::Store(*connection);
            const QString number = QString::number(300000 + i);
            connection->ExecuteDiscardingResults(
                QStringLiteral("insert into penztar (bizszam, kibe, datum, nev, szoveg1, osszeg1, szoveg2, osszeg2, "
                               "szoveg3, osszeg3, osszeg, tipus, pazon, tartalek, storno, foglalt, azonnalnyomtat, "
                               "penznem) values ('%1', '%2', '20240101', 'Partner %3', 'direct %4', %4, '', 0, '', 0, "
                               "%4, '', '', ' 0', 'N', 0, '', '')")
                    .arg(number, kind)
                    .arg(i % 50)
                    .arg(10 + i));
            connection->ExecuteDiscardingResults(
                QStringLiteral("update pnzbeall set %1 = %2, azonnalnyomtat = 'N'")
                    .arg(i % 2 ? QStringLiteral("kovki") : QStringLiteral("kovbe"))
                    .arg(300001 + i));
            connection->ExecuteDiscardingResults(QStringLiteral("UNLOCK TABLES"));
            // The form shows the new balance for the next voucher.
            if (!connection->Execute(balance))
                throw DatabaseError(connection->ErrorText());
            SqlResult::Store(*connection);
        }
        g_directSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_directCpu = ClientCpuSeconds() - cpu;
    }
    // The form's run starts where this one did.
    connection->ExecuteDiscardingResults(QStringLiteral("delete from penztar"));
    connection->ExecuteDiscardingResults(
        QStringLiteral("update pnzbeall set kovbe = @kovbe, kovki = @kovki"));
}

BENCHMARK(DirectStore)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FormStore)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    benchmark::Initialize(&argc, argv);
    // The data module makes the company's tables and stays for both runs.
    const karvo::test::CompanyScope company(CompanyDb());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_directSeconds > 0 && g_formSeconds > 0)
        std::printf("vouchers %d: form %.3f s, direct %.3f s, ratio %.2f (target at most 1.30)\n", kVouchers,
                    g_formSeconds, g_directSeconds, g_formSeconds / g_directSeconds);
    if (g_directCpu > 0 && g_formCpu > 0)
        std::printf("client CPU per voucher: form %.3f ms, direct %.3f ms, ratio %.2f (target at most 2.00)\n",
                    g_formCpu * 1000 / kVouchers, g_directCpu * 1000 / kVouchers, g_formCpu / g_directCpu);
    return 0;
}
