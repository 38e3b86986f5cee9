/*
 * Checks that a template pair, a .frm layout and its .def field list, loads into a TemplateModel
 * and saves back as the designer's format demands. Block and Section build single tags, WritePair
 * wraps them into files in a TempFolder, and CopyFixturePair brings in a committed pair instead.
 * LoadPair then fills a model, whose fields, timed messages or saved bytes are compared. The field
 * list is read before the template, so a test that loads a .frm or .def name has to supply both
 * files unless it is after the error. Every test builds its own model and folder, so none depends
 * on another having run.
 */
#include "designer/templatefile.h"

#include "platform/errors.h"
#include "tests/designer/template_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <random>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Height comes before width here, in the order of the tag's attributes, while the model
// comparisons below put width first. The text goes in unescaped, so a test can place quotes or a <
// in the file just by passing them.
QString Block(int left, int top, int height, int width, const QString& text,
              const QString& wrap = QStringLiteral("N"))
{
    // The last arg call fills %5 and %6 in one pass, so a percent sign with a digit inside the
    // text is not taken for another placeholder. There is no line end after the closing tag,
    // because the callers add it when they join the lines.
    return QStringLiteral("<block left=\"%1\" top=\"%2\" height=\"%3\" width=\"%4\" word-wrap=\"%5\" "
                          "border-width=\"0\">\r\n"
                          "<inline-sequence font-family=\"Arial\" font-size=\"10\" text-align=\"left\">\r\n"
                          "%6\r\n</inline-sequence>\r\n</block>")
        .arg(left).arg(top).arg(height).arg(width).arg(wrap, text);
}

// The ID attribute is what sets a section apart from the blocks nested in it. Left 0 and width 700
// are fixed, so the tests vary only the name, the position and height, and the content.
QString Section(const QString& id, int top, int height, const QStringList& blocks = {})
{
    QString text = QStringLiteral("<block ID=\"%1\" left=\"0\" top=\"%2\" height=\"%3\" width=\"700\" "
                                  "minspace=\"0\" border-width=\"0\">")
                       .arg(id).arg(top).arg(height);
    // The line end goes before each block, so a section without blocks still has exactly one
    // between its opening and closing tags.
    for (const QString& block : blocks)
        text += QStringLiteral("\r\n") + block;
    return text + QStringLiteral("\r\n</block>");
}

// A pair `name`.frm / `name`.def in `folder`.
QString WritePair(const TempFolder& folder, const QString& name, const QStringList& body,
                  const QStringList& fields = {QStringLiteral("[M1]")})
{
    // Both files get lower-case extensions, and the field list is written even when a test cares
    // only for the template, since a load stops without it.
    WriteFileBytes(folder.file(name + QStringLiteral(".def")), FieldListFile(fields));
    WriteFileBytes(folder.file(name + QStringLiteral(".frm")), DesignerTemplate(body));
    // The returned name ends in .FRM although the file was written as .frm, so each load through
    // it also checks that a name differing only in case finds its file.
    return folder.file(name + QStringLiteral(".FRM"));
}

// Overloads the three-argument helper for copies that keep their name. The bytes are passed on
// untouched, so the code page and the line ends reach the reader as committed.
void CopyFixturePair(const TempFolder& folder, const QString& base)
{
    for (const char* ext : {".frm", ".def"}) {
        WriteFileBytes(folder.file(base + QLatin1String(ext)),
                       ReadFileBytes(FixturePath(QStringLiteral("designer/templates/") + base +
                                                 QLatin1String(ext))));
    }
}

} // namespace

// Reading and writing at the default scale must be exact inverses for a file the designer wrote.
// Any attribute lost, reordered or formatted differently shows up as a byte difference.
TEST(TemplateFiles, DesignerPairSavesBackByteForByte)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"));
    TemplateModel model;
    LoadPair(model, folder.file(QStringLiteral("DESIGN.FRM")));
    // The folder holds no field list for this new name, so the save creates one with the
    // upper-case extension, copy.DEF, which is read back below.
    SaveTemplatePair(model, folder.file(QStringLiteral("copy.frm")), {});
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("copy.frm"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/templates/design.frm"))));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("copy.DEF"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/templates/design.def"))));
}

