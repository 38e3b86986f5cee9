/*
 * These tests drive the designer's main window and its block panels mostly in process, and start
 * the real program once. Most of them copy a template and its field list into a temporary folder,
 * load it through LoadTemplate or through start arguments and FormActivate, and then compare the
 * model with the panels built from it. SectionPanel and BlockPanel take positions in the model, so
 * model and view have to stay in step after a load, a removal or a failed load. The form
 * preparation settings are shared by the whole process, so the test that changes them puts them
 * back.
 */
#include "designer/laptervmain.h"
#include "designer/ftpreviewform.h"
#include "designer/wordwrappanel.h"

#include "foundation/atmeretez.h"
#include "foundation/formprepsettings.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "tests/designer/template_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;


TEST(DesignerWindow, StartsEmptyWithItsSettingsFolder)
{
    // The list stands for the command line with the program name first, so one entry means a start
    // without arguments.
    TFormLaptervMain window({QStringLiteral("lapterv")});
    EXPECT_EQ(window.Model().SectionCount(), 0);
    EXPECT_EQ(window.Model().FieldList, TemplateModel::StartingFieldList());
    EXPECT_TRUE(window.BlockClipboard.IsEmpty());
    EXPECT_TRUE(window.A4allo1->isChecked());
    EXPECT_FALSE(window.A4fekvo1->isChecked());
    EXPECT_EQ(window.windowTitle(), u"XSL Szerkesztő");
    EXPECT_TRUE(window.CloseAfterReport);
    // Constructing the window is not an activation: start arguments are acted on by FormActivate.
    EXPECT_FALSE(window.Activated);
    const QString folder = window.DesignerSettingsFolder();
    // The slash at the end belongs to the folder, and DesignerSettingsFile relies on it when it
    // appends the bare file name.
    EXPECT_EQ(folder, ProgramFolder() + DesignerSettingsFolderName(HostComputerName()) + u'/');
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(window.DesignerSettingsFile(), folder + QStringLiteral("lapterv.ini"));
}

TEST(DesignerWindow, SettingsFolderDropsPunctuationOfTheComputerName)
{
    // Hyphen, dot and blank go and the rest closes up, so "my-pc.local 2" becomes "mypclocal2".
    EXPECT_EQ(DesignerSettingsFolderName(QStringLiteral("my-pc.local 2")), u"mypclocal2");
    // Path separators and the colon must go, or the name could not serve as one folder below the
    // program's; the underscore stays.
    EXPECT_EQ(DesignerSettingsFolderName(QStringLiteral("A:B\\C/D_e9")), u"ABCD_e9");
    // Letters outside ASCII count as letters and are kept.
    EXPECT_EQ(DesignerSettingsFolderName(QStringLiteral("Gép")), u"Gép");
}

TEST(DesignerWindow, TemplateEditingModeLoadsThePairOnceAndShowsIt)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    TFormLaptervMain window({QStringLiteral("lapterv"), QStringLiteral("FRMEDIT"), folder.file(QStringLiteral("one.frm"))});
    window.FormActivate();
    // Only the file name turns to capitals; the folder part stays as it was given, which matters
    // where file names are case-sensitive.
    const QString upper = folder.file(QStringLiteral("ONE.FRM"));
    EXPECT_EQ(window.TemplateFileName, upper);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("XSL szerkesztő ") + upper);
    EXPECT_TRUE(window.CloseAfterReport);
    // The pair's own field list replaces the starting list that a new model holds.
    EXPECT_EQ(window.Model().FieldList, (QStringList{"[M1]", "[M2]", "[Osszeg]"}));
    ASSERT_EQ(window.Model().SectionCount(), 3);

    QFrame* head = window.SectionPanel(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->objectName(), u"Fejlec");
    EXPECT_EQ(head->geometry(), QRect(0, 2, 700, 120));
    EXPECT_EQ(head->property("Tag").toInt(), 0);
    auto* title = qobject_cast<TWordwrapPanel*>(window.BlockPanel(0, 0));
    ASSERT_NE(title, nullptr);
    // The reader names a block by kind, section position and block position, so TXT_0_0 is block 0
    // of section 0 and LINE_0_4 below is its block 4.
    EXPECT_EQ(title->objectName(), u"TXT_0_0");
    EXPECT_EQ(title->Caption, u"Pénztárbizonylat \"B\" példány");
    EXPECT_TRUE(title->ShowHint);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().family(), u"Times New Roman");
    EXPECT_EQ(window.BlockPanel(0, 4)->objectName(), u"LINE_0_4");
    // The first section ends at 2 + 120 = 122 and the third starts at 152, which leaves 30 rows
    // for the one between them.
    EXPECT_EQ(window.SectionPanel(2)->geometry(), QRect(0, 152, 700, 50));

    // A second activation dispatches nothing.
    window.Model().Sections.clear();
    // With the sections cleared by hand, a repeated load would bring the three back and show in
    // the count.
    window.FormActivate();
    EXPECT_EQ(window.Model().SectionCount(), 0);
}

