#include "foundation/bigini.h"

#include "foundation/txtiorutin.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/fdutil.h"
#include "platform/numconv.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/replacementfile.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Wrapping search from `start`; a hit becomes the new starting point.
int SearchFrom(const std::vector<IniSection>& sections, const QString& name, int& start)
{
    const int count = static_cast<int>(sections.size());
    if (count == 0)
        return -1;
    // The remembered position is only a hint: after deletions it may lie past the end, and then
    // the search begins at 0.
    if (start < 0 || start >= count)
        start = 0;
    // With three sections and start 2 the order is 2, 0, 1. A miss leaves `start` unchanged.
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (SameName(sections[static_cast<size_t>(index)].name, name)) {
            start = index;
            return index;
        }
    }
    return -1;
}

void ShowError(const QString& text)
{
    ShowMessageBox({QStringLiteral("error"), text, DialogIcon::None, OkButton, OkButton});
}

// The mask can be read only by setting it, so it is 0 for a moment and then put back. It belongs
// to the whole process.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

int TSectionList::IndexOf(const QString& name)
{
    return SearchFrom(m_sections, name, m_lastFound);
}

int TSectionList::IndexOfFrom(const QString& name, int& start) const
{
    return SearchFrom(m_sections, name, start);
}

int TSectionList::Add(const QString& name)
{
    m_sections.push_back(IniSection{name, {}});
    return Count() - 1;
}

// Later sections move down by one, so an index kept from before the call may now mean another
// section.
void TSectionList::Delete(int index)
{
    m_sections.erase(m_sections.begin() + index);
    m_lastFound = 0;
}

void TSectionList::Clear()
{
    m_sections.clear();
    m_lastFound = 0;
}

TBigIniFile::TBigIniFile(const QString& fileName)
{
    SetFileName(fileName);
}

// Inside a destructor the virtual UpdateFile is this class's own. A subclass that saves by other
// means has to do so in its own destructor and call MarkUnmodified there, or the content is
// written here as well.
TBigIniFile::~TBigIniFile()
{
    if (m_saveFailed)
        return;
    try {
        UpdateFile();
    } catch (const KarvoError&) {
        // The operator has seen "nem irható"; a destructor cannot report more.
    }
}

void TBigIniFile::SetFileName(const QString& fileName)
{
    // Pending changes belong to the old name, so they are saved before the sections are dropped.
    // In the constructor the name is still empty and this does nothing.
    UpdateFile();
    m_sections.Clear();
    m_fileName = fileName;
    if (!m_fileName.isEmpty())
        ReadFile(m_fileName);
    // ReadFile sets the flag when it drops a repeated section; resetting it here means that
    // opening a file does not by itself cause a rewrite.
    m_modified = false;
}

// Both indices of the result are -1 when nothing is found. With createSection the section index is
// valid on return, and the new section does not count as a change because empty sections are not
// written.
TBigIniFile::KeyHit TBigIniFile::FindKey(const QString& section, const QString& key, bool createSection)
{
    KeyHit hit;
    hit.section = m_sections.IndexOfFrom(section, m_lastSection);
    if (hit.section < 0) {
        if (createSection) {
            hit.section = m_sections.Add(section);
            m_lastSection = hit.section;
        }
        return hit;
    }
    const QStringList& lines = m_sections[hit.section].lines;
    for (int i = 0; i < lines.size(); ++i) {
        // The key is everything before the first "=", spaces included: "a =1" has the key "a ",
        // not "a". Lines without "=" cannot match.
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0 && SameName(lines[i].left(eq), key)) {
            hit.line = i;
            break;
        }
    }
    return hit;
}

QString TBigIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue)
{
    const KeyHit hit = FindKey(section, key, false);
    if (hit.line < 0)
        return defaultValue;
    const QString& line = m_sections[hit.section].lines[hit.line];
    // Only the first "=" separates, so "a=b=c" gives "b=c". A key with nothing after the "=" gives
    // an empty string, not the default.
    return line.mid(line.indexOf(u'=') + 1).left(kMaxShortString);
}

void TBigIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // An empty key is a command: with a section or a value given it erases that section, with all
    // three empty it saves the file.
    if (key.isEmpty()) {
        if (!section.isEmpty() || !value.isEmpty())
            EraseSection(section);
        else
            UpdateFile();
        return;
    }
    // The limit covers the whole line: a key of 10 characters leaves 244 for the value.
    const QString newLine = (key + u'=' + value).left(kMaxShortString);
    const KeyHit hit = FindKey(section, key, true);
    QStringList& lines = m_sections[hit.section].lines;
    if (hit.line < 0) {
        lines.append(newLine);
        m_modified = true;
    } else if (lines[hit.line] != newLine) {
        // An identical line is left alone and costs no rewrite. The comparison minds case, so the
        // same key in other capitals replaces the line.
        lines[hit.line] = newLine;
        m_modified = true;
    }
}

int TBigIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue)
{
    QString text = ReadString(section, key, QString());
    // Rewrites "0x1F" as "$1F" before the conversion. A missing key arrives here as an empty text.
    if (text.left(2).compare(QStringLiteral("0x"), Qt::CaseInsensitive) == 0)
        text = u'$' + text.mid(2);
    return StrToIntDef(text, defaultValue);
}

void TBigIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TBigIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Appends to `keys` without clearing it, unlike ReadSections. A line without "=" adds an empty
// entry, so the entries stay in step with the section's lines.
void TBigIniFile::ReadSection(const QString& section, QStringList& keys)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    for (const QString& line : m_sections[index].lines) {
        const qsizetype eq = line.indexOf(u'=');
        keys.append(eq < 0 ? QString() : line.left(eq));
    }
}