TEST(TemplateFiles, DesignerPairReadsIntoTheModel)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"));
    TemplateModel model;
    // Pins the zoom at 1, so the positions and sizes expected below are the unmagnified ones.
    model.Zoom = 1;
    LoadPair(model, folder.file(QStringLiteral("DESIGN.FRM")));

    EXPECT_EQ(model.FieldList, (QStringList{"[M1]", "[M2]", "[Osszeg]"}));
    EXPECT_TRUE(model.Portrait);
    ASSERT_EQ(model.SectionCount(), 3);
    const TemplateSection& head = model.Sections[0];
    EXPECT_EQ(head.name, u"Fejlec");
    EXPECT_EQ(head.hint, u"Fejlec");
    EXPECT_EQ(head.minSpace, 20);
    EXPECT_TRUE(head.border);
    EXPECT_EQ(head.borderWidth, 1);
    EXPECT_EQ(head.font.name, u"MS Sans Serif");
    EXPECT_EQ(head.font.Size(), 8);
    // Comparing a tuple checks the four numbers in one statement. The order is left, top, width,
    // height.
    EXPECT_EQ(std::make_tuple(head.left, head.top, head.width, head.height), std::make_tuple(0, 2, 700, 120));
    ASSERT_EQ(head.blocks.size(), 5u);

    // A block's name is built from its kind, the slot of its section and its own slot. The last
    // number runs on across the kinds: TXT_0_0, MEZO_0_1, MEZO_0_2, IMG_0_3 and LINE_0_4 are the
    // five blocks of section 0.
    const TemplateBlock& title = head.blocks[0];
    EXPECT_EQ(title.name, u"TXT_0_0");
    EXPECT_EQ(title.caption, u"Pénztárbizonylat \"B\" példány");
    // The hint repeats the caption. A line has no caption, so its hint falls back to its name, as
    // the last block of this section shows.
    EXPECT_EQ(title.hint, title.caption);
    EXPECT_TRUE(title.wordWrap);
    EXPECT_TRUE(title.wordwrapPanel);
    EXPECT_EQ(title.font.name, u"Times New Roman");
    EXPECT_EQ(title.font.Size(), 14);
    EXPECT_TRUE(title.font.bold);
    EXPECT_TRUE(title.font.italic);
    EXPECT_FALSE(title.font.underline);
    EXPECT_EQ(title.alignment, BlockAlignment::Center);
    EXPECT_FALSE(title.border);

    // The text begins with [, which makes the block a data field and gives it the MEZO prefix
    // instead of TXT.
    const TemplateBlock& field = head.blocks[1];
    EXPECT_EQ(field.name, u"MEZO_0_1");
    EXPECT_EQ(field.caption, u"[M1]");
    EXPECT_FALSE(field.wordWrap);
    EXPECT_TRUE(field.border);
    EXPECT_EQ(field.borderWidth, 2);
    EXPECT_TRUE(field.font.underline);
    EXPECT_FALSE(field.font.bold);
    EXPECT_EQ(field.alignment, BlockAlignment::Right);
    EXPECT_EQ(head.blocks[2].name, u"MEZO_0_2");
    // What follows the field name stays in the caption as it is; the reader does not split off the
    // number format.
    EXPECT_EQ(head.blocks[2].caption, u"[Osszeg] ,0.00");
    EXPECT_EQ(head.blocks[2].alignment, BlockAlignment::Left);

    const TemplateBlock& picture = head.blocks[3];
    EXPECT_EQ(picture.name, u"IMG_0_3");
    EXPECT_EQ(picture.caption, u"Képek/Ödön logó.bmp");
    EXPECT_EQ(picture.hint, picture.caption);
    const TemplateBlock& line = head.blocks[4];
    EXPECT_EQ(line.name, u"LINE_0_4");
    EXPECT_EQ(line.caption, QString());
    EXPECT_EQ(line.hint, u"LINE_0_4");
    EXPECT_EQ(std::make_tuple(line.left, line.top, line.width, line.height), std::make_tuple(0, 100, 700, 2));

    EXPECT_EQ(model.Sections[1].blocks[0].name, u"TXT_1_0");
    // The letters ő and ű have places in code page 1250 that Latin-1 gives to other letters, so
    // this text fails if the bytes are decoded with the wrong table.
    EXPECT_EQ(model.Sections[1].blocks[0].caption, u"Tétel: árvíztűrő tükörfúrógép");
    EXPECT_EQ(model.Sections[2].borderWidth, 3);
    EXPECT_TRUE(model.Sections[2].blocks.empty());
}

// The saved bytes are compared with separate expected fixtures, not with the pair that was loaded,
// so this test pins the form the writer gives to such a template and does not ask for the input
// back.
TEST(TemplateFiles, CashBookPairLoadsAndSavesInTheDesignersFormat)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("kassza"));
    TemplateModel model;
    LoadPair(model, folder.file(QStringLiteral("KASSZA.FRM")));

    EXPECT_EQ(model.FieldList, (QStringList{"[Idoszak]", "[Penznem]", "[Bizszam]"}));
    ASSERT_EQ(model.SectionCount(), 4);
    EXPECT_EQ(model.Sections[0].minSpace, 10);
    EXPECT_EQ(model.Sections[1].name, u"Csoport1");
    EXPECT_EQ(model.Sections[1].minSpace, 0) << "a group band has no minspace";
    EXPECT_TRUE(model.Sections[1].border);
    // This block combines all three font styles with a fixed word-wrap of off, so a flag that
    // overwrote another while being read would be noticed.
    const TemplateBlock& period = model.Sections[0].blocks[1];
    EXPECT_EQ(period.name, u"MEZO_0_1");
    EXPECT_FALSE(period.wordWrap);
    EXPECT_TRUE(period.font.italic && period.font.bold && period.font.underline);
    EXPECT_EQ(period.font.name, u"Courier New");
    EXPECT_EQ(period.font.Size(), 9);
    EXPECT_EQ(std::make_tuple(period.left, period.top, period.width, period.height),
              std::make_tuple(8, 30, 200, 16));
    EXPECT_EQ(model.Sections[1].blocks[0].alignment, BlockAlignment::Right);

    SaveTemplatePair(model, folder.file(QStringLiteral("saved.frm")), {});
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("saved.frm"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/templates/kassza_saved.frm"))));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("saved.DEF"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/templates/kassza_saved.def"))));
}

// Only the part after the last slash is searched, so the folder /def.frm/ has no effect and
// plain.xsl gets an empty field list name. DEF is looked for without its dot, and the character
// before it is dropped too: in undef.txt the n goes with def.txt, leaving u, to which .FRM is
// added. In a file called just DEF nothing stands before it, so the result is .FRM alone.
TEST(TemplateFiles, PairNamesLookAtTheFileNamePartInUpperCase)
{
    struct Case {
        const char* given;
        const char* templateFile;
        const char* fieldList;
    } cases[] = {
        {"/a/one.frm", "/a/one.frm", "/a/one.DEF"},
        {"/a/ONE.FRM", "/a/ONE.FRM", "/a/ONE.DEF"},
        {"/a/x.frm.bak", "/a/x.frm.bak", "/a/x.DEF"},
        {"/a/X.DEF", "/a/X.FRM", "/a/X.DEF"},
        {"/a/x.def", "/a/x.FRM", "/a/x.def"},
        {"/a/DEF", "/a/.FRM", "/a/DEF"},
        {"/def.frm/plain.xsl", "/def.frm/plain.xsl", ""},
        {"/a/undef.txt", "/a/u.FRM", "/a/undef.txt"},
    };
    for (const Case& c : cases) {
        const TemplatePairNames names = TemplatePairNamesForLoad(QString::fromUtf8(c.given));
        EXPECT_EQ(names.templateFile, QString::fromUtf8(c.templateFile)) << c.given;
        EXPECT_EQ(names.fieldListFile, QString::fromUtf8(c.fieldList)) << c.given;
    }
    // Only the extension is replaced; the stem keeps its spelling. A name without an extension,
    // like noext below, gets .DEF appended instead.
    EXPECT_EQ(FieldListNameForSave(QStringLiteral("/x/Mine.Frm")), u"/x/Mine.DEF");
    // The folder part stays as it is, and á does too, since only the unaccented letters are turned
    // to upper case.
    EXPECT_EQ(UpperCaseFileNamePart(QStringLiteral("/some/fold.er/one-á.frm")), u"/some/fold.er/ONE-á.FRM");
    EXPECT_EQ(FieldListNameForSave(QStringLiteral("/x/noext")), u"/x/noext.DEF");
}

