#pragma once

// The code-list files beside the program ("Penzek.ini", "Orszagok.ini",
// "Fizmod.ini", "Nyelvek.ini"): plain text in code page 1250, CR LF, one
// entry a line. Currencies are bare codes; the others are a code, blanks and
// the name. Every reader and writer of these files goes through this unit.

#include <QString>
#include <QStringList>

namespace karvo {

inline const QString kCurrencyListFile = QStringLiteral("Penzek.ini");
inline const QString kCountryListFile = QStringLiteral("Orszagok.ini");
inline const QString kPaymentListFile = QStringLiteral("Fizmod.ini");
inline const QString kLanguageListFile = QStringLiteral("Nyelvek.ini");

// A list as its editor shows it.
struct CodeListFile {
    QString fileName;     // in the program folder
    QString caption;      // of the editor
    QStringList hints;    // three lines shown in the editor
    bool aligned = false; // code and name in their columns
};

const CodeListFile& CurrencyCodeList(); // "Penzek.ini"
const CodeListFile& CountryCodeList();  // "Orszagok.ini"
const CodeListFile& PaymentCodeList();  // "Fizmod.ini"
const CodeListFile& LanguageCodeList(); // "Nyelvek.ini"

// The lines a missing file is created with (empty for an unknown name).
QStringList DefaultCodeList(const QString& fileName);
// The file in ProgramDir.
QString CodeListPath(const QString& fileName);
// Writes the default lines into the file when it is missing.
void EnsureCodeList(const QString& fileName);
// The same for every code-list file the forms read; run at start, before
// any form reads one.
void EnsureCodeLists();
// The lines of the file (none when it is missing).
QStringList ReadCodeList(const QString& fileName);
// Replaces the file with the lines; the old file stays whole when the new one
// cannot be written (the input/output error naming the file is raised).
void WriteCodeList(const QString& fileName, const QStringList& lines);

// The lines of a code-list file; a missing file raises the input/output
// error naming it.
QStringList LoadCodeList(const QString& path);
// WriteCodeList for a file named by its path.
void SaveCodeList(const QString& path, const QStringList& lines);

// The line a stored code shows: the line whose code (its text up to the
// first blank) equals it, else the last line that begins with it; an empty
// value shows only an empty line. -1 when none.
int CodeListLineFor(const QStringList& lines, const QString& value);
// What choosing a line stores in a column of `width` characters: its first
// characters, without trailing blanks.
QString CodeOfLine(const QString& line, int width);

// One entry brought to its columns by the editor: the code, blanks up to
// column 4, the name from column 5 ("AB" -> "AB  ", "ALBANIA" -> "ALB ANIA").
QString AlignCodeListLine(const QString& line);
// Lines empty apart from blanks dropped; the rest aligned when asked.
QStringList TidyCodeListLines(const QStringList& lines, bool aligned);

} // namespace karvo
