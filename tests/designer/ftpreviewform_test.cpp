// The preview window offscreen: paging, zoom, search, go-to-page and the
// print panel's settings files.
#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/grafprint.h"
#include "designer/previewtrace.h"
#include "platform/printer.h"
#include "tests/designer/fill_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Each test gets its own folder, printer and preview engine, opened on lista.v1.xml with the
// PREVIEW argument. A test fills the engine's page list, drives the form by keys, clicks or its
// modal run, and then compares the engine's state, the widgets and the files left in the folder.
// The form's two outlets to the user are redirected into the fixture: prompts draw their replies
// from answers, and what the form says is gathered in messages. Settings files must be written
// before Open, because the window reads them as it is created.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    // May be called again within a test, to read a changed settings file or pass another fifth
    // argument. The folder, the printer with its list of written files, and the gathered prompts
    // and messages carry over; pages and anything set on the old engine or form do not.
    void Open(const QString& fifth = {})
    {
        // Without this reset the assignment below would build the new engine while the old one
        // still lived, since the right side is evaluated first. Two engines would then share one
        // folder and one printer.
        engine.reset();
        engine = CreatePreviewEngine({QStringLiteral("lapterv"), folder.file(QStringLiteral("lista.v1.xml")),
                                      QString(), QString(), QStringLiteral("PREVIEW"), fifth},
                                     printer, &form);
        // Replies are used up from the front, one per prompt. With none left the prompt returns a
        // null string, so a test that forgets to set answers does not block on a dialog.
        form->Input = [this](const QString& caption, const QString&, const QString&) {
            prompts.append(caption);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        form->ShowMessage = [this](const QString& text) { messages.append(text); };
    }
    // Pages of numbered lines; "Ft" stands on pages 1 and 3 only.
    void MakePages(int count)
    {
        // The numbered line is elements[0] on each page and the "Ft" line is elements[1]; the
        // search test indexes them that way. The "Ft" line stands at 50 on the first page and at
        // 50 + 10 * 2 = 70 on the third.
        for (int p = 0; p < count; ++p) {
            TPage page;
            page.elements.push_back(PreviewText(QStringLiteral("Oldal %1").arg(p + 1), 10));
            if (p == 0 || p == 2)
                page.elements.push_back(PreviewText(QStringLiteral("Összesen 100 Ft"), 50 + 10 * p));
            // Pages are appended to what the engine already holds, so a second call without Open
            // in between would lengthen the report instead of replacing it.
            engine->Pages.push_back(page);
        }
        // The pages must be in the list before the first one is selected. Showing the form and
        // handling the pending events comes last, so that sizes, scroll ranges and visibility are
        // real when a test reads them.
        engine->GotoPage(0);
        form->show();
        QCoreApplication::processEvents();
    }
    // Latin-1 maps each byte to one character and leaves line ends alone, so the tests can compare
    // the "\r\n" of the stored files exactly.
    QString File(const QString& name) const { return QString::fromLatin1(ReadFileBytes(folder.file(name))); }

    // The folder and the printer are declared before the engine so that they are destroyed after
    // it; the engine is created on both.
    TempFolder folder;
    TPrinter printer;
    std::unique_ptr<TFtPreview> engine;
    // Filled in by CreatePreviewEngine and not deleted here. Open sets it anew, so a copy of the
    // pointer taken earlier must not be used afterwards.
    TFormFtPreview* form = nullptr;
    QStringList answers, prompts, messages;
};