void TBigIniFile::ReadSections(QStringList& names)
{
    names.clear();
    for (int i = 0; i < m_sections.Count(); ++i)
        names.append(m_sections[i].name);
}

void TBigIniFile::ReadSectionValues(const QString& section, QStringList& lines)
{
    const int index = m_sections.IndexOf(section);
    if (index >= 0)
        lines.append(m_sections[index].lines);
}

void TBigIniFile::EraseSection(const QString& section)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    m_sections.Delete(index);
    m_modified = true;
    // Any position within the list will do as a starting point, so only one past the end is
    // corrected.
    if (m_lastSection >= m_sections.Count())
        m_lastSection = 0;
}

bool TBigIniFile::SectionExists(const QString& section)
{
    return m_sections.IndexOf(section) >= 0;
}

void TBigIniFile::DeleteKey(const QString& section, const QString& key)
{
    const KeyHit hit = FindKey(section, key, true);
    if (hit.line < 0)
        return;
    m_sections[hit.section].lines.removeAt(hit.line);
    m_modified = true;
}

// Appends the same layout that WriteContent writes, a blank line after each section and empty
// sections left out.
void TBigIniFile::GetStrings(QStringList& lines)
{
    for (int i = 0; i < m_sections.Count(); ++i) {
        const IniSection& section = m_sections[i];
        if (section.lines.isEmpty())
            continue;
        lines.append(u'[' + section.name + u']');
        lines.append(section.lines);
        lines.append(QString());
    }
}

// A file that does not exist simply adds no sections. Existing sections are not cleared here;
// SetFileName does that first.
void TBigIniFile::ReadFile(const QString& fileName)
{
    m_lastSection = 0;
    if (!FileExistsResolved(fileName))
        return;
    TextFile file(fileName);
    RedefTxtFile(file);
    file.SetTextBuf(kTextBufferSize);
    try {
        file.Reset();
    } catch (const InOutError&) {
        // Only the designer hands the error on to the caller; elsewhere the user gets a message
        // and the program ends.
        if (IsDesigner())
            throw;
        ShowMessageBox({QCoreApplication::applicationName(),
                        QStringLiteral("Az inifile létezik, de nem hozzáférhető: ") + fileName,
                        DialogIcon::None, OkButton, OkButton});
        EndProgramNow(0);
    }
    int current = -1;
    while (!file.Eof()) {
        // The cut comes before the header test, so a header longer than 255 characters loses its
        // "]" and is taken as an ordinary line. Lines ahead of the first header belong to no
        // section and are not kept.
        const QString line = file.ReadLine().left(kMaxShortString);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = m_sections.Add(line.mid(1, line.size() - 2));
        } else if (current >= 0) {
            m_sections[current].lines.append(line);
        }
    }
    // Of sections with equal names only the first one in the file counts.
    for (int i = m_sections.Count() - 1; i > 0; --i) {
        // Going from the end, a deletion moves only sections already checked. With A, B, a the
        // last one matches the first and goes.
        for (int j = 0; j < i; ++j) {
            if (SameName(m_sections[i].name, m_sections[j].name)) {
                m_sections.Delete(i);
                m_modified = true;
                break;
            }
        }
    }
    file.Close();
}

void TBigIniFile::WriteContent(const QString& path)
{
    TextFile file(path);
    RedefTxtFile(file);
    file.SetTextBuf(kTextBufferSize);
    file.Rewrite();
    for (int i = 0; i < m_sections.Count(); ++i) {
        const IniSection& section = m_sections[i];
        if (section.lines.isEmpty())
            continue;
        file.WriteLine(u'[' + section.name + u']');
        for (const QString& line : section.lines)
            file.WriteLine(line);
        file.WriteLine(QString());
    }
    file.Close();
}

void TBigIniFile::SaveFailed(const QString& text)
{
    if (IsDesigner()) {
        m_saveFailed = true;
        static QSet<QString> reported;
        const QString file = ResolvePath(m_fileName);
        if (!reported.contains(file)) {
            reported.insert(file);
            ShowError(QStringLiteral("A fájl nem írható: ") + m_fileName);
        }
        return;
    }
    // The cash book names the file too, then ends.
    ShowError(text + QStringLiteral(": ") + m_fileName);
    RequestTerminate();
    throw InOutError(103, QString());
}

void TBigIniFile::UpdateFile()
{
    if (m_fileName.isEmpty())
        return;
    if (!IsAbsolutePath(m_fileName))
        m_fileName = ExpandFileName(m_fileName);
    if (!m_modified)
        return;

    QString target = ResolvePath(m_fileName);
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink())
        target = targetInfo.symLinkTarget();

    // Hold the old file's writer lock while it is replaced, so programs that
    // read or save it at the same moment take their turns.
    LockedFile oldFile;
    mode_t mode = m_newFileMode ? m_newFileMode : (0666 & ~CurrentUmask());
    if (QFileInfo::exists(target)) {
        oldFile = OpenWaitingForLock(target, FileAccess::WriteExisting);
        if (!oldFile.valid()) {
            SaveFailed(QStringLiteral("nem irható"));
            return;
        }
        struct stat info {};
        if (::fstat(oldFile.fd(), &info) == 0)
            mode = info.st_mode & 07777;
    }

    ReplacementFile replacement(target);
    bool written = replacement.SetMode(mode);
    if (written) {
        try {
            WriteContent(replacement.path());
        } catch (const InOutError&) {
            written = false;
        }
    }
    if (!written) {
        SaveFailed(QStringLiteral("nem irható"));
        return;
    }
    if (!replacement.Commit()) {
        SaveFailed(QStringLiteral("nem törölhető"));
        return;
    }
    m_modified = false;
}

} // namespace karvo
