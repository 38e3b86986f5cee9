#pragma once

#include <QString>
#include <QStringView>

namespace karvo {

// The preview unit's trace: lines go to "DEBUG.TXT" while "DEBUG.INI" exists,
// both in the designer's per-machine settings folder. Setting the folder
// deletes an old "DEBUG.TXT" there.
void SetPreviewTraceFolder(const QString& folder);
// Looks at the switch, and writes the line while it is on.
void PreviewTrace(const QString& line);
// The line `lead` + `text` of one printed element: written, and put
// together, only when the switch was on at the last one-line trace (every
// printed page begins with one), so a print looks at the switch once a page
// and not once an element.
void PreviewTrace(QStringView lead, const QString& text);

} // namespace karvo