TEST_F(PreviewWindow, PagingKeysAndButtonsFollowThePageList)
{
    MakePages(3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Report megjelenítő"));
    EXPECT_FALSE(form->BtnFirst->isEnabled());
    EXPECT_TRUE(form->BtnLast->isEnabled());
    struct Step {
        Qt::Key key;
        int page;
    };
    // The rows form one walk from page 0, each starting where the last one ended, so their order
    // matters. The third PageDown and the PageUp after Home press against the ends and must leave
    // the page where it is.
    for (const Step step : {Step{Qt::Key_PageDown, 1}, Step{Qt::Key_PageDown, 2}, Step{Qt::Key_PageDown, 2},
                            Step{Qt::Key_Home, 0}, Step{Qt::Key_PageUp, 0}, Step{Qt::Key_End, 2},
                            Step{Qt::Key_PageUp, 1}}) {
        QTest::keyClick(form->ScrollBox1, step.key);
        EXPECT_EQ(engine->CurrentPage, step.page) << step.key;
        // CurrentPage counts from 0 and the box shows it from 1: page 1 of three reads "2/3".
        EXPECT_EQ(form->Edit1->text(), QStringLiteral("%1/3").arg(step.page + 1));
        EXPECT_EQ(form->BtnPrior->isEnabled(), step.page > 0);
        EXPECT_EQ(form->BtnNext->isEnabled(), step.page < 2);
    }
    form->BtnFirst->click();
    EXPECT_EQ(engine->CurrentPage, 0);
}

// The window as it opens for the report fill, measured before the fill runs.
struct OpenedWindow {
    QRect geometry, available;
    int viewport = 0, page = 0;
};

// The measuring runs inside ShowModal's callback, when the window already has its opening size.
// The callback ends the modal run itself through done, so no user is needed. Had it not run,
// viewport and page would both still be 0 and the rectangles null.
OpenedWindow OpenForFill(TFormFtPreview& form, TFtPreview& engine)
{
    OpenedWindow opened;
    form.ShowModal([&] {
        opened.geometry = form.frameGeometry();
        opened.available = form.screen()->availableGeometry();
        opened.viewport = form.ScrollBox1->viewport()->width();
        opened.page = engine.PageImageWidth();
        form.done(TFormFtPreview::kResultCancel);
    });
    return opened;
}

// The preview opens wide enough for a whole page where the screen allows
// it, and never past the screen's edge.
TEST_F(PreviewWindow, OpensWideEnoughForAPageWithinTheScreen)
{
    // The test runs in two processes. The first has no variable set, checks the narrow screen and
    // starts this same test again with a 1024 pixel screen; the second finds the variable and goes
    // straight to the wide check. The return keeps the first process out of that check, which its
    // screen could not meet.
    if (!qEnvironmentVariableIsSet("KARVO_TEST_SCREEN1024")) {
        // The test program's screen (800 pixels) is narrower than a page.
        const OpenedWindow opened = OpenForFill(*form, *engine);
        EXPECT_TRUE(opened.available.contains(opened.geometry)) << opened.geometry.width();
        // Lying within the screen would also hold for a window that is too small, so the width
        // must also be all that is available.
        EXPECT_EQ(opened.geometry.width(), opened.available.width());
        ASSERT_EQ(RerunCurrentTestWith(OffscreenWith1024Screen(), QStringLiteral("KARVO_TEST_SCREEN1024")), 0);
        return;
    }
    const OpenedWindow opened = OpenForFill(*form, *engine);
    EXPECT_TRUE(opened.available.contains(opened.geometry)) << opened.geometry.width();
    // The viewport is compared, not the window, because frame and scroll bars take room from the
    // page.
    EXPECT_GE(opened.viewport, opened.page) << opened.geometry.width();
}

TEST_F(PreviewWindow, ZoomStepsHalfAMillimetreBetweenTwoAndSix)
{
    MakePages(1);
    // The vertical scale starts half a unit below the horizontal one and keeps that distance
    // through the steps checked here: 4.0 and 3.5, 4.5 and 4.0, 2.0 and 1.5.
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, 4.0);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleY, 3.5);
    const int width = engine->PageImage.width();
    QTest::keyClick(form->ScrollBox1, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, 4.5);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleY, 4.0);
    EXPECT_GT(engine->PageImage.width(), width);
    // From 4.5 three clicks reach 6.0 and the other two must change nothing. Below, eight of the
    // ten presses lead from 6.0 down to 2.0 and the last two meet the lower limit.
    for (int i = 0; i < 5; ++i)
        form->BtnZoomP->click();
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, 6.0);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(form->ScrollBox1, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, 2.0);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleY, 1.5);
    // The minus of the main keyboard does not zoom.
    QTest::keyClick(form->ScrollBox1, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, 2.0);

    // A stored 450 zooms in 5.0, 5.5, 6.0 and stops there.
    engine->Screen.ScreenScaleX = 4.5;
    for (const double expected : {5.0, 5.5, 6.0, 6.0}) {
        form->BtnZoomP->click();
        EXPECT_DOUBLE_EQ(engine->Screen.ScreenScaleX, expected);
    }
    // Closing stores the scales.
    form->BtnCANCEL->click();
    EXPECT_TRUE(engine->Aborted);
    // Scales are stored as hundredths, so 6.0 becomes XSZ=600. The text compared ends at "YSZ="
    // and leaves the vertical value open.
    EXPECT_TRUE(File(QStringLiteral("FtPreview.ini")).contains(QStringLiteral("[DRAW]\r\nXSZ=600\r\nYSZ=")));
}

