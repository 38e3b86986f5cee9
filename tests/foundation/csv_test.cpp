/*
 * Feeds lines and small files to the CSV reader and the line-end rewriter and checks the fields,
 * flags and bytes that come back. SplitLine works on a line handed to it, while Open already loads
 * the first line of a file and each Next replaces the fields with those of the following line.
 * Files are written as raw bytes into a temporary folder, so code page and line ends reach the
 * code exactly as spelled.
 */
#include "foundation/csv.h"
#include "platform/errors.h"
#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

struct SplitCase {
    const char* line;
    const char* separator;
    QStringList fields;
};

TEST(CsvLineReader, SplitsAtTheSeparatorText)
{
    // A separator ends a field, so "a;b;" has two fields and ";" has one empty field, while an
    // empty line has none. Quotes do not protect a separator. The separator is matched as a whole
    // text: with ";;" the line "a;;b;c" gives "a" and "b;c".
    const std::vector<SplitCase> cases{
        {"a;;b", ";", {"a", "", "b"}},
        {"a;b;", ";", {"a", "b"}},
        {"", ";", {}},
        {";", ";", {""}},
        {"a;;b;c", ";;", {"a", "b;c"}},
        {"Árvíztűrő;tükör", ";", {QStringLiteral("Árvíztűrő"), QStringLiteral("tükör")}},
        {"a,\"b;c\"", ";", {"a,\"b", "c\""}},
    };
    for (const SplitCase& c : cases) {
        TCSVEXPIMP csv;
        csv.Elvalaszt = QString::fromLatin1(c.separator);
        csv.SplitLine(QString::fromUtf8(c.line));
        EXPECT_EQ(csv.FieldCount(), c.fields.size()) << c.line;
        for (int i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(csv.Field(i), c.fields.at(i)) << c.line << " field " << i;
        // An index below zero or past the last field gives an empty string and no failure.
        EXPECT_EQ(csv.Field(-1), QString()) << c.line;
        EXPECT_EQ(csv.Field(static_cast<int>(c.fields.size())), QString()) << c.line;
    }
}

TEST(CsvLineReader, EndFlagDescribesTheLineJustRead)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("adat.csv"));
    // LF and CR LF ends mixed, an empty line, code page 1250 bytes, no end after the last line.
    WriteFileBytes(path, QByteArray("fej;x\r\n1;\xc1rv\xedz\n\r\n3;c"));
    TCSVEXPIMP csv;
    csv.CSVnev = path;
    ASSERT_TRUE(csv.Open());
    ASSERT_FALSE(csv.Eof());
    EXPECT_EQ(csv.Field(0), QStringLiteral("fej"));
    csv.Next();
    EXPECT_EQ(csv.Field(1), QStringLiteral("Árvíz"));
    csv.Next();
    EXPECT_FALSE(csv.Eof()) << "an empty line is a line";
    EXPECT_EQ(csv.FieldCount(), 0);
    csv.Next();
    EXPECT_FALSE(csv.Eof());
    EXPECT_EQ(csv.Field(1), QStringLiteral("c"));
    // No line is left for this Next, so the flag turns only now and the old fields remain. A
    // reading loop has to test Eof before it uses the fields, or it would handle the last line
    // twice.
    csv.Next();
    EXPECT_TRUE(csv.Eof());
    EXPECT_EQ(csv.Field(1), QStringLiteral("c")) << "the fields of the last line stay";

    csv.Elsonemkell = true;
    csv.First();
    EXPECT_EQ(csv.Field(0), QStringLiteral("1")) << "the header line is skipped";
}

TEST(CsvLineReader, MissingFileIsSaidInABox)
{
    ScriptedDialogs dialogs;
    TempFolder folder;
    TCSVEXPIMP csv;
    csv.CSVnev = folder.file(QStringLiteral("nincs.csv"));
    EXPECT_FALSE(csv.Open());
    EXPECT_TRUE(csv.Eof());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().caption, QStringLiteral("Hiba"));
    EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("Nincs meg a CSV file!"));
}

TEST(CsvLineReader, RewritesLineEndsAsCrLfKeepingEveryOtherByte)
{
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    // LF, CR LF and a lone CR each become one CR LF, and a last line without an end gets one. In
    // "x\r\r\ny" the first CR is an end by itself, so an empty line follows x. An empty file stays
    // empty.
    const std::vector<Case> cases{
        {QByteArray("a;b\nc;\xf5\x81\n"), QByteArray("a;b\r\nc;\xf5\x81\r\n")},
        {QByteArray("a\rb\r\n\nlast"), QByteArray("a\r\nb\r\n\r\nlast\r\n")},
        {QByteArray("x\r\ny\r\n"), QByteArray("x\r\ny\r\n")},
        {QByteArray(), QByteArray()},
        {QByteArray("x\r\r\ny\r\n"), QByteArray("x\r\n\r\ny\r\n")},
        {QByteArray("x\r\ny\n\r\n"), QByteArray("x\r\ny\r\n\r\n")},
        {QByteArray("\nx\r\n"), QByteArray("\r\nx\r\n")},
        {QByteArray("x\r\ny\r"), QByteArray("x\r\ny\r\n")},
        {QByteArray("x\r\ny"), QByteArray("x\r\ny\r\n")},
    };
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("import.csv"));
    for (const Case& c : cases) {
        WriteFileBytes(path, c.before);
        RewriteLineEndsCrLf(path);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.before.toStdString();
    }
    // The rewritten file keeps its permissions.
    WriteFileBytes(path, QByteArray("a\nb"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    RewriteLineEndsCrLf(path);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("a\r\nb\r\n"));
    // permissions() also reports the current user's own bits, which would spoil the comparison, so
    // only owner, group and others are kept.
    const QFileDevice::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & modeBits, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_THROW(RewriteLineEndsCrLf(folder.file(QStringLiteral("nincs.csv"))), InOutError);
}

} // namespace
