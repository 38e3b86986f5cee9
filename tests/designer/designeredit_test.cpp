/*
 * Drives the template designer's window with real mouse events and checks the model, the panels on
 * screen and the saved files against each other. A helper shows the window, loads a copied fixture
 * and looks up sections and blocks. Dialogs are modal, so what is to be done in one is scheduled
 * before the click that opens it, and the click returns when the dialog has closed. Confirming a
 * dialog rebuilds the view, so panels and model blocks are looked up again afterwards. Model
 * coordinates follow the zoom, while dialogs and files hold them at zoom one.
 */
#include "designer/blocktulaj.h"
#include "designer/fejezetek.h"
#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/laptervmain.h"
#include "designer/sectiontulaj.h"
#include "designer/wordwrappanel.h"

#include "platform/paths.h"
#include "tests/designer/template_helper.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// A shown designer window; its warnings collected.
struct Designer {
    TFormLaptervMain window{{QStringLiteral("lapterv")}};
    QStringList warnings;

    Designer()
    {
        // Warnings go to the list and not to a message box, which would stop the test. The handler
        // holds this object's address, so a Designer must stay where it was built.
        window.ShowWarning = [this](const QString& text) { warnings.append(text); };
        window.resize(900, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void Load(const TempFolder& folder, const QString& base)
    {
        // Works on a copy in the temporary folder, so saving cannot touch the fixture.
        CopyFixturePair(folder, base, QStringLiteral("one"));
        window.LoadTemplate(folder.file(QStringLiteral("ONE.FRM")));
        QCoreApplication::processEvents(); // the first paint hands the labels their handlers
    }
    // Loaded, then zoomed in once with "+".
    void LoadZoomedIn(const TempFolder& folder, const QString& base)
    {
        Load(folder, base);
        window.TBZoomIn->click();
        // From here on the model's coordinates are doubled: a block at 10,5 in the file stands at
        // 20,10.
        EXPECT_EQ(window.Model().Zoom, 2);
    }
    QWidget* Section(int slot) const { return window.SectionPanel(slot); }
    QWidget* Block(int slot, const QString& name) const
    {
        // Null when the section has no such panel. Only direct children count, so nothing inside a
        // block can be taken for one.
        return window.SectionPanel(slot)->findChild<TBlockPanel*>(name, Qt::FindDirectChildrenOnly);
    }
    // The reference points into the section's vector: adding or removing a block makes it invalid,
    // so fetch it again after such a step.
    TemplateBlock& ModelBlock(int slot, const QString& name)
    {
        for (TemplateBlock& block : window.Model().Sections[slot].blocks)
            if (block.name == name)
                return block;
        ADD_FAILURE() << "no block " << name.toStdString();
        // Gives the caller something to read after the failure is recorded, so the test can run
        // on.
        static TemplateBlock none;
        return none;
    }
};

// Both points are relative to the widget, and a block is expected to move or grow by their
// difference: 60,10 to 80,25 means 20 right and 15 down. Where the press lands decides between
// moving and resizing.
void Drag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget, button, {}, from);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, button, {}, to);
}

// A right click; the release goes to the panel shown after the press, since
// the dialog it opens has the view rebuilt.
void RightClick(const std::function<QWidget*()>& target, QPoint at)
{
    // The press does not return until the dialog it opens has closed, so the handler for that
    // dialog must be scheduled before this call.
    QTest::mousePress(target(), Qt::RightButton, {}, at);
    // Null when the dialog removed the block, as a cut does; then there is nothing left to release
    // on.
    if (QWidget* now = target())
        QTest::mouseRelease(now, Qt::RightButton, {}, at);
}

QRect Geometry(const TemplateBlock& block)
{
    return {block.left, block.top, block.width, block.height};
}

// Fails when a modal dialog opens after this point; closes it so the test goes on.
struct NoDialog {
    // Shared with the timer, which may fire after this object is gone.
    std::shared_ptr<bool> opened = std::make_shared<bool>(false);
    NoDialog()
    {
        auto flag = opened;
        // A zero timer runs at the next turn of the event loop, including the loop of a dialog
        // that has just opened. If none opens, the test has to process events before it reads the
        // flag.
        QTimer::singleShot(0, qApp, [flag] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *flag = true;
                dialog->reject();
            }
        });
    }
};

} // namespace

TEST(DesignerEditing, ToolsMakeNumberedBlocksWhereTheSectionIsClicked)
{
    Designer designer;
    TemplateModel& model = designer.window.Model();
    ASSERT_TRUE(model.InsertSection(0, QStringLiteral("Fej")));
    designer.window.A4allo1->trigger(); // width 700
    // The section was added to the model directly, so its panel exists only after this refresh.
    designer.window.RefreshView();

    designer.window.TBTXT->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(30, 40));
    // A tool serves for one click and is then released, so each further block needs the tool
    // pressed again.
    EXPECT_FALSE(designer.window.TBTXT->isChecked());
    designer.window.TBTXT->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(30, 70));
    designer.window.TBLINE->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(600, 10));
    designer.window.TBLINE->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(690, 12));
    designer.window.TBIMG->click();
    designer.window.TBM->click(); // the data tool releases the picture tool
    EXPECT_FALSE(designer.window.TBIMG->isChecked());
    // Only the last tool pressed is in force: the click makes a data field and no picture.
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(200, 50));
    designer.window.TBIMG->click();
    designer.window.TBNone->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(300, 50)); // no tool: nothing

    const auto& blocks = model.Sections[0].blocks;
    // A name is made of the kind, the section's slot and a number that runs over all kinds, so the
    // fifth block is MEZO0_4. Captions leave out the slot, and a line has none. The length of a
    // new line depends on where it is put: 45 from 600, ending at 645, and 185 from 690, ending at
    // 875.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        QRect geometry;
    } expected[] = {
        {"TXT0_0", "TXT0", "TXT0", {30, 40, 80, 20}},
        {"TXT0_1", "TXT1", "TXT1", {30, 70, 80, 20}},
        {"LINE0_2", "", "LINE0_2", {600, 10, 45, 2}},
        {"LINE0_3", "", "LINE0_3", {690, 12, 185, 2}},
        {"MEZO0_4", "[M1]", "[M1]", {200, 50, 80, 20}},
    };
    // Stops the test on a wrong count, since the loop uses the block's index in the table of
    // expected values.
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(blocks[i].caption, QLatin1String(expected[i].caption));
        EXPECT_EQ(blocks[i].hint, QLatin1String(expected[i].hint));
        EXPECT_EQ(Geometry(blocks[i]), expected[i].geometry) << i;
        EXPECT_EQ(blocks[i].alignment, BlockAlignment::Center);
        QWidget* panel = designer.Block(0, blocks[i].name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->geometry(), expected[i].geometry);
    }
    for (QToolButton* tool : {designer.window.TBTXT, designer.window.TBM, designer.window.TBIMG, designer.window.TBLINE})
        EXPECT_FALSE(tool->isChecked());
}

