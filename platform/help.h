#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace karvo {

// The help viewers: no help ships with this build. A help file name stands
// for "<its name up to the first '.'>html"; when that page exists it opens in
// the desktop's browser, else nothing happens. Returns whether a page opened.
bool ShowHelp(const QString& helpFile, int context);
// The page a help file name stands for ("" for an empty name).
QString HelpPageFor(const QString& helpFile);

// Tests observe the pages opened instead of starting a browser.
using HelpOpener = std::function<bool(const QUrl& page, int context)>;
void SetHelpOpener(HelpOpener opener);

} // namespace karvo
