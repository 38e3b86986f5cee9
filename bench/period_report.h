#pragma once

// The period cash report of the benchmarks: its template and a data file.

#include "designer/templatemodel.h"

#include <QString>

#include <functional>

namespace karvo::bench {

// A group per day with a header, one detail per voucher and a footer with
// the day's sums.
TemplateModel PeriodTemplate();
// Writes a data file of `vouchers` vouchers into `folder`; empty on failure.
QString WriteDataFile(const QString& folder, int vouchers);

// Runs the benchmarks of a designer benchmark program (offscreen, the
// designer's profile), then `afterRun`; the program's exit code.
int RunDesignerBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {});
// Runs `work` in the designer's application; the program's exit code.
int RunInDesigner(int argc, char** argv, const std::function<void()>& work);

} // namespace karvo::bench
