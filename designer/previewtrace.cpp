/*
 * Appends diagnostic lines to a text file while a switch file exists in the folder last set. The
 * folder and the switch are function-local statics, so tracing stays off until
 * SetPreviewTraceFolder has been given a folder.
 */
#include "designer/previewtrace.h"

#include "platform/codec1250.h"
#include "platform/paths.h"
#include "platform/switchfile.h"

#include <QFile>

#include <optional>

namespace karvo {

namespace {

QString& TraceFolder()
{
    static QString folder;
    return folder;
}

// "DEBUG.INI" in the trace folder, asked before every traced line: a print
// traces each element it draws.
std::optional<FolderSwitchFile>& TraceSwitch()
{
    static std::optional<FolderSwitchFile> trace;
    return trace;
}

bool Tracing()
{
    return TraceSwitch() && TraceSwitch()->Present();
}

void WriteTraceLine(const QString& line)
{
    QString path = ResolvePath(TraceFolder() + QStringLiteral("DEBUG.TXT"));
    QFile file(path);
    // Opened and closed again for each line, so the lines traced before a crash are already in the
    // file.
    if (!file.open(QIODevice::Append))
        return;
    file.write(ToCp1250(line + QStringLiteral("\r\n")));
}

} // namespace

void SetPreviewTraceFolder(const QString& folder)
{
    TraceFolder() = folder.isEmpty() ? QString() : AddTrailingSeparator(folder);
    // Dropped first, so an empty folder turns the trace off.
    TraceSwitch().reset();
    if (!folder.isEmpty())
        TraceSwitch().emplace(QStringLiteral("DEBUG.INI"), folder);
    DeleteFileResolved(TraceFolder() + QStringLiteral("DEBUG.TXT"));
}

void PreviewTrace(const QString& line)
{
    if (Tracing())
        WriteTraceLine(line);
}

void PreviewTrace(QStringView lead, const QString& text)
{
    if (Tracing())
        WriteTraceLine(lead.toString() + text);
}

} // namespace karvo
