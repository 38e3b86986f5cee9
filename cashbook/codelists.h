#pragma once

// The code-list files beside the program ("Penzek.ini", "Orszagok.ini",
// "Fizmod.ini", "Nyelvek.ini"): one entry a line, the code first, padded
// with blanks to a fixed column, then the name; code page 1250, CR LF.

#include <QString>
#include <QStringList>

namespace karvo {

inline const QString kCurrencyListFile = QStringLiteral("Penzek.ini");
inline const QString kCountryListFile = QStringLiteral("Orszagok.ini");
inline const QString kPaymentListFile = QStringLiteral("Fizmod.ini");
inline const QString kLanguageListFile = QStringLiteral("Nyelvek.ini");

// The lines a missing file is created with (empty for an unknown name).
QStringList DefaultCodeList(const QString& fileName);
// The file in ProgramDir.
QString CodeListPath(const QString& fileName);
// Writes the default lines into the file when it is missing.
void EnsureCodeList(const QString& fileName);
// The lines of the file (none when it is missing).
QStringList ReadCodeList(const QString& fileName);
void WriteCodeList(const QString& fileName, const QStringList& lines);

// The line a stored code shows: the line whose code (its text up to the
// first blank) equals it, else the last line that begins with it; an empty
// value shows only an empty line. -1 when none.
int CodeListLineFor(const QStringList& lines, const QString& value);
// What choosing a line stores in a column of `width` characters: its first
// characters, without trailing blanks.
QString CodeOfLine(const QString& line, int width);

} // namespace karvo
