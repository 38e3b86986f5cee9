/*
 * Checks how inserting, moving and deleting template sections changes their order and stacked
 * tops, first on a TemplateModel alone and then through TFormFejezetek, which edits the same
 * model. The tests start from a small stacked model and compare name, top and first block
 * together, so a section that loses its block or leaves a gap shows up. In the dialog test,
 * lambdas take the place of the name prompt, the warning and the change notice, so button clicks
 * run without a second window.
 */
#include "designer/fejezetek.h"

#include "platform/errors.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// Sections A, B, C of heights 100, 50, 80 stacked from 2, each with a block
// named after it.
TemplateModel ThreeSections()
{
    TemplateModel model;
    for (const auto& [name, height] : {std::pair{"A", 100}, {"B", 50}, {"C", 80}}) {
        TemplateSection section;
        section.name = QString::fromLatin1(name);
        section.height = height;
        section.width = 700;
        TemplateBlock block;
        block.name = QStringLiteral("TXT_") + section.name;
        section.blocks.push_back(block);
        model.Sections.push_back(section);
    }
    // Restack turns the heights into tops: A at 2, B at 2 + 100 = 102, C at 102 + 50 = 152. The
    // expected layouts below build on these numbers.
    model.Restack(2);
    return model;
}

struct Layout {
    QString name;
    int top;
    QString block;
};

std::vector<Layout> LayoutOf(const TemplateModel& model)
{
    std::vector<Layout> result;
    for (const TemplateSection& section : model.Sections)
        result.push_back({section.name, section.top, section.blocks.empty() ? QString() : section.blocks[0].name});
    return result;
}

// The size check comes first because the loop indexes both lists. A failed ASSERT leaves just this
// helper, and the calling test runs on.
void ExpectLayout(const TemplateModel& model, const std::vector<Layout>& expected)
{
    const auto actual = LayoutOf(model);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].top, expected[i].top) << i;
        EXPECT_EQ(actual[i].block, expected[i].block) << i;
    }
}

} // namespace

TEST(SectionListModel, InsertBeforeAndAfter)
{
    TemplateModel model = ThreeSections();
    // The new section goes in front of index 1 and is 100 high, so B moves from 102 to 202 and C
    // from 152 to 252.
    ASSERT_TRUE(model.InsertSection(1, QStringLiteral("N")));
    ExpectLayout(model, {{"A", 2, "TXT_A"}, {"N", 102, {}}, {"B", 202, "TXT_B"}, {"C", 252, "TXT_C"}});
    EXPECT_EQ(model.Sections[1].height, 100);
    EXPECT_EQ(model.Sections[1].width, 645);
    EXPECT_EQ(model.Sections[1].hint, u"N");

    TemplateModel last = ThreeSections();
    // An index equal to the section count appends: C starts at 152 and is 80 high, so Z starts at
    // 232.
    ASSERT_TRUE(last.InsertSection(3, QStringLiteral("Z")));
    EXPECT_EQ(last.Sections[3].top, 152 + 80);

    TemplateModel empty;
    ASSERT_TRUE(empty.InsertSection(0, QStringLiteral("Elso")));
    EXPECT_EQ(empty.Sections[0].top, 2);
    EXPECT_EQ(empty.Sections[0].left, 0);
}

TEST(SectionListModel, RefusedInsertionsChangeNothing)
{
    TemplateModel model = ThreeSections();
    model.ReservedNames = {QStringLiteral("ToolBar1")};
    // Case is ignored for section names and for ReservedNames, and a block's name counts as taken
    // too. The last four names are refused although nothing in this model bears them.
    for (const char* bad : {"B", "b", "toolbar1", "9x", "a b", "TXT_A", "TXT_0_0", "mezo_1_2", "IMG_10_0", "LINE_0_1"}) {
        EXPECT_THROW(model.InsertSection(1, QString::fromLatin1(bad)), KarvoError) << bad;
        EXPECT_EQ(model.SectionCount(), 3);
    }
    // The growing count makes each name new (S3, S4 and so on), so the loop can end just by
    // reaching the limit. A full model answers false, while a bad name throws.
    while (model.SectionCount() < kMaxSections)
        ASSERT_TRUE(model.InsertSection(0, QStringLiteral("S%1").arg(model.SectionCount())));
    EXPECT_FALSE(model.InsertSection(0, QStringLiteral("Sok")));
    EXPECT_FALSE(model.InsertSection(model.SectionCount(), QStringLiteral("Sok")));
    EXPECT_EQ(model.SectionCount(), kMaxSections);
}

