/*
 * Appends trace lines of the print preview to a text file while a switch file is present. A
 * one-line trace asks the switch and stores the answer; the two-part overload only reads that
 * stored answer. The folder must be set first, since without it there is no switch and both
 * overloads write nothing.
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

// "DEBUG.INI" in the trace folder, asked by the one-line traces only.
std::optional<FolderSwitchFile>& TraceSwitch()
{
    static std::optional<FolderSwitchFile> trace;
    return trace;
}

// The switch's answer at the last one-line trace, which element lines follow.
bool& LastAnswer()
{
    static bool on = false;
    return on;
}

bool Tracing()
{
    LastAnswer() = TraceSwitch() && TraceSwitch()->Present();
    return LastAnswer();
}

void WriteTraceLine(const QString& line)
{
    QString path = ResolvePath(TraceFolder() + QStringLiteral("DEBUG.TXT"));
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return;
    file.write(ToCp1250(line + QStringLiteral("\r\n")));
}

} // namespace

void SetPreviewTraceFolder(const QString& folder)
{
    TraceFolder() = folder.isEmpty() ? QString() : AddTrailingSeparator(folder);
    TraceSwitch().reset();
    // An answer from the former folder must not let element lines through before the next one-line
    // trace.
    LastAnswer() = false;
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
    if (LastAnswer())
        WriteTraceLine(lead.toString() + text);
}

} // namespace karvo
