#pragma once

#include <QString>

#include <functional>

namespace karvo {

class TFtPreview;
class TPrinter;
struct TElem;

// What the print panel hands to the graphic printing before every print.
struct PrintParameters {
    double PrintLeftMargin = 4.2; // mm
    double PrintTopMargin = 5.6;  // mm
    double PrintFontScale = 1.0;
    double PrintScaleX = 1.0; // printer pixels a millimetre across
    double PrintScaleY = 1.0; // and down
};

// A print that stopped; its message has been shown.
struct PrintFailed {};

// The timed message of a print whose range holds no page.
QString NothingToPrintText();
// Whether pages `first` to `last` (from 1, `last` lowered to the page count)
// hold at least one page of `engine`.
bool HasPagesToPrint(const TFtPreview& engine, int first, int last);

// Prints pages `first` to `last` (from 1; `last` lowered to the page count)
// on `printer`, a new job after every fourth page number; a range without a
// page starts no job. Errors show their timed message through `showMessage`
// and throw PrintFailed.
void PrintPages(TFtPreview& engine, const PrintParameters& parameters, TPrinter& printer, int first,
                int last, const QString& title, const std::function<void(const QString&)>& showMessage);

} // namespace karvo
