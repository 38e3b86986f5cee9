#include "designer/xmlsax.h"

#include "codepages/kodkonv.h"
#include "platform/codec1250.h"
#include "platform/fdutil.h"
#include "platform/numconv.h"
#include "platform/oserror.h"
#include "platform/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

int SAXCodePage = 1250;

namespace {

QString AttributeText(const QByteArray& bytes)
{
    return FromCp1250(SAXCodePage == 852 ? Cp852ToCp1250(bytes) : bytes);
}

// Removes every byte with a code from 0 to 32 from both ends.
QByteArray Trimmed(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// The file read line by line; CR LF and a bare LF both end a line.
class LineFile {
public:
    explicit LineFile(const QString& fileName) : m_path(ResolvePath(fileName))
    {
        // Non-blocking so that a FIFO cannot stall the open; only regular
        // files are read, so no device can feed the reader without end.
        m_fd = UniqueFd(OpenCloexec(m_path, O_RDONLY | O_NONBLOCK));
        if (!m_fd.valid())
            throw RunTimeFileError(errno, m_path);
        struct stat info {};
        if (::fstat(m_fd.get(), &info) != 0)
            throw RunTimeFileError(errno, m_path);
        if (!S_ISREG(info.st_mode))
            throw RunTimeFileError(S_ISDIR(info.st_mode) ? EISDIR : EACCES, m_path);
    }

    bool AtEof() { return m_start >= m_data.size() && !Fill(); }

    bool ReadLine(QByteArray& line)
    {
        for (;;) {
            const qsizetype lf = m_data.indexOf('\n', m_scan);
            if (lf >= 0) {
                line = m_data.mid(m_start, lf - m_start);
                m_start = m_scan = lf + 1;
                break;
            }
            m_scan = m_data.size();
            if (!Fill()) {
                if (m_start >= m_data.size())
                    return false;
                line = m_data.mid(m_start);
                m_start = m_scan = m_data.size();
                break;
            }
        }
        if (line.endsWith('\r'))
            line.chop(1);
        return true;
    }

private:
    // Appends the next block of the file; false at its end.
    bool Fill()
    {
        if (m_end)
            return false;
        if (m_start > 0) {
            m_data.remove(0, m_start);
            m_scan -= m_start;
            m_start = 0;
        }
        constexpr qsizetype kBlock = 64 * 1024;
        const qsizetype old = m_data.size();
        m_data.resize(old + kBlock);
        ssize_t got;
        do {
            got = ::read(m_fd.get(), m_data.data() + old, kBlock);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            const int error = errno;
            m_data.resize(old);
            throw RunTimeFileError(error, m_path);
        }
        m_data.resize(old + got);
        m_end = got == 0;
        return !m_end;
    }

    QString m_path;
    UniqueFd m_fd;
    QByteArray m_data;
    qsizetype m_start = 0; // first unread byte
    qsizetype m_scan = 0;  // no line feed before this offset
    bool m_end = false;
};

} // namespace

// One Parse call: the line buffer and the read position in it.
class TSAXparser::Run {
public:
    Run(LineFile& file, TSAXHandler& handler, TSAXAttributes& attributes)
        : m_file(file), m_handler(handler), m_attributes(attributes)
    {
    }

    void ParseAll()
    {
        while (!m_file.AtEof() || m_pos < m_buffer.size()) {
            const QByteArray text = ReadText();
            if (!text.isEmpty()) {
                const QString chars = FromCp1250(text);
                m_handler.Characters(chars, 1, static_cast<int>(chars.size()));
            }
            const QByteArray tag = ReadUntil(" >");
            if (!tag.isEmpty())
                ParseTag(tag);
        }
    }

private:
    // True when a character is at the position, fetching lines as needed.
    bool HaveChar()
    {
        if (m_pos >= m_buffer.size())
            ReadNextLine();
        return m_pos < m_buffer.size();
    }

    // The next non-empty line behind one blank, so lines join with a blank.
    void ReadNextLine()
    {
        m_buffer.clear();
        m_pos = 0;
        QByteArray line;
        while (m_file.ReadLine(line)) {
            if (!line.isEmpty()) {
                m_buffer.reserve(line.size() + 1);
                m_buffer.append(' ');
                m_buffer.append(line);
                return;
            }
        }
    }

