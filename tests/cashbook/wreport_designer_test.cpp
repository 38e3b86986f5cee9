// The template pair the cash book writes is read by the designer's own
// reader: the two programs share nothing but these files.
#include "cashbook/wreport.h"
#include "designer/templatefile.h"
#include "designer/templatemodel.h"
#include "tests/cashbook/wreport_helper.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// One expected block of a section. The rows below fill it by position, so the geometry must stay
// in the order left, top, width, height, or four plain ints change places without a compile error.
struct ExpectedBlock {
    QString name;
    QString caption;
    int left, top, width, height;
    QString font;
    int size;
    BlockAlignment alignment;
};

// The sample report writes the pair penzjel into a temporary folder and LoadTemplatePair reads it
// back into a model. Every expected value below comes from the SampleReport constructor, so a
// changed position, font or band there has to be followed here.
TEST(ReportTemplateInDesigner, TheWrittenPairLoads)
{
    TempFolder folder;
    QWidget dialog;
    // No query stands behind the source: a layout is made of positions, fonts and names and needs
    // no rows.
    DataSource source;
    SampleReport sample(&dialog, &source);
    sample.report->WriteLayout(folder.path(), QStringLiteral("penzjel"));

    TemplateModel model;
    std::vector<QString> messages;
    TemplateLoadHooks hooks;
    // The reader's complaints are collected, so that a pair it only partly accepts fails the test
    // by its message.
    hooks.showMessage = [&](const QString& text) { messages.push_back(text); };
    // The designer asks for the upper-case extension.
    LoadTemplatePair(model, folder.file(QStringLiteral("penzjel.FRM")), TemplateScale{}, hooks);

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(model.Portrait);
    // The list keeps the order in which the fields were created, not their position: wfdCim at
    // left 300 comes before wfdCegnev at left 8. Labels and page numbers are not in it.
    EXPECT_EQ(model.FieldList,
              (QStringList{QStringLiteral("[wfdDatum]"), QStringLiteral("[wfdCim]"), QStringLiteral("[wfdCegnev]"),
                           QStringLiteral("[wfdKibe]"), QStringLiteral("[wfdBizszam]"), QStringLiteral("[wfdNev]"),
                           QStringLiteral("[wfdOsszeg]"), QStringLiteral("[wfdMegj]"), QStringLiteral("[wfdKovetkezo]"),
                           QStringLiteral("[wfdOsszegSum]"), QStringLiteral("[wfdDbSum]"), QStringLiteral("[wfdAlairas]"),
                           QStringLiteral("[wfdMindosszesen]"), QStringLiteral("[wfdUtolso]")}));

    // Sections in writing order, restacked from 2 by their heights.
    const std::vector<std::tuple<QString, int, int, int>> sections{
        {QStringLiteral("WPageHeader1"), 40, 0, 4},  {QStringLiteral("WHeader1"), 60, 10, 4},
        {QStringLiteral("WHeader2"), 20, 0, 1},      {QStringLiteral("WDetail1"), 57, 5, 5},
        {QStringLiteral("WFooter2"), 25, 0, 5},      {QStringLiteral("WFooter1"), 30, 0, 2},
        {QStringLiteral("WPageFooter1"), 20, 0, 1}};
    // Fatal on purpose, since the loop indexes the expected sections by the model's count.
    ASSERT_EQ(model.SectionCount(), int(sections.size()));
    // With heights of 40, 60, 20, 57, 25, 30 and 20 the tops run 2, 42, 102, 122, 179, 204, 234.
    int top = 2;
    for (int i = 0; i < model.SectionCount(); ++i) {
        const TemplateSection& section = model.Sections[i];
        const auto& [name, height, minSpace, blocks] = sections[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(section.name, name);
        EXPECT_EQ(section.top, top);
        EXPECT_EQ(section.left, 0);
        EXPECT_EQ(section.width, 645);
        EXPECT_EQ(section.height, height);
        EXPECT_EQ(section.minSpace, minSpace);
        EXPECT_EQ(int(section.blocks.size()), blocks);
        top += height;
    }
    EXPECT_EQ(model.Sections[1].borderWidth, 1);

    // The blocks of the main header, by position; texts, fonts and alignment.
    const std::vector<ExpectedBlock> header{
        {QStringLiteral("MEZO_1_0"), QStringLiteral("[wfdCegnev]"), 8, 8, 240, 17, QStringLiteral("Times New Roman"), 8,
         BlockAlignment::Left},
        {QStringLiteral("MEZO_1_1"), QStringLiteral("[wfdCim]"), 300, 8, 200, 17, QStringLiteral("Times New Roman"), 8,
         BlockAlignment::Left},
        {QStringLiteral("MEZO_1_2"), QStringLiteral("[PageNo]"), 560, 30, 60, 16, QStringLiteral("Bitstream Vera Sans"), 9,
         BlockAlignment::Center},
        {QStringLiteral("TXT_1_3"), QStringLiteral("Bizonylatszám"), 8, 40, 90, 16, QStringLiteral("Courier New"), 10,
         BlockAlignment::Left}};
    // Here the order is by top and then left, unlike the field list: wfdCegnev (8, 8) takes index
    // 0 although it was created second. The names carry the section's index and the block's own,
    // as in TXT_1_3.
    for (size_t i = 0; i < header.size(); ++i) {
        const TemplateBlock& block = model.Sections[1].blocks[i];
        const ExpectedBlock& expected = header[i];
        SCOPED_TRACE(expected.name.toStdString());
        EXPECT_EQ(block.name, expected.name);
        EXPECT_EQ(block.caption, expected.caption);
        EXPECT_EQ(block.left, expected.left);
        EXPECT_EQ(block.top, expected.top);
        EXPECT_EQ(block.width, expected.width);
        EXPECT_EQ(block.height, expected.height);
        // The page number was created with the family "Bitstream Vera Sans Mono Oblique" and
        // arrives without its last two words. Trimming lets spaces around the remaining name pass.
        EXPECT_EQ(block.font.name.trimmed(), expected.font);
        EXPECT_EQ(block.font.Size(), expected.size);
        EXPECT_EQ(block.alignment, expected.alignment);
        EXPECT_FALSE(block.wordWrap);
    }
    const TemplateBlock& styled = model.Sections[1].blocks[3];
    EXPECT_TRUE(styled.font.bold);
    EXPECT_TRUE(styled.font.italic);
    EXPECT_TRUE(styled.font.underline);
    EXPECT_EQ(styled.borderWidth, 1);
    EXPECT_TRUE(model.Sections[1].blocks[2].font.italic);
    EXPECT_FALSE(model.Sections[1].blocks[2].font.bold);
    // Ordered by left, the page header holds wfdDatum, WLabel1, WPageNo1 and WLabel2, so index 1
    // is the title with the double-accented letters.
    EXPECT_EQ(model.Sections[0].blocks[1].caption, u"Pénztárjelentés őűŐŰ");
    EXPECT_EQ(model.Sections[3].blocks[2].alignment, BlockAlignment::Right);
}

} // namespace
} // namespace karvo::test
