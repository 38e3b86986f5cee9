/*
 * Checks the parts of the reader that an event list alone does not show: attribute lookup and
 * limits, code page conversion, file errors, complete template files and damaged input. Attribute
 * checks run inside the StartElement callback through WithAttributes, because the attribute list
 * is valid only there. The file tests call TSAXparser directly, as they need the raw error codes
 * or the framed event list, whereas most others go through ParseBytes. The code page is a global
 * shared by the tests, so one that changes it must put it back.
 */
#include "designer/xmlsax.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "tests/designer/xmlsax_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace karvo;
using namespace karvo::test;

namespace {

// Sets the global SAXCodePage for one block and restores the earlier value in the destructor,
// which also runs when an ASSERT leaves the test early. A value left behind would break
// StartsAt1250AndKeepsHungarianLettersOfTheFile if that test ran later.
class CodePageScope {
public:
    explicit CodePageScope(int codePage) : m_saved(SAXCodePage) { SAXCodePage = codePage; }
    ~CodePageScope() { SAXCodePage = m_saved; }

private:
    int m_saved;
};

// Runs `check` inside StartElement of the first tag named `element`.
void WithAttributes(const QByteArray& input, const QString& element,
                    const std::function<void(const TSAXAttributes&)>& check)
{
    RecordingHandler handler;
    // Limits the check to the first match and proves that it ran. Without the final EXPECT_TRUE, a
    // misspelt element name would let a test pass without checking anything.
    bool seen = false;
    handler.onStart = [&](const QString& name, const TSAXAttributes& attributes) {
        if (name == element && !seen) {
            seen = true;
            check(attributes);
        }
    };
    ParseBytes(input, &handler);
    EXPECT_TRUE(seen) << "no element " << element.toStdString();
}

} // namespace

// Repeated names are stored, not merged: the two x attributes bring the count to 4, and the lookup
// by name stops at the first, "1". The second one can be reached by index only.
TEST(XmlReaderAttributes, LookUpIsExactAndFirstInSlotOrder)
{
    WithAttributes("<block ID=\"F\" id=\"g\" x=\"1\" x=\"2\">", QStringLiteral("block"),
                   [](const TSAXAttributes& a) {
                       EXPECT_EQ(a.SAXAttrGetLength(), 4);
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("ID")), u"F");
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("id")), u"g");
                       // QString treats null and empty as equal in comparisons, so these checks
                       // accept either. A caller cannot tell a missing attribute from one with an
                       // empty value this way.
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("Id")), QString());
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("x")), u"1");
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("missing")), QString());
                   });
}

TEST(XmlReaderAttributes, IndexOutsideTheCountGivesEmptyTexts)
{
    WithAttributes("<a x=\"1\">", QStringLiteral("a"), [](const TSAXAttributes& a) {
        EXPECT_EQ(a.SAXAttrGetName(0), u"x");
        EXPECT_EQ(a.SAXAttrGetValue(0), u"1");
        // With one attribute, index 1 is the first unused slot, 50 the last slot of the table and
        // 51 the first index beyond it. An unused slot must read as empty just like an index
        // outside the table.
        for (const int index : {-1, 1, 50, 51, 1000}) {
            EXPECT_EQ(a.SAXAttrGetName(index), QString()) << index;
            EXPECT_EQ(a.SAXAttrGetValue(index), QString()) << index;
        }
    });
}

// Attributes of an earlier tag must not show through: b has none and reports 0 although a had two
// before it. The end tag adds no entry, as onStart runs for start events only, so three tags give
// three counts.
TEST(XmlReaderAttributes, CountStartsAtZeroForEveryTag)
{
    RecordingHandler handler;
    QList<int> counts;
    handler.onStart = [&](const QString&, const TSAXAttributes& a) {
        counts << a.SAXAttrGetLength();
    };
    ParseBytes("<a x=\"1\" y=\"2\"></a><b><c z=3/>", &handler);
    EXPECT_EQ(counts, (QList<int>{2, 0, 1}));
}

