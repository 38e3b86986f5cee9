#pragma once

#include <QString>

namespace karvo {

// The start-up trace: on when "DBG.INI" stands in the program folder at
// program start. Each line goes to "DBG.TXT" beside the program.
void SetDebugLogEnabled(bool enabled);
bool DebugLogEnabled();
void DebugLog(const QString& text);

// The current date and time as the run time writes them: "2004.03.15 08:05:09"
// (the time is left out at midnight).
QString CurrentDateTimeText();

} // namespace karvo
