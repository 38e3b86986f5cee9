#pragma once

// What every benchmark reports the same way: the median of alternating
// rounds, one line per goal, and a stop when its own work came out wrong.

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace karvo::bench {

// How long `work` takes, in seconds.
double SecondsOf(const std::function<void()>& work);

// The middle value (the upper one of an even count); 0 for none.
double Median(std::vector<double> values);

enum class Target { AtMost, AtLeast };

// "<goal>: ratio R (target at most T); <details>", the line scripts/bench
// prints for each goal.
void PrintGoal(const std::string& goal, double ratio, Target target, double bound, const std::string& details = {});

// printf's formatting into a string, for a goal's details.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Figures over wrong work mean nothing: says what is wrong and ends the
// program with a failure.
[[noreturn]] void FailCheck(const std::string& what);

// The text of a PDF file as the poppler tools read it, pages separated by a
// form feed; fails the check when it cannot be read.
QString PdfText(const QString& file);
// The number of pages of that text.
int PdfPages(const QString& text);

} // namespace karvo::bench