// Attribute names keep 31 characters, one fewer than element names. The name being looked up is
// not cut, so the full 40 characters find nothing while the first 31, ending in "E", find the
// value.
TEST(XmlReaderAttributes, NameOf40CharactersIsKeptUnderItsFirst31)
{
    const QByteArray name40 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    WithAttributes("<a " + name40 + "=\"v\">", QStringLiteral("a"), [&](const TSAXAttributes& a) {
        const QString first31 = QString::fromLatin1(name40.left(31));
        EXPECT_EQ(a.SAXAttrGetName(0), first31);
        EXPECT_EQ(a.SAXAttrGetValueByName(first31), u"v");
        EXPECT_EQ(a.SAXAttrGetValueByName(QString::fromLatin1(name40)), QString());
    });
}

// A value counts only if the whole of it is a number within int: "12px" gives 0, not 12, and
// 2147483648, one above the largest int, gives 0 rather than wrapping. The value " 8 " works
// because the blanks just inside the quotes are removed. Missing and unreadable values give 0 too,
// so callers cannot tell them from a real zero.
TEST(XmlReaderAttributes, IntegerValues)
{
    struct IntCase {
        const char* name;
        int expected;
    };
    // The literal 2147483648 does not fit an int, so the smallest value is written as -2147483647
    // - 1.
    const IntCase cases[] = {
        {"plain", 12},         {"negative", -5},        {"plus", 7},
        {"fraction", 0},       {"letters", 0},          {"empty", 0},
        {"largest", 2147483647}, {"toolarge", 0},        {"smallest", -2147483647 - 1},
        {"inquotes", 8},       {"missing", 0},
    };
    WithAttributes("<a plain=12 negative=\"-5\" plus=+7 fraction=\"1.5\" letters=\"12px\" "
                   "empty=\"\" largest=2147483647 toolarge=2147483648 smallest=-2147483648 "
                   "inquotes=\" 8 \">",
                   QStringLiteral("a"), [&](const TSAXAttributes& a) {
                       for (const IntCase& c : cases)
                           EXPECT_EQ(a.SAXAttrGetIntValue(QString::fromLatin1(c.name)),
                                     c.expected)
                               << c.name;
                   });
}

// The 60 attributes are named a0 to a59 and the table has 51 slots, so a50 is the last one kept
// and a51 the first one dropped. Dropping them must not disturb the parsing of the tag, whose
// closing slash comes after the ignored ones.
TEST(XmlReaderAttributes, AttributesBeyondTheTableAreIgnored)
{
    QByteArray tag = "<a";
    for (int i = 0; i < 60; ++i)
        tag += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    tag += "/>";
    RecordingHandler handler;
    WithAttributes(tag, QStringLiteral("a"), [](const TSAXAttributes& a) {
        // ASSERT_EQ returns from the lambda only, so the index checks are skipped on a wrong count
        // but the parse still runs to its end.
        ASSERT_EQ(a.SAXAttrGetLength(), TSAXAttributes::kSlots);
        EXPECT_EQ(a.SAXAttrGetName(50), u"a50");
        EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("a50")), u"50");
        EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("a51")), QString());
    });
    // The tag still ends as a self-closing tag.
    EXPECT_EQ(ParseBytes(tag).last(), u"</a>");
}

TEST(XmlReaderCodePage, StartsAt1250AndKeepsHungarianLettersOfTheFile)
{
    // Reads the global before anything in this test sets it, so it holds only while other tests
    // restore what they change.
    EXPECT_EQ(SAXCodePage, 1250);
    // "Képek/Ödön logó.bmp" and "Árpád" as every writer of these files stores them.
    WithAttributes(ToCp1250(QStringLiteral("<inline-graphic href=\"Képek/Ödön logó.bmp\" "
                                           "font-family=\"Árpád\" ő=\"ű\"/>")),
                   QStringLiteral("inline-graphic"), [](const TSAXAttributes& a) {
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("href")),
                                 QStringLiteral("Képek/Ödön logó.bmp"));
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("font-family")),
                                 QStringLiteral("Árpád"));
                       EXPECT_EQ(a.SAXAttrGetName(2), QStringLiteral("ő"));
                       EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("ő")),
                                 QStringLiteral("ű"));
                   });
}

