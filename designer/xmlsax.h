#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace karvo {

// Code page of the attribute names and values in the documents. Only 852
// makes the attribute accessors convert from 852 to 1250; the template and
// field-list writers all write 1250, so it starts at 1250.
extern int SAXCodePage;

// The attributes of the tag just read; valid until the next tag.
class TSAXAttributes {
public:
    static constexpr int kSlots = 51;
    static constexpr int kNameLength = 31;
    static constexpr int kValueLength = 255;

    int SAXAttrGetLength() const { return m_count; }
    // Empty when the index is not below the count.
    QString SAXAttrGetName(int index) const;
    QString SAXAttrGetValue(int index) const;
    // First attribute in slot order whose stored name equals `name` exactly
    // (case-sensitive, before any conversion); empty when there is none.
    QString SAXAttrGetValueByName(const QString& name) const;
    // The value as an optionally signed 32-bit integer; 0 when missing or not
    // wholly such a number.
    int SAXAttrGetIntValue(const QString& name) const;

private:
    friend class TSAXparser;
    void Clear() { m_count = 0; }
    void Add(const QByteArray& name, const QByteArray& value); // drops it when full

    std::array<QByteArray, kSlots> m_names;
    std::array<QByteArray, kSlots> m_values;
    int m_count = 0;
};

// Receives the reader's events; every operation does nothing unless overridden.
class TSAXHandler {
public:
    virtual ~TSAXHandler() = default;
    virtual void StartDocument() {}
    virtual void EndDocument() {}
    virtual void StartElement(const QString& /*name*/, const TSAXAttributes& /*attributes*/) {}
    virtual void EndElement(const QString& /*name*/) {}
    // `start` is always 1 and `length` the length of `text`.
    virtual void Characters(const QString& /*text*/, int /*start*/, int /*length*/) {}
};

// A small line-oriented reader for the template and field-list files: start
// tags, end tags, self-closing tags, attributes and the text between tags,
// nothing else (no entities, comments, CDATA, processing instructions or
// DTD; whatever stands between "<" and ">" is a tag). Malformed input is not
// reported. The file's bytes are code page 1250.
class TSAXparser {
public:
    TSAXparser() = default;
    TSAXparser(const TSAXparser&) = delete;
    TSAXparser& operator=(const TSAXparser&) = delete;

    // Not owned; may be null (the events then go nowhere).
    void SetDocumentHandler(TSAXHandler* handler) { m_handler = handler; }

    // Reads the whole file, firing the events in document order. A file that
    // cannot be opened or read throws InOutError with the run time's code and
    // fires no further event; nothing is created.
    void Parse(const QString& fileName);

private:
    class Run;
    TSAXHandler* m_handler = nullptr;
    TSAXAttributes m_attributes;
};

} // namespace karvo
