/*
 * Turns the reader's callbacks into lines of text that tests can compare as a list. ParseBytes
 * goes through a real file, since Parse takes a path, and drops the document frame once it has
 * checked it.
 */
#include "tests/designer/xmlsax_helper.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace karvo::test {

void RecordingHandler::StartDocument()
{
    events << QStringLiteral("start-document");
}

void RecordingHandler::EndDocument()
{
    events << QStringLiteral("end-document");
}

void RecordingHandler::StartElement(const QString& name, const TSAXAttributes& attributes)
{
    QString line = u'<' + name;
    for (int i = 0; i < attributes.SAXAttrGetLength(); ++i)
        line += QStringLiteral(" %1=\"%2\"").arg(attributes.SAXAttrGetName(i),
                                                  attributes.SAXAttrGetValue(i));
    // Recorded before the callback runs, so onStart already finds this tag as the last entry of
    // events.
    events << line + u'>';
    if (onStart)
        onStart(name, attributes);
}

void RecordingHandler::EndElement(const QString& name)
{
    events << QStringLiteral("</%1>").arg(name);
}

void RecordingHandler::Characters(const QString& text, int start, int length)
{
    // The text must be delivered whole: start counts from 1 and length covers all of it.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, text.size());
    events << QStringLiteral("text \"%1\"").arg(text);
}

QStringList ParseBytes(const QByteArray& bytes, RecordingHandler* handler)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("input.frm"));
    WriteFileBytes(path, bytes);
    RecordingHandler own;
    RecordingHandler& h = handler ? *handler : own;
    // A handler passed in may have been used before. After the call it holds the framed list,
    // while the caller gets the trimmed copy.
    h.events.clear();
    TSAXparser parser;
    parser.SetDocumentHandler(&h);
    parser.Parse(path);
    QStringList events = h.events;
    EXPECT_GE(events.size(), 2);
    // EXPECT_GE does not stop the function, and front() or back() on an empty list is undefined.
    if (events.size() < 2)
        return events;
    EXPECT_EQ(events.front(), QStringLiteral("start-document"));
    EXPECT_EQ(events.back(), QStringLiteral("end-document"));
    events.removeFirst();
    events.removeLast();
    return events;
}

} // namespace karvo::test
