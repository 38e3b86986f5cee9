#pragma once

// The code-list files beside the program ("Penzek.ini", "Orszagok.ini",
// "Fizmod.ini", "Nyelvek.ini"): plain text in code page 1250, one entry a
// line. Currencies are bare codes; the others are a code, blanks up to
// column 4 and the name from column 5. Every reader and writer of these
// files goes through this unit.

#include <QString>
#include <QStringList>

#include <vector>

namespace karvo {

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

// The file of a list in the program folder.
QString CodeListPath(const CodeListFile& list);

// The lines of a code-list file; a missing or unreadable file raises the
// input/output error naming it.
QStringList LoadCodeList(const QString& path);
// Replaces the file with the lines (CR LF after each, code page 1250); the
// old file stays whole when the new one cannot be written.
void SaveCodeList(const QString& path, const QStringList& lines);

// One entry brought to its columns: the code, blanks up to column 4, the
// name from column 5 ("AB" -> "AB  ", "ALBANIA" -> "ALB ANIA").
QString AlignCodeListLine(const QString& line);
// Lines empty apart from blanks dropped; the rest aligned when asked.
QStringList TidyCodeListLines(const QStringList& lines, bool aligned);

} // namespace karvo
