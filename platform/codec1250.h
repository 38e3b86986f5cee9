#pragma once

#include <QByteArray>
#include <QString>

namespace karvo {

// Windows Hungarian code page 1250. Every byte maps to one character and back
// (the five unassigned bytes map to the C1 controls of the same value), so any
// byte string survives a round trip. Characters the code page cannot hold are
// written as '?'.
QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);
QString FromCp1250(const char* bytes, qsizetype length);

char ToCp1250Char(char32_t codePoint); // '?' when not representable
// The characters of `text` the code page cannot hold, each once, in order.
QString CharactersOutsideCp1250(const QString& text);
QChar FromCp1250Char(unsigned char byte);

} // namespace karvo
