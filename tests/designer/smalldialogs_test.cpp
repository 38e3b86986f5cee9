/*
 * Drives three small modal dialogs, a text prompt, a timed message and a text viewer, through real
 * key and mouse events and checks what they show and when they close. A modal call blocks the
 * test, so the steps are queued with After before the call and run inside the dialog's own event
 * loop, where ModalForm finds the open form. They store what they see in local variables, which
 * are checked once the call returns. A Watchdog, also created beforehand, closes a dialog that its
 * step failed to close, so the test fails instead of hanging.
 */
#include "designer/rtfkezelo.h"
#include "designer/specinputform.h"
#include "designer/uzenoform.h"

#include "foundation/formprepsettings.h"
#include "platform/formprops.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace karvo;
using namespace karvo::test;

namespace {

// Gives null when no modal form is open or when it is of another type, so the steps test the
// result before using it.
template <class Form>
Form* ModalForm()
{
    return qobject_cast<Form*>(QApplication::activeModalWidget());
}

// Runs `step` once the modal form is up, `delayMs` after the call; a
// watchdog closes any form still open after a few seconds.
void After(int delayMs, std::function<void()> step)
{
    // Even a delay of 0 does not run the step here: it waits for the next event loop, which is
    // that of the modal form opened afterwards. Steps capture locals by reference, so they have to
    // run before those go out of scope.
    QTimer::singleShot(delayMs, qApp, std::move(step));
}

// Sets `fired` only if a modal dialog is still open when the time is up. The timer is a member, so
// destroying the object stops it and it cannot close the dialog of a later case.
class Watchdog {
public:
    explicit Watchdog(int ms = 4000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                fired = true;
                modal->done(QDialog::Rejected);
            }
        });
        m_timer.start(ms);
    }
    bool fired = false;

private:
    QTimer m_timer;
};

} // namespace

TEST(SpecInput, ReturnsTheEditedTextOnOkAndNothingOnCancel)
{
    struct Case {
        const char* how;
        // keyClick sends both the press and the release, so the key cases cover forms that act on
        // the release.
        std::function<void(TFormSpecInput*)> close;
        QString expected;
    } cases[] = {
        {"Enter released in the edit",
         [](TFormSpecInput* f) { QTest::keyClick(f->Edit1, Qt::Key_Return); }, QStringLiteral("42 típus")},
        {"F9 released in the edit", [](TFormSpecInput* f) { QTest::keyClick(f->Edit1, Qt::Key_F9); },
         QStringLiteral("42 típus")},
        {"the OK button", [](TFormSpecInput* f) { f->BtnOK->click(); }, QStringLiteral("42 típus")},
        {"Esc", [](TFormSpecInput* f) { QTest::keyClick(f, Qt::Key_Escape); }, QString()},
        {"the cancel button", [](TFormSpecInput* f) { f->BtnMegsem->click(); }, QString()},
    };
    for (const Case& c : cases) {
        Watchdog watchdog;
        QString shownDefault, shownPrompt, shownCaption;
        After(0, [&] {
            TFormSpecInput* form = ModalForm<TFormSpecInput>();
            // A failed ASSERT here leaves just the lambda. The form then stays open until the
            // watchdog closes it, which the check on `fired` reports.
            ASSERT_NE(form, nullptr);
            shownDefault = form->Edit1->text();
            shownPrompt = form->LabelPrompt->text();
            shownCaption = form->windowTitle();
            // Typed over the default before closing, so the result tells the edited text from the
            // untouched "alap", and cancelling has an edit to discard.
            form->Edit1->setText(QStringLiteral("42 típus"));
            c.close(form);
        });
        const QString result = SpecInput(QStringLiteral("Keresés"), QStringLiteral("Keresett szöveg:"),
                                         QStringLiteral("alap"));
        EXPECT_FALSE(watchdog.fired) << c.how;
        EXPECT_EQ(result, c.expected) << c.how;
        EXPECT_EQ(shownDefault, u"alap");
        EXPECT_EQ(shownPrompt, u"Keresett szöveg:");
        EXPECT_EQ(shownCaption, u"Keresés");
    }
}