TEST(DesignerEditing, NewNamesSkipNamesInUseAfterADelete)
{
    Designer designer;
    TemplateModel& model = designer.window.Model();
    ASSERT_TRUE(model.InsertSection(0, QStringLiteral("Fej")));
    designer.window.RefreshView();
    for (int i = 0; i < 2; ++i) {
        designer.window.TBIMG->click();
        QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(10 + 100 * i, 10));
    }
    // One block is left and its name is IMG0_1, so a number taken from the count alone would
    // repeat it. The new block gets 2, and the freed 0 is not used again.
    designer.window.RemoveBlock(QStringLiteral("IMG0_0"));
    designer.window.TBIMG->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(300, 10));
    ASSERT_EQ(model.Sections[0].blocks.size(), 2u);
    EXPECT_EQ(model.Sections[0].blocks[0].name, u"IMG0_1");
    EXPECT_EQ(model.Sections[0].blocks[1].name, u"IMG0_2");
    EXPECT_TRUE(designer.warnings.isEmpty());
}

TEST(DesignerEditing, AFullSectionTakesNoFurtherBlock)
{
    Designer designer;
    TemplateModel& model = designer.window.Model();
    ASSERT_TRUE(model.InsertSection(0, QStringLiteral("Fej")));
    for (int i = 0; i < kMaxBlocks; ++i) {
        TemplateBlock block;
        block.name = QStringLiteral("LINE0_%1").arg(i);
        // Tiny panels, so that the clicked point 300,50 is free section and not a block.
        block.width = 1;
        block.height = 1;
        model.Sections[0].blocks.push_back(block);
    }
    designer.window.RefreshView();
    designer.window.TBTXT->click();
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_EQ(model.Sections[0].blocks.size(), size_t(kMaxBlocks));
    EXPECT_EQ(designer.warnings, QStringList{QStringLiteral("Túl sok Block van ")});
    // The refused click uses up the tool as well.
    EXPECT_FALSE(designer.window.TBTXT->isChecked());
}

TEST(DesignerEditing, DraggingMovesAndResizesBlocksAndTheFileKeepsIt)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    // [M1] at 10,40, 120 x 20.
    QWidget* field = designer.Block(0, QStringLiteral("MEZO_0_1"));
    // Pressed well inside, so the block moves: from 10,40 to 30,55 with its size kept.
    Drag(field, QPoint(60, 10), QPoint(80, 25));
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("MEZO_0_1"))), QRect(30, 55, 120, 20));
    EXPECT_EQ(field->geometry(), QRect(30, 55, 120, 20));
    // Three resizes on the panel as it grows. The right edge goes out by 20 (width 140), the
    // bottom by 10 (height 30), and the left edge by 10, which takes left from 30 to 20 and width
    // from 140 to 150.
    Drag(field, QPoint(118, 10), QPoint(138, 12)); // right edge
    Drag(field, QPoint(40, 18), QPoint(40, 28));   // bottom edge
    Drag(field, QPoint(2, 10), QPoint(-8, 10));    // left edge
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("MEZO_0_1"))), QRect(20, 55, 150, 30));
    EXPECT_EQ(field->geometry(), QRect(20, 55, 150, 30));
    // A size below 3 ends the drag where it was.
    Drag(field, QPoint(60, 2), QPoint(60, 40));
    // The top edge was pulled down by 38 in a block 30 high, which would leave less than nothing.
    EXPECT_EQ(designer.ModelBlock(0, QStringLiteral("MEZO_0_1")).height, 30);
    // A line is only lengthened: a press near its middle moves it.
    QWidget* line = designer.Block(0, QStringLiteral("LINE_0_4"));
    Drag(line, QPoint(300, 1), QPoint(300, 11));
    // The line is 2 high, so any press is near its top and bottom; the drag must still move it,
    // from 100 to 110, and leave the height alone.
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("LINE_0_4"))), QRect(0, 110, 700, 2));

    designer.window.SaveTemplate(folder.file(QStringLiteral("two.frm")));
    const QString saved = QString::fromLatin1(ReadFileBytes(folder.file(QStringLiteral("two.frm"))));
    EXPECT_TRUE(saved.contains(QStringLiteral("<block left=\"20\" top=\"55\" height=\"30\" width=\"150\"")));
    TemplateModel again;
    LoadPair(again, folder.file(QStringLiteral("two.frm")));
    // Blocks are read back in the order they were saved, so the index finds the same block.
    EXPECT_EQ(Geometry(again.Sections[0].blocks[1]), QRect(20, 55, 150, 30));
    EXPECT_EQ(Geometry(again.Sections[0].blocks[4]), QRect(0, 110, 700, 2));
}