TEST_F(PreviewWindow, SearchHighlightsEveryHitAndShowsTheFirst)
{
    MakePages(4);
    // Starting on the second page tells a search of the whole report from one that goes forward:
    // the hit to show is on page 0, while the next one ahead would be on page 2.
    engine->GotoPage(1);
    // Must exist before the first search, as it records the dialogs that open. Its list grows
    // through the test, so the counts 0, 1 and 2 below are running totals.
    ScriptedDialogs dialogs;
    answers = {QStringLiteral("Ft")};
    QTest::keyClick(form->ScrollBox1, Qt::Key_F7);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Keresés")});
    EXPECT_EQ(engine->CurrentPage, 0);
    EXPECT_EQ(engine->Pages[0].elements[1].kind, kElemHighlightedText);
    EXPECT_EQ(engine->Pages[2].elements[1].kind, kElemHighlightedText);
    EXPECT_EQ(engine->Pages[0].elements[0].kind, kElemText);
    // 30 pixels above the hit at 50 mm and 3.5 pixels a millimetre.
    EXPECT_EQ(form->ScrollBar1->value(), std::min(175 - 30, form->ScrollBar1->maximum()));
    EXPECT_TRUE(dialogs.shown().empty());

    // F3 goes on from the page after the current one.
    QTest::keyClick(form->ScrollBox1, Qt::Key_F3);
    EXPECT_EQ(engine->CurrentPage, 2);
    QTest::keyClick(form->ScrollBox1, Qt::Key_F3);
    EXPECT_EQ(engine->CurrentPage, 2);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Figyelem"));
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Nincs több ilyen"));

    // Case counts; a search without hit clears the old marks and stays put.
    answers = {QStringLiteral("ft")};
    form->BtnKeres->click();
    EXPECT_EQ(engine->CurrentPage, 2);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("Nincs ilyen"));
    EXPECT_EQ(engine->Pages[0].elements[1].kind, kElemText);
    // The new word replaces "Ft" as the stored search text even though nothing was found.
    EXPECT_EQ(form->SearchText, QStringLiteral("ft"));
}

TEST_F(PreviewWindow, TheScreenFontDialogOpensOnTheFontInUseAndOkKeepsIt)
{
    MakePages(1);
    // Without an override the dialog stands on the designer's own font,
    // regular; with one, on that family and the bold switch.
    struct Case {
        QString override;
        bool bold;
        QString family;
    } cases[] = {{QString(), false, QStringLiteral("Liberation Sans")},
                 {QStringLiteral("DejaVu Sans"), true, QStringLiteral("DejaVu Sans")}};
    for (const Case& c : cases) {
        // Both fields are set in each round, because accepting the dialog in the round before has
        // written to them.
        engine->Screen.ScreenFontOverride = c.override;
        engine->Screen.ScreenBold = c.bold;
        QFont opened;
        bool shown = false;
        // Has to be arranged before the click: the click does not return until the dialog is
        // closed, and this callback closes it. The flag shown proves that a dialog did open, since
        // opened would otherwise be a default font.
        WhenModal<QFontDialog>([&](QFontDialog* fonts) {
            opened = fonts->currentFont();
            fonts->accept();
        }, &shown);
        form->BtnFont->click();
        ASSERT_TRUE(shown);
        EXPECT_EQ(opened.family(), c.family);
        EXPECT_EQ(opened.bold(), c.bold) << c.override.toStdString();
        EXPECT_FALSE(opened.italic()) << c.override.toStdString();
        // Accepting without an override stores a name, "MS Sans Serif", which is not the family
        // the dialog showed. After that the override is no longer empty.
        EXPECT_EQ(engine->Screen.ScreenFontOverride, c.override.isEmpty() ? QStringLiteral("MS Sans Serif") : c.override);
        EXPECT_EQ(engine->Screen.ScreenBold, c.bold);
    }
}

TEST_F(PreviewWindow, GoToPageTakesOnlyAPageThatExists)
{
    MakePages(3);
    // The middle page is the start, so that a bad entry landing on the first or the last page
    // would be noticed.
    engine->GotoPage(1);
    // One below the first page, one past the last of three, text that is no number, and the null
    // string that a prompt without an answer gives.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("abc"), QString()}) {
        answers = {text};
        QTest::keyClick(form->ScrollBox1, Qt::Key_F4);
        EXPECT_EQ(engine->CurrentPage, 1) << text.toStdString();
    }
    answers = {QStringLiteral("3")};
    form->BtnGoto->click();
    EXPECT_EQ(engine->CurrentPage, 2);
    EXPECT_EQ(prompts.last(), QStringLiteral("Ugrás oldalszámhoz"));
}