// The same bytes are read under four settings. With 1250, 437 and 0 the expected texts are the
// plain 1250 reading of the bytes; only 852 changes anything, and only within attributes. The
// attribute value shows the difference: bytes 82 and E9 become "é-Ú" under 852, while the same two
// bytes in the element text keep their 1250 reading.
TEST(XmlReaderCodePage, Only852ConvertsAttributeNamesAndValues)
{
    // 0x82 is "é" in 852; 0xE9 is "é" in 1250 but "Ú" in 852.
    const QByteArray input = "<\x82 n\x82v=\"\x82-\xE9\">\x82 \xE9</\x82>";
    for (const int codePage : {1250, 437, 0}) {
        // Lives for one round of the loop, so each code page is set from the restored value and
        // none is left over for the 852 part below.
        const CodePageScope scope(codePage);
        EXPECT_EQ(ParseBytes(input),
                  (QStringList{u"text \" \""_qs, FromCp1250("<\x82 n\x82v=\"\x82-\xE9\">"),
                               FromCp1250("text \"\x82 \xE9\""), FromCp1250("</\x82>")}))
            << codePage;
    }
    const CodePageScope scope(852);
    // Element names and texts are never converted.
    EXPECT_EQ(ParseBytes(input),
              (QStringList{u"text \" \""_qs, FromCp1250("<\x82 ") + u"név=\"é-Ú\">"_qs,
                           FromCp1250("text \"\x82 \xE9\""), FromCp1250("</\x82>")}));
    WithAttributes(input, FromCp1250("\x82"), [](const TSAXAttributes& a) {
        // Names are compared as they stand in the file, before conversion.
        EXPECT_EQ(a.SAXAttrGetValueByName(FromCp1250("n\x82v")), u"é-Ú");
        // The lookup works on the unconverted name while SAXAttrGetName returns the converted one.
        // Under 852 a name with accented letters that was read by index therefore cannot be used
        // to look up its value.
        EXPECT_EQ(a.SAXAttrGetValueByName(QStringLiteral("név")), QString());
        EXPECT_EQ(a.SAXAttrGetName(0), u"név");
    });
}

// The error must come before any event: the list stays empty, without even start-document. The
// folder is checked as well, because opening a file in a mode that creates it would leave an empty
// one behind.
TEST(XmlReaderFiles, MissingFileFailsWithCode2AndCreatesNothing)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("NINCS.DEF"));
    RecordingHandler handler;
    TSAXparser parser;
    parser.SetDocumentHandler(&handler);
    try {
        parser.Parse(path);
        FAIL() << "no error";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 2);
    }
    EXPECT_TRUE(handler.events.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A missing folder in the path is told apart from a missing file by its code, 3 against 2. No
// handler is set, so the error does not depend on one.
TEST(XmlReaderFiles, MissingFolderFailsWithCode3)
{
    TempFolder folder;
    TSAXparser parser;
    try {
        parser.Parse(folder.file(QStringLiteral("nincs/sablon.frm")));
        FAIL() << "no error";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 3);
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The path exists but is a directory, which gives code 5 instead of the 2 of a missing file, again
// before start-document is sent.
TEST(XmlReaderFiles, FolderInsteadOfFileFailsWithoutEvents)
{
    TempFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("sablon.frm")));
    RecordingHandler handler;
    TSAXparser parser;
    parser.SetDocumentHandler(&handler);
    try {
        parser.Parse(folder.file(QStringLiteral("sablon.frm")));
        FAIL() << "no error";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 5);
    }
    EXPECT_TRUE(handler.events.isEmpty());
}