TEST(DesignerEditing, ShiftSelectsAndASelectedDragMovesTheSectionsSelection)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    const QStringList chosen{QStringLiteral("TXT_0_0"), QStringLiteral("MEZO_0_1"), QStringLiteral("IMG_0_3")};
    for (const QString& name : chosen)
        QTest::mouseClick(designer.Block(0, name), Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 8));
    // A selected block in the other section, there to show that a drag moves the selection of its
    // own section only.
    QTest::mouseClick(designer.Block(1, QStringLiteral("TXT_1_0")), Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 8));
    {
        NoDialog none;
        QTest::mouseClick(designer.Block(0, QStringLiteral("MEZO_0_2")), Qt::RightButton, Qt::ShiftModifier, QPoint(8, 8));
        QTest::mouseClick(designer.Block(0, QStringLiteral("MEZO_0_2")), Qt::RightButton, Qt::ShiftModifier, QPoint(8, 8));
        // Lets the zero timer of NoDialog fire; without this the flag would be false whatever
        // happened.
        QCoreApplication::processEvents();
        EXPECT_FALSE(*none.opened);
    }
    EXPECT_FALSE(designer.ModelBlock(0, QStringLiteral("MEZO_0_2")).selected);
    for (const QString& name : chosen) {
        EXPECT_TRUE(designer.ModelBlock(0, name).selected);
        EXPECT_EQ(designer.Block(0, name)->palette().color(QPalette::Window), QColor(Qt::yellow));
    }

    // A drag by 15 right and 5 up, started on one selected block. The title goes from 10,5 to 25,0
    // and the field from 10,40 to 25,35; MEZO_0_2 is not selected and TXT_1_0 is in another
    // section, so both stay.
    Drag(designer.Block(0, QStringLiteral("MEZO_0_1")), QPoint(60, 10), QPoint(75, 5));
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("TXT_0_0"))), QRect(25, 0, 300, 20));
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("MEZO_0_1"))), QRect(25, 35, 120, 20));
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("IMG_0_3"))), QRect(415, 0, 80, 60));
    EXPECT_EQ(designer.Block(0, QStringLiteral("IMG_0_3"))->pos(), QPoint(415, 0));
    EXPECT_EQ(Geometry(designer.ModelBlock(0, QStringLiteral("MEZO_0_2"))), QRect(140, 40, 160, 20));
    EXPECT_EQ(Geometry(designer.ModelBlock(1, QStringLiteral("TXT_1_0"))), QRect(4, 6, 200, 18));
}

TEST(DesignerEditing, SectionBottomEdgeResizesAndRestacks)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    const TemplateModel& model = designer.window.Model();
    QWidget* head = designer.Section(0);
    // The section is 120 high and starts at 2. Pulled down by 30 it is 150 high, so the next one
    // starts at 152.
    Drag(head, QPoint(600, 118), QPoint(600, 148));
    EXPECT_EQ(model.Sections[0].height, 150);
    EXPECT_EQ(model.Sections[1].top, 152);
    EXPECT_EQ(designer.Section(1)->y(), 152);
    EXPECT_EQ(head->height(), 150);
    // Upward below 6 the drag ends and the height stays.
    QTest::mousePress(head, Qt::LeftButton, {}, QPoint(600, 148));
    QTest::mouseMove(head, QPoint(600, 2));
    // The move to 2 would leave a height of 4 and has already ended the drag, so this move with
    // the button still down must change nothing.
    QTest::mouseMove(head, QPoint(600, 100));
    QTest::mouseRelease(head, Qt::LeftButton, {}, QPoint(600, 100));
    EXPECT_EQ(model.Sections[0].height, 150);
    // A right press at the edge resizes as well and opens no dialog.
    NoDialog none;
    Drag(head, QPoint(600, 147), QPoint(600, 137), Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*none.opened);
    EXPECT_EQ(model.Sections[0].height, 140);
}

TEST(DesignerEditing, BlockDialogValuesGoToTheModelViewAndFileAtZoomOne)
{
    TempFolder folder;
    Designer designer;
    designer.LoadZoomedIn(folder, QStringLiteral("design"));
    TemplateBlock& title = designer.ModelBlock(0, QStringLiteral("TXT_0_0"));
    // The file's 10,5 and 300 x 20, doubled by the zoom.
    ASSERT_EQ(Geometry(title), QRect(20, 10, 600, 40));
    // Copied as a number, since the reference to the block is not used again after the dialog.
    const int fontHeight = title.font.height;

    bool ran = false;
    WhenModal<TFormTXTTulaj>([](TFormTXTTulaj* dialog) {
        // The dialog shows the values at zoom one: 10 for the model's 20 and 300 for its 600.
        EXPECT_EQ(dialog->SEX->value(), 10);
        EXPECT_EQ(dialog->SESzelesseg->value(), 300);
        dialog->MemoSzoveg->setPlainText(QStringLiteral("Új cím"));
        dialog->SEY->setValue(30);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    }, &ran);
    RightClick([&] { return designer.Block(0, QStringLiteral("TXT_0_0")); }, QPoint(20, 10));
    ASSERT_TRUE(ran);
    TemplateBlock& edited = designer.ModelBlock(0, QStringLiteral("TXT_0_0"));
    EXPECT_EQ(edited.caption, u"Új cím\r\n");
    // The 30 typed into the dialog becomes 60 at zoom 2, and the file written below holds 30
    // again.
    EXPECT_EQ(Geometry(edited), QRect(20, 60, 600, 40));
    EXPECT_EQ(edited.font.height, fontHeight);
    EXPECT_EQ(designer.Block(0, QStringLiteral("TXT_0_0"))->geometry(), QRect(20, 60, 600, 40));

    designer.window.SaveTemplate(folder.file(QStringLiteral("two.frm")));
    TemplateModel again;
    LoadPair(again, folder.file(QStringLiteral("two.frm")));
    // In the model the confirmed text ends with a line end; reading the file trims it.
    EXPECT_EQ(again.Sections[0].blocks[0].caption, u"Új cím");
    EXPECT_EQ(Geometry(again.Sections[0].blocks[0]), QRect(10, 30, 300, 20));
}