TEST(DesignerWindow, SavesWhatItLoadedAndTakesTheOrientationMenu)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    TFormLaptervMain window({QStringLiteral("lapterv")});
    window.LoadTemplate(folder.file(QStringLiteral("ONE.FRM")));
    // Zoom multiplies the shown sizes: the first section's 120 becomes 360.
    window.SetZoom(3);
    EXPECT_EQ(window.SectionPanel(0)->height(), 360);
    // Saving goes back to zoom 1, so the enlarged sizes do not reach the file; the byte comparison
    // below would catch a height of 360.
    window.SaveTemplate(folder.file(QStringLiteral("two.frm")));
    EXPECT_EQ(window.Model().Zoom, 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("XSL szerkesztő ") + folder.file(QStringLiteral("two.frm")));
    EXPECT_EQ(window.TemplateFileName, folder.file(QStringLiteral("ONE.FRM"))) << "saving leaves it";
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("two.frm"))),
              ReadFileBytes(FixturePath(QStringLiteral("designer/templates/design.frm"))));

    // The two orientation entries exclude each other, and the choice widens sections that are
    // already loaded from 700 to 1000.
    window.A4fekvo1->trigger();
    EXPECT_TRUE(window.A4fekvo1->isChecked());
    EXPECT_FALSE(window.A4allo1->isChecked());
    EXPECT_EQ(window.SectionPanel(1)->width(), 1000);
    window.SaveTemplate(folder.file(QStringLiteral("wide.frm")));
    // A fresh window starts upright, so the checked entry can only come from what the saved file
    // holds.
    TFormLaptervMain other({QStringLiteral("lapterv")});
    other.LoadTemplate(folder.file(QStringLiteral("WIDE.FRM")));
    EXPECT_TRUE(other.A4fekvo1->isChecked());
    EXPECT_EQ(other.Model().Sections[0].width, 1000);
}

TEST(DesignerWindow, RemovingABlockTakesItsPanelAway)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    TFormLaptervMain window({QStringLiteral("lapterv")});
    window.LoadTemplate(folder.file(QStringLiteral("ONE.FRM")));
    window.RemoveBlock(QStringLiteral("MEZO_0_1"));
    EXPECT_EQ(window.Model().Sections[0].blocks.size(), 4u);
    // Position 1 now finds the block that was at 2, and that block keeps its old name. After a
    // removal, the number in a name and the position no longer agree.
    EXPECT_EQ(window.BlockPanel(0, 1)->objectName(), u"MEZO_0_2");
    // No event loop has run since the removal, so a panel merely marked with deleteLater() would
    // still be found here.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("MEZO_0_1")), nullptr);
}

