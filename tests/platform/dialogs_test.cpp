/*
 * These tests follow a message box from the request to the returned button by three routes: a
 * separate probe process fed from an answers file, a scripted answerer inside this process, and a
 * real QMessageBox clicked by a timer. The later tests check which window is active once a box or
 * dialog has closed. Since boxes and dialogs block their caller, whatever acts on an open one is
 * queued beforehand or passed in as a callback.
 */
#include "platform/dialogs.h"

#include "tests/support/testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::TempProgramFolder;

TEST(Dialogs, AStartedProgramIsAnsweredFromTheAnswersFileAndTraced)
{
    TempProgramFolder folder;
    folder.setAnswers({QStringLiteral("yes")});
    const auto result = folder.run(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("box")});
    ASSERT_TRUE(result.finished);
    // The probe hands the chosen button back as its exit code.
    EXPECT_EQ(result.exitCode, YesButton);
    // A line break in the text is traced as a backslash and an n, which keeps each box on one line
    // of the trace.
    EXPECT_EQ(folder.traceLines(), QStringList{QStringLiteral("Kérdés | Folytatja?\\nIgen/Nem | yes")});
}

TEST(Dialogs, AnswersAreUsedInOrderOnePerBox)
{
    TempProgramFolder folder;
    folder.setAnswers({QStringLiteral("no"), QStringLiteral("yes")});
    // Each run is a new process, so each starts at the first answer.
    EXPECT_EQ(folder.run(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("box")}).exitCode, NoAnswerButton);
    // One box was shown, so the second answer, yes, stays unused.
    EXPECT_EQ(folder.traceLines().size(), 1);
    EXPECT_TRUE(folder.traceLines().at(0).endsWith(QStringLiteral("| no")));
}

TEST(Dialogs, AScriptedAnswererSeesTheRequest)
{
    karvo::test::ScriptedDialogs dialogs({NoAnswerButton});
    const DialogButton answer = ShowMessageBox({QStringLiteral("FIGYELEM!"), QStringLiteral("Biztos?"),
                                                DialogIcon::Question, YesButton | NoAnswerButton,
                                                NoAnswerButton});
    EXPECT_EQ(answer, NoAnswerButton);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("FIGYELEM!"));
    EXPECT_EQ(dialogs.shown()[0].buttons, YesButton | NoAnswerButton);
}

TEST(Dialogs, ARealBoxShowsPlainTextWithItsDefaultButton)
{
    QString seenText;
    // Starts at a value other than the expected one, so the check below fails if the timer never
    // got to the box.
    Qt::TextFormat seenFormat = Qt::AutoText;
    QString defaultText;
    // Queued before ShowMessageBox, which blocks: the timer fires inside the box's own event loop.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenFormat = box->textFormat();
        if (box->defaultButton())
            defaultText = box->defaultButton()->text();
        // Yes is not the default button, so the returned answer must come from this click.
        box->button(QMessageBox::Yes)->click();
    });
    const DialogButton answer = ShowMessageBox({QStringLiteral("Kérdés"), QStringLiteral("<b>nem HTML</b>"),
                                                DialogIcon::Question, YesButton | NoAnswerButton,
                                                NoAnswerButton});
    EXPECT_EQ(answer, YesButton);
    EXPECT_EQ(seenText, QStringLiteral("<b>nem HTML</b>"));
    // text() returns the tags in either format; it is PlainText that makes the box display them
    // literally instead of in bold.
    EXPECT_EQ(seenFormat, Qt::PlainText);
    EXPECT_EQ(defaultText, QStringLiteral("&Nem")); // Qt's Hungarian button texts
}

namespace {

// Without a window manager the keyboard stays with a closed box's window
// unless the program hands it back.
TEST(Dialogs, AFileTypeNamesItsExtensionOnlyWhenItHasOneWithoutWildcards)
{
    // An empty extension means none. Two patterns, as in (*.frm *.xsl), name no single one, and a
    // * or ? inside the extension rules it out. In "Régi (levél) lista (*.txt)" the earlier
    // parentheses must not be taken for the pattern, and "*.csv" works without any.
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {{"PDF dokumentum (*.pdf)", "pdf"},         {"FRM fájlok (*.frm)", "frm"},
                 {"sablonok (*.frm *.xsl)", ""},            {"Minden fájl (*.*)", ""},
                 {"Régi (levél) lista (*.txt)", "txt"},     {"*.csv", "csv"},
                 {"képek (*.b?p)", ""},                     {"semmi", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionOfNameFilter(QString::fromUtf8(c.filter)), QLatin1String(c.extension)) << c.filter;
}

TEST(DialogFocus, TheWindowActiveBeforeABoxIsActiveAgainAfterIt)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(200, 100);
    main.show();
    main.activateWindow();
    // The window to be restored is the one active when AnswerBox is called, so main must really be
    // active by then.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QWidget other;
    other.resize(100, 50);
    const MessageBoxRequest request{QStringLiteral("c"), QStringLiteral("t"), DialogIcon::None, OkButton, OkButton};
    const DialogButton answer = AnswerBox(request, [&] {
        // What a box does to the keyboard while it is up.
        other.show();
        other.activateWindow();
        // Without this wait, main might never lose the keyboard and the test would pass with
        // nothing restored.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        other.hide();
        return OkButton;
    });
    EXPECT_EQ(answer, OkButton);
    // Activation arrives through the event loop, hence a wait before the exact comparison.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

// The same for any dialog: closing it hands the keyboard back to the window
// that had it when the dialog opened, also from a dialog inside a dialog.
TEST(DialogFocus, ClosingADialogHandsTheKeyboardBackToItsOpener)
{
    // isActiveWindow() also holds for the windows under the active one: the
    // active window itself is waited for.
    const auto becomesActive = [](QWidget* window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    };
    // Only waits and never activates, so success means that the closing dialog itself gave the
    // keyboard back.
    const auto isActiveAgain = [](QWidget* window) {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    };
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(200, 100);
    main.show();
    ASSERT_TRUE(becomesActive(&main));
    // Parents are declared before children, so inner is destroyed first and leaves outer's child
    // list before outer would delete it.
    QDialog outer(&main);
    QDialog inner(&outer);
    bool innerRan = false;
    // Each exec() blocks, so the next step is queued first. The order is: outer active, inner
    // active, inner rejected, outer active again, outer rejected, main active again.
    QTimer::singleShot(0, &outer, [&] {
        EXPECT_TRUE(becomesActive(&outer));
        QTimer::singleShot(0, &inner, [&] {
            EXPECT_TRUE(becomesActive(&inner));
            inner.reject();
        });
        inner.exec();
        innerRan = true;
        EXPECT_TRUE(isActiveAgain(&outer));
        outer.reject();
    });
    outer.exec();
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(isActiveAgain(&main));
}

} // namespace