TEST(DesignerEditing, FontChosenOnTheTextOfASelectedBlockGoesToTheWholeSelection)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    designer.window.SetZoom(2);
    // The text labels take the block handlers at their first paint.
    auto* titlePanel = qobject_cast<TWordwrapPanel*>(designer.Block(0, QStringLiteral("TXT_0_0")));
    ASSERT_NE(titlePanel, nullptr);
    // The label's tag is -1 until the label has its handlers. A right click sent to it sooner
    // would not open the block's dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return titlePanel->LabelTag() != -1; }, 60000));
    // The selection reaches over two sections; unlike a drag, the chosen font goes to the blocks
    // of both.
    for (const auto& [slot, name] : {std::pair{0, "TXT_0_0"}, {0, "MEZO_0_1"}, {1, "TXT_1_0"}})
        QTest::mouseClick(designer.Block(slot, QLatin1String(name)), Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 8));
    // Stands in for the font dialog and returns true, as if the user had confirmed 12 points.
    designer.window.ChooseFont = [](QFont& font) {
        font = QFont(QStringLiteral("Liberation Mono"));
        font.setPointSize(12);
        return true;
    };
    WhenModal<TFormTXTTulaj>([](TFormTXTTulaj* dialog) {
        QTest::mouseClick(dialog->BtnBetu, Qt::LeftButton);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    RightClick([&]() -> QWidget* {
        auto* panel = qobject_cast<TWordwrapPanel*>(designer.Block(0, QStringLiteral("TXT_0_0")));
        // The click goes to the label inside the panel, not to the panel itself. The label is
        // looked up at each call because the dialog replaces it.
        return panel ? panel->L : nullptr;
    }, QPoint(20, 10));
    const TemplateBlock& title = designer.ModelBlock(0, QStringLiteral("TXT_0_0"));
    EXPECT_EQ(title.font.name, u"Liberation Mono");
    // 12 points are 16 pixels at 96 dots per inch, and 32 at zoom 2. The minus sign marks a
    // character height, as in Windows font records.
    EXPECT_EQ(title.font.height, -32); // 12 points at zoom 2
    const TemplateBlock& field = designer.ModelBlock(0, QStringLiteral("MEZO_0_1"));
    const TemplateBlock& item = designer.ModelBlock(1, QStringLiteral("TXT_1_0"));
    for (const TemplateBlock* other : {&field, &item}) {
        EXPECT_EQ(other->font.name, u"Liberation Mono") << other->name.toStdString();
        EXPECT_EQ(other->font.height, -32);
        // The selection takes the size of the edited block along with the font: the field was 240
        // x 40 at this zoom and the item 400 x 36, and both become 600 x 40. Their positions stay,
        // as checked below.
        EXPECT_EQ(other->width, 600);
        EXPECT_EQ(other->height, 40);
    }
    EXPECT_EQ(QPoint(field.left, field.top), QPoint(20, 80));
    EXPECT_EQ(QPoint(item.left, item.top), QPoint(8, 12));
    EXPECT_EQ(designer.ModelBlock(0, QStringLiteral("MEZO_0_2")).font.name, u"Courier New");
}

TEST(DesignerEditing, CutAndPasteThroughTheBlockDialogs)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    // A copy and not a reference, since the block is about to leave the vector.
    const TemplateBlock cut = designer.ModelBlock(0, QStringLiteral("MEZO_0_2"));
    // The cut button also closes the dialog, so no OK is needed here.
    WhenModal<TFormMezoTulaj>([](TFormMezoTulaj* dialog) { QTest::mouseClick(dialog->BtnKivag, Qt::LeftButton); });
    RightClick([&] { return designer.Block(0, QStringLiteral("MEZO_0_2")); }, QPoint(20, 10));
    ASSERT_EQ(designer.window.Model().Sections[0].blocks.size(), 4u);
    // The panel of the cut block is gone only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(designer.Block(0, QStringLiteral("MEZO_0_2")), nullptr);
    EXPECT_FALSE(designer.window.BlockClipboard.IsEmpty());

    // Pasting into another block's dialog takes over caption, width, font and alignment, and
    // applies them with OK. The block keeps its own name and its place at 10,40.
    WhenModal<TFormMezoTulaj>([](TFormMezoTulaj* dialog) {
        QTest::mouseClick(dialog->BtnBeilleszt, Qt::LeftButton);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    RightClick([&] { return designer.Block(0, QStringLiteral("MEZO_0_1")); }, QPoint(20, 10));
    const TemplateBlock& pasted = designer.ModelBlock(0, QStringLiteral("MEZO_0_1"));
    EXPECT_EQ(pasted.caption, cut.caption);
    EXPECT_EQ(pasted.width, cut.width);
    EXPECT_EQ(pasted.font.name, cut.font.name);
    EXPECT_EQ(pasted.font.italic, cut.font.italic);
    EXPECT_EQ(pasted.alignment, cut.alignment);
    EXPECT_EQ(pasted.left, 10);
    EXPECT_EQ(pasted.top, 40);
}

TEST(DesignerEditing, SectionDialogChangesTheSectionAndOpensAChosenBlock)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    bool blockDialog = false;
    WhenModal<TFormSectionTulaj>([&](TFormSectionTulaj* dialog) {
        EXPECT_EQ(dialog->SEMagassag->value(), 120);
        dialog->SEMagassag->setValue(90);
        dialog->EditNev->setText(QStringLiteral("Fej"));
        // Scheduled from inside the section dialog's handler, since the block dialog opens during
        // the double click below. It is cancelled, so the picture stays as it is.
        WhenModal<TFormIMGTulaj>([](TFormIMGTulaj* picture) { QTest::mouseClick(picture->BtnMegsem, Qt::LeftButton); },
                                 &blockDialog);
        const QPoint at = dialog->LBTartalom->visualItemRect(dialog->LBTartalom->item(3)).center();
        QTest::mouseClick(dialog->LBTartalom->viewport(), Qt::LeftButton, {}, at);
        // No OK is pressed in the section dialog: the double click on the fourth entry, the
        // picture, both applies the typed name and height and opens the block's dialog.
        QTest::mouseDClick(dialog->LBTartalom->viewport(), Qt::LeftButton, {}, at);
    });
    RightClick([&] { return designer.Section(0); }, QPoint(600, 60));
    EXPECT_TRUE(blockDialog);
    const TemplateModel& model = designer.window.Model();
    EXPECT_EQ(model.Sections[0].name, u"Fej");
    EXPECT_EQ(model.Sections[0].height, 90);
    // The first section starts at 2, so with a height of 90 the second starts at 92.
    EXPECT_EQ(model.Sections[1].top, 92);
    EXPECT_EQ(designer.Section(1)->y(), 92);
    EXPECT_EQ(designer.Section(0)->objectName(), u"Fej");
}

TEST(DesignerEditing, SectionListThroughTheToolBar)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    WhenModal<TFormFejezetek>([](TFormFejezetek* dialog) {
        dialog->AskName = [](QString& name) {
            name = QStringLiteral("Uj");
            return true;
        };
        // Three sections at the start. Uj goes in before the second, then the first moves down one
        // place, giving Uj, Fejlec, Tetel and the old last one, which is then deleted.
        dialog->LBFejezetek->setCurrentRow(1);
        QTest::mouseClick(dialog->BtnInsertEle, Qt::LeftButton);
        dialog->LBFejezetek->setCurrentRow(0);
        QTest::mouseClick(dialog->BtnLe, Qt::LeftButton);
        dialog->LBFejezetek->setCurrentRow(3);
        QTest::mouseClick(dialog->BtnDel, Qt::LeftButton);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    designer.window.TBFejezetek->click();
    const TemplateModel& model = designer.window.Model();
    ASSERT_EQ(model.SectionCount(), 3);
    // Each section starts where the one above ends: 2, then 102 after the new section's 100, then
    // 222 after 120 more.
    const struct {
        const char* name;
        QRect geometry;
        size_t blocks;
    } expected[] = {{"Uj", {0, 2, 645, 100}, 0}, {"Fejlec", {0, 102, 700, 120}, 5}, {"Tetel", {0, 222, 700, 30}, 1}};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(model.Sections[slot].name, QLatin1String(expected[slot].name));
        EXPECT_EQ(model.Sections[slot].blocks.size(), expected[slot].blocks);
        QWidget* panel = designer.Section(slot);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->geometry(), expected[slot].geometry);
        // The panel's Tag has to follow the section to its new slot.
        EXPECT_EQ(panel->property("Tag").toInt(), slot);
    }
    // The moved section's blocks answer the mouse in their new slot.
    designer.window.TBTXT->click();
    QTest::mouseClick(designer.Section(1), Qt::LeftButton, {}, QPoint(500, 70));
    // Five blocks moved along with the section, so the new one gets number 5, and its name carries
    // the new slot 1.
    EXPECT_EQ(model.Sections[1].blocks.back().name, u"TXT1_5");
}