TEST(TemplateFiles, OpeningTheFieldListReadsBothFiles)
{
    TempFolder folder;
    WritePair(folder, QStringLiteral("x"), {Section(QStringLiteral("A"), 2, 40)}, {QStringLiteral("[Q]")});
    TemplateModel model;
    const LoadResult result = LoadPair(model, folder.file(QStringLiteral("X.DEF")));
    // The reported name is the one derived from X.DEF, in the spelling of the name given, not the
    // x.frm found in the folder.
    EXPECT_EQ(result.templateFile, folder.file(QStringLiteral("X.FRM")));
    EXPECT_EQ(model.FieldList, QStringList{"[Q]"});
    ASSERT_EQ(model.SectionCount(), 1);
    EXPECT_EQ(model.Sections[0].name, u"A");
}

// The line is trimmed once, then cut at each comma; the pieces are not trimmed, so "[A] " keeps
// its space. When the rest begins with a comma, cutting stops and the rest is taken whole: after
// [A], is removed from "[A],,[B],", the remainder ",[B]," becomes a single name. A comma at the
// very end adds no empty name, and a last name without a comma still counts.
TEST(TemplateFiles, FieldListLinesSplitAtCommasAfterTheFirstCharacter)
{
    struct Case {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"[M1],[M2],[M3],", {"[M1]", "[M2]", "[M3]"}},
        {"[A],[B]", {"[A]", "[B]"}},
        {"[A],,[B],", {"[A]", ",[B],"}},
        {"  [A] ,[B],  ", {"[A] ", "[B]"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteFileBytes(folder.file(QStringLiteral("f.def")),
                       Cp1250Lines({"<?xml version=\"1.0\"?>", "<MEZOK>", QString::fromUtf8(c.line), "</MEZOK>"}));
        // A template with an empty body is enough here; it has to exist only so that the load does
        // not stop after the field list.
        WriteFileBytes(folder.file(QStringLiteral("f.frm")), DesignerTemplate({}));
        TemplateModel model;
        LoadPair(model, folder.file(QStringLiteral("F.FRM")));
        EXPECT_EQ(model.FieldList, c.fields) << c.line;
    }
}

// The model holds scaled numbers and the file unscaled ones, so a template must be loaded with the
// factors it was saved with to come back at the same size.
TEST(TemplateFiles, GeometryIsDividedByTheFactorOnWritingAndMultipliedOnReading)
{
    TemplateModel model;
    TemplateSection section;
    section.name = QStringLiteral("S");
    section.height = 100;
    section.width = 700;
    TemplateBlock block;
    // The start of the name tells the writer which kind of block to put out, so a block built by
    // hand needs a known prefix such as TXT.
    block.name = QStringLiteral("TXT0_0");
    block.caption = QStringLiteral("x");
    block.left = 30;
    block.top = 3;
    block.width = 150;
    block.height = 20;
    block.font.SetSize(12);
    section.blocks.push_back(block);
    model.Sections.push_back(section);

    const TemplateScale scale{1.5, 1.5};
    TempFolder folder;
    SaveTemplatePair(model, folder.file(QStringLiteral("s.frm")), scale);
    const QByteArray written = ReadFileBytes(folder.file(QStringLiteral("s.frm")));
    // The section's height is 100 / 1.5 = 66.67, written as 67, and its width 700 / 1.5 = 466.67,
    // written as 467. The block's height below is 20 / 1.5 = 13.33, written as 13.
    EXPECT_TRUE(written.contains(
        "<block ID=\"S\" left=\"0\" top=\"1\" height=\"67\" width=\"467\" minspace=\"0\" border-width=\"0\">\r\n"))
        << written.toStdString();
    // 3 / 1.5 = 2 and 30 / 1.5 = 20 exactly; 12 points / 1.5 = 8.
    EXPECT_TRUE(written.contains("<block left=\"20\" top=\"2\" height=\"13\" width=\"100\" word-wrap=\"N\""));
    EXPECT_TRUE(written.contains("font-size=\"8\""));

    // Reading back gives the starting numbers although the file holds rounded ones. With halves
    // rounded up, 100.5 and 700.5 would become 101 and 701, and the section would come back larger
    // than it was saved.
    TemplateModel again;
    LoadPair(again, folder.file(QStringLiteral("S.FRM")), scale);
    ASSERT_EQ(again.SectionCount(), 1);
    EXPECT_EQ(again.Sections[0].height, 100) << "67 x 1.5 = 100.5 rounds to the even 100";
    EXPECT_EQ(again.Sections[0].width, 700) << "467 x 1.5 = 700.5";
    EXPECT_EQ(again.Sections[0].font.Size(), 12) << "the section's 8 points scaled too";
    EXPECT_EQ(again.Sections[0].blocks[0].height, 20) << "13 x 1.5 = 19.5 rounds to 20";
    EXPECT_EQ(again.Sections[0].blocks[0].font.Size(), 12);
}

// Each function gets one half that goes down and one that goes up, which tells this rule from
// plain rounding up or down: 67 x 1.5 = 100.5 gives 100 but 69 x 1.5 = 103.5 gives 104, and 5 / 2
// = 2.5 gives 2 but 7 / 2 = 3.5 gives 4.
TEST(TemplateFiles, ScalingRoundsHalvesToEven)
{
    EXPECT_EQ(ScaleUp(67, 1.5), 100);
    EXPECT_EQ(ScaleUp(69, 1.5), 104);
    EXPECT_EQ(ScaleDown(5, 2.0), 2);
    EXPECT_EQ(ScaleDown(7, 2.0), 4);
}

// Of 122 blocks, numbers 0 to 119 are kept and the last two are skipped, with one message for
// each. The count starts again in the next section, so the block there is read normally and is
// slot 0.
TEST(TemplateFiles, The121stBlockIsSkippedWithAMessageEachTime)
{
    QStringList blocks;
    for (int i = 0; i < 122; ++i)
        blocks << Block(i, 0, 10, 10, QStringLiteral("B%1").arg(i));
    TempFolder folder;
    const QString name = WritePair(folder, QStringLiteral("many"),
                                   {Section(QStringLiteral("A"), 2, 40, blocks),
                                    Section(QStringLiteral("B"), 42, 40, {Block(1, 1, 5, 5, "after")})});
    TemplateModel model;
    const LoadResult result = LoadPair(model, name);
    // The space at the end belongs to the message text and is compared too.
    EXPECT_EQ(result.messages, (QStringList{"Túl sok Block van ", "Túl sok Block van "}));
    ASSERT_EQ(model.SectionCount(), 2);
    ASSERT_EQ(model.Sections[0].blocks.size(), 120u);
    EXPECT_EQ(model.Sections[0].blocks[119].caption, u"B119");
    EXPECT_EQ(model.Sections[0].blocks[119].name, u"TXT_0_119");
    ASSERT_EQ(model.Sections[1].blocks.size(), 1u);
    EXPECT_EQ(model.Sections[1].blocks[0].caption, u"after");
    EXPECT_EQ(model.Sections[1].blocks[0].name, u"TXT_1_0");
}

TEST(TemplateFiles, ElevenSectionsAsTheDesignerSavesThemReadBackAndA12thIsSkippedSilently)
{
    // The section list lets a template have 11 sections; all of them come back.
    QStringList body;
    // Twelve sections are written, one more than kMaxSections. Each holds a block whose text
    // carries the section's number, so a block that strays into another section can be recognised.
    for (int i = 0; i < 12; ++i)
        body << Section(QStringLiteral("S%1").arg(i), 2 + 10 * i, 10, {Block(1, 1, 5, 5, QStringLiteral("t%1").arg(i))});
    TempFolder folder;
    TemplateModel model;
    const LoadResult result = LoadPair(model, WritePair(folder, QStringLiteral("twelve"), body));
    EXPECT_TRUE(result.messages.isEmpty());
    ASSERT_EQ(model.SectionCount(), kMaxSections);
    EXPECT_EQ(model.Sections[10].name, u"S10");
    ASSERT_EQ(model.Sections[10].blocks.size(), 1u);
    EXPECT_EQ(model.Sections[10].blocks[0].caption, u"t10");
    // The blocks of the skipped section must go with it. If only its opening tag were ignored, t11
    // would land in the section read before it.
    for (const TemplateSection& section : model.Sections) {
        for (const TemplateBlock& block : section.blocks)
            EXPECT_NE(block.caption, u"t11");
    }
}

// Builds the full number of sections through the model's own InsertSection, not from text, so the
// limits of the editor, the writer and the reader are shown to agree.
TEST(TemplateFiles, ATemplateWithElevenSectionsSavesAndLoadsWhole)
{
    TemplateModel model;
    for (int i = 0; i < kMaxSections; ++i)
        ASSERT_TRUE(model.InsertSection(i, QStringLiteral("F%1").arg(i)));
    TempFolder folder;
    const QString name = folder.file(QStringLiteral("TIZENEGY.FRM"));
    SaveTemplatePair(model, name, {});
    TemplateModel reread;
    LoadPair(reread, name);
    ASSERT_EQ(reread.SectionCount(), kMaxSections);
    EXPECT_EQ(reread.Sections[10].name, u"F10");
    // Comparing the written form of both models covers everything the template file carries
    // without listing the fields.
    EXPECT_EQ(TemplateFileBytes(reread, {}), TemplateFileBytes(model, {}));
}

// The sections are sorted by their top, and two with the same top keep the order of the file, as
// Second and SecondToo do at 200. They are then stacked without gaps from 2: 2 + 50 = 52, 52 + 40
// = 92, 92 + 20 = 112. The tops in the file thus decide only the order.
TEST(TemplateFiles, SectionsAreOrderedByTopAndRestacked)
{
    TempFolder folder;
    TemplateModel model;
    LoadPair(model, WritePair(folder, QStringLiteral("o"),
                              {Section(QStringLiteral("Third"), 500, 30), Section(QStringLiteral("First"), 10, 50),
                               Section(QStringLiteral("Second"), 200, 40, {Block(0, 0, 5, 5, "in second")}),
                               Section(QStringLiteral("SecondToo"), 200, 20)}));
    ASSERT_EQ(model.SectionCount(), 4);
    QStringList order;
    QList<int> tops;
    for (const TemplateSection& section : model.Sections) {
        order << section.name;
        tops << section.top;
    }
    EXPECT_EQ(order, (QStringList{"First", "Second", "SecondToo", "Third"}));
    EXPECT_EQ(tops, (QList<int>{2, 52, 92, 112}));
    EXPECT_EQ(model.Sections[1].blocks[0].caption, u"in second") << "a row travels with its section";
    // Second was the third section in the file, so its slot is 2 although it now stands at index
    // 1. The names are given while reading, before the sort.
    EXPECT_EQ(model.Sections[1].blocks[0].name, u"TXT_2_0") << "names keep the slot of reading";
}

// The page is portrait when the height is greater than the width as text, not as a number: "297"
// against "1000" is portrait because 2 sorts after 1. Equal texts count as landscape.
TEST(TemplateFiles, OrientationComesFromComparingThePageTexts)
{
    struct Case {
        const char* height;
        const char* width;
        bool portrait;
    } cases[] = {{"380MM", "210MM", true}, {"210MM", "380MM", false}, {"297", "1000", true}, {"A", "A", false}};
    for (const Case& c : cases) {
        TempFolder folder;
        WriteFileBytes(folder.file(QStringLiteral("p.def")), FieldListFile({}));
        WriteFileBytes(folder.file(QStringLiteral("p.frm")),
                       Cp1250Lines({QStringLiteral("<simple-page-master page-height=\"%1\" page-width=\"%2\">")
                                        .arg(QLatin1String(c.height), QLatin1String(c.width))}));
        TemplateModel model;
        // Starts from the opposite orientation, so the test passes only if the load really sets
        // the value.
        model.Portrait = !c.portrait;
        LoadPair(model, folder.file(QStringLiteral("p.frm")));
        EXPECT_EQ(model.Portrait, c.portrait) << c.height << " " << c.width;
    }
    TemplateModel landscape;
    landscape.Portrait = false;
    // The writer must put out texts that the comparison above reads back the same way; "210MM"
    // sorts before "380MM", which is landscape.
    const QByteArray bytes = TemplateFileBytes(landscape, {});
    EXPECT_TRUE(bytes.contains("  page-height=\"210MM\"\r\n  page-width=\"380MM\">\r\n"));
}

// The field list is opened before anything in the model is cleared, so a failure here costs the
// user nothing of the open template.
TEST(TemplateFiles, AMissingFieldListStopsTheLoadWithTheModelUnchanged)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("lone.frm")), DesignerTemplate({Section("A", 2, 10)}));
    TemplateModel model;
    TemplateSection kept;
    kept.name = QStringLiteral("Kept");
    model.Sections.push_back(kept);
    try {
        LoadPair(model, folder.file(QStringLiteral("LONE.FRM")));
        // FAIL returns from the test and throws nothing, so the handler below does not catch it
        // and the checks after it are not reached.
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 2);
    }
    ASSERT_EQ(model.SectionCount(), 1);
    EXPECT_EQ(model.Sections[0].name, u"Kept");
    EXPECT_EQ(model.FieldList, TemplateModel::StartingFieldList());
}