TEST(DesignerWindow, LoadErrorsLeaveTheViewMatchingTheModel)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("dup.def")), FieldListFile({}));
    // The second section bears the name of the window's own ScrollBox1, so the load stops there,
    // after section A has been taken in.
    WriteFileBytes(folder.file(QStringLiteral("dup.frm")),
                   DesignerTemplate({"<block ID=\"A\" top=\"2\" height=\"20\" width=\"700\">", "</block>",
                                     "<block ID=\"ScrollBox1\" top=\"22\" height=\"20\">", "</block>"}));
    TFormLaptervMain window({QStringLiteral("lapterv")});
    EXPECT_THROW(window.LoadTemplate(folder.file(QStringLiteral("dup.frm"))), KarvoError);
    // What was read before the error stays in the model, and its panel has to exist too, since
    // later calls look panels up by model position.
    ASSERT_EQ(window.Model().SectionCount(), 1);
    ASSERT_NE(window.SectionPanel(0), nullptr);
    EXPECT_EQ(window.SectionPanel(0)->objectName(), u"A");
}

TEST(WordwrapPanel, LabelFollowsThePanelAndTakesItsHandlersAtTheFirstPaint)
{
    QWidget section;
    section.resize(300, 100);
    // The section owns the panel as its parent and deletes it, so the test never does.
    auto* panel = new TWordwrapPanel(&section);
    panel->setGeometry(10, 10, 120, 40);
    panel->Caption = QStringLiteral("Hosszabb szöveg, amely tördelődik");
    panel->ShowHint = true;
    panel->Tag = 3;
    QWidget* downSender = nullptr;
    QPoint downAt;
    BlockMouseHandlers handlers;
    handlers.down = [&](QWidget* sender, QMouseEvent* event) {
        downSender = sender;
        downAt = event->position().toPoint();
    };
    panel->SetMouseHandlers(handlers);
    // Tag is already 3, but the label learns it with the first paint; until then it reports -1.
    EXPECT_EQ(panel->LabelTag(), -1);
    EXPECT_EQ(panel->font().family(), u"MS Sans Serif");

    section.show();
    // grab() renders at once, so the paint has happened before the next line without an event
    // loop.
    panel->grab(); // paints
    EXPECT_EQ(panel->L->text(), panel->Caption);
    EXPECT_EQ(panel->L->size(), QSize(120, 40));
    EXPECT_TRUE(panel->L->wordWrap());
    EXPECT_EQ(panel->LabelTag(), 3);

    // The label covers the whole panel, so a user's press lands on it. The handler then gets the
    // label as sender, with the position in label coordinates.
    QTest::mousePress(panel->L, Qt::LeftButton, {}, QPoint(7, 8));
    EXPECT_EQ(downSender, panel->L);
    EXPECT_EQ(downAt, QPoint(7, 8));
    // Sent straight to the panel, past the label, the press must reach the same handler with the
    // panel as sender.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(downSender, panel);

    // Changes made after the first paint reach the label with the next one. ShowHint decides the
    // wrapping, so clearing it turns word wrap off.
    panel->ShowHint = false;
    panel->Caption = QStringLiteral("Új");
    panel->resize(60, 20);
    panel->grab();
    EXPECT_FALSE(panel->L->wordWrap());
    EXPECT_EQ(panel->L->text(), u"Új");
    EXPECT_EQ(panel->L->size(), QSize(60, 20));
}

TEST(DesignerWindow, GrabsToAPicture)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    TFormLaptervMain window({QStringLiteral("lapterv")});
    window.resize(760, 360);
    window.LoadTemplate(folder.file(QStringLiteral("ONE.FRM")));
    window.show();
    // Lets the window finish showing and laying out, so that the positions mapped below match the
    // picture.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const QString png = QStringLiteral(KARVO_TEST_TMP "/designer-window.png");
    ASSERT_TRUE(image.save(png));
    // The first section is white, its blocks are not.
    const QPoint sectionOrigin = window.SectionPanel(0)->mapTo(&window, QPoint(0, 0));
    // The point must lie in the 700 by 120 section at a spot no block covers. Widget positions
    // equal image pixels only at a device pixel ratio of 1.
    EXPECT_EQ(image.pixelColor(sectionOrigin + QPoint(350, 80)), QColor(Qt::white));
    const QPoint lineOrigin = window.BlockPanel(0, 4)->mapTo(&window, QPoint(0, 0));
    EXPECT_NE(image.pixelColor(lineOrigin + QPoint(300, 1)), QColor(Qt::white));
}