TEST(DesignerEditing, CommittedTemplatesSurviveLoadSaveLoadSaveByteForByte)
{
    for (const char* base : {"design", "kassza", "kassza_saved"}) {
        TempFolder folder;
        CopyFixturePair(folder, QString::fromLatin1(base), QStringLiteral("one"));
        // Not shown: loading and saving work from the model and need no painted view.
        TFormLaptervMain window({QStringLiteral("lapterv")});
        window.LoadTemplate(folder.file(QStringLiteral("ONE.FRM")));
        window.SaveTemplate(folder.file(QStringLiteral("two.frm")));
        window.LoadTemplate(folder.file(QStringLiteral("TWO.FRM")));
        window.SaveTemplate(folder.file(QStringLiteral("three.frm")));
        for (const char* ext : {".frm", ".DEF"}) {
            const QByteArray second = ReadFileBytes(folder.file(QStringLiteral("two") + QLatin1String(ext)));
            // Guards the comparison below, since two files that are both empty would also be
            // equal.
            EXPECT_FALSE(second.isEmpty()) << base << ext;
            // The first save is compared with the second, so the check is that a file once written
            // by the designer no longer changes.
            EXPECT_EQ(second, ReadFileBytes(folder.file(QStringLiteral("three") + QLatin1String(ext))))
                << base << ext;
        }
    }
}

