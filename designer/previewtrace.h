#pragma once

#include <QString>

namespace karvo {

// The preview unit's trace: lines go to "DEBUG.TXT" while "DEBUG.INI" exists,
// both in the designer's per-machine settings folder. Setting the folder
// deletes an old "DEBUG.TXT" there.
void SetPreviewTraceFolder(const QString& folder);
void PreviewTrace(const QString& line);
// Whether lines go to the trace now (for lines that cost to put together).
bool PreviewTracing();

} // namespace karvo
