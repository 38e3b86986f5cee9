/*
 * Drives the message and question windows through their real modal loops. A test first keeps a
 * FormPrepScope alive, then arms a step with WhenModal, and then calls ShowMessageForm or
 * AskYesNo, which blocks until something closes the window. The step runs inside that loop, stores
 * what it saw in locals captured by reference and closes the window by key, click or done().
 * Expectations on those locals follow once the call has returned. The last test takes another
 * path: scripted answers replace the windows, and a timer counts a window that appears all the
 * same.
 */
#include "foundation/formuzeno.h"

#include "platform/exitservice.h"
#include "platform/formprops.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Holds plain copies, so the expectations can run after the call has returned without touching the
// window again.
struct SeenForm {
    QString caption;
    QString text;
    QStringList visibleButtons;
    QSize size;
    QString focus;
};

// The cast is unchecked, so the modal window handed in must be a TFormUzeno. Buttons are listed in
// the order of the loop (OK, Yes, No, Close, Help), and expected lists must keep that order.
SeenForm Look(QWidget* modal)
{
    auto* form = static_cast<TFormUzeno*>(modal);
    SeenForm seen;
    seen.caption = form->windowTitle();
    seen.text = form->Memo1->toPlainText();
    for (QPushButton* b : {form->BtnOK, form->BtnYes, form->BtnNo, form->BtnClose, form->BtnSugo})
        if (!b->isHidden())
            seen.visibleButtons << b->objectName();
    seen.size = form->size();
    // Without a focused widget the name stays empty rather than a null pointer being followed.
    seen.focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    return seen;
}

// Delivers one event straight to the target, so a test can send a press without its release or
// mark it as a repeat. QTest::keyClick sends both halves.
void SendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

// Closes a modal form that the test's keys left open, and says so.
void CloseLater(QWidget* modal, bool* leftOpen)
{
    // The form is the timer's context object, so the timer is dropped if the form is destroyed
    // within the 300 ms. A form that is closed but still exists fails the visibility test and
    // leaves the flag alone.
    QTimer::singleShot(300, modal, [modal, leftOpen] {
        if (modal->isVisible()) {
            *leftOpen = true;
            static_cast<QDialog*>(modal)->done(-5);
        }
    });
}

} // namespace

