#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace karvo {

// The help viewers: no help ships with this build. A help file name stands
// for "<its name up to the first '.'>html"; when that page exists it opens in
// the desktop's browser (xdg-open) at the topic of the context
// ("page.html#<context>"; context 0 is the page itself), else nothing
// happens. Without xdg-open a box says so. Returns whether a page opened.
bool ShowHelp(const QString& helpFile, int context);
// The page a help file name stands for ("" for an empty name).
QString HelpPageFor(const QString& helpFile);
// The address of a context's topic on a page.
QUrl HelpTopicUrl(const QString& page, int context);

// Tests observe the pages opened instead of starting a browser.
using HelpOpener = std::function<bool(const QUrl& page, int context)>;
void SetHelpOpener(HelpOpener opener);

} // namespace karvo