    // Collects up to a stop character (not consumed). A double quote that is
    // not a stop opens a run that ends only at the next double quote, over
    // lines if need be; the collected text is returned right after it.
    QByteArray ReadUntil(std::string_view stops)
    {
        QByteArray result;
        while (HaveChar()) {
            const char c = m_buffer[m_pos];
            if (stops.find(c) != std::string_view::npos)
                break;
            result.append(c);
            ++m_pos;
            if (c == '"') {
                result.append(ReadUntil("\""));
                if (HaveChar()) {
                    result.append('"');
                    ++m_pos;
                }
                break;
            }
        }
        return result;
    }

    // The text up to the next "<" as one run, quoted parts included, so a
    // block text with double quotes reaches the handler whole.
    QByteArray ReadText()
    {
        QByteArray text = ReadUntil("<");
        while (HaveChar() && m_buffer[m_pos] != '<')
            text.append(ReadUntil("<"));
        return text;
    }

    void SkipBlanks()
    {
        while (HaveChar() && m_buffer[m_pos] == ' ')
            ++m_pos;
    }

    void SkipChar()
    {
        if (m_pos < m_buffer.size())
            ++m_pos;
    }

    void ParseTag(const QByteArray& tag)
    {
        m_attributes.Clear();
        const QByteArray name = Trimmed(tag.mid(1, 32));
        SkipBlanks();
        for (;;) {
            const QByteArray chunk = ReadUntil(" >/");
            if (chunk.isEmpty())
                break;
            AddAttribute(chunk);
            SkipBlanks();
        }
        const QByteArray rest = ReadUntil(">");
        SkipChar();

        QString elementName;
        if (name.startsWith('/')) {
            elementName = FromCp1250(Trimmed(name.mid(1)));
            m_handler.EndElement(elementName);
        } else {
            elementName = FromCp1250(name);
            m_handler.StartElement(elementName, m_attributes);
        }
        if (rest.contains('/'))
            m_handler.EndElement(elementName);
        SkipBlanks();
    }

    void AddAttribute(const QByteArray& chunk)
    {
        const qsizetype eq = chunk.indexOf('=');
        if (eq < 0)
            return;
        const QByteArray name = Trimmed(chunk.left(eq)).left(TSAXAttributes::kNameLength);
        QByteArray value = Trimmed(chunk.mid(eq + 1, TSAXAttributes::kValueLength));
        if (value.startsWith('"'))
            value[0] = ' ';
        if (const qsizetype quote = value.indexOf('"'); quote >= 0)
            value[quote] = ' ';
        m_attributes.Add(name, Trimmed(value));
        SkipBlanks();
    }

    LineFile& m_file;
    TSAXHandler& m_handler;
    TSAXAttributes& m_attributes;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // 0-based; past the end when >= the buffer's size
};

QString TSAXAttributes::SAXAttrGetName(int index) const
{
    return index >= 0 && index < m_count ? AttributeText(m_names[index]) : QString();
}

QString TSAXAttributes::SAXAttrGetValue(int index) const
{
    return index >= 0 && index < m_count ? AttributeText(m_values[index]) : QString();
}

QString TSAXAttributes::SAXAttrGetValueByName(const QString& name) const
{
    const QByteArray wanted = ToCp1250(name);
    for (int i = 0; i < m_count; ++i) {
        if (m_names[i] == wanted)
            return AttributeText(m_values[i]);
    }
    return {};
}

int TSAXAttributes::SAXAttrGetIntValue(const QString& name) const
{
    return StrToIntDef(SAXAttrGetValueByName(name), 0);
}

void TSAXAttributes::Add(const QByteArray& name, const QByteArray& value)
{
    // The writers put at most eight attributes in a tag; further ones beyond
    // the table are ignored.
    if (m_count >= kSlots)
        return;
    m_names[m_count] = name;
    m_values[m_count] = value;
    ++m_count;
}

void TSAXparser::Parse(const QString& fileName)
{
    LineFile file(fileName);
    TSAXHandler ignoreAll;
    TSAXHandler& handler = m_handler ? *m_handler : ignoreAll;
    m_attributes.Clear();
    handler.StartDocument();
    Run(file, handler, m_attributes).ParseAll();
    handler.EndDocument();
}

} // namespace karvo