// The counterpart of the test above: once the field list has been read, the old sections are gone
// and the new list is in place, and a template that cannot be opened does not bring them back.
TEST(TemplateFiles, AMissingTemplateLeavesTheModelEmptiedWithTheFieldList)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("half.def")), FieldListFile({"[Z]"}));
    TemplateModel model;
    model.Sections.push_back(TemplateSection{});
    bool fieldListRead = false;
    // The hook is passed in directly because LoadPair hands over its result only when it returns,
    // and here the load ends with an exception.
    TemplateLoadHooks hooks;
    hooks.fieldListRead = [&] { fieldListRead = true; };
    EXPECT_THROW(LoadTemplatePair(model, folder.file(QStringLiteral("half.frm")), {}, hooks), InOutError);
    EXPECT_TRUE(fieldListRead);
    EXPECT_EQ(model.SectionCount(), 0);
    EXPECT_EQ(model.FieldList, QStringList{"[Z]"});
}

// Such a name has no field list belonging to it, so none is needed in the folder, and the load
// neither replaces the model's list nor clears its sections; what it reads is added to them.
TEST(TemplateFiles, ANameWithoutFrmOrDefAddsSectionsAndKeepsTheFieldList)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("extra.xsl")), DesignerTemplate({Section("Added", 2, 10)}));
    TemplateModel model;
    TemplateSection old;
    old.name = QStringLiteral("Old");
    old.height = 30;
    model.Sections.push_back(old);
    model.FieldList = {QStringLiteral("[K]")};
    LoadPair(model, folder.file(QStringLiteral("extra.xsl")));
    ASSERT_EQ(model.SectionCount(), 2);
    EXPECT_EQ(model.Sections[0].name, u"Old") << "equal tops keep their order";
    EXPECT_EQ(model.Sections[1].name, u"Added");
    // Restacking puts the new section below the old one: 2 + 30 = 32.
    EXPECT_EQ(model.Sections[1].top, 32);
    EXPECT_EQ(model.FieldList, QStringList{"[K]"});
}

