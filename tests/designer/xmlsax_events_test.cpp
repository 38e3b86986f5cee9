/*
 * Runs a table of small byte inputs through the reader and compares the recorded events, as text
 * lines, with the expected list. A row travels from the table through GetParam() into ParseBytes,
 * which writes the bytes to a file, parses it and hands back the lines between the two document
 * events. Since a non-empty line is read with a blank put before it, the lists for inputs with
 * such a line begin with a text event holding that blank. The rows share no state, so their order
 * is free.
 */
#include "tests/designer/xmlsax_helper.h"

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// One row of the table. The expected list leaves out start-document and end-document because
// ParseBytes strips them, so an empty list stands for a document with nothing between the two. An
// input given as a plain literal ends at its first zero byte; a row that needs such a byte must
// build its QByteArray with an explicit length.
struct EventCase {
    const char* name;
    QByteArray input;
    QStringList events;
};

// GoogleTest finds this overload through the argument's namespace and uses it when it prints a
// parameter. Without it a failing row would be shown as a dump of the struct's raw bytes.
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderEvents : public ::testing::TestWithParam<EventCase> {};

// The whole list is compared at once, so a missing, extra or swapped event fails the row, as does
// a difference in blanks or in the order of attributes.
TEST_P(ReaderEvents, GivesTheEventsInDocumentOrder)
{
    const EventCase& c = GetParam();
    EXPECT_EQ(ParseBytes(c.input), c.events);
}

// 26 small letters and A to N make 40 characters. Cut to 32 they end at "F", which is what
// ElementNameCutTo32Characters expects through left(32).
const QString kLong40 = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");

