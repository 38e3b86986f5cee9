// Filling a period report of 10,000 and of 20,000 vouchers into engine pages
// in one run. The second takes at most 2.1 times the first when no step of
// the fill grows faster than the data; pages a second is the other target.

#include "designer/ftpreview.h"
#include "designer/reportfill.h"
#include "bench/period_report.h"
#include "designer/templatemodel.h"
#include "platform/codec1250.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

using namespace karvo;
using namespace karvo::bench;

std::map<int, double>& SecondsPerFill()
{
    static std::map<int, double> seconds;
    return seconds;
}

void FillPeriodReport(benchmark::State& state)
{
    const int vouchers = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString dataFile = WriteDataFile(folder.path() + u'/', vouchers);
    if (dataFile.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    const TemplateModel model = PeriodTemplate();
    ReportInfo info;
    const ReportFillSource source{model, {}, info, {}};
    int pages = 0;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        TFtPreview engine;
        const auto start = std::chrono::steady_clock::now();
        FillReport(source, dataFile, engine, QStringLiteral("GR"));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        pages = engine.PageCount();
    }
    SecondsPerFill()[vouchers] = total / runs;
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages) * runs, benchmark::Counter::kIsRate);
    if (const auto first = SecondsPerFill().find(10000); vouchers == 20000 && first != SecondsPerFill().end())
        state.counters["ratio_to_10000"] = SecondsPerFill()[20000] / first->second;
}

BENCHMARK(FillPeriodReport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return karvo::bench::RunDesignerBenchmarks(argc, argv);
}
