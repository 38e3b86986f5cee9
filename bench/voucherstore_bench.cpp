// Storing vouchers through the voucher form's store path (PgDn on the form:
// partner step, table lock, settings re-read, numbering, insert, next
// number, unlock, the next voucher prepared with its balance), beside the
// same lock, select, insert, update, unlock and balance statements sent
// straight through the client library, in alternating rounds of 200. Target:
// the form takes at most 1.3 times as long and at most twice the client CPU.
// The figures printed are medians of the rounds. Afterwards every voucher
// the form stored (1,000, past the table's reopen after a hundred posts) is
// checked against what was typed, and the next numbers against the highest
// stored ones; a wrong one fails the run.
// scripts/bench creates the empty company database KARVO_BENCH_COMPANY_DB.

#include "bench/goal.h"
#include "cashbook/bizbe.h"
#include "cashbook/penzdb.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "foundation/curredit.h"
#include "platform/application.h"
#include "tests/cashbook/company_helper.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace karvo;
using namespace karvo::bench;

constexpr int kRounds = 5;
constexpr int kRoundVouchers = 200;

// This process's user and system seconds: the client's CPU, the server's not.
double ClientCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString CompanyDb() { return qEnvironmentVariable("KARVO_BENCH_COMPANY_DB"); }

struct Cost {
    double seconds = 0;
    double cpu = 0;
};

template <class Store>
Cost Measure(Store&& store)
{
    const double cpu = ClientCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    store();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ClientCpuSeconds() - cpu};
}

// The voucher form, as the operator fills it and presses PgDn.
class FormStorer {
public:
    FormStorer()
    {
        PnzBeall.autopartner = 0;
        m_form->show();
        m_form->StartNew();
    }
    void Store(int count)
    {
        for (int i = 0; i < count; ++i, ++m_stored) {
            m_form->cmbTipus->setCurrentIndex(m_stored % 2);
            m_form->edtPartner->setEditText(QStringLiteral("Partner %1").arg(m_stored % 50));
            m_form->edtSzoveg[0]->setText(QStringLiteral("bench %1").arg(m_stored));
            m_form->ceOsszeg[0]->SetValue(10 + m_stored);
            m_form->bbnOkClick();
        }
    }

    int Stored() const { return m_stored; }
    // What the form typed for its `n`-th voucher (0-based).
    static QString Kind(int n) { return n % 2 ? QStringLiteral("Kiadás") : QStringLiteral("Bevétel"); }
    static QString Text(int n) { return QStringLiteral("bench %1").arg(n); }
    static QString Partner(int n) { return QStringLiteral("Partner %1").arg(n % 50); }
    static double Amount(int n) { return 10 + n; }

private:
    std::unique_ptr<TfrmBizbe> m_form = std::make_unique<TfrmBizbe>();
    int m_stored = 0;
};