TEST_F(PreviewWindow, PrintSettingsAreLoadedClampedAndStoredWithTheirKeys)
{
    // TO and FELSO lie above their limits and PRINTERS points at no entry of the box. They come
    // out as 32000, 50 and -1, while the values within range stay as they are.
    WriteFileBytes(folder.file(QStringLiteral("FtPreview.ini")),
                   "[INIT]\r\nALLPAGES=N\r\nRANGE=I\r\nFROM=2\r\nTO=40000\r\nCOPY=3\r\nFELSO=99\r\nBAL=5\r\n"
                   "XSZORZO=50\r\nFONTSZ=120\r\nPORT=2\r\nPRTIPUS=1\r\nPRINTERS=7\r\n");
    WriteFileBytes(folder.file(QStringLiteral("Nyomtatva.txt")), "[INI]\r\nTIME=old\r\n");
    Open();
    // The stamp of an earlier print is gone once the window exists.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Nyomtatva.txt"))));
    EXPECT_TRUE(form->RangeRb->isChecked());
    EXPECT_EQ(form->EditFelsoMargo->value(), 50);
    EXPECT_EQ(form->ToEdt->value(), 32000);
    EXPECT_EQ(form->cbPrinters->currentIndex(), -1);
    form->BtnPrnSaveClick();
    // The whole file is compared, which also fixes the order: keys that were present keep their
    // place, and those that were missing follow at the end with their defaults, such as
    // YSZORZO=100. The corrected values are written back, not the ones that were read.
    EXPECT_EQ(File(QStringLiteral("FtPreview.ini")).toStdString(),
              std::string("[INIT]\r\nALLPAGES=N\r\nRANGE=I\r\nFROM=2\r\nTO=32000\r\nCOPY=3\r\nFELSO=50\r\nBAL=5\r\n"
                          "XSZORZO=50\r\nFONTSZ=120\r\nPORT=2\r\nPRTIPUS=1\r\nPRINTERS=-1\r\nYSZORZO=100\r\n"
                          "ModGR=I\r\nModTXT=N\r\nPRINTERNAME=\r\n\r\n"));
}

TEST_F(PreviewWindow, PrintPanelSetsTheParametersPrintsTheRangeAndStamps)
{
    WriteFileBytes(folder.file(QStringLiteral("FtPreview.ini")),
                   "[INIT]\r\nBAL=2\r\nFELSO=2\r\nXSZORZO=50\r\nFONTSZ=120\r\nCOPY=2\r\n");
    Open();
    MakePages(6);
    engine->PreviewDataFile = folder.file(QStringLiteral("lista.v1.xml"));
    form->BtnPrint->click();
    EXPECT_TRUE(form->PanelPrint->isVisible());
    EXPECT_FALSE(form->PanelTop->isVisible());
    EXPECT_EQ(form->AllPagesRb->text(), QStringLiteral("Minden Lap"));
    // The upper end of the range is preset to the number of pages, 6 here.
    EXPECT_EQ(form->ToEdt->value(), 6);
    EXPECT_FALSE(form->FromEdt->isEnabled());
    // Pages 0 (taken as 1) to 5, two copies: a file of five pages for each.
    form->RangeRb->setChecked(true);
    EXPECT_TRUE(form->FromEdt->isEnabled());
    form->FromEdt->setValue(0);
    form->ToEdt->setValue(5);
    form->BtnPrnOK->click();
    EXPECT_FALSE(form->PanelPrint->isVisible());
    EXPECT_TRUE(form->PanelTop->isVisible());
    EXPECT_TRUE(form->isVisible()); // not print-at-once: the preview stays

    // The margins are not the bare numbers of the file: BAL=2 gives 4.2 and FELSO=2 gives 5.6.
    EXPECT_DOUBLE_EQ(form->Print.PrintLeftMargin, 4.2);
    EXPECT_DOUBLE_EQ(form->Print.PrintTopMargin, 5.6);
    EXPECT_DOUBLE_EQ(form->Print.PrintFontScale, 1.2);
    // XSZORZO=50 halves the horizontal scale. The file has no YSZORZO, so the vertical scale
    // stands at its full 100 percent and carries no factor.
    EXPECT_DOUBLE_EQ(form->Print.PrintScaleX, printer.PageWidthPixels() / 210.0 * 0.5);
    EXPECT_DOUBLE_EQ(form->Print.PrintScaleY, printer.PageHeightPixels() / 275.0);

    const QStringList written = printer.WrittenFiles();
    // The name is cut at the first dot, so "lista.v1.xml" gives "lista", followed by the number of
    // the copy.
    ASSERT_EQ(written, QStringList({folder.file(QStringLiteral("lista_1.pdf")), folder.file(QStringLiteral("lista_2.pdf"))}));
    QProcess info;
    // Reads just the fifth page of the second copy. Finding "Oldal 5" there shows that the file
    // starts with page 1, so that the 0 of the range added no page and shifted none.
    info.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QStringLiteral("5"), QStringLiteral("-l"), QStringLiteral("5"), written[1], QStringLiteral("-")});
    info.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(info.readAllStandardOutput()).trimmed(), QStringLiteral("Oldal 5"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[INI\\]\r\nTIME=\\d{4}\\.\\d{2}\\.\\d{2} [\\d:]+\r\n"))
                    .match(File(QStringLiteral("Nyomtatva.txt")))
                    .hasMatch());
    // The range is stored as it was entered, with FROM=0, although printing began at page 1.
    EXPECT_TRUE(File(QStringLiteral("FtPreview.ini")).contains(QStringLiteral("RANGE=I\r\nFROM=0\r\nTO=5\r\n")));
}