// The lambda at the end turns the row's name into the test's name, so names must be unique and
// hold only letters, digits and underscores. When adding a row, count the blank of each non-empty
// line: in LineOfBlanksIsNotSkipped "x" and "y" stand five blanks apart, one put before the middle
// line, its own three, and one put before the last line. Right after a tag such blanks vanish, as
// BlanksAfterATagAreSkippedOverLines shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderEvents,
    ::testing::Values(
        // The first line's leading blank arrives as text; the "?" before ">"
        // is a chunk without "=" and is dropped; no end event.
        EventCase{"XmlDeclaration", "<?xml version=\"1.0\"?>\r\n",
                  {"text \" \"", "<?xml version=\"1.0\">"}},
        EventCase{"SelfClosingTagWithQuotedPathKeepsItsBlank",
                  "<inline-graphic href=\"kepek/a b.bmp\"/>\r\n",
                  {"text \" \"", "<inline-graphic href=\"kepek/a b.bmp\">", "</inline-graphic>"}},
        // The text's line ends and the next line's leading blank joins it.
        EventCase{"FieldListOverThreeLines", "<MEZOK>\r\n[M1],[M2],\r\n</MEZOK>\r\n",
                  {"text \" \"", "<MEZOK>", "text \"[M1],[M2], \"", "</MEZOK>"}},
        EventCase{"TextAtTheStartOfTheFile", "vala mi<a>",
                  {"text \" vala mi\"", "<a>"}},
        EventCase{"TextAfterTheLastTag", "<a>\r\nmarad", {"text \" \"", "<a>", "text \"marad\""}},
        EventCase{"ClosingTagAloneOnTheLastLineWithoutLineEnd", "<a>\r\n</a>",
                  {"text \" \"", "<a>", "</a>"}},
        EventCase{"TagSplitOverLines",
                  "<simple-page-master\r\n  page-master-name=\"PAGE0\"\r\n"
                  "  page-height=\"380MM\"\r\n  page-width=\"210MM\">\r\n</simple-page-master>\r\n",
                  {"text \" \"",
                   "<simple-page-master page-master-name=\"PAGE0\" page-height=\"380MM\" "
                   "page-width=\"210MM\">",
                   "</simple-page-master>"}},
        // Blanks around "=" split the attribute: the "=" alone gives one
        // attribute with an empty name and value, the rest is dropped.
        EventCase{"BlanksAroundTheEqualsSign", "<a x = \"v\">", {"text \" \"", "<a =\"\">"}},
        EventCase{"BlankOnlyBeforeTheEqualsSign", "<a x =\"v\">", {"text \" \"", "<a =\"v\">"}},
        EventCase{"BlankOnlyAfterTheEqualsSign", "<a x= \"v\">",
                  {"text \" \"", "<a x=\"\">"}},
        EventCase{"QuotedAttributesWithoutBlankBetween", "<a x=\"1\"y=\"2\">",
                  {"text \" \"", "<a x=\"1\" y=\"2\">"}},
        EventCase{"QuotedValueLosesTheBlanksJustInsideItsQuotes", "<a x=\"  v  w \">",
                  {"text \" \"", "<a x=\"v  w\">"}},
        EventCase{"EmptyValues", "<a x=\"\" y=>", {"text \" \"", "<a x=\"\" y=\"\">"}},
        EventCase{"UnquotedValueEndsAtSlash", "<a x=1/>", {"text \" \"", "<a x=\"1\">", "</a>"}},
        EventCase{"UnquotedValueEndsAtBlank", "<a x=1 2 y=3>",
                  {"text \" \"", "<a x=\"1\" y=\"3\">"}},
        EventCase{"QuotedValueMayHoldTagCharacters", "<a x=\"<b>/c\">",
                  {"text \" \"", "<a x=\"<b>/c\">"}},
        EventCase{"QuotedValueRunsOverLinesJoinedByABlank", "<a x=\"eleje\r\nvege\">",
                  {"text \" \"", "<a x=\"eleje vege\">"}},
        EventCase{"AttributeNamesAreCaseSensitiveAndKeptAsWritten", "<block ID=\"F\" id=\"g\">",
                  {"text \" \"", "<block ID=\"F\" id=\"g\">"}},
        EventCase{"CommentIsATag", "<!-- egy megjegyzes -->", {"text \" \"", "<!-->"}},
        EventCase{"EndTagNameIsTrimmed", "</MEZOK >", {"text \" \"", "</MEZOK>"}},
        EventCase{"ElementNameCutTo32Characters", ("<" + kLong40 + ">").toLatin1(),
                  {"text \" \"", "<" + kLong40.left(32) + ">"}},
        // Empty lines are skipped; a line of blanks is not empty.
        EventCase{"EmptyLinesAreSkipped", "<t>\r\n\r\n\r\negy\r\n\r\nketto</t>\r\n\r\n",
                  {"text \" \"", "<t>", "text \"egy ketto\"", "</t>"}},
        EventCase{"LineOfBlanksIsNotSkipped", "x\r\n   \r\ny<u>",
                  {"text \" x     y\"", "<u>"}},
        EventCase{"BlanksAfterATagAreSkippedOverLines", "<t>\r\n   \r\n  szoveg<u>",
                  {"text \" \"", "<t>", "text \"szoveg\"", "<u>"}},
        EventCase{"BareLineFeedEndsALineToo", "<MEZOK>\n[A],\n</MEZOK>\n",
                  {"text \" \"", "<MEZOK>", "text \"[A], \"", "</MEZOK>"}},
        // A tab is an ordinary character, not a separator.
        EventCase{"TabDoesNotSeparate", "<a\tb=1>", {"text \" \"", "<a\tb=1>"}},
        EventCase{"TabInTextIsKept", "<t>\tx</t>", {"text \" \"", "<t>", "text \"\tx\"", "</t>"}},
        // A text with a quoted part reaches the handler as one run, a "<"
        // inside the quotes included.
        EventCase{"TextWithQuotesIsOneEvent", "<t>Mondd: \"szia\" most!</t>",
                  {"text \" \"", "<t>", "text \"Mondd: \"szia\" most!\"", "</t>"}},
        // Read in two steps, the part after the quotes would be taken for a
        // tag and swallow the next one.
        EventCase{"TextWithLettersRightAfterTheQuotes", "<t>\"B\"x y<z>",
                  {"text \" \"", "<t>", "text \"\"B\"x y\"", "<z>"}},
        EventCase{"TextWithQuotedTagCharacter", "<t>a \"<b>\" c</t>",
                  {"text \" \"", "<t>", "text \"a \"<b>\" c\"", "</t>"}},
        EventCase{"EmptyFile", "", {}},
        EventCase{"OnlyLineEnds", "\r\n\r\n\n", {}},
        // Broken input: no report, no hang.
        EventCase{"LoneLessThan", "<", {"text \" \"", "<>"}},
        EventCase{"LessThanGreaterThan", "<>", {"text \" \"", "<>"}},
        EventCase{"UnterminatedTag", "<a x=1", {"text \" \"", "<a x=\"1\">"}},
        EventCase{"UnterminatedTagBeforeAnother", "<a x=1 <b>", {"text \" \"", "<a x=\"1\">"}},
        EventCase{"QuoteOpenAtTheEndOfTheFile", "<a x=\"nyitva\r\nmarad",
                  {"text \" \"", "<a x=\"nyitva marad\">"}},
        EventCase{"TextQuoteOpenAtTheEndOfTheFile", "<t>5\" hajlekony\r\n</t>",
                  {"text \" \"", "<t>", "text \"5\" hajlekony </t>\""}},
        EventCase{"StrayGreaterThanIsText", "a>b<c>", {"text \" a>b\"", "<c>"}},
        EventCase{"EndTagWithSlashBeforeGreaterThan", "</a/>", {"text \" \"", "</a/>"}},
        EventCase{"EndTagWithAttributeAndSlash", "</a x=1/>",
                  {"text \" \"", "</a>", "</a>"}}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

} // namespace