// Every voucher the form stored, as the table holds it (the text after its
// blank external number): each once, with
// what was typed, numbered without a gap or a repeat in its kind in the
// order of storing; the next numbers one above the highest of each kind.
// Prints the outcome; false when something is wrong.
bool CheckStoredVouchers(int count)
{
    struct Row {
        QString number;
        QString kind;
        QString partner;
        double amount;
    };
    std::map<QString, std::vector<Row>> byText;
    int rows = 0;
    {
        TUniSQLQuery query;
        query.SetDatabase(&frmPenzDb->dbLodrim);
        query.SetSQL({QStringLiteral("select trim(bizszam) bizszam, kibe, nev, trim(szoveg1) szoveg1, osszeg1, osszeg from penztar")});
        query.Open();
        for (query.First(); !query.Eof(); query.Next(), ++rows) {
            auto text = [&query](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsString(); };
            const double amount = query.FieldByName(QStringLiteral("osszeg")).AsFloat();
            const double line = query.FieldByName(QStringLiteral("osszeg1")).AsFloat();
            byText[text("szoveg1")].push_back({text("bizszam"), text("kibe"), text("nev"), amount == line ? amount : -1});
        }
        query.Close();
    }
    auto fail = [](const QString& what) {
        std::printf("stored vouchers check FAILED: %s\n", qPrintable(what));
        return false;
    };
    if (rows != count)
        return fail(QStringLiteral("%1 rows in penztar, %2 stored").arg(rows).arg(count));
    std::map<QString, long long> last; // by kind: the number of its latest voucher
    std::map<QString, long long> first;
    for (int n = 0; n < count; ++n) {
        const auto found = byText.find(FormStorer::Text(n));
        if (found == byText.end() || found->second.size() != 1)
            return fail(QStringLiteral("\"%1\" stored %2 times").arg(FormStorer::Text(n))
                            .arg(found == byText.end() ? 0 : found->second.size()));
        const Row& row = found->second.front();
        const QString kind = FormStorer::Kind(n);
        if (row.kind != kind || row.partner != FormStorer::Partner(n) || row.amount != FormStorer::Amount(n))
            return fail(QStringLiteral("\"%1\" stored as %2, %3, %4").arg(FormStorer::Text(n), row.kind, row.partner)
                            .arg(row.amount));
        bool digits = false;
        const long long number = row.number.toLongLong(&digits);
        if (!digits)
            return fail(QStringLiteral("\"%1\" has the number %2").arg(FormStorer::Text(n), row.number));
        if (last.count(kind) && number != last[kind] + 1)
            return fail(QStringLiteral("\"%1\" has the number %2 after %3").arg(FormStorer::Text(n), row.number)
                            .arg(last[kind]));
        if (!first.count(kind))
            first[kind] = number;
        last[kind] = number;
    }
    TUniSQLQuery settings;
    settings.SetDatabase(&frmPenzDb->dbLodrim);
    settings.SetSQL({QStringLiteral("select kovbe, kovki from pnzbeall")});
    settings.Open();
    const long long kovbe = settings.FieldByName(QStringLiteral("kovbe")).AsInteger();
    const long long kovki = settings.FieldByName(QStringLiteral("kovki")).AsInteger();
    settings.Close();
    const QString income = FormStorer::Kind(0);
    const QString expense = FormStorer::Kind(1);
    if (kovbe != last[income] + 1 || kovki != last[expense] + 1)
        return fail(QStringLiteral("kovbe %1, kovki %2 after the highest income %3 and expense %4")
                        .arg(kovbe).arg(kovki).arg(last[income]).arg(last[expense]));
    std::printf("stored vouchers checked: %d (incomes %lld-%lld, expenses %lld-%lld), kovbe %lld, kovki %lld\n",
                count, first[income], last[income], first[expense], last[expense], kovbe, kovki);
    return true;
}