TEST(DesignerEditing, OpenAndSaveCommandsAskTheFileDialogsAndKeepTheCurrentFolder)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    Designer designer;
    std::vector<FileDialogRequest> asked;
    // Used up in order, the first for opening and the second for saving; a third request would
    // find the list empty.
    QStringList answers{folder.file(QStringLiteral("one.frm")), folder.file(QStringLiteral("mentett.frm"))};
    designer.window.ChooseFile = [&](const FileDialogRequest& request) {
        asked.push_back(request);
        return answers.takeFirst();
    };
    const QString current = QDir::currentPath();
    designer.window.OpenCommand();
    // The chosen name is kept in capitals, and the save dialog offers it in that form.
    EXPECT_EQ(designer.window.TemplateFileName, folder.file(QStringLiteral("ONE.FRM")));
    EXPECT_EQ(designer.window.Model().SectionCount(), 3);
    designer.window.SaveCommand();
    EXPECT_EQ(QDir::currentPath(), current);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, u"Beolvasás");
    EXPECT_EQ(asked[0].mode, FileDialogMode::Open);
    EXPECT_EQ(asked[0].defaultExtension, u"xsl");
    EXPECT_EQ(asked[1].title, u"Mentés");
    EXPECT_EQ(asked[1].filter, u"FRM fájlok|*.frm");
    EXPECT_EQ(asked[1].mode, FileDialogMode::Save);
    EXPECT_EQ(asked[1].initialFolder, folder.path());
    EXPECT_EQ(asked[1].fileName, u"ONE.FRM");
    // Opened and saved without an edit, the template is the same byte for byte.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("mentett.frm"))), ReadFileBytes(folder.file(QStringLiteral("one.frm"))));
}

TEST(DesignerEditing, TheOpenDialogStartsInTheCurrentTemplatesFolder)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    Designer designer;
    std::vector<FileDialogRequest> asked;
    designer.window.ChooseFile = [&](const FileDialogRequest& request) {
        asked.push_back(request);
        // The request is stored first, so the size is 1 during the first call. The second call
        // gets an empty name, as from a cancelled dialog, and the current template stays loaded.
        return asked.size() == 1 ? folder.file(QStringLiteral("one.frm")) : QString();
    };
    designer.window.OpenCommand();
    designer.window.OpenCommand();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].initialFolder, QString()) << "no template yet: the dialog's own start";
    EXPECT_EQ(asked[1].title, u"Beolvasás");
    EXPECT_EQ(asked[1].initialFolder, ExtractFilePath(designer.window.TemplateFileName));
    // Compared as canonical paths, so a closing separator or a linked temporary folder makes no
    // difference.
    EXPECT_EQ(QDir(asked[1].initialFolder).canonicalPath(), QDir(folder.path()).canonicalPath());
}

TEST(DesignerEditing, ReportMenuPreviewsTheChosenDataFileAndKeepsTheWindowOpen)
{
    TempFolder folder;
    for (const char* name : {"report.frm", "report.def", "report.xml"})
        WriteFileBytes(folder.file(QLatin1String(name)),
                       ReadFileBytes(FixturePath(QStringLiteral("designer/fill/") + QLatin1String(name))));
    Designer designer;
    // Without this the window would close after the report, and the checks that follow need it
    // open.
    designer.window.CloseAfterReport = false;
    designer.window.LoadTemplate(folder.file(QStringLiteral("report.frm")));
    // Set to 2 only to see that the report brings the zoom back to 1.
    designer.window.SetZoom(2);
    FileDialogRequest asked;
    designer.window.ChooseFile = [&](const FileDialogRequest& request) {
        asked = request;
        return folder.file(QStringLiteral("report.xml"));
    };
    int pages = 0;
    WhenModal<QDialog>([&](QDialog* preview) {
        EXPECT_TRUE(qobject_cast<TFormFtPreview*>(preview));
        // The pages are made while the preview is open, so the handler waits for the first one,
        // ten seconds at most, before it counts them and closes the preview.
        EXPECT_TRUE(QTest::qWaitFor([&] { return designer.window.Preview().PageCount() > 0; }, 10000));
        pages = designer.window.Preview().PageCount();
        preview->reject();
    });
    designer.window.Report1->trigger();
    EXPECT_EQ(asked.title, u"XML report fájl");
    EXPECT_EQ(asked.filter, u"XML fájlok|*.xml|Minden fájl|*.*");
    EXPECT_GT(pages, 0);
    EXPECT_EQ(designer.window.DataFileName, folder.file(QStringLiteral("report.xml")));
    EXPECT_EQ(designer.window.Model().Zoom, 1);
    EXPECT_TRUE(designer.window.isVisible());
    // A fresh engine, given the run's report title.
    EXPECT_EQ(designer.window.Preview().PageCount(), 0);
    EXPECT_EQ(designer.window.Preview().ReportTitle, u"Pénztárjelentés");
}

TEST(DesignerEditing, MouseUsageText)
{
    Designer designer;
    // Answers the message box with OK and keeps its caption and text for the checks.
    ScriptedDialogs dialogs({OkButton});
    designer.window.Kezels1Click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, u"Egér használat");
    EXPECT_EQ(dialogs.shown()[0].text,
              u"Jobb oldali egérgomb: Tulajdonságok\r\nBal oldali egér gomb + egér mozgatás: Mozgatás, átméretezés\r\n"
              u"  (Ha \"kijelölt\" akkor a mozgatás az összes kijelöltre vonatkozik)\r\nShift + Bal oldali egér gomb: Kijelölés\r\n");
}

namespace {

// A block of the design fixture and the font its dialog should open with. The family is the
// installed font that stands in for the template's, and the requested name is what the dialog's
// edit box has to show.
struct ShownFont {
    const char* block;
    int slot;
    const char* family; // what the printout draws for the template's name
    const char* requested;
    int points;
    bool bold;
    bool italic;
};

} // namespace