// A section name must be an identifier and unique without regard to case: FEJLEC collides with
// Fejlec, 1abc starts with a digit, a-b holds a hyphen, and ScrollBox1 is reserved by the model.
// The load stops at the second section, so the first stays with its block and the third is not
// reached.
TEST(TemplateFiles, BadOrRepeatedSectionNamesStopTheLoadKeepingWhatWasBuilt)
{
    for (const char* second : {"Fejlec", "FEJLEC", "1abc", "a-b", "ScrollBox1"}) {
        TempFolder folder;
        TemplateModel model;
        model.ReservedNames = {QStringLiteral("ScrollBox1")};
        const QString name =
            WritePair(folder, QStringLiteral("d"),
                      {Section("Fejlec", 2, 10, {Block(0, 0, 5, 5, "kept")}), Section(second, 12, 10),
                       Section("Never", 22, 10)});
        EXPECT_THROW(LoadPair(model, name), KarvoError) << second;
        ASSERT_EQ(model.SectionCount(), 1) << second;
        EXPECT_EQ(model.Sections[0].blocks[0].caption, u"kept");
    }
}

// The message names the file as the caller gave it, then the attribute and its value, so the user
// can find the wrong number. Sections finished before the bad value stay in the model.
TEST(TemplateFiles, PositionsAndSizesBeyondTheDesignersRangeStopTheLoadNamingTheFile)
{
    const QString range = QStringLiteral(" kívül esik a -100000 és 100000 közötti tartományon.");
    {
        TempFolder folder;
        CopyFixturePair(folder, QStringLiteral("toobig"));
        const QString name = folder.file(QStringLiteral("TOOBIG.FRM"));
        TemplateModel model;
        try {
            LoadPair(model, name);
            FAIL() << "no error";
        } catch (const KarvoError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("A sablon hibás: ") + name +
                                           QStringLiteral(": a top érték (2147483647)") + range);
        }
        ASSERT_EQ(model.SectionCount(), 1);
        EXPECT_EQ(model.Sections[0].name, u"Fejlec");
    }
    // The limits themselves are allowed: 100000 and -100000 load, 100001 does not. A value is
    // checked as read and again after scaling, so 60000 passes alone but fails at factor 2 as
    // 120000, and the message then gives both numbers. The smallest int is written as -2147483647
    // - 1 because 2147483648 does not fit an int literal.
    struct Case {
        QString block;
        double factor;
        QString message; // empty: loads
    } cases[] = {
        {Block(2147483647, 0, 5, 5, "x"), 1.0, QStringLiteral("a left érték (2147483647)") + range},
        {Block(0, 0, 5, -2147483647 - 1, "x"), 1.0, QStringLiteral("a width érték (-2147483648)") + range},
        {Block(0, 100001, 5, 5, "x"), 1.0, QStringLiteral("a top érték (100001)") + range},
        {Block(0, 0, 60000, 5, "x"), 2.0, QStringLiteral("a height érték (60000) a nagyítás után (120000)") + range},
        {Block(100000, -100000, 100000, 100000, "x"), 1.0, {}},
        // The form scaling's factor counts too: the section's own top of 2.
        {Block(0, 0, 5, 5, "x"), 20000000.0, QStringLiteral("a top érték (2) a nagyítás után (40000000)") + range},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const QString name = WritePair(folder, QStringLiteral("g"), {Section("A", 2, 10, {c.block})});
        TemplateModel model;
        try {
            LoadPair(model, name, {c.factor, 1.0});
            // Reports a case that should have been refused but loaded. The handler covers the
            // reverse: an error in the case with no message fails its comparison.
            EXPECT_TRUE(c.message.isEmpty()) << c.block.toStdString();
            ASSERT_EQ(model.SectionCount(), 1);
            ASSERT_EQ(model.Sections[0].blocks.size(), 1u);
            // Besides loading, the largest width allowed must still multiply exactly at the
            // greatest zoom, so widening the range means checking this product as well.
            model.SetZoom(kMaxZoom);
            EXPECT_EQ(model.Sections[0].blocks[0].width, 100000 * kMaxZoom);
        } catch (const KarvoError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("A sablon hibás: ") + name + QStringLiteral(": ") + c.message)
                << c.block.toStdString();
        }
    }
}

