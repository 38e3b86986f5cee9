#include "designer/previewtrace.h"

#include "platform/codec1250.h"
#include "platform/paths.h"

#include <QFile>

namespace karvo {

namespace {

QString& TraceFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void SetPreviewTraceFolder(const QString& folder)
{
    TraceFolder() = folder.isEmpty() ? QString() : AddTrailingSeparator(folder);
    DeleteFileResolved(TraceFolder() + QStringLiteral("DEBUG.TXT"));
}

void PreviewTrace(const QString& line)
{
    if (TraceFolder().isEmpty() || !FileExistsResolved(TraceFolder() + QStringLiteral("DEBUG.INI")))
        return;
    QString path = ResolvePath(TraceFolder() + QStringLiteral("DEBUG.TXT"));
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return;
    file.write(ToCp1250(line + QStringLiteral("\r\n")));
}

} // namespace karvo
