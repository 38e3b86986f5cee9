#pragma once

#include <QString>

namespace karvo {

// Shows a stored text through an edit mask "mask;save-literals;blank":
// character places (L l A a C c 0 9 #) take the text's characters in order,
// literals are put in (or, when the text holds them, kept in place), ">" and
// "<" switch to upper and lower case, "<>" back, "\" takes the next mask
// character literally, "/" and ":" are the date and time separators and "!"
// aligns a short text to the right. Missing characters show as blanks.
QString FormatMaskText(const QString& editMask, const QString& value);

} // namespace karvo