TEST_F(PreviewWindow, EveryAltLetterNamesOneActionAndAltNPrintsFromThePanel)
{
    MakePages(2);
    engine->PreviewDataFile = folder.file(QStringLiteral("lista.v1.xml"));
    form->activateWindow();
    // Alt shortcuts reach only the active window, and focusWidget below is null without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Checked again in each state of the window, since the visible controls, and with them the
    // letters in use, differ between preview, panel and character mode.
    EXPECT_EQ(SharedAltLetters(form), QStringList()) << "the preview";
    form->BtnPrint->click();
    ASSERT_TRUE(form->PanelPrint->isVisible());
    EXPECT_EQ(SharedAltLetters(form), QStringList()) << "the print panel";
    form->rbModTXT->setChecked(true);
    EXPECT_EQ(SharedAltLetters(form), QStringList()) << "the print panel in character mode";
    form->RbmodGr->setChecked(true);
    // One press prints ("&Nyomtatás"); the printer box's label has its own letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    // Were the letter shared, Qt would treat the shortcut as ambiguous and not click the button,
    // so the panel would stay open until the wait ran out.
    EXPECT_TRUE(WaitFor([&] { return !form->PanelPrint->isVisible(); }, 10000));
    EXPECT_TRUE(form->PanelTop->isVisible());
}

// A print pressed before the fill has ended (the fill lets keys in between
// its elements) prints the whole report; an aborted fill prints nothing.
TEST_F(PreviewWindow, APrintPressedBeforeTheFillHasEndedWaitsForTheWholeReport)
{
    enum class Press { BeforeTheFill, DuringTheFill, DuringAnAbortedFill };
    for (const Press press : {Press::BeforeTheFill, Press::DuringTheFill, Press::DuringAnAbortedFill}) {
        SCOPED_TRACE(int(press));
        TempFolder output;
        Open();
        engine->PreviewDataFile = output.file(QStringLiteral("lista.v1.xml"));
        engine->PreviewFolder = output.path() + u'/';
        // The printer outlives Open, so its list still holds the files of earlier rounds. Only
        // what comes after this count belongs to the present one.
        const qsizetype writtenBefore = printer.WrittenFiles().size();
        // The click is queued, not made at once. It runs when events are next handled: by
        // processEvents within the fill, or for the press before the fill once the modal run
        // handles events.
        const auto pressPrint = [this] { QTimer::singleShot(0, form->BtnPrint, &QPushButton::click); };
        bool panelOpened = false;
        int pagesOnThePanel = -1;
        // Looked at once whatever the press started has run.
        const auto lookAndClose = [&] {
            // Queued as well, so that it comes after whatever the press has already put in the
            // queue. It captures locals by reference, which holds because ShowModal returns only
            // after the done in here. OK is clicked before done, while the form is still open.
            QTimer::singleShot(0, form, [&] {
                panelOpened = form->PanelPrint->isVisible();
                pagesOnThePanel = form->ToEdt->value();
                if (panelOpened)
                    form->BtnPrnOK->click();
                form->done(TFormFtPreview::kResultCancel);
            });
        };
        if (press == Press::BeforeTheFill) {
            pressPrint();
            // Goes through one more timer than the press, so the look at the panel falls at least
            // one turn of the event loop later.
            QTimer::singleShot(0, form, lookAndClose);
        }
        form->ShowModal([&] {
            for (int p = 0; p < 3; ++p) {
                TPage page;
                page.elements.push_back(PreviewText(QStringLiteral("Oldal %1").arg(p + 1), 10));
                engine->Pages.push_back(page);
                if (p == 0)
                    engine->GotoPage(0);
                // The press arrives when one page of three exists. A panel opened on the spot
                // would offer 1 page, so the 3 expected below shows that the press was held back.
                if (p == 0 && press != Press::BeforeTheFill) {
                    pressPrint();
                    QCoreApplication::processEvents();
                }
            }
            // Set after all three pages are in the list, so it is this flag and not a lack of
            // pages that keeps the print from starting.
            if (press == Press::DuringAnAbortedFill)
                engine->Aborted = true;
            if (press != Press::BeforeTheFill)
                lookAndClose();
        });
        if (press == Press::DuringAnAbortedFill) {
            EXPECT_FALSE(panelOpened);
            EXPECT_EQ(printer.WrittenFiles().size(), writtenBefore);
            continue;
        }
        EXPECT_TRUE(panelOpened);
        EXPECT_EQ(pagesOnThePanel, 3);
        const QStringList written = printer.WrittenFiles().mid(writtenBefore);
        ASSERT_EQ(written.size(), 1);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {written[0], QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished());
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(printed.contains(QStringLiteral("Oldal 1")) && printed.contains(QStringLiteral("Oldal 3")))
            << printed.toStdString();
    }
}

