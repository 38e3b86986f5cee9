#pragma once

#include <QString>
#include <QStringView>

namespace karvo {

// The preview unit's trace: lines go to "DEBUG.TXT" while "DEBUG.INI" exists,
// both in the designer's per-machine settings folder. Setting the folder
// deletes an old "DEBUG.TXT" there.
void SetPreviewTraceFolder(const QString& folder);
void PreviewTrace(const QString& line);
// The line `lead` + `text`, put together only while the trace is on (a
// print traces every element it draws).
void PreviewTrace(QStringView lead, const QString& text);

} // namespace karvo
