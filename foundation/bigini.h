#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

namespace karvo {

// One section of a settings file: its name and its lines exactly as read or
// written ("key=value", comments, lines without "=").
struct IniSection {
    QString name;
    QStringList lines;
};

// The sections in file order; searches for a name ignoring case, starting
// where the previous successful search ended.
class TSectionList {
public:
    int IndexOf(const QString& name);
    // Same search from a caller's own starting point.
    int IndexOfFrom(const QString& name, int& start) const;
    int Count() const { return static_cast<int>(m_sections.size()); }
    IniSection& operator[](int index) { return m_sections[static_cast<size_t>(index)]; }
    const IniSection& operator[](int index) const { return m_sections[static_cast<size_t>(index)]; }
    int Add(const QString& name);
    void Delete(int index);
    void Clear();
    void ResetSearch() { m_lastFound = 0; }

private:
    std::vector<IniSection> m_sections;
    int m_lastFound = 0;
};

// A settings file held in memory: read whole when created, rewritten whole
// only when something changed, at UpdateFile or when destroyed. Names, keys
// and values are at most 255 characters.
class TBigIniFile {
public:
    static constexpr int kMaxShortString = 255;
    static constexpr size_t kTextBufferSize = 28672;

    explicit TBigIniFile(const QString& fileName);
    virtual ~TBigIniFile();
    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    virtual void WriteString(const QString& section, const QString& key, const QString& value);
    virtual int ReadInteger(const QString& section, const QString& key, int defaultValue);
    virtual void WriteInteger(const QString& section, const QString& key, int value);
    virtual bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    virtual void WriteBool(const QString& section, const QString& key, bool value);
    virtual void ReadSection(const QString& section, QStringList& keys);
    virtual void ReadSections(QStringList& names);
    virtual void ReadSectionValues(const QString& section, QStringList& lines);
    virtual void EraseSection(const QString& section);
    virtual bool SectionExists(const QString& section);
    virtual void DeleteKey(const QString& section, const QString& key);
    virtual void GetStrings(QStringList& lines);
    virtual void UpdateFile();
    virtual void ReadFile(const QString& fileName);

    void SetFileName(const QString& fileName);
    const QString& FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    // Permissions of a file this object creates (an existing file keeps its own).
    void SetNewFileMode(mode_t mode) { m_newFileMode = mode; }

protected:
    // For a subclass that saves its content by other means.
    void MarkUnmodified() { m_modified = false; }

private:
    struct KeyHit {
        int section = -1;
        int line = -1;
    };
    KeyHit FindKey(const QString& section, const QString& key, bool createSection);
    void WriteContent(const QString& path);
    // The cash book reports, asks to end and raises the error; the designer
    // names the file once a run and goes on (its settings are a convenience,
    // and a print must not stop for them).
    void SaveFailed(const QString& text);

    QString m_fileName;
    bool m_modified = false;
    TSectionList m_sections;
    int m_lastSection = 0;
    mode_t m_newFileMode = 0;
    bool m_saveFailed = false; // the designer does not try again on destruction
};

} // namespace karvo