TEST(DesignerEditing, FontDialogOpensOnTheBlocksOwnFontAndOkKeepsIt)
{
    const ShownFont cases[] = {
        {"TXT_0_0", 0, "Liberation Serif", "Times New Roman", 14, true, true},
        {"MEZO_0_1", 0, "Liberation Sans", "Arial", 10, false, false},
        {"MEZO_0_2", 0, "Liberation Mono", "Courier New", 9, true, true},
        {"TXT_1_0", 1, "Liberation Sans", "MS Sans Serif", 8, false, false},
    };
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    for (const ShownFont& c : cases) {
        const QString name = QLatin1String(c.block);
        const TemplateFont before = designer.ModelBlock(c.slot, name).font;
        bool fontDialog = false;
        QFont opened;
        QStringList familyBoxes;
        // Runs while the right click below is still waiting, so the locals it refers to are alive.
        // The font button is passed separately because the handler is shared by two dialog types.
        const auto confirm = [&](TFormBlockTulaj* dialog, QPushButton* betu) {
            WhenModal<QFontDialog>([&](QFontDialog* fonts) {
                opened = fonts->currentFont();
                // The text of each edit box is collected, and it is enough that one of them shows
                // the template's font name.
                for (QLineEdit* edit : fonts->findChildren<QLineEdit*>())
                    familyBoxes.append(edit->text());
                fonts->accept();
            }, &fontDialog);
            QTest::mouseClick(betu, Qt::LeftButton);
            QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
        };
        if (name.startsWith(u"TXT"))
            WhenModal<TFormTXTTulaj>([&](TFormTXTTulaj* dialog) { confirm(dialog, dialog->BtnBetu); });
        else
            WhenModal<TFormMezoTulaj>([&](TFormMezoTulaj* dialog) { confirm(dialog, dialog->BtnBetu); });
        RightClick([&] { return designer.Block(c.slot, name); }, QPoint(6, 6));
        ASSERT_TRUE(fontDialog) << c.block;
        EXPECT_EQ(opened.family(), QLatin1String(c.family)) << c.block;
        EXPECT_EQ(opened.pointSize(), c.points) << c.block;
        EXPECT_EQ(opened.bold(), c.bold) << c.block;
        EXPECT_EQ(opened.italic(), c.italic) << c.block;
        EXPECT_TRUE(familyBoxes.contains(QLatin1String(c.requested))) << familyBoxes.join(u'|').toStdString();
        const TemplateFont after = designer.ModelBlock(c.slot, name).font;
        // Confirming without a change must not write the substitute into the template: Times New
        // Roman stays, although the dialog's font is Liberation Serif.
        EXPECT_EQ(after.name, before.name) << c.block;
        EXPECT_EQ(after.height, before.height) << c.block;
        EXPECT_EQ(after.bold, before.bold) << c.block;
        EXPECT_EQ(after.italic, before.italic) << c.block;
        EXPECT_EQ(after.underline, before.underline) << c.block;
        EXPECT_EQ(after.strikeOut, before.strikeOut) << c.block;
    }
}

