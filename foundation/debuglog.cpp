#include "foundation/debuglog.h"

#include "platform/pascaldate.h"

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
    return DateTimeToStr(Now());
}

void DebugLog(const QString& text)
{
    if (!g_debugLogEnabled)
        return;
    TextFile file(ProgramFolder() + QStringLiteral("DBG.TXT"));
    RedefTxtFile(file);
    file.Append();
    file.WriteLine(CurrentDateTimeText() + u' ' + text);
    file.Close();
}

} // namespace karvo