TEST(SpecInput, ButtonsTakeNoFocusAndThePromptSitsBesideTheDesignerWindow)
{
    QWidget designer;
    designer.setObjectName(QStringLiteral("FormLaptervMain"));
    designer.setGeometry(40, 50, 300, 200);
    designer.show();
    Watchdog watchdog;
    QPoint position;
    After(0, [&] {
        TFormSpecInput* form = ModalForm<TFormSpecInput>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->BtnOK->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(form->BtnMegsem->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(form->BtnOK->text(), u"&Rendben");
        EXPECT_EQ(form->BtnMegsem->text(), u"&Mégsem");
        position = form->pos();
        form->BtnOK->click();
    });
    EXPECT_EQ(SpecInput(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("d")), u"d");
    // Compared with the window's actual pos(), because a window frame can make it differ from the
    // 40, 50 given to setGeometry.
    EXPECT_EQ(position, designer.pos() + QPoint(100, 100));
}

// Each case tries the same action twice, at 300 ms and at 650 ms, on either side of the 500 ms
// during which the form refuses to close.
TEST(TimedMessage, ClosesOnlyAfterItsHalfSecond)
{
    struct Case {
        const char* how;
        std::function<void(TFormTimedMessage*)> act;
    } cases[] = {
        {"Enter", [](TFormTimedMessage* f) { QTest::keyClick(f, Qt::Key_Return); }},
        {"keypad Enter on the button", [](TFormTimedMessage* f) { QTest::keyClick(f->BitBtn1, Qt::Key_Enter); }},
        {"Space on the button", [](TFormTimedMessage* f) { QTest::keyClick(f->BitBtn1, Qt::Key_Space); }},
        {"a click on the button", [](TFormTimedMessage* f) { QTest::mouseClick(f->BitBtn1, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        Watchdog watchdog(2000);
        bool openAfterEarlyTry = false;
        QString shownText, shownCaption;
        QElapsedTimer clock;
        clock.start();
        After(300, [&] {
            TFormTimedMessage* form = ModalForm<TFormTimedMessage>();
            ASSERT_NE(form, nullptr);
            shownText = form->Label1->text();
            shownCaption = form->windowTitle();
            c.act(form);
            // Lets any close still queued by the early try take effect before visibility is read.
            QApplication::processEvents();
            openAfterEarlyTry = form->isVisible() && !form->IsReady();
        });
        After(650, [&] {
            TFormTimedMessage* form = ModalForm<TFormTimedMessage>();
            ASSERT_NE(form, nullptr);
            c.act(form);
        });
        ShowTimedMessage(QStringLiteral("Túl sok Block van "));
        EXPECT_TRUE(openAfterEarlyTry) << c.how;
        EXPECT_FALSE(watchdog.fired) << c.how;
        // A form closed by the early try would return after about 300 ms, so 600 shows that the
        // second try did it.
        EXPECT_GE(clock.elapsed(), 600) << c.how;
        EXPECT_EQ(shownText, u"Túl sok Block van ");
        EXPECT_EQ(shownCaption, QApplication::applicationName());
    }
}

TEST(TimedMessage, PressesEscAndSpaceOffTheButtonDoNotCloseIt)
{
    Watchdog watchdog(2000);
    bool openAfterOtherKeys = false;
    // At 600 ms the form is ready, so what keeps it open here is the kind of input and not the
    // waiting time.
    After(600, [&] {
        TFormTimedMessage* form = ModalForm<TFormTimedMessage>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->IsReady());
        QTest::keyPress(form, Qt::Key_Return); // pressed only: turned into F2
        QTest::keyClick(form, Qt::Key_Space);
        QTest::keyClick(form, Qt::Key_Escape);
        // Hits the form itself: the label starts at y = 16, below this point.
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        openAfterOtherKeys = form->isVisible();
        // The release is what closes the form, so visibility has to be read before it.
        QTest::keyRelease(form, Qt::Key_Return);
    });
    ShowTimedMessage(QStringLiteral("x"));
    EXPECT_TRUE(openAfterOtherKeys);
    EXPECT_FALSE(watchdog.fired);
}

TEST(TimedMessage, HasItsFixedLayout)
{
    TFormTimedMessage form;
    EXPECT_EQ(form.size(), QSize(377, 238));
    EXPECT_EQ(form.Label1->geometry(), QRect(0, 16, 377, 169));
    EXPECT_TRUE(form.Label1->wordWrap());
    EXPECT_EQ(form.BitBtn1->text(), u"&Bezárás - ENTER");
    EXPECT_EQ(form.Timer1->interval(), 500);
    // The timer already runs in a form that was never shown, so the half second counts from
    // construction.
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_FALSE(form.IsReady());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(TextViewer, ShowsRichTextAsItsPlainText)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("lista.rtf")),
                   "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Courier New;}}\r\n"
                   "{\\colortbl ;\\red0\\green0\\blue0;}{\\*\\generator Msftedit 5.41;}\r\n"
                   "\\viewkind4\\uc1\\pard\\f0\\fs20 Els\\'f5 sor\\par\r\n"
                   "M\\'e1sodik \\b f\\'e9lk\\'f6v\\'e9r\\b0\\tab v\\'e9ge\\par\r\n"
                   "\\u337?t \\{z\\}\\\\\\par\r\n}");
    Watchdog watchdog;
    QString shown, title;
    bool readOnly = false;
    After(0, [&] {
        TFormTXTnezo* form = ModalForm<TFormTXTnezo>();
        ASSERT_NE(form, nullptr);
        shown = form->RichEdit1->toPlainText();
        title = form->windowTitle();
        readOnly = form->RichEdit1->isReadOnly();
        form->BtnCANCEL->click();
    });
    // The name differs in case from the file written above, so the lookup has to ignore case.
    ShowTextFile(folder.file(QStringLiteral("LISTA.RTF")));
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(shown, u"Első sor\nMásodik félkövér\tvége\nőt {z}\\\n");
    EXPECT_EQ(title, u"Szöveg fájl megjelenitő");
    EXPECT_TRUE(readOnly);
}

TEST(TextViewer, ShowsOtherFilesAsCodePage1250Text)
{
    TempFolder folder;
    // C1 and ED are Á and í in code page 1250. The second line looks like RTF but has to appear as
    // it stands, and CR LF becomes a single line break.
    WriteFileBytes(folder.file(QStringLiteral("l.txt")), "\xC1rv\xEDz\r\n{\\rtf a}\r\n");
    TFormTXTnezo form;
    form.LoadFile(folder.file(QStringLiteral("l.txt")));
    EXPECT_EQ(form.RichEdit1->toPlainText(), u"Árvíz\n{\\rtf a}\n");
    EXPECT_EQ(form.RichEdit1->font().family(), u"Courier");
    EXPECT_EQ(form.RichEdit1->font().pointSize(), 12);
    for (const QObject* component : {static_cast<QObject*>(&form), static_cast<QObject*>(form.RichEdit1),
                                     static_cast<QObject*>(form.BtnPrint), static_cast<QObject*>(form.BtnCANCEL)})
        EXPECT_EQ(HelpContext(component), 1) << component->objectName().toStdString();
}

TEST(TextViewer, EnterMovesOnWhenTheStyleSaysSo)
{
    FormPrepSettings& settings = CurrentFormPrepSettings();
    const int saved = settings.crTab;
    // 257 modulo 256 is 1, so the style still counts as set, and Enter moves on instead of closing
    // the form.
    settings.crTab = 257; // held in one byte: 1
    TFormTXTnezo form;
    form.show();
    form.RichEdit1->setFocus();
    QTest::keyClick(form.RichEdit1, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    // The settings object is shared, and the next test needs Enter to close the viewer again.
    settings.crTab = saved;
}

TEST(TextViewer, ClosesWithF9OrEnterAndFollowsTheWindowsSize)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("l.txt")), "x\r\n");
    for (Qt::Key key : {Qt::Key_F9, Qt::Key_Return}) {
        Watchdog watchdog;
        QSize editSize;
        After(0, [&] {
            TFormTXTnezo* form = ModalForm<TFormTXTnezo>();
            ASSERT_NE(form, nullptr);
            // The edit is 5 narrower and 50 lower than the form, so 600 x 400 gives 595 x 350. It
            // is measured before the key closes the form.
            form->resize(600, 400);
            editSize = form->RichEdit1->size();
            QTest::keyClick(form->RichEdit1, key);
        });
        ShowTextFile(folder.file(QStringLiteral("l.txt")));
        EXPECT_FALSE(watchdog.fired) << key;
        EXPECT_EQ(editSize, QSize(595, 350));
    }
}

