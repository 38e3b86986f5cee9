/*
 * Appends time-stamped lines to a trace file while a process-wide switch is on; with the switch
 * off, DebugLog returns before it touches the disk.
 */
#include "foundation/debuglog.h"

#include "foundation/txtiorutin.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QDateTime>

namespace karvo {

namespace {

bool g_debugLogEnabled = false;

} // namespace

void SetDebugLogEnabled(bool enabled)
{
    g_debugLogEnabled = enabled;
}

bool DebugLogEnabled()
{
    return g_debugLogEnabled;
}

QString CurrentDateTimeText()
{
    // The clock is read once, so date and time belong together even when midnight passes between
    // the two conversions.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    const QString date = now.date().toString(QStringLiteral("yyyy.MM.dd"));
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + u' ' + time.toString(QStringLiteral("hh:mm:ss"));
}

void DebugLog(const QString& text)
{
    if (!g_debugLogEnabled)
        return;
    // Opened and closed for each line, so no handle is held between calls.
    TextFile file(ProgramFolder() + QStringLiteral("DBG.TXT"));
    RedefTxtFile(file);
    file.Append();
    file.WriteLine(CurrentDateTimeText() + u' ' + text);
    file.Close();
}

} // namespace karvo
