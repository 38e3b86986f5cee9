#include "designer/templatemodel.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// Sets only the name and geometry; font, caption, border and the rest keep the defaults of
// TemplateBlock, so a test assigns those it cares about.
TemplateBlock MakeBlock(const QString& name, int left, int top, int width, int height)
{
    TemplateBlock block;
    block.name = name;
    block.left = left;
    block.top = top;
    block.width = width;
    block.height = height;
    return block;
}

// Left and width are fixed at 7 and 700 so that tests can tell whether an operation changed them.
// Top stays unset, which means any top a test reads back was computed by the model.
TemplateSection MakeSection(const QString& name, int height, std::vector<TemplateBlock> blocks = {})
{
    TemplateSection section;
    section.name = name;
    section.left = 7;
    section.width = 700;
    section.height = height;
    section.blocks = std::move(blocks);
    return section;
}

} // namespace

TEST(TemplateModel, StartsEmptyWithThreeFieldsAtZoomOneInPortrait)
{
    const TemplateModel model;
    EXPECT_EQ(model.SectionCount(), 0);
    EXPECT_EQ(model.FieldList, (QStringList{"[M1]", "[M2]", "[M3]"}));
    EXPECT_EQ(model.Zoom, 1);
    EXPECT_TRUE(model.Portrait);
    EXPECT_TRUE(TBlockClipboard().IsEmpty());
}

TEST(TemplateModel, ZoomScalesTruncatingAndRestacks)
{
    TemplateModel model;
    TemplateBlock block = MakeBlock(QStringLiteral("TXT_0_0"), 10, 5, 81, 20);
    block.font.SetSize(8);
    // Sections are assigned while the zoom is still 1, so these sizes count as unscaled.
    model.Sections = {MakeSection(QStringLiteral("A"), 100, {block}), MakeSection(QStringLiteral("B"), 33)};

    model.SetZoom(2);
    EXPECT_EQ(model.Zoom, 2);
    EXPECT_EQ(model.Sections[0].height, 200);
    EXPECT_EQ(model.Sections[0].width, 1400);
    EXPECT_EQ(model.Sections[0].left, 7) << "left edges of sections are not scaled";
    // Stacking starts at 2 and leaves no gap: the second top is 2 + 200 = 202, using the scaled
    // height of the first section.
    EXPECT_EQ(model.Sections[0].top, 2);
    EXPECT_EQ(model.Sections[1].top, 202);
    const TemplateBlock& zoomed = model.Sections[0].blocks[0];
    EXPECT_EQ(std::make_tuple(zoomed.left, zoomed.top, zoomed.width, zoomed.height), std::make_tuple(20, 10, 162, 40));
    // Size 8 gives a font height of -11 at zoom 1, which doubles along with the geometry.
    EXPECT_EQ(zoomed.font.height, -22);

    model.SetZoom(1);
    const TemplateBlock& back = model.Sections[0].blocks[0];
    EXPECT_EQ(std::make_tuple(back.left, back.top, back.width, back.height), std::make_tuple(10, 5, 81, 20));
    EXPECT_EQ(back.font.Size(), 8);
    EXPECT_EQ(model.Sections[1].height, 33);

    // An odd height set while zoomed cannot halve exactly: 3 / 2 is truncated to 1, so a zoom
    // round trip may lose a pixel.
    model.SetZoom(2);
    model.Sections[0].height = 3;
    model.SetZoom(1);
    EXPECT_EQ(model.Sections[0].height, 1) << "3 at zoom 2 becomes 1 at zoom 1";

    // A zoom above the upper limit is clamped to 4 rather than rejected.
    model.SetZoom(9);
    EXPECT_EQ(model.Zoom, 4);
}

TEST(TemplateModel, RemovingTheSecondOfThreeBlocksClosesTheGap)
{
    TemplateModel model;
    model.Sections = {MakeSection(QStringLiteral("A"), 10),
                      MakeSection(QStringLiteral("B"), 10,
                                  {MakeBlock("TXT1_0", 0, 0, 1, 1), MakeBlock("TXT1_1", 0, 0, 1, 1),
                                   MakeBlock("TXT1_2", 0, 0, 1, 1)})};
    EXPECT_FALSE(model.RemoveBlock(QStringLiteral("txt1_1"))) << "names compare case-sensitively";
    EXPECT_TRUE(model.RemoveBlock(QStringLiteral("TXT1_1")));
    // ASSERT stops the test on a wrong count, so the indexing below cannot run past the end.
    ASSERT_EQ(model.Sections[1].blocks.size(), 2u);
    EXPECT_EQ(model.Sections[1].blocks[0].name, u"TXT1_0");
    EXPECT_EQ(model.Sections[1].blocks[1].name, u"TXT1_2");
    EXPECT_FALSE(model.RemoveBlock(QStringLiteral("TXT1_1")));
}

TEST(TemplateModel, OrientationGivesEverySectionThePageWidthAtZoomOne)
{
    TemplateModel model;
    model.Sections = {MakeSection(QStringLiteral("A"), 10), MakeSection(QStringLiteral("B"), 10)};
    model.SetZoom(3);
    model.SetOrientation(false);
    EXPECT_FALSE(model.Portrait);
    for (const TemplateSection& section : model.Sections) {
        EXPECT_EQ(section.left, 0);
        EXPECT_EQ(section.width, 3000);
    }
    model.SetZoom(1);
    EXPECT_EQ(model.Sections[0].width, 1000);
    EXPECT_EQ(model.Sections[1].width, 1000);
    model.SetOrientation(true);
    EXPECT_EQ(model.Sections[1].width, 700);
    model.SetZoom(2);
    model.SetOrientation(true);
    EXPECT_EQ(model.Sections[0].width, 1400);
}