TEST_F(PreviewWindow, AnEmailAddressOfTheReportIsPointedOutWhenThePanelOpens)
{
    MakePages(1);
    form->BtnPrint->click();
    EXPECT_TRUE(messages.isEmpty());
    form->BtnPrnCancel->click();
    EXPECT_FALSE(form->PanelPrint->isVisible());
    EXPECT_TRUE(form->isVisible());
    // Set between two openings of the same panel: the address is looked at when the panel opens,
    // not when the window is created.
    engine->ReportEmail = QStringLiteral("iroda@pelda.hu");
    form->BtnPrint->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("E-Mail cím is adott, lehetőség szerint\r\nE-Mail -ben továbbitsa a dokumentumot!")});
}

TEST_F(PreviewWindow, NoCopiesArgumentHidesTheCopiesBoxAndPrintsOneCopy)
{
    WriteFileBytes(folder.file(QStringLiteral("FtPreview.ini")), "[INIT]\r\nCOPY=4\r\n");
    // The argument counts only in capitals; in small letters it is ignored. The second round also
    // shows that the single copy forced in the first did not overwrite COPY=4 in the file.
    for (const QString& fifth : {QStringLiteral("/NOPLDDLG"), QStringLiteral("/noplddlg")}) {
        Open(fifth);
        MakePages(1);
        form->BtnPrint->click();
        const bool hidden = fifth == u"/NOPLDDLG";
        EXPECT_EQ(form->GroupBox2->isVisible(), !hidden) << fifth.toStdString();
        EXPECT_EQ(form->EditCopy->value(), hidden ? 1 : 4) << fifth.toStdString();
        form->BtnPrnCancel->click();
    }
}

TEST_F(PreviewWindow, JobsBreakAfterEveryFourthPageNumberAndTheFilePrinterJoinsThem)
{
    MakePages(10);
    printer.SetFileOutput(folder.path(), QStringLiteral("jobs"));
    TempFolder settings;
    SetPreviewTraceFolder(settings.path());
    // The mere presence of this file, even empty, switches the trace on.
    WriteFileBytes(settings.file(QStringLiteral("DEBUG.INI")), "");
    struct Case {
        int first, last;
        int jobs, pages;
    };
    // Breaks follow the page number, not the count of pages printed. 1 to 9 splits into 1-4, 5-8
    // and 9, three jobs. 5 to 12 is cut to the ten pages there are and gives 5-8 and 9-10, two
    // jobs with six pages.
    for (const Case& c : {Case{1, 9, 3, 9}, Case{5, 12, 2, 6}, Case{3, 3, 1, 1}}) {
        // The trace is removed so that the counts of BEGINDOC and ENDDOC cover this case alone.
        QFile::remove(settings.file(QStringLiteral("DEBUG.TXT")));
        const qsizetype before = printer.WrittenFiles().size();
        PrintPages(*engine, form->Print, printer, c.first, c.last, QStringLiteral("jobs.xml"), form->ShowMessage);
        const QStringList files = printer.WrittenFiles().mid(before);
        ASSERT_EQ(files.size(), 1) << c.first;
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {files[0]});
        info.waitForFinished();
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(c.pages))))
            << c.first;
        const QString trace = QString::fromLatin1(ReadFileBytes(settings.file(QStringLiteral("DEBUG.TXT"))));
        EXPECT_EQ(trace.count(QStringLiteral("BEGINDOC")), c.jobs) << c.first;
        EXPECT_EQ(trace.count(QStringLiteral("ENDDOC")), c.jobs) << c.first;
    }
    SetPreviewTraceFolder(QString());
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