// The same statements sent straight through the client library. Its rows
// and next numbers are taken back afterwards, so the form finds the table
// as it left it.
class DirectStorer {
public:
    DirectStorer()
    {
        const test::ServerLogin login = test::TestServerLogin();
        m_connection = SqlConnection::Connect({login.host, login.user, login.password, login.port.toInt(), CompanyDb()});
        m_connection->ApplySessionSettings();
    }
    void Store(int count)
    {
        const QString value = VoucherNumberValueSql();
        const QString balance = BalanceStatement().join(QStringLiteral("\r\n"));
        m_connection->ExecuteDiscardingResults(QStringLiteral("select @kovbe := kovbe, @kovki := kovki from pnzbeall"));
        for (int i = 0; i < count; ++i) {
            const QString kind = i % 2 ? QStringLiteral("Kiadás") : QStringLiteral("Bevétel");
            m_connection->ExecuteDiscardingResults(QStringLiteral("LOCK TABLE penztar WRITE, pnzbeall WRITE"));
            m_connection->ExecuteDiscardingResults(QStringLiteral("select kovbe, kovki from pnzbeall"));
            if (!m_connection->Execute(QStringLiteral("select %1 bszertek, length(trim(bizszam)) bszhossz from penztar "
                                                      "where kibe='%2' and %1 is not null order by 1 desc, 2 desc limit 1")
                                           .arg(value, kind)))
                throw DatabaseError(m_connection->ErrorText());
            auto result = SqlResult::Store(*m_connection);
            const QString number = QString::number(300000 + i);
            m_connection->ExecuteDiscardingResults(
                QStringLiteral("insert into penztar (bizszam, kibe, datum, nev, szoveg1, osszeg1, szoveg2, osszeg2, "
                               "szoveg3, osszeg3, osszeg, tipus, pazon, tartalek, storno, foglalt, azonnalnyomtat, "
                               "penznem) values ('%1', '%2', '20240101', 'Partner %3', 'direct %4', %4, '', 0, '', 0, "
                               "%4, '', '', ' 0', 'N', 0, '', '')")
                    .arg(number, kind)
                    .arg(i % 50)
                    .arg(10 + i));
            m_connection->ExecuteDiscardingResults(
                QStringLiteral("update pnzbeall set %1 = %2, azonnalnyomtat = 'N'")
                    .arg(i % 2 ? QStringLiteral("kovki") : QStringLiteral("kovbe"))
                    .arg(300001 + i));
            m_connection->ExecuteDiscardingResults(QStringLiteral("UNLOCK TABLES"));
            // The form shows the new balance for the next voucher.
            if (!m_connection->Execute(balance))
                throw DatabaseError(m_connection->ErrorText());
            SqlResult::Store(*m_connection);
        }
    }
    void TakeBack()
    {
        m_connection->ExecuteDiscardingResults(QStringLiteral("delete from penztar where szoveg1 like 'direct %'"));
        m_connection->ExecuteDiscardingResults(QStringLiteral("update pnzbeall set kovbe = @kovbe, kovki = @kovki"));
    }

private:
    std::unique_ptr<SqlConnection> m_connection;
};

// Both made at first use and ended by main while the application and the
// company database are still there.
std::unique_ptr<FormStorer>& FormSlot()
{
    static std::unique_ptr<FormStorer> storer;
    return storer;
}

std::unique_ptr<DirectStorer>& DirectSlot()
{
    static std::unique_ptr<DirectStorer> storer;
    return storer;
}

FormStorer& Form()
{
    if (!FormSlot())
        FormSlot() = std::make_unique<FormStorer>();
    return *FormSlot();
}

DirectStorer& Direct()
{
    if (!DirectSlot())
        DirectSlot() = std::make_unique<DirectStorer>();
    return *DirectSlot();
}

// The two in alternating rounds, so a change of the machine's speed meets
// both alike; the medians count.
void CompareInRounds()
{
    std::vector<double> wall, cpu, formCpu, directCpu;
    for (int round = 0; round < kRounds; ++round) {
        const Cost direct = Measure([] { Direct().Store(kRoundVouchers); });
        Direct().TakeBack();
        const Cost form = Measure([] { Form().Store(kRoundVouchers); });
        wall.push_back(form.seconds / direct.seconds);
        cpu.push_back(form.cpu / direct.cpu);
        formCpu.push_back(form.cpu * 1000 / kRoundVouchers);
        directCpu.push_back(direct.cpu * 1000 / kRoundVouchers);
    }
    if (!CheckStoredVouchers(Form().Stored()))
        FailCheck("the form did not store what was typed");
    PrintGoal("voucher store through the form beside the direct statements (wall time)", Median(wall),
              Target::AtMost, 1.3,
              Format("client CPU per voucher: form %.3f ms, direct %.3f ms, ratio %.2f (target at most 2.00); "
                     "medians of %d alternating rounds of %d vouchers; stored vouchers and next numbers checked",
                     Median(formCpu), Median(directCpu), Median(cpu), kRounds, kRoundVouchers));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOBENCH"));
    // The data module makes the company's tables and stays for both runs.
    const karvo::test::CompanyScope company(CompanyDb());
    CompareInRounds();
    FormSlot().reset();
    DirectSlot().reset();
    return 0;
}