// Texts and geometry are checked inside the step, while the form exists; the snapshot is checked
// after the call.
TEST(FormUzeno, MessageShowsTwoLinesCloseHelpAndExitButtons)
{
    FormPrepScope scope;
    SeenForm seen;
    bool leftOpen = false;
    WhenModal([&](QWidget* modal) {
        seen = Look(modal);
        modal->grab().save(QStringLiteral(KARVO_TEST_TMP "/formuzeno.png"));
        auto* form = static_cast<TFormUzeno*>(modal);
        EXPECT_EQ(form->BtnOK->text(), QStringLiteral("ENTER (Szóköz) &Bezárás"));
        EXPECT_EQ(form->BtnClose->text(), QStringLiteral("&KIlépés a programból"));
        EXPECT_EQ(form->BtnSugo->text(), QStringLiteral("&Súgó"));
        EXPECT_EQ(form->BtnOK->geometry(), QRect(0, 88, 185, 30));
        EXPECT_EQ(form->BtnSugo->geometry(), QRect(512, 88, 75, 30));
        EXPECT_TRUE(form->Memo1->isReadOnly());
        EXPECT_EQ(form->Memo1->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
        EXPECT_EQ(HelpContext(form), 1);
        // Armed before the key is sent: if Enter did not close the form, this timer would end the
        // modal loop and the test would fail instead of waiting.
        CloseLater(modal, &leftOpen);
        // The focus is on Memo1, as the snapshot confirms, so this also shows that the read-only
        // text does not swallow Enter.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    ShowMessageForm(QStringLiteral("A mentés nem sikerült."), QStringLiteral("Próbálja újra!"));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(seen.caption, QStringLiteral("Üzenet"));
    EXPECT_EQ(seen.text, QStringLiteral("A mentés nem sikerült.\nPróbálja újra!"));
    EXPECT_EQ(seen.visibleButtons,
              (QStringList{QStringLiteral("BtnOK"), QStringLiteral("BtnClose"), QStringLiteral("BtnSugo")}));
    // The Help button reaches furthest right, 512 + 75 = 587, and the button row ends at 88 + 30 =
    // 118.
    EXPECT_EQ(seen.size, QSize(587, 118)); // auto-size: the controls' extent
    EXPECT_EQ(seen.focus, QStringLiteral("Memo1"));
}

class ErrorMsgHalt : public ::testing::TestWithParam<const char*> {};

TEST_P(ErrorMsgHalt, OnlyExactlyIShowsTheExitButton)
{
    FormPrepScope scope;
    scope.settings().errorMsgHalt = QString::fromLatin1(GetParam());
    SeenForm seen;
    WhenModal([&](QWidget* modal) {
        seen = Look(modal);
        static_cast<QDialog*>(modal)->done(0);
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b"));
    // The expected side is worked out from the same setting with an exact comparison: "I" gives
    // true, while "N", "i" and the empty text give false and the exit button must be hidden.
    EXPECT_EQ(seen.visibleButtons.contains(QStringLiteral("BtnClose")), scope.settings().errorMsgHalt == "I");
}

INSTANTIATE_TEST_SUITE_P(FormUzeno, ErrorMsgHalt, ::testing::Values("I", "N", "i", ""));

// A form opened by Enter still receives the release of that key. It may close on a release only if
// it saw a fresh press itself, and a repeated press does not count as one.
TEST(FormUzeno, ReleaseOfAKeyHeldBeforeTheFormIsIgnored)
{
    FormPrepScope scope;
    bool stillOpenAfterHeldKey = false;
    bool leftOpen = false;
    WhenModal([&](QWidget* modal) {
        QWidget* memo = static_cast<TFormUzeno*>(modal)->Memo1;
        // Enter went down on the form that opened the message and repeats.
        SendKey(memo, QEvent::KeyPress, Qt::Key_Return, true);
        SendKey(memo, QEvent::KeyRelease, Qt::Key_Return);
        // Lets a close that was merely queued take effect before the visibility is read.
        QApplication::processEvents();
        stillOpenAfterHeldKey = modal->isVisible();
        CloseLater(modal, &leftOpen);
        // A new press without the repeat flag, followed by its release, must now close the form.
        SendKey(memo, QEvent::KeyPress, Qt::Key_Return);
        SendKey(memo, QEvent::KeyRelease, Qt::Key_Return);
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_TRUE(stillOpenAfterHeldKey);
    EXPECT_FALSE(leftOpen);
}

struct CloseKeyCase {
    const char* name;
    int key;
    bool closes;
};

class MessageKeys : public ::testing::TestWithParam<CloseKeyCase> {};

// The guard timer decides the result: a closing key ends the form before the 300 ms are over and
// leftOpen stays false. The letter A leaves it open, so the timer closes it and sets leftOpen.
TEST_P(MessageKeys, CloseOnKeyRelease)
{
    FormPrepScope scope;
    bool leftOpen = false;
    const CloseKeyCase c = GetParam();
    WhenModal([&](QWidget* modal) {
        CloseLater(modal, &leftOpen);
        QTest::keyClick(static_cast<TFormUzeno*>(modal)->Memo1, Qt::Key(c.key));
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(leftOpen, !c.closes);
}

INSTANTIATE_TEST_SUITE_P(FormUzeno, MessageKeys,
                         ::testing::Values(CloseKeyCase{"Enter", Qt::Key_Return, true},
                                           CloseKeyCase{"Space", Qt::Key_Space, true},
                                           CloseKeyCase{"F9", Qt::Key_F9, true},
                                           CloseKeyCase{"Letter", Qt::Key_A, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Enter goes to the focused button, which is BtnNo, so a hasty Enter gives the answer false. The
// empty second line is kept as a blank line in the text.
TEST(FormUzeno, QuestionShowsYesAndNoAndEnterAnswersNo)
{
    FormPrepScope scope;
    SeenForm seen;
    WhenModal([&](QWidget* modal) {
        seen = Look(modal);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_FALSE(AskYesNo(QStringLiteral("Első"), QString(), QStringLiteral("Harmadik"), QStringLiteral("Kérdés")));
    EXPECT_EQ(seen.caption, QStringLiteral("Kérdés"));
    EXPECT_EQ(seen.text, QStringLiteral("Első\n\nHarmadik"));
    EXPECT_EQ(seen.visibleButtons,
              (QStringList{QStringLiteral("BtnYes"), QStringLiteral("BtnNo"), QStringLiteral("BtnSugo")}));
    EXPECT_EQ(seen.focus, QStringLiteral("BtnNo"));
}

TEST(FormUzeno, QuestionAnsweredYes)
{
    FormPrepScope scope;
    WhenModal([](QWidget* modal) { static_cast<TFormUzeno*>(modal)->BtnYes->click(); });
    EXPECT_TRUE(AskYesNo(QString(), QStringLiteral("Töröljem?"), QString(), QString()));
}

// Two modal windows are stacked here: the message, and the question its exit button opens.
TEST(FormUzeno, ExitQuestionAnsweredNoKeepsTheMessageOpen)
{
    FormPrepScope scope;
    QWidget* outer = nullptr;
    SeenForm question;
    bool stillOpen = false;
    WhenModal([&](QWidget* modal) {
        outer = modal;
        // Armed before the click below, because the click opens the question. Passing the message
        // as notThis keeps the step from running on the message itself, which is still the active
        // modal window at first.
        WhenModal(
            [&](QWidget* inner) {
                question = Look(inner);
                static_cast<TFormUzeno*>(inner)->BtnNo->click();
                // The look at the message is delayed so that the No answer has been dealt with by
                // then. With the message as context, a destroyed message would leave stillOpen
                // false.
                QTimer::singleShot(20, outer, [&] {
                    stillOpen = outer->isVisible();
                    static_cast<QDialog*>(outer)->done(0);
                });
            },
            modal);
        static_cast<TFormUzeno*>(modal)->BtnClose->click();
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(question.caption, QString());
    EXPECT_EQ(question.text, QStringLiteral("\nKi akar lépni a programból?\n"));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(TerminateRequested());
}

TEST(FormUzeno, ExitQuestionAnsweredYesEndsTheProgram)
{
    // The terminate request is for the whole run, so it is made in a copy.
    if (qEnvironmentVariableIsEmpty("KARVO_TEST_EXIT_QUESTION")) {
        // The child finds the marker variable set and takes the branch below, so it does not start
        // a further copy. Exit code 0 means its expectations held.
        ASSERT_EQ(RerunCurrentTestWith(QStringLiteral("offscreen"), QStringLiteral("KARVO_TEST_EXIT_QUESTION")), 0);
        return;
    }
    FormPrepScope scope;
    WhenModal([](QWidget* modal) {
        WhenModal([](QWidget* inner) { static_cast<TFormUzeno*>(inner)->BtnYes->click(); }, modal);
        static_cast<TFormUzeno*>(modal)->BtnClose->click();
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b")); // returns once the program is told to end
    EXPECT_TRUE(TerminateRequested());
}

struct ProgramKeyCase {
    const char* name;
    int key;
    const char* program; // the first of its list, put on PATH by the test
};

class ProgramKeys : public ::testing::TestWithParam<ProgramKeyCase> {};

// The step sends the key and looks 50 ms later, so a close caused by the key would show as
// stillOpen being false.
TEST_P(ProgramKeys, StartTheirProgramAndLeaveTheMessageOpen)
{
    FormPrepScope scope;
    const ProgramKeyCase c = GetParam();
    ProgramOnPath onPath(QString::fromLatin1(c.program));
    const QString marker = onPath.marker();
    const QString program = onPath.program();
    bool stillOpen = false;
    WhenModal([&](QWidget* modal) {
        QTest::keyClick(static_cast<TFormUzeno*>(modal)->Memo1, Qt::Key(c.key));
        QTimer::singleShot(50, modal, [&stillOpen, modal] {
            stillOpen = modal->isVisible();
            static_cast<QDialog*>(modal)->done(0);
        });
    });
    ShowMessageForm(QStringLiteral("a"), QStringLiteral("b"));
    onPath.RestorePath();
    EXPECT_TRUE(stillOpen);
    // The program runs as a process of its own and writes its marker in its own time, hence the
    // wait.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(marker); })) << c.program;
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(marker)).trimmed(), program);
}

INSTANTIATE_TEST_SUITE_P(FormUzeno, ProgramKeys,
                         ::testing::Values(ProgramKeyCase{"F10Calculator", Qt::Key_F10, "gnome-calculator"},
                                           ProgramKeyCase{"F11Calendar", Qt::Key_F11, "gnome-calendar"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The answers are scripted in call order: OK for the message, Yes for the first question, No for
// the second.
TEST(FormUzeno, MessageAndQuestionGoThroughTheDialogSeam)
{
    TempFolder folder;
    const QString trace = folder.file(QStringLiteral("trace.txt"));
    const QByteArray savedTrace = qgetenv("KARVO_DIALOG_TRACE");
    const bool hadTrace = qEnvironmentVariableIsSet("KARVO_DIALOG_TRACE");
    qputenv("KARVO_DIALOG_TRACE", trace.toLocal8Bit());
    // A form shown after all would wait for the user: it is closed and counted.
    int shownForms = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++shownForms;
            modal->done(0);
        }
    });
    guard.start(50);

    ScriptedDialogs dialogs({OkButton, YesButton, NoAnswerButton});
    ShowMessageForm(QStringLiteral("Az Időszak nem nyúlhat át éven!"), QString());
    EXPECT_TRUE(AskYesNo(QString(), QStringLiteral("Ki akar lépni a programból?"), QString(), QString()));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Első"), QString(), QStringLiteral("Harmadik"), QStringLiteral("Kérdés")));

    if (hadTrace)
        qputenv("KARVO_DIALOG_TRACE", savedTrace);
    else
        qunsetenv("KARVO_DIALOG_TRACE");
    EXPECT_EQ(shownForms, 0);
    // An assertion rather than an expectation, because the lines below index the three entries.
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[0].caption, u"Üzenet");
    EXPECT_EQ(dialogs.shown()[0].text, u"Az Időszak nem nyúlhat át éven!");
    EXPECT_EQ(dialogs.shown()[0].buttons, int(OkButton));
    EXPECT_EQ(dialogs.shown()[1].buttons, int(YesButton | NoAnswerButton));
    EXPECT_EQ(dialogs.shown()[1].defaultButton, NoAnswerButton);
    // Empty lines at the ends are dropped, as in the two dialogs before, but the one between two
    // texts stays.
    EXPECT_EQ(dialogs.shown()[2].text, u"Első\n\nHarmadik");
    // The trace has one line per dialog: caption, text and answer. Line breaks inside a text are
    // written as a backslash and n, and an empty caption leaves the line starting with a blank.
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(trace)),
              QStringLiteral("Üzenet | Az Időszak nem nyúlhat át éven! | ok\n"
                             " | Ki akar lépni a programból? | yes\n"
                             "Kérdés | Első\\n\\nHarmadik | no\n"));
}
