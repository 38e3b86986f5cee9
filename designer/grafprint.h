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

// Prints pages `first` to `last` (from 1; `last` lowered to the page count)
// on `printer`, a new job after every fourth page number. Errors show their
// timed message through `showMessage` and throw PrintFailed.
void PrintPages(TFtPreview& engine, const PrintParameters& parameters, TPrinter& printer, int first,
                int last, const QString& title, const std::function<void(const QString&)>& showMessage);

} // namespace karvo
