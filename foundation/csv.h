#pragma once

// Reads a separated text file line by line and splits each line at a
// separator text. No quoting, no field names: a field is whatever stands
// between two separators.

#include "platform/textfile.h"

#include <QString>
#include <QStringList>

namespace karvo {

class TCSVEXPIMP {
public:
    QString CSVnev = QStringLiteral("Export.CSV");
    QString Elvalaszt = QStringLiteral(";");
    bool Elsonemkell = false; // the first line is a header and is skipped
    bool OKMsg = true;        // kept with the component; reading does not use it

    // Binds the file and reads its first line; a missing file is said in a
    // box ("Nincs meg a CSV file!") and false is returned.
    bool Open();
    // Reads the file again from its start (an input/output error raises).
    void First();
    void Next();
    bool Eof() const { return m_eof; }
    // Field `index` of the current line, counted from 0; "" out of range.
    QString Field(int index) const;
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    void SplitLine(const QString& line);
    void Close();

private:
    TextFile m_file;
    QStringList m_fields;
    bool m_eof = true;
};

// The fields of `line` split at `separator`: the text after the last
// separator is a field only when it is not empty.
QStringList SplitSeparatedLine(const QString& line, const QString& separator);

// Gives every line of the file the line end CR LF (a bare LF or CR, and a
// last line without an end, included); every other byte stays. The new
// content replaces the file at once (a temporary file renamed over it), so
// a failure leaves the old file whole. Raises InOutError.
void RewriteLineEndsCrLf(const QString& fileName);

} // namespace karvo