// Editing by mouse: zoom in, landscape, a new block given a border, a font
// dialog confirmed, a section renamed to the field list's ID; the template
// saved and opened again is what was edited.
TEST(DesignerEditing, ATemplateEditedByMouseSurvivesSaveAndReopen)
{
    TempFolder folder;
    Designer designer;
    designer.LoadZoomedIn(folder, QStringLiteral("design"));
    designer.window.A4fekvo1->trigger();

    designer.window.TBTXT->click();
    // Clicked at zoom 2, so the file should have 50,75. The new block is 80 x 20 on screen at any
    // zoom, which makes it 40 x 10 in the file.
    QTest::mouseClick(designer.Section(0), Qt::LeftButton, {}, QPoint(100, 150));
    const QString added = QStringLiteral("TXT0_5");
    ASSERT_EQ(designer.ModelBlock(0, added).caption, u"TXT5");
    WhenModal<TFormTXTTulaj>([](TFormTXTTulaj* dialog) {
        dialog->CBKeret->setChecked(true);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    RightClick([&] { return designer.Block(0, added); }, QPoint(4, 4));

    WhenModal<TFormTXTTulaj>([](TFormTXTTulaj* dialog) {
        // Confirms the font dialog untouched; the title has to keep Times New Roman, 14 points,
        // bold and italic in the file.
        WhenModal<QFontDialog>([](QFontDialog* fonts) { fonts->accept(); });
        QTest::mouseClick(dialog->BtnBetu, Qt::LeftButton);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    RightClick([&] { return designer.Block(0, QStringLiteral("TXT_0_0")); }, QPoint(20, 10));

    bool refused = false;
    WhenModal<TFormSectionTulaj>([&](TFormSectionTulaj* dialog) {
        dialog->EditNev->setText(QStringLiteral("MEZOK"));
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
        // Read between the two clicks: a refused name leaves the dialog open, and it has to be
        // cancelled before the right click can return.
        refused = dialog->isVisible();
        QTest::mouseClick(dialog->BtnMegsem, Qt::LeftButton);
    });
    RightClick([&] { return designer.Section(1); }, QPoint(600, 20));
    EXPECT_TRUE(refused);
    EXPECT_EQ(designer.warnings, QStringList{QStringLiteral("Már létezik 'MEZOK' nevű komponens")});

    const QString saved = folder.file(QStringLiteral("two.frm"));
    designer.window.SaveTemplate(saved);
    const QString text = QString::fromUtf8(ReadFileBytes(saved));
    EXPECT_TRUE(text.contains(u"  page-height=\"210MM\"\r\n  page-width=\"380MM\">\r\n")) << text.toStdString();
    // Written at zoom one although the window showed 2: the section starts at 2 + 120 = 122, is 30
    // high and takes the landscape width of 1000. Its ID is still the old name.
    EXPECT_TRUE(text.contains(u"<block ID=\"Tetel\" left=\"0\" top=\"122\" height=\"30\" width=\"1000\" "))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"MEZOK"));
    EXPECT_TRUE(text.contains(u"<block left=\"50\" top=\"75\" height=\"10\" width=\"40\" word-wrap=\"N\" border-width=\"1\">"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"<inline-sequence font-family=\"Times New Roman\" font-size=\"14\" font-style=\"italic\" "
                              u"font-wight=\"bold\" text-align=\"center\">"))
        << text.toStdString();
    // None of these edits touches the field list, so its file is the same as the copied one.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("two.DEF"))), ReadFileBytes(folder.file(QStringLiteral("one.def"))));

    TFormLaptervMain reopened({QStringLiteral("lapterv")});
    reopened.LoadTemplate(folder.file(QStringLiteral("TWO.FRM")));
    EXPECT_TRUE(reopened.A4fekvo1->isChecked());
    // The window was at zoom 2 until the save, yet its sections compare equal with the reopened
    // ones, 1000 wide. Saving therefore leaves the edited model at zoom one.
    const TemplateModel& edited = designer.window.Model();
    const TemplateModel& again = reopened.Model();
    EXPECT_EQ(again.FieldList, edited.FieldList);
    ASSERT_EQ(again.SectionCount(), edited.SectionCount());
    for (int slot = 0; slot < again.SectionCount(); ++slot) {
        const TemplateSection& a = again.Sections[slot];
        const TemplateSection& e = edited.Sections[slot];
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(QRect(a.left, a.top, a.width, a.height), QRect(e.left, e.top, e.width, e.height)) << slot;
        EXPECT_EQ(a.width, 1000);
        EXPECT_EQ(a.border, e.border) << slot;
        EXPECT_EQ(a.borderWidth, e.borderWidth) << slot;
        ASSERT_EQ(a.blocks.size(), e.blocks.size()) << slot;
        for (size_t i = 0; i < a.blocks.size(); ++i) {
            const TemplateBlock& ab = a.blocks[i];
            const TemplateBlock& eb = e.blocks[i];
            // Block names are not in the file. The tool named the new block TXT0_5, while loading
            // gives names in the form TXT_0_5, so only the kinds can be compared.
            EXPECT_EQ(KindOfBlock(ab.name), KindOfBlock(eb.name)) << eb.name.toStdString();
            EXPECT_EQ(ab.caption, eb.caption.trimmed()) << eb.name.toStdString();
            EXPECT_EQ(Geometry(ab), Geometry(eb)) << eb.name.toStdString();
            // Border, font and alignment are compared for texts and data fields only.
            if (KindOfBlock(eb.name) == BlockKind::Text || KindOfBlock(eb.name) == BlockKind::DataField) {
                EXPECT_EQ(ab.border, eb.border) << eb.name.toStdString();
                EXPECT_EQ(ab.borderWidth, eb.borderWidth) << eb.name.toStdString();
                EXPECT_EQ(ab.font.name, eb.font.name) << eb.name.toStdString();
                EXPECT_EQ(ab.font.height, eb.font.height) << eb.name.toStdString();
                EXPECT_EQ(ab.font.bold, eb.font.bold) << eb.name.toStdString();
                EXPECT_EQ(ab.font.italic, eb.font.italic) << eb.name.toStdString();
                EXPECT_EQ(ab.alignment, eb.alignment) << eb.name.toStdString();
            }
        }
    }
    // Index 5 is the block added by mouse; its border came from the check box in the dialog.
    EXPECT_TRUE(again.Sections[0].blocks[5].border);
    EXPECT_EQ(again.Sections[0].blocks[5].borderWidth, 1);
    // Saved again, it is the same file but for the empty line a confirmed text
    // dialog leaves after its text (read back trimmed).
    reopened.SaveTemplate(folder.file(QStringLiteral("three.frm")));
    QByteArray first = ReadFileBytes(saved);
    // Applied to the first file only, so that any other difference between the two still fails the
    // test.
    first.replace("\r\n\r\n</inline-sequence>", "\r\n</inline-sequence>");
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("three.frm"))), first);
}

// A tool-made text block confirmed in its dialog (its caption then ends with
// a line end) shows its text as a block read back from the file does: the
// line end is no line of its own that pushes the accents out at the top.
TEST(DesignerEditing, AConfirmedTextBlockShowsItsTextWhole)
{
    TempFolder folder;
    Designer designer;
    designer.Load(folder, QStringLiteral("design"));
    designer.window.TBTXT->click();
    // To the right of TXT_1_0, which ends at 204, so the click falls on free section. It is the
    // second block there, hence TXT1_1.
    QTest::mouseClick(designer.Section(1), Qt::LeftButton, {}, QPoint(300, 4));
    const QString name = QStringLiteral("TXT1_1");
    WhenModal<TFormTXTTulaj>([](TFormTXTTulaj* dialog) {
        dialog->MemoSzoveg->setPlainText(QStringLiteral("ÁRVÍZ Őrség"));
        dialog->CBKeret->setChecked(true);
        dialog->SEKeret->setValue(3);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    });
    RightClick([&] { return designer.Block(1, name); }, QPoint(4, 4));
    ASSERT_EQ(designer.ModelBlock(1, name).caption, u"ÁRVÍZ Őrség\r\n");
    ASSERT_EQ(designer.ModelBlock(1, name).borderWidth, 3);
    // A picture taken now, before the caption changes and the panel is rebuilt.
    const QImage confirmed = designer.Block(1, name)->grab().toImage();

    // Takes away just the closing line end; text, border and size stay the same, so any difference
    // in the pixels comes from that line end.
    designer.ModelBlock(1, name).caption = QStringLiteral("ÁRVÍZ Őrség");
    designer.window.RefreshView();
    const QImage plain = designer.Block(1, name)->grab().toImage();
    EXPECT_EQ(confirmed, plain);
}