TEST(TextViewer, ShowsNothingForNoFileOrAMissingOne)
{
    // No step is queued to close a form, so if one opened it would stay until the watchdog fired
    // after 500 ms.
    for (const char* name : {"", "/NOPLDDLG", "/no/such/file.txt"}) {
        Watchdog watchdog(500);
        ShowTextFile(QString::fromUtf8(name));
        EXPECT_FALSE(watchdog.fired) << name;
    }
}

TEST(TextViewer, PrintJobIsNamedAfterArgumentFive)
{
    // The job title is the last part of the path, or "Lista" when there is no path.
    EXPECT_EQ(PrintJobTitle(QStringLiteral("/out/list.txt")), u"list.txt");
    EXPECT_EQ(PrintJobTitle(QStringLiteral("list.txt")), u"list.txt");
    EXPECT_EQ(PrintJobTitle(QString()), u"Lista");
}

TEST(TextViewer, MinimisingItMinimisesTheProgramsOtherWindows)
{
    QWidget designer;
    designer.show();
    TFormTXTnezo form;
    form.show();
    form.showMinimized();
    // The change of window state has to be processed before the other window follows; `designer`
    // is not the viewer's parent, so Qt does not minimise it by itself.
    QApplication::processEvents();
    EXPECT_TRUE(designer.isMinimized());
}