// The file is written in small letters and opened in capitals. On a case-sensitive file system the
// name as given does not exist, so this passes only if the parser searches for a match. The
// handler is used directly here, hence the two document events in the list.
TEST(XmlReaderFiles, NameIsLookedUpIgnoringCase)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("penztar.def")), "<MEZOK>\r\n[A],\r\n</MEZOK>\r\n");
    RecordingHandler handler;
    TSAXparser parser;
    parser.SetDocumentHandler(&handler);
    parser.Parse(folder.file(QStringLiteral("PENZTAR.DEF")));
    EXPECT_EQ(handler.events,
              (QStringList{u"start-document"_qs, u"text \" \""_qs, u"<MEZOK>"_qs,
                           u"text \"[A], \""_qs, u"</MEZOK>"_qs, u"end-document"_qs}));
}

// The file ends inside an open quote, the state most likely to leak into the next run. The second
// parse with the same parser must give the same five events: the document start, the leading
// blank, the tag, the text and the document end.
TEST(XmlReaderFiles, ParsingAgainStartsAfresh)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("a.frm"));
    WriteFileBytes(path, "<a x=\"1\">\r\nszoveg \"nyitott");
    RecordingHandler handler;
    TSAXparser parser;
    parser.SetDocumentHandler(&handler);
    parser.Parse(path);
    const QStringList first = handler.events;
    // The handler only appends, so without this the second run's events would follow the first
    // run's and the lists would differ.
    handler.events.clear();
    parser.Parse(path);
    EXPECT_EQ(handler.events, first);
    EXPECT_EQ(first.size(), 5);
}

// No SetDocumentHandler call is made, so the parser has to run through a full template with no
// receiver.
TEST(XmlReaderFiles, WithoutHandlerTheEventsGoNowhere)
{
    TSAXparser parser;
    EXPECT_NO_THROW(parser.Parse(FixturePath(QStringLiteral("designer/szamla.frm"))));
}

TEST(XmlReaderFixtures, FieldListsAsBothProgramsWriteThem)
{
    // The fixture's bytes go through ParseBytes and so are parsed from a temporary copy under
    // another name. The name of the fixture plays no part in the result.
    const auto parse = [](const char* name) {
        return ParseBytes(ReadFileBytes(FixturePath(QString::fromLatin1(name))));
    };
    EXPECT_EQ(parse("designer/szamla.def"),
              (QStringList{u"text \" \""_qs, u"<?xml version=\"1.0\">"_qs, u"<MEZOK>"_qs,
                           u"text \"[M1],[M2],[M3], \""_qs, u"</MEZOK>"_qs}));
    // The empty list is an empty line: no text at all.
    EXPECT_EQ(parse("designer/penztar.def"),
              (QStringList{u"text \" \""_qs,
                           u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\">"_qs, u"<MEZOK>"_qs,
                           u"</MEZOK>"_qs}));
}