TEST(DesignerProgram, TemplateEditingStartLoadsTheNamedTemplate)
{
    TempProgramFolder program;
    TempFolder folder;
    QStringList blocks;
    // All 121 blocks go into one section, which is enough to bring up the message about too many
    // blocks that the trace is checked for.
    for (int i = 0; i < 121; ++i) {
        blocks << QStringLiteral("<block left=\"1\" top=\"1\" height=\"5\" width=\"5\" word-wrap=\"N\" border-width=\"0\">")
               << QStringLiteral("<inline-sequence font-family=\"Arial\" font-size=\"8\" text-align=\"left\">")
               << QStringLiteral("b%1").arg(i) << QStringLiteral("</inline-sequence>") << QStringLiteral("</block>");
    }
    QStringList body = {QStringLiteral("<block ID=\"A\" left=\"0\" top=\"2\" height=\"40\" width=\"700\" minspace=\"0\" border-width=\"0\">")};
    body << blocks << QStringLiteral("</block>");
    WriteFileBytes(folder.file(QStringLiteral("one.frm")), DesignerTemplate(body));
    WriteFileBytes(folder.file(QStringLiteral("one.def")), FieldListFile({"[M1]"}));
    // The program runs unattended, so its message box is answered from this list; the trace line
    // ends with the same answer.
    program.setAnswers({QStringLiteral("ok")});

    QProcess process;
    process.setProcessEnvironment(program.environment());
    process.setWorkingDirectory(program.path());
    process.start(program.lapterv(), {QStringLiteral("FRMEDIT"), folder.file(QStringLiteral("one.frm"))});
    ASSERT_TRUE(process.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // Waits for the message to be traced, but gives up after 15 seconds or as soon as the program
    // has ended.
    while (program.traceLines().isEmpty() && clock.elapsed() < 15000 &&
           process.state() == QProcess::Running)
        QTest::qWait(50);
    EXPECT_EQ(process.state(), QProcess::Running) << "the designer stays open";
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // On Unix terminate() sends SIGTERM, which would count as a crash if left unhandled. A normal
    // exit with code 0 shows that the program closes in an orderly way.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(program.traceLines(), QStringList{QStringLiteral("XSL formátum kezelő | Túl sok Block van  | ok")});
}

TEST(DesignerWindow, TemplatesFollowTheFormPreparationsFactors)
{
    FormPrepSettings& settings = CurrentFormPrepSettings();
    const FormPrepSettings saved = settings;
    // Puts the settings back even if a load below throws. The copy is declared first and so
    // outlives this guard, which refers to it.
    struct Restore {
        const FormPrepSettings& saved;
        ~Restore() { CurrentFormPrepSettings() = saved; }
    } restore{saved};

    settings.screenFactor = 1.5;
    // A font factor of 0 means that none is set, so the font follows the geometry factor of 1.5.
    settings.fontFactor = 0;
    EXPECT_DOUBLE_EQ(CurrentTemplateScale().geometry, 1.5);
    EXPECT_DOUBLE_EQ(CurrentTemplateScale().font, 1.5);
    settings.fontFactor = 0.9;
    EXPECT_DOUBLE_EQ(CurrentTemplateScale().font, 0.9);
    // A screen factor of 0 likewise falls back, here to the factor of the screen itself.
    settings.screenFactor = 0;
    EXPECT_DOUBLE_EQ(CurrentTemplateScale().geometry, ScreenScaleFactor());

    settings.screenFactor = 1.5;
    settings.fontFactor = 1.5;
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("f.def")), FieldListFile({}));
    WriteFileBytes(folder.file(QStringLiteral("f.frm")),
                   DesignerTemplate({"<block ID=\"A\" left=\"0\" top=\"1\" height=\"67\" width=\"467\" minspace=\"0\" border-width=\"0\">",
                                     "</block>"}));
    TFormLaptervMain window({QStringLiteral("lapterv")});
    window.LoadTemplate(folder.file(QStringLiteral("f.frm")));
    // Halves round to the even number: top 1 × 1.5 = 1.5 gives 2, height 67 × 1.5 = 100.5 gives
    // 100, width 467 × 1.5 = 700.5 gives 700.
    EXPECT_EQ(window.SectionPanel(0)->geometry(), QRect(0, 2, 700, 100));
    window.SaveTemplate(folder.file(QStringLiteral("f.frm")));
    // Saving divides again: 2 / 1.5 gives 1, 100 / 1.5 gives 67 and 700 / 1.5 gives 467, so
    // loading and saving does not make sizes drift.
    EXPECT_TRUE(ReadFileBytes(folder.file(QStringLiteral("f.frm")))
                    .contains("<block ID=\"A\" left=\"0\" top=\"1\" height=\"67\" width=\"467\""));
}