TEST(TemplateFiles, AFieldListOfAMillionNamesIsReadInOnePass)
{
    TempFolder folder;
    // One line of three million characters. Removing each name from its front would move the rest
    // a million times, so the work would grow with the square of the length.
    WriteFileBytes(folder.file(QStringLiteral("m.def")),
                   "<?xml version=\"1.0\"?>\r\n<MEZOK>\r\n" + QByteArray("ab,").repeated(1000000) + "\r\n</MEZOK>\r\n");
    WriteFileBytes(folder.file(QStringLiteral("m.frm")), DesignerTemplate({}));
    TemplateModel model;
    QElapsedTimer clock;
    clock.start();
    LoadPair(model, folder.file(QStringLiteral("M.FRM")));
    // Cutting the line after every name took about a minute here.
    EXPECT_LT(clock.elapsed(), 15000);
    // The comma after the last name must not add an empty one, so the count is exactly a million.
    ASSERT_EQ(model.FieldList.size(), 1000000);
    EXPECT_EQ(model.FieldList.front(), u"ab");
    EXPECT_EQ(model.FieldList.back(), u"ab");
}

TEST(TemplateFiles, DamagedFilesLoadWhatTheyCan)
{
    // Damage costs as little as possible. A block tag cut off in the middle still adds a block
    // with an empty text, and missing attributes leave defaults. Unknown tags are passed over, but
    // a text line beginning with <b> is cut at its < and reads as empty. A tag with an ID starts a
    // new section even when the one before was not closed. Blocks, rules and texts outside a
    // section are dropped.
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList sections;
        QStringList captions;
    } cases[] = {
        {"cut inside a tag",
         Cp1250Lines({"<block ID=\"A\" left=\"0\" top=\"2\" height=\"10\" width=\"700\">",
                          "<block left=\"1\" top=\"1\" height=\"5\" width=\"5\">",
                          "<inline-sequence font-family=\"Arial\" font-size=\"10\" text-align=\"left\">",
                          "one", "</inline-sequence>", "</block>", "<block left=\"1\" top=\"1\" height"}),
         {"A"},
         {"one", ""}},
        {"missing attributes",
         Cp1250Lines({"<block ID=\"A\">", "<block>", "<inline-sequence>", "bare", "</inline-sequence>",
                      "</block>", "<block>", "<inline-graphic/>", "</block>", "</block>"}),
         {"A"},
         {"bare", ""}},
        {"unknown tags",
         Cp1250Lines({"<frobnicate x=\"1\">", "<block ID=\"A\" height=\"10\">", "<wibble/>",
                      "<block left=\"2\">", "<inline-sequence>", "<b>bold</b>", "</inline-sequence>",
                      "</block>", "</block>", "</frobnicate>"}),
         {"A"},
         {""}},
        {"section without end before the next",
         Cp1250Lines({"<block ID=\"A\" height=\"10\">", "<block>", "<inline-sequence>", "a1",
                      "</inline-sequence>", "</block>", "<block ID=\"B\" height=\"10\">", "<block>",
                      "<inline-sequence>", "b1", "</inline-sequence>", "</block>", "</block>"}),
         {"A", "B"},
         {"a1", "b1"}},
        {"blocks outside any section",
         Cp1250Lines({"<block>", "<inline-sequence>", "stray", "</inline-sequence>", "</block>",
                      "<inline-rule/>", "stray text", "<block ID=\"A\" height=\"10\">", "</block>",
                      "<inline-sequence>", "after", "</inline-sequence>"}),
         {"A"},
         {}},
        {"unterminated quote", Cp1250Lines({"<block ID=\"A\" height=\"10\">", "<block left=\"1>", "x"}), {"A"}, {""}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // An empty but present field list, so that the load gets as far as the damaged template.
        WriteFileBytes(folder.file(QStringLiteral("bad.def")), FieldListFile({}));
        WriteFileBytes(folder.file(QStringLiteral("bad.frm")), c.bytes);
        TemplateModel model;
        ASSERT_NO_THROW(LoadPair(model, folder.file(QStringLiteral("bad.frm")))) << c.what;
        QStringList sections;
        // The captions of all sections go into one list in reading order, to be compared with the
        // flat list of the case.
        QStringList captions;
        for (const TemplateSection& section : model.Sections) {
            sections << section.name;
            for (const TemplateBlock& block : section.blocks)
                captions << block.caption;
        }
        EXPECT_EQ(sections, c.sections) << c.what;
        EXPECT_EQ(captions, c.captions) << c.what;
        // Whatever was read saves and reads back the same.
        SaveTemplatePair(model, folder.file(QStringLiteral("again.frm")), {});
        TemplateModel again;
        ASSERT_NO_THROW(LoadPair(again, folder.file(QStringLiteral("again.frm")))) << c.what;
        EXPECT_EQ(again.SectionCount(), model.SectionCount()) << c.what;
    }
}

