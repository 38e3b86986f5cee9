#include "designer/previewtrace.h"

#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

// Element lines follow the switch as it stood at the page's own line: a
// trace switched on or off in the middle of a page changes from the next page.
TEST(PreviewTrace, ElementLinesFollowTheSwitchAsThePageBegan)
{
    TempFolder folder;
    SetPreviewTraceFolder(folder.path());
    const QString debugIni = folder.file(QStringLiteral("DEBUG.INI"));

    PreviewTrace(QStringLiteral("Page 1"));
    WriteFileBytes(debugIni, "");
    PreviewTrace(u"Elem.print ", QStringLiteral("a"));
    PreviewTrace(QStringLiteral("Page 2"));
    PreviewTrace(u"Elem.print ", QStringLiteral("b"));
    ASSERT_TRUE(QFile::remove(debugIni));
    PreviewTrace(u"Elem.print ", QStringLiteral("c"));
    PreviewTrace(QStringLiteral("Page 3"));
    PreviewTrace(u"Elem.print ", QStringLiteral("d"));
    WriteFileBytes(debugIni, "");
    PreviewTrace(QStringLiteral("Page 4"));
    PreviewTrace(u"Elem.print ", QStringLiteral("e"));

    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("DEBUG.TXT"))),
              QByteArray("Page 2\r\nElem.print b\r\nElem.print c\r\nPage 4\r\nElem.print e\r\n"));
    SetPreviewTraceFolder(QString());
}