// The list follows the file from top to bottom, with attributes in the order they were written.
// Names must match the fixture letter by letter, font-wight included. The text with the quoted B
// is one event, and its closing blank is the one put before the next line.
TEST(XmlReaderFixtures, TemplateAsTheDesignerWritesIt)
{
    const QStringList expected = {
        u"text \" \""_qs,
        u"<?xml version=\"1.0\">"_qs,
        u"<root>"_qs,
        u"<layout-master-set>"_qs,
        u"<simple-page-master page-master-name=\"PAGE0\" page-height=\"210MM\" "
        u"page-width=\"380MM\">"_qs,
        u"</simple-page-master>"_qs,
        u"</layout-master-set>"_qs,
        u"<page-sequence>"_qs,
        u"<sequence-specification-single page-master-name=\"PAGE0\">"_qs,
        u"<flow section-name=\"xsl-body\">"_qs,
        u"<block ID=\"Fejlec\" left=\"0\" top=\"2\" height=\"120\" width=\"700\" "
        u"minspace=\"20\" border-width=\"1\">"_qs,
        u"<block left=\"10\" top=\"5\" height=\"20\" width=\"300\" word-wrap=\"I\" "
        u"border-width=\"0\">"_qs,
        u"<inline-sequence font-family=\"Times New Roman\" font-size=\"14\" "
        u"font-style=\"italic\" font-wight=\"bold\" text-align=\"center\">"_qs,
        u"text \"Pénztárbizonylat \"B\" \""_qs,
        u"</inline-sequence>"_qs,
        u"</block>"_qs,
        u"<block left=\"10\" top=\"40\" height=\"20\" width=\"120\" word-wrap=\"N\" "
        u"border-width=\"0\">"_qs,
        u"<inline-sequence font-family=\"Arial\" font-size=\"10\" text-align=\"right\">"_qs,
        u"text \"[M1] \""_qs,
        u"</inline-sequence>"_qs,
        u"</block>"_qs,
        u"<block left=\"400\" top=\"5\" height=\"60\" width=\"80\">"_qs,
        u"<inline-graphic href=\"Képek/Ödön logó.bmp\">"_qs,
        u"</inline-graphic>"_qs,
        u"</block>"_qs,
        u"<block left=\"0\" top=\"100\" height=\"2\" width=\"700\">"_qs,
        u"<inline-rule length=\"700\" width=\"2\">"_qs,
        u"</inline-rule>"_qs,
        u"</block>"_qs,
        u"</block>"_qs,
        u"</flow>"_qs,
        u"</sequence-specification-single>"_qs,
        u"</page-sequence>"_qs,
        u"</root>"_qs,
    };
    EXPECT_EQ(ParseBytes(ReadFileBytes(FixturePath(QStringLiteral("designer/szamla.frm")))),
              expected);
}

// Here blocks carry top before left and width before height, the reverse of the designer's
// template, which is why both files are kept. Code that reads these attributes by position would
// work for one of them only. The encoding in the declaration is reported as an ordinary attribute.
TEST(XmlReaderFixtures, TemplateAsTheCashBookWritesIt)
{
    const QStringList expected = {
        u"text \" \""_qs,
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\">"_qs,
        u"<root>"_qs,
        u"<layout-master-set>"_qs,
        u"<simple-page-master page-master-name=\"PAGE0\" page-height=\"380MM\" "
        u"page-width=\"210MM\">"_qs,
        u"</simple-page-master>"_qs,
        u"</layout-master-set>"_qs,
        u"<page-sequence>"_qs,
        u"<sequence-specification-single page-master-name=\"PAGE0\">"_qs,
        u"<flow section-name=\"xsl-body\">"_qs,
        u"<block ID=\"Csoport1\" top=\"0\" left=\"0\" width=\"700\" height=\"40\" "
        u"repeatnewpage=\"FALSE\" border-width=\"0\">"_qs,
        u"<block top=\"4\" left=\"8\" width=\"200\" height=\"16\" border-width=\"0\">"_qs,
        u"<inline-sequence font-family=\"Courier New\" font-size=\"9\" font-wight=\"bold\" "
        u"text-align=\"left\">"_qs,
        u"text \"Összesen: \""_qs,
        u"</inline-sequence>"_qs,
        u"</block>"_qs,
        u"</block>"_qs,
        u"</flow>"_qs,
        u"</sequence-specification-single>"_qs,
        u"</page-sequence>"_qs,
        u"</root>"_qs,
    };
    EXPECT_EQ(ParseBytes(ReadFileBytes(FixturePath(QStringLiteral("designer/penztar.frm")))),
              expected);
}

// Text has no length limit, unlike names and attribute values: the 100000 letters must come back
// as one event, neither cut nor split.
TEST(XmlReaderBrokenInput, LineOf100000CharactersOfText)
{
    const QByteArray text(100000, 'z');
    EXPECT_EQ(ParseBytes("<t>" + text + "</t>"),
              (QStringList{u"text \" \""_qs, u"<t>"_qs, u"text \""_qs + text + u'"', u"</t>"_qs}));
}