// Spaces around a text are dropped before its kind is decided, so "   [Nev] upper" still counts as
// a data field. Quotes inside a text do not end it. In "x < y" the part from < on is lost, and the
// space before it goes too.
TEST(TemplateFiles, TextsReadAsTheFilesHoldThem)
{
    TempFolder folder;
    TemplateModel model;
    LoadPair(model, WritePair(folder, QStringLiteral("t"),
                              {Section("A", 2, 10,
                                       {Block(0, 0, 5, 5, "   [Nev] upper"), Block(0, 0, 5, 5, "a \"b c\" d"),
                                        Block(0, 0, 5, 5, "x < y")})}));
    ASSERT_EQ(model.Sections[0].blocks.size(), 3u);
    EXPECT_EQ(model.Sections[0].blocks[0].name, u"MEZO_0_0") << "a text that begins with [ is a data field";
    EXPECT_EQ(model.Sections[0].blocks[0].caption, u"[Nev] upper");
    EXPECT_EQ(model.Sections[0].blocks[1].caption, u"a \"b c\" d");
    EXPECT_EQ(model.Sections[0].blocks[2].caption, u"x") << "a text is cut at <";
}

// The reader has to take the empty line as the text. Skipping it would make the closing tag the
// next candidate for the caption.
TEST(TemplateFiles, AnEmptyTextLineReadsAsAnEmptyText)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("e.def")), FieldListFile({}));
    WriteFileBytes(folder.file(QStringLiteral("e.frm")),
                   DesignerTemplate({"<block ID=\"A\" left=\"0\" top=\"2\" height=\"10\" width=\"700\" minspace=\"0\" border-width=\"0\">",
                                     "<block left=\"0\" top=\"0\" height=\"5\" width=\"5\" word-wrap=\"N\" border-width=\"0\">",
                                     "<inline-sequence font-family=\"Arial\" font-size=\"10\" text-align=\"left\">",
                                     "", "</inline-sequence>", "</block>", "</block>"}));
    TemplateModel model;
    LoadPair(model, folder.file(QStringLiteral("E.FRM")));
    ASSERT_EQ(model.Sections[0].blocks.size(), 1u);
    EXPECT_EQ(model.Sections[0].blocks[0].name, u"TXT_0_0");
    EXPECT_EQ(model.Sections[0].blocks[0].caption, QString());
}

TEST(TemplateFiles, WriterDropsUnknownBlocksAndUnrepresentableCharacters)
{
    TemplateModel model;
    TemplateSection section;
    section.name = QStringLiteral("A");
    TemplateBlock text;
    text.name = QStringLiteral("TXT0_0");
    text.caption = QStringLiteral("日本 ő");
    // Panel7 begins with none of the prefixes the writer knows, so it puts out nothing for this
    // block and goes on with the picture after it.
    TemplateBlock odd;
    odd.name = QStringLiteral("Panel7");
    TemplateBlock picture;
    picture.name = QStringLiteral("IMG0_1");
    picture.caption = QStringLiteral("a.bmp");
    picture.border = true;
    picture.borderWidth = 4;
    section.blocks = {text, odd, picture};
    model.Sections.push_back(section);
    const QByteArray bytes = TemplateFileBytes(model, {});
    // Each of the two characters that code page 1250 lacks becomes one question mark, while ő has
    // a place there and is written as the byte F5.
    EXPECT_TRUE(bytes.contains("\r\n?? \xF5\r\n</inline-sequence>"));
    EXPECT_FALSE(bytes.contains("Panel7"));
    // A picture's tag carries neither border nor word-wrap, although the border was set above. The
    // height of 41 and width of 185 are what a new TemplateBlock starts with, as the test sets
    // neither.
    EXPECT_TRUE(bytes.contains("<block left=\"0\" top=\"0\" height=\"41\" width=\"185\">\r\n"
                               "<inline-graphic href=\"a.bmp\"/>\r\n</block>\r\n"));
    // The writer puts a comma after every name, the last one included, and the reader's splitting
    // allows for that. An empty list still gets its own, empty, line.
    EXPECT_EQ(FieldListFileBytes(TemplateModel::StartingFieldList()),
              QByteArray("<?xml version=\"1.0\"?>\r\n<MEZOK>\r\n[M1],[M2],[M3],\r\n</MEZOK>\r\n"));
    EXPECT_EQ(FieldListFileBytes({}), QByteArray("<?xml version=\"1.0\"?>\r\n<MEZOK>\r\n\r\n</MEZOK>\r\n"));
}

// The field list on disk is mine.def, so the save has to find and replace that file. Creating
// mine.DEF beside it would leave two lists for one template where the file system tells case
// apart.
TEST(TemplateFiles, SavingKeepsAnExistingFieldListsSpellingAndReportsWriteErrors)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("mine.def")), "old");
    TemplateModel model;
    SaveTemplatePair(model, folder.file(QStringLiteral("mine.frm")), {});
    // Narrows the access before a second save. A replacement made as a new file would get the
    // default access unless the old one is carried over.
    QFile::setPermissions(folder.file(QStringLiteral("mine.def")), QFile::ReadOwner | QFile::WriteOwner);
    SaveTemplatePair(model, folder.file(QStringLiteral("mine.frm")), {});
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("mine.def"))), FieldListFileBytes(model.FieldList));
    const QFile::Permissions kept = QFile::permissions(folder.file(QStringLiteral("mine.def")));
    // Tests single flags and not the whole set, because Qt may also report the access of the
    // current user.
    EXPECT_TRUE(kept.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(kept & (QFile::ReadGroup | QFile::ReadOther)) << "the replacement keeps the file's access";
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("mine.DEF"))));

    try {
        // Neither file of the pair can be written in a folder that does not exist; the error names
        // the template, so its failure is the one reported.
        SaveTemplatePair(model, folder.file(QStringLiteral("no/such/folder/x.frm")), {});
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 3);
        EXPECT_EQ(error.message(), QStringLiteral("A fájl nem írható: ") + folder.file(QStringLiteral("no/such/folder/x.frm")));
    }
}

