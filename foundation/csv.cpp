#include "foundation/csv.h"

#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace karvo {

namespace {
constexpr size_t kReadBufferSize = 64 * 1024;

// Whether every line already ends with CR LF, the last one too: most files
// do, and they are left as they are without a copy.
bool HasCrLfLineEnds(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!bytes.endsWith("\r\n"))
        return false;
    qsizetype lineEnds = 0;
    for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        if (at == 0 || bytes.at(at - 1) != '\r')
            return false;
        ++lineEnds;
    }
    // No CR stands alone.
    return std::count(bytes.cbegin(), bytes.cend(), '\r') == lineEnds;
}
} // namespace

QStringList SplitSeparatedLine(const QString& line, const QString& separator)
{
    QStringList fields;
    if (separator.isEmpty()) {
        if (!line.isEmpty())
            fields.append(line);
        return fields;
    }
    fields.reserve(line.count(separator) + 1);
    qsizetype start = 0;
    for (qsizetype found = line.indexOf(separator, start); found >= 0; found = line.indexOf(separator, start)) {
        fields.append(line.mid(start, found - start));
        start = found + separator.size();
    }
    if (start < line.size())
        fields.append(line.mid(start));
    return fields;
}

bool TCSVEXPIMP::Open()
{
    if (!FileExistsResolved(CSVnev)) {
        ShowErrorBox(QStringLiteral("Nincs meg a CSV file!"), QStringLiteral("Hiba"));
        return false;
    }
    // Set before the file is touched, so that Eof is true if opening raises an error.
    m_eof = true;
    if (m_file.mode() != TextFileMode::Closed)
        m_file.Close();
    m_file.Assign(ResolvePath(CSVnev));
    RedefTxtFile(m_file);
    // Import files run to many megabytes: large reads, not the default 128 bytes.
    m_file.SetTextBuf(kReadBufferSize);
    First();
    return true;
}

void TCSVEXPIMP::First()
{
    if (m_file.mode() != TextFileMode::Closed)
        m_file.Close();
    m_file.Reset();
    Next();
    if (Elsonemkell)
        Next();
}

void TCSVEXPIMP::Next()
{
    // At the end the fields of the last line read stay in place, so Eof has to be tested before
    // Field.
    if (m_file.Eof()) {
        m_eof = true;
        return;
    }
    const QString line = m_file.ReadLine();
    m_eof = false;
    SplitLine(line);
}

QString TCSVEXPIMP::Field(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return {};
    return m_fields.at(index);
}

void TCSVEXPIMP::SplitLine(const QString& line) { m_fields = SplitSeparatedLine(line, Elvalaszt); }

void TCSVEXPIMP::Close()
{
    if (m_file.mode() != TextFileMode::Closed)
        m_file.Close();
    m_eof = true;
}

void RewriteLineEndsCrLf(const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw InOutError(2, QStringLiteral("A fájl nem olvasható: %1").arg(fileName));
    const QByteArray bytes = in.readAll();
    in.close();
    if (HasCrLfLineEnds(bytes))
        return;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            out.append("\r\n", 2);
        } else if (c == '\n') {
            out.append("\r\n", 2);
        } else {
            out.append(c);
        }
    }
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append("\r\n", 2);
    if (out == bytes)
        return;
    // The file keeps its permissions; a failed write leaves the old one whole.
    struct stat info {};
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : NewFileMode();
    if (!ReplaceFileContents(path, out, mode))
        throw InOutError(101, QStringLiteral("A fájl nem írható: %1").arg(fileName));
}

} // namespace karvo