TEST(XmlReaderBrokenInput, AttributeValuesOf100000CharactersAreCut)
{
    const QByteArray y(100000, 'y');
    WithAttributes("<a q=\"" + y + "\" u=" + y + ">", QStringLiteral("a"),
                   [](const TSAXAttributes& a) {
                       // 255 characters after "=": the opening quote and 254 letters.
                       EXPECT_EQ(a.SAXAttrGetValue(0), QString(254, u'y'));
                       // An unquoted value spends nothing on a quote, so all 255 characters are
                       // letters. That it stands at index 1 also shows that the cut-off rest of q
                       // takes no slot.
                       EXPECT_EQ(a.SAXAttrGetValue(1), QString(255, u'y'));
                   });
}

// The first sign opens the tag and the following ones are taken as its name, which is cut to 32.
// The result is one start event, not one for each sign.
TEST(XmlReaderBrokenInput, LineOf100000LessThanSigns)
{
    EXPECT_EQ(ParseBytes(QByteArray(100000, '<')),
              (QStringList{u"text \" \""_qs, u'<' + QString(32, u'<') + u'>'}));
}

TEST(XmlReaderBrokenInput, LineOf100000QuotesOrSlashes)
{
    // For these characters only the end of the parse matters, so the check asks for no more than
    // some event. A reader that failed to move past one of them would hang here.
    for (const char c : {'"', '/', '=', '>', ' '}) {
        const QStringList events = ParseBytes("<a " + QByteArray(100000, c) + "\r\n<b>");
        ASSERT_FALSE(events.isEmpty()) << c;
    }
    // Quotes pair up into one tag-long run: everything after "<a " is one
    // attribute chunk without "=", and "<b" stays inside the last run.
    EXPECT_EQ(ParseBytes("<a " + QByteArray(100000, '"') + "\r\n<b>"),
              (QStringList{u"text \" \""_qs, u"<a>"_qs}));
}

// Any bytes at all: the reader ends, fires no empty text and never delivers
// more text than the file holds (plus the one blank that starts each line).
TEST(XmlReaderBrokenInput, BinaryBytes)
{
    // A fixed seed gives the same bytes in each run, so the round number in a failure message is
    // enough to repeat it. The numbers are reduced with % because the standard distributions may
    // give different results with different libraries.
    std::mt19937 random(20261221);
    const char interesting[] = {'<', '>', '"', '/', '=', ' ', '\r', '\n', '\t', '\0', 'a'};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int size = 1 + static_cast<int>(random() % 3000);
        for (int i = 0; i < size; ++i) {
            const unsigned r = random();
            // The lowest bit picks the source: an odd number takes one of the 11 characters that
            // matter to the reader, an even one takes any byte. The shift drops that bit, so the
            // choice of source does not influence which byte is picked.
            bytes.append(r % 2 ? interesting[(r >> 1) % sizeof interesting]
                               : static_cast<char>((r >> 1) & 0xFF));
        }
        const QStringList events = ParseBytes(bytes);
        qsizetype textLength = 0;
        for (const QString& e : events) {
            if (e.startsWith(u"text \"")) {
                // The frame of a text line is 7 characters, six for the word, the blank and the
                // opening quote and one for the closing quote. A size of 7 would therefore mean an
                // empty text.
                EXPECT_GT(e.size(), 7) << "empty text in round " << round;
                textLength += e.size() - 7;
            }
        }
        // A file has at most one line more than it has line feeds, and each line can add one
        // blank. For "a\nb" the limit is 3 + 1 + 1 = 5, and the text " a b" uses 4.
        EXPECT_LE(textLength, bytes.size() + bytes.count('\n') + 1) << "round " << round;
    }
    // Built by append, which keeps the zero byte that a literal would end at. Three copies also
    // put an odd number of double quotes into the input.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_FALSE(ParseBytes(all + all + all).isEmpty());
}