// Only the interactive and template-editing starts show the tool bar; the
// batch run shows neither it nor the sections.
TEST(DesignerWindow, BatchAndPrintStartsHideTheToolBar)
{
    TempFolder folder;
    CopyFixturePair(folder, QStringLiteral("design"), QStringLiteral("one"));
    const QString data = folder.file(QStringLiteral("one.xml"));
    const QString templates = folder.path() + u'/';
    const QString frm = folder.file(QStringLiteral("one.frm"));
    // The arguments follow the program name. In the template-editing print case an empty third one
    // keeps PRINT in fourth place.
    const struct {
        const char* name;
        QStringList arguments;
        bool toolBar;
        bool sections;
    } cases[] = {
        {"interactive", {}, true, true},
        {"template editing", {QStringLiteral("FRMEDIT"), frm}, true, true},
        {"template editing, print", {QStringLiteral("FRMEDIT"), frm, QString(), QStringLiteral("PRINT")}, false, true},
        {"batch preview", {data, templates, templates, QStringLiteral("PREVIEW")}, false, false},
        {"batch print", {data, templates, templates, QStringLiteral("PRINT")}, false, false},
        {"batch, no fourth argument", {data, templates, templates}, false, false},
    };
    for (const auto& c : cases) {
        // Each case needs its own window, because a window dispatches its start arguments only
        // once.
        TFormLaptervMain window(QStringList{QStringLiteral("lapterv")} + c.arguments);
        window.FormActivate();
        window.Timer1->stop();
        // The window is never shown, so isVisible() would be false in every case; isVisibleTo()
        // tells whether the part would appear along with the window.
        EXPECT_EQ(window.ToolBar1->isVisibleTo(&window), c.toolBar) << c.name;
        EXPECT_EQ(window.ScrollBox1->isVisibleTo(&window), c.sections) << c.name;
    }
}

TEST(DesignerWindow, PrinterSetupStartHidesTheToolBar)
{
    // The set-up ends with a terminate request for the whole run, so the
    // test runs in a copy of this program.
    if (qEnvironmentVariableIsEmpty("KARVO_TEST_SETUP_START")) {
        // The copy runs with the variable set and so takes the path below; its exit code 0 means
        // that the test passed there.
        ASSERT_EQ(RerunCurrentTestWith(QStringLiteral("offscreen"), QStringLiteral("KARVO_TEST_SETUP_START")), 0);
        return;
    }
    TempFolder folder;
    TFormLaptervMain window({QStringLiteral("lapterv"), QStringLiteral("PRINTERSETUP"), folder.path() + u'/'});
    // Starts as true so that the test also fails if the callback never runs.
    bool toolBarShown = true;
    bool ran = false;
    bool setupPanel = false;
    // Has to be registered before FormActivate, which does not return while the set-up dialog is
    // open. The callback looks at the tool bar in that state and then rejects the dialog to let
    // the call finish.
    WhenModal<QDialog>([&](QDialog* panel) {
        setupPanel = qobject_cast<TFormFtPreview*>(panel) != nullptr;
        toolBarShown = window.ToolBar1->isVisibleTo(&window);
        panel->reject();
    }, &ran);
    window.FormActivate();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(setupPanel);
    EXPECT_FALSE(toolBarShown);
}