TElem PreviewLine(double y)
{
    TElem element;
    element.kind = kElemLine;
    element.x1 = 10, element.x2 = 190, element.y1 = element.y2 = y;
    element.size = 1;
    return element;
}

// The page's gray levels as pdftoppm renders them at 150 dpi.
QImage RenderedPage(const QString& pdf)
{
    TempFolder out;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"),
                                              QStringLiteral("-singlefile"), pdf, out.file(QStringLiteral("page"))});
    render.waitForFinished();
    return QImage(out.file(QStringLiteral("page.pgm"))).convertToFormat(QImage::Format_Grayscale8);
}

// The rows of the image that a line crosses, dark over most of its width.
std::vector<int> LineRows(const QImage& page)
{
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += row[x] < 200;
        if (dark > page.width() / 2)
            rows.push_back(y);
    }
    return rows;
}

} // namespace

// The box behind a text still covers what was drawn under it, a gray box
// shows on an empty place, and lines are as dark as ever on a page whose
// texts stand on empty paper.
TEST_F(PreviewWindow, TextBoxesCoverWhatLiesUnderThemAndLinesKeepTheirInk)
{
    TPage page;
    page.elements.push_back(PreviewText(QStringLiteral("Első sor"), 10));
    page.elements.push_back(PreviewText(QStringLiteral("Második sor"), 20));
    page.elements.push_back(PreviewLine(40));
    page.elements.push_back(PreviewLine(60));
    // Spaces leave no ink, so only the box behind them can be seen. It starts at 100, stands at 59
    // to lie across the line at 60, and is added after that line so as to be drawn over it.
    TElem blanks = PreviewText(QStringLiteral("                    "), 59);
    blanks.x1 = 100;
    page.elements.push_back(blanks);
    TElem gray = PreviewText(QStringLiteral("@G@                    "), 80);
    gray.x1 = 100;
    page.elements.push_back(gray);
    engine->Pages.push_back(page);
    printer.SetFileOutput(folder.path(), QStringLiteral("boxes"));
    PrintPages(*engine, form->Print, printer, 1, 1, QString(), form->ShowMessage);
    ASSERT_EQ(printer.WrittenFiles().size(), 1);
    const QImage rendered = RenderedPage(printer.WrittenFiles().first());
    ASSERT_FALSE(rendered.isNull());

    const std::vector<int> rows = LineRows(rendered);
    ASSERT_FALSE(rows.empty());
    const int firstLine = rows.front();
    const int secondLine = rows.back();
    // The lines are 20 mm apart, about 118 pixels at 150 dpi and full scale. The check rules out
    // that front and back are two rows of the same line.
    ASSERT_GT(secondLine - firstLine, 50);
    // Both lines are black where nothing covers them.
    const int left = rendered.width() / 5;
    EXPECT_LT(rendered.pixelColor(left, firstLine).value(), 100);
    EXPECT_LT(rendered.pixelColor(left, secondLine).value(), 100);
    // The blanks' box took the second line out under it, and only there.
    const uchar* line = rendered.constScanLine(secondLine);
    int white = 0;
    for (int x = rendered.width() / 2; x < rendered.width() * 3 / 4; ++x)
        white += line[x] > 240;
    EXPECT_GT(white, 20);
    // The upper bound leaves at least some of this quarter of the page dark, so the box must end
    // and the line go on after it.
    EXPECT_LT(white, rendered.width() / 4 - 5);
    // The gray box below them.
    int grayPixels = 0;
    // Starts 20 rows lower to leave out the line's soft edges, whose gray would be counted too.
    // Nothing but the gray box stands below.
    for (int y = secondLine + 20; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x)
            grayPixels += rendered.pixelColor(x, y).value() > 150 && rendered.pixelColor(x, y).value() < 230;
    EXPECT_GT(grayPixels, 300);
}