TEST(SectionListModel, ReservedTemplateNamesAreRefused)
{
    // ReservedNames is not filled here, so the refusal comes from the model's own rules. The
    // message must quote the name as typed, "mezok" and not "MEZOK".
    TemplateModel model = ThreeSections();
    for (const char* reserved : {"MEZOK", "mezok"}) {
        try {
            model.InsertSection(1, QString::fromLatin1(reserved));
            ADD_FAILURE() << reserved << " was taken";
        } catch (const KarvoError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Már létezik '%1' nevű komponens").arg(QLatin1String(reserved)));
        }
        EXPECT_EQ(model.SectionCount(), 3);
    }
}

TEST(SectionListModel, MoveAndDelete)
{
    TemplateModel model = ThreeSections();
    // The second argument is the final index: B ends at 2, C closes up to 102 and B follows at 102
    // + 80 = 182.
    ASSERT_TRUE(model.MoveSection(1, 2));
    ExpectLayout(model, {{"A", 2, "TXT_A"}, {"C", 102, "TXT_C"}, {"B", 182, "TXT_B"}});
    ASSERT_TRUE(model.MoveSection(2, 1));
    ExpectLayout(model, {{"A", 2, "TXT_A"}, {"B", 102, "TXT_B"}, {"C", 152, "TXT_C"}});
    EXPECT_FALSE(model.MoveSection(0, -1));
    EXPECT_FALSE(model.MoveSection(2, 3));

    ASSERT_TRUE(model.DeleteSection(0));
    ExpectLayout(model, {{"B", 2, "TXT_B"}, {"C", 52, "TXT_C"}});
    ASSERT_TRUE(model.DeleteSection(0));
    EXPECT_FALSE(model.DeleteSection(0)); // the last section stays
    ExpectLayout(model, {{"C", 2, "TXT_C"}});
}

TEST(SectionListDialog, ButtonsWorkOnTheModelAtOnce)
{
    TemplateModel model = ThreeSections();
    // Taken from the front, one answer per insertion, so the order of the clicks below must match
    // this list.
    QStringList answers{QStringLiteral("N"), QString(), QStringLiteral("B"), QStringLiteral("Z")};
    QStringList warnings;
    int changes = 0;
    TFormFejezetek dialog(model, nullptr);
    dialog.AskName = [&](QString& name) {
        name = answers.takeFirst();
        return true;
    };
    dialog.ShowWarning = [&](const QString& text) { warnings.append(text); };
    dialog.ModelChanged = [&] { ++changes; };
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Fejezetek");
    ASSERT_EQ(dialog.LBFejezetek->count(), 3);
    EXPECT_EQ(dialog.LBFejezetek->currentRow(), 0);

    dialog.LBFejezetek->setCurrentRow(1);
    QTest::mouseClick(dialog.BtnInsertEle, Qt::LeftButton); // "N" before B
    ExpectLayout(model, {{"A", 2, "TXT_A"}, {"N", 102, {}}, {"B", 202, "TXT_B"}, {"C", 252, "TXT_C"}});
    EXPECT_EQ(dialog.LBFejezetek->item(1)->text(), u"N");
    // After an insertion the first row is current again, so the next two clicks ask for a place
    // after A.
    EXPECT_EQ(dialog.LBFejezetek->currentRow(), 0);
    QTest::mouseClick(dialog.BtnInsertUtan, Qt::LeftButton); // empty answer
    QTest::mouseClick(dialog.BtnInsertUtan, Qt::LeftButton); // "B" is taken
    EXPECT_EQ(model.SectionCount(), 4);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(u"'B'"));

    dialog.LBFejezetek->setCurrentRow(2);
    QTest::mouseClick(dialog.BtnLe, Qt::LeftButton);
    EXPECT_EQ(dialog.LBFejezetek->currentRow(), 3);
    EXPECT_EQ(model.Sections[3].name, u"B");
    QTest::mouseClick(dialog.BtnLe, Qt::LeftButton); // past the end
    QTest::mouseClick(dialog.BtnFel, Qt::LeftButton);
    EXPECT_EQ(model.Sections[2].name, u"B");
    EXPECT_EQ(dialog.LBFejezetek->currentRow(), 2);

    dialog.LBFejezetek->setCurrentRow(0);
    QTest::mouseClick(dialog.BtnDel, Qt::LeftButton);
    ExpectLayout(model, {{"N", 2, {}}, {"B", 102, "TXT_B"}, {"C", 152, "TXT_C"}});
    EXPECT_EQ(dialog.LBFejezetek->count(), 3);
    // Counted are the insertion of N, the move down, the move up and the deletion. The empty
    // answer, the taken name and the move past the end must not report a change.
    EXPECT_EQ(changes, 4);

    QTest::keyClick(dialog.LBFejezetek, Qt::Key_F9);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}