// The two files must change together as far as possible: the template may be replaced only once
// the field list is known to be written, or a failed save would leave a new layout beside an old
// list.
TEST(TemplateFiles, AFailedSaveLeavesTheOldTemplateWhole)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("kept.frm")), "old template\r\n");
    // A folder occupying the field list's name makes writing that file fail, whatever access
    // rights the test runs with.
    QDir().mkpath(folder.file(QStringLiteral("kept.DEF"))); // the field list cannot be written
    TemplateModel model;
    try {
        SaveTemplatePair(model, folder.file(QStringLiteral("kept.frm")), {});
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 5);
        // The field list is the file that failed.
        EXPECT_EQ(error.message(), QStringLiteral("A fájl nem írható: ") + folder.file(QStringLiteral("kept.DEF")));
    }
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("kept.frm"))), QByteArray("old template\r\n"));
    // Listing the hidden files as well shows that no temporary file is left behind. The kept.DEF
    // folder does not appear, since only files are asked for.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.frm"});

    // With the obstacle gone, the same save must succeed, which shows that the failed attempt left
    // nothing that blocks the next one.
    QDir(folder.file(QStringLiteral("kept.DEF"))).removeRecursively();
    SaveTemplatePair(model, folder.file(QStringLiteral("kept.frm")), {});
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("kept.frm"))), TemplateFileBytes(model, {}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"kept.DEF", "kept.frm"}));
}

// Spaces and quotes around the path are ignored before its first character is looked at. A path
// with a drive letter does not start with a slash, so it counts as relative.
TEST(TemplateFiles, ListedPathsAreAbsoluteWhenTheyStartWithASlash)
{
    EXPECT_TRUE(IsAbsoluteListedPath(QStringLiteral("/a/b.frm")));
    EXPECT_TRUE(IsAbsoluteListedPath(QStringLiteral("  \"/a/b c.frm\" ")));
    EXPECT_FALSE(IsAbsoluteListedPath(QStringLiteral("b.frm")));
    EXPECT_FALSE(IsAbsoluteListedPath(QStringLiteral("C:\\b.frm")));
}

TEST(TemplateFiles, CutAndScrambledTemplatesNeverCrashTheReader)
{
    const QByteArray original = ReadFileBytes(FixturePath(QStringLiteral("designer/templates/design.frm")));
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(20261221);
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("m.def")), FieldListFile({"[M1]"}));
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = original;
        switch (round % 3) {
        case 0: // cut anywhere
            // The added 1 lets the cut fall at the very end too, which leaves the template whole.
            bytes.truncate(static_cast<qsizetype>(random() % (original.size() + 1)));
            break;
        case 1: // a few bytes replaced by the characters that matter to the reader
            for (int i = 0; i < 4; ++i) {
                static const char kSpecial[] = "<>/\"= \r\n[";
                // Subtracting 1 leaves out the zero that ends the string, so only the listed
                // characters are put in. The four positions may coincide.
                bytes[random() % bytes.size()] = kSpecial[random() % (sizeof kSpecial - 1)];
            }
            break;
        default: // a run of bytes dropped
            // Up to 39 bytes go. A run reaching past the end just removes what is left, and a
            // length of 0 changes nothing.
            bytes.remove(static_cast<qsizetype>(random() % bytes.size()), static_cast<qsizetype>(random() % 40));
            break;
        }
        WriteFileBytes(folder.file(QStringLiteral("m.frm")), bytes);
        TemplateModel model;
        try {
            // Only a KarvoError counts as a proper refusal; an exception of another kind is not
            // caught here and fails the test.
            LoadPair(model, folder.file(QStringLiteral("m.frm")));
            ++loaded;
        } catch (const KarvoError&) {
            // a section name the damage made invalid stops the load
        }
        // Checked after refused loads too, since they keep the sections built so far, and those
        // must respect the limits and be writable like any others.
        EXPECT_LE(model.SectionCount(), kMaxSections);
        for (const TemplateSection& section : model.Sections)
            EXPECT_LE(section.blocks.size(), static_cast<size_t>(kMaxBlocks));
        EXPECT_NO_THROW(TemplateFileBytes(model, {}));
    }
    // More than half of the 300 rounds must load, or a reader that refused every damaged template
    // would pass.
    EXPECT_GT(loaded, 150);
}

// Strike-out, the help context and the border of pictures and lines have no place in the file, so
// they are lost in a save. The model sets each to something other than its default, so that a
// default read back is proof of that.
TEST(TemplateFiles, WhatTheFilesDoNotCarryReadsBackAsTheDefault)
{
    TemplateModel model;
    TemplateSection section;
    section.name = QStringLiteral("A");
    section.height = 80;
    section.width = 700;
    TemplateBlock text;
    text.name = QStringLiteral("TXT0_0");
    text.caption = QStringLiteral("áthúzott");
    text.font.strikeOut = true;
    text.helpContext = 12;
    text.border = true;
    text.borderWidth = 3;
    TemplateBlock picture;
    picture.name = QStringLiteral("IMG0_1");
    picture.caption = QStringLiteral("logo.bmp");
    picture.border = true;
    picture.borderWidth = 2;
    picture.helpContext = 4;
    TemplateBlock line;
    line.name = QStringLiteral("LINE0_2");
    line.border = true;
    line.borderWidth = 1;
    section.blocks = {text, picture, line};
    model.Sections.push_back(section);

    TempFolder folder;
    SaveTemplatePair(model, folder.file(QStringLiteral("r.frm")), {});
    TemplateModel again;
    LoadPair(again, folder.file(QStringLiteral("r.frm")));
    ASSERT_EQ(again.Sections[0].blocks.size(), 3u);
    const TemplateBlock& readText = again.Sections[0].blocks[0];
    // The name is given anew on reading, with an underscore after the prefix, so TXT0_0 does not
    // survive the round trip.
    EXPECT_EQ(readText.name, u"TXT_0_0");
    EXPECT_FALSE(readText.font.strikeOut);
    EXPECT_EQ(readText.helpContext, 0);
    EXPECT_TRUE(readText.border) << "text blocks carry their border";
    EXPECT_EQ(readText.borderWidth, 3);
    // Indexes 1 and 2 are the picture and the line, both saved with a border.
    for (int i : {1, 2}) {
        EXPECT_FALSE(again.Sections[0].blocks[i].border) << i;
        EXPECT_EQ(again.Sections[0].blocks[i].helpContext, 0) << i;
    }
    EXPECT_EQ(again.Sections[0].blocks[1].name, u"IMG_0_1");
    EXPECT_EQ(again.Sections[0].blocks[2].name, u"LINE_0_2");
}
