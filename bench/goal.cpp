/*
 * Times a piece of work, reduces the rounds to a median, prints the line for a goal and reads PDFs
 * back as text for comparison. A ratio that misses its bound is only printed; a failed check is
 * what ends the program, with status 1.
 */
#include "bench/goal.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace karvo::bench {

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts the function's own copy, so the caller's rounds keep their order. 1.4, 1.1, 1.3, 1.2
    // gives 1.3, the value at index 4 / 2 = 2.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintGoal(const std::string& goal, double ratio, Target target, double bound, const std::string& details)
{
    std::printf("%s: ratio %.2f (target %s %.2f)%s%s\n", goal.c_str(), ratio,
                target == Target::AtMost ? "at most" : "at least", bound, details.empty() ? "" : "; ", details.c_str());
    std::fflush(stdout);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char text[512];
    // A longer result is cut to 511 characters and the terminating zero.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

void FailCheck(const std::string& what)
{
    std::fprintf(stderr, "benchmark check failed: %s\n", what.c_str());
    std::exit(1);
}

QString PdfText(const QString& file)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // waitForFinished also returns false when the program could not be started; the limit is ten
    // minutes.
    if (!reader.waitForFinished(600000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        FailCheck("pdftotext cannot read " + file.toStdString() + ": " + reader.readAllStandardError().toStdString());
    return QString::fromUtf8(reader.readAllStandardOutput());
}

int PdfPages(const QString& text)
{
    // Every page ends with a form feed.
    return int(text.count(u'\f'));
}

} // namespace karvo::bench