TEST(TemplateModel, ClipboardCarriesContentAndLookButNotNamePositionOrHint)
{
    TemplateBlock source = MakeBlock(QStringLiteral("TXT0_0"), 5, 6, 70, 21);
    source.caption = QStringLiteral("Összesen");
    source.font.name = QStringLiteral("Arial");
    source.font.SetSize(12);
    source.font.bold = true;
    source.border = true;
    source.borderWidth = 2;
    source.alignment = BlockAlignment::Right;
    source.helpContext = 9;
    TBlockClipboard clipboard;
    clipboard.Copy(source);
    EXPECT_FALSE(clipboard.IsEmpty());

    // The target differs from the source in name, position and size, so each check shows whether a
    // value was kept or overwritten. Size travels with the content; position does not.
    TemplateBlock line = MakeBlock(QStringLiteral("LINE0_1"), 50, 60, 300, 2);
    line.hint = QStringLiteral("LINE0_1");
    clipboard.Paste(line);
    EXPECT_EQ(line.name, u"LINE0_1");
    EXPECT_EQ(line.hint, u"LINE0_1");
    EXPECT_EQ(std::make_tuple(line.left, line.top), std::make_tuple(50, 60));
    EXPECT_EQ(std::make_tuple(line.width, line.height), std::make_tuple(70, 21));
    EXPECT_EQ(line.caption, u"Összesen");
    EXPECT_EQ(line.font.name, u"Arial");
    EXPECT_EQ(line.font.Size(), 12);
    EXPECT_TRUE(line.font.bold);
    EXPECT_TRUE(line.border);
    EXPECT_EQ(line.borderWidth, 2);
    EXPECT_EQ(line.alignment, BlockAlignment::Right);
    EXPECT_EQ(line.helpContext, 9);
    clipboard.Clear();
    EXPECT_TRUE(clipboard.IsEmpty());
}

TEST(TemplateModel, ComponentNamesAreIdentifiersUniqueIgnoringCase)
{
    TemplateModel model;
    model.ReservedNames = {QStringLiteral("ScrollBox1")};
    model.Sections = {MakeSection(QStringLiteral("Fejlec"), 10, {MakeBlock("TXT_0_0", 0, 0, 1, 1)})};
    // The first four break the identifier form: leading digit, hyphen, non-ASCII letter, space.
    // The last three are well formed but collide, ignoring case, with a section, a reserved name
    // and a block.
    for (const char* bad : {"1a", "a-b", "á", "a b", "fejlec", "SCROLLBOX1", "txt_0_0"})
        EXPECT_THROW(model.CheckComponentName(QString::fromUtf8(bad), nullptr), KarvoError) << bad;
    for (const char* good : {"_x", "Lablec2", "B_1"})
        EXPECT_NO_THROW(model.CheckComponentName(QString::fromUtf8(good), nullptr)) << good;
    // The second argument names the block being checked, which is left out of the duplicate
    // search; nullptr excludes nothing.
    EXPECT_NO_THROW(model.CheckComponentName(QStringLiteral("TXT_0_0"), &model.Sections[0].blocks[0]))
        << "a block may keep its own name";
    try {
        model.CheckComponentName(QStringLiteral("fejlec"), nullptr);
    } catch (const KarvoError& error) {
        // The message quotes the spelling that was asked for, not the stored "Fejlec".
        EXPECT_EQ(error.message(), u"Már létezik 'fejlec' nevű komponens");
    }
}

TEST(TemplateModel, FontSizeAndHeightFollowEachOtherAt96Dpi)
{
    struct Case {
        int points;
        // Height is the negated points * 96 / 72, rounded: 8 gives 10.67, hence -11. Converting
        // back gives 8.25, which rounds to 8, so the pair survives the round trip.
        int height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {11, -15}, {14, -19}, {0, 0}};
    for (const Case& c : cases) {
        TemplateFont font;
        font.SetSize(c.points);
        EXPECT_EQ(font.height, c.height) << c.points;
        EXPECT_EQ(font.Size(), c.points) << c.points;
    }
    EXPECT_EQ(MulDiv(-11, 72, 96), -8);
    // Halves round away from zero on both sides: 1.5 becomes 2 and -1.5 becomes -2, where plain
    // integer division would give 1 and -1.
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
}

TEST(TemplateModel, KindsAreToldByTheNamePrefix)
{
    EXPECT_EQ(KindOfBlock(QStringLiteral("TXT_0_0")), BlockKind::Text);
    // The prefix alone decides, so a digit may follow it directly without an underscore.
    EXPECT_EQ(KindOfBlock(QStringLiteral("TXT3_1")), BlockKind::Text);
    EXPECT_EQ(KindOfBlock(QStringLiteral("MEZO_1_2")), BlockKind::DataField);
    EXPECT_EQ(KindOfBlock(QStringLiteral("IMG0_0")), BlockKind::Picture);
    EXPECT_EQ(KindOfBlock(QStringLiteral("LINE_0_0")), BlockKind::Line);
    // Prefix matching is case-sensitive, unlike the uniqueness check on component names.
    EXPECT_EQ(KindOfBlock(QStringLiteral("txt_0_0")), BlockKind::Unknown);
    EXPECT_EQ(KindOfBlock(QString()), BlockKind::Unknown);
}