TEST_F(PreviewWindow, ARangeWithoutAPageStartsNoJob)
{
    MakePages(3);
    printer.SetFileOutput(folder.path(), QStringLiteral("none"));
    // The first range begins after the last of three pages; the second ends before it begins.
    for (const auto& [first, last] : {std::pair{4, 9}, std::pair{3, 2}})
        PrintPages(*engine, form->Print, printer, first, last, QString(), form->ShowMessage);
    EXPECT_TRUE(printer.WrittenFiles().isEmpty());
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PreviewWindow, AJobThatCannotBeginStopsThePrintWithItsMessage)
{
    MakePages(2);
    printer.SetFileOutput(folder.file(QStringLiteral("missing/")), QStringLiteral("x"));
    // The failure is reported twice: as text through ShowMessage and as an exception that stops
    // the remaining pages.
    EXPECT_THROW(PrintPages(*engine, form->Print, printer, 1, 2, QString(), form->ShowMessage), PrintFailed);
    // The file printer names the file it could not write.
    EXPECT_EQ(messages, QStringList{QStringLiteral("A fájl nem írható: ") + folder.file(QStringLiteral("missing/x_1.pdf"))});
    EXPECT_FALSE(printer.Printing());
    // The printer is usable again afterwards.
    printer.SetFileOutput(folder.path(), QStringLiteral("x"));
    PrintPages(*engine, form->Print, printer, 1, 2, QString(), form->ShowMessage);
    // The failed attempt is neither listed nor counted, so the file number starts at 1 again.
    EXPECT_EQ(printer.WrittenFiles(), QStringList{folder.file(QStringLiteral("x_1.pdf"))});
}

TEST_F(PreviewWindow, AWideTemplatePrintsLandscapeAndThePrinterReturnsToPortrait)
{
    MakePages(1);
    engine->Landscape = true;
    engine->PreviewDataFile = folder.file(QStringLiteral("lista.v1.xml"));
    form->BtnPrint->click();
    form->BtnPrnOK->click();
    ASSERT_EQ(printer.WrittenFiles().size(), 1);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printer.WrittenFiles()[0]});
    info.waitForFinished();
    // pdfinfo gives the page size in points with the width first, so the larger number in front
    // means landscape.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("842 x 595")));
    EXPECT_FALSE(printer.Landscape());
}

TEST(PrintError, EndsOnlyABatchRun)
{
    struct Case {
        QStringList arguments;
        bool ends;
    };
    const QString program = QStringLiteral("lapterv");
    // A run counts as interactive without arguments, with FRMEDIT, or with a file ending in .xsd
    // in capitals or small letters. The last case has ".xsd" within a folder name only, and a
    // print error still ends that run.
    for (const Case& c : {Case{{program}, false}, Case{{program, QStringLiteral("FRMEDIT"), QStringLiteral("a.frm")}, false},
                          Case{{program, QStringLiteral("/doc/Report.XSD")}, false},
                          Case{{program, QStringLiteral("/home/u/lista.xml"), QStringLiteral("/a/"), QStringLiteral("/b/"),
                                QStringLiteral("PRINT")},
                               true},
                          Case{{program, QStringLiteral("/x.xsd.d/lista.xml")}, true}}) {
        EXPECT_EQ(PrintErrorEndsProgram(c.arguments), c.ends) << c.arguments.join(u' ').toStdString();
    }
}

TEST_F(PreviewWindow, PrintingTracesWhileTheSwitchFileExists)
{
    MakePages(2);
    printer.SetFileOutput(folder.path(), QStringLiteral("trace"));
    TempFolder settings;
    WriteFileBytes(settings.file(QStringLiteral("DEBUG.TXT")), "old\r\n");
    SetPreviewTraceFolder(settings.path());
    // A start removes the old trace.
    EXPECT_FALSE(QFileInfo::exists(settings.file(QStringLiteral("DEBUG.TXT"))));
    PrintPages(*engine, form->Print, printer, 1, 1, QString(), form->ShowMessage);
    EXPECT_FALSE(QFileInfo::exists(settings.file(QStringLiteral("DEBUG.TXT"))));

    // Created after the trace folder was set, so the switch is looked up when printing and not
    // just at the start.
    WriteFileBytes(settings.file(QStringLiteral("DEBUG.INI")), "");
    PrintPages(*engine, form->Print, printer, 2, 2, QString(), form->ShowMessage);
    EXPECT_EQ(QString::fromLatin1(ReadFileBytes(settings.file(QStringLiteral("DEBUG.TXT")))).toStdString(),
              std::string("************* FtPreview.Print ********************\r\nBEGINDOC\r\n"
                          "**************** Page.print \r\nElem.print Oldal 2\r\nENDDOC\r\n"));
    // The folder is a setting outside the fixture and would otherwise still point at the temporary
    // folder in later tests.
    SetPreviewTraceFolder(QString());
}

} // namespace
} // namespace karvo::test
