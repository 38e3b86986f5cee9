/*
 * Checks which message box a kind and a code produce and what answer comes back. Most tests
 * install ScriptedDialogs, which records the requests and supplies the answers, so no window opens
 * and the request can be compared field by field. The last two let a real QMessageBox open and
 * drive it from a timer, which covers the step from request to visible window.
 */
#include "foundation/uzeno.h"

#include "tests/support/testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::ScriptedDialogs;

TEST(UzenoMessages, CaptionsIconsAndButtonsByKindAndCode)
{
    // Kind 0 puts the code in its caption unless it is 0, so -1 still appears as "HIBA(-1)!".
    // Kinds 9 and 10 ignore the code. Kind 10 asks a question and has No as its default button, so
    // a careless Enter confirms nothing.
    const struct {
        int kind;
        int code;
        const char* caption;
        DialogIcon icon;
        int buttons;
        DialogButton defaultButton;
    } cases[] = {
        {0, 0, "HIBA!", DialogIcon::Error, OkButton, OkButton},
        {0, -1, "HIBA(-1)!", DialogIcon::Error, OkButton, OkButton},
        {0, 1045, "HIBA(1045)!", DialogIcon::Error, OkButton, OkButton},
        {9, 0, "FIGYELEM!", DialogIcon::Warning, OkButton, OkButton},
        {9, -1, "FIGYELEM!", DialogIcon::Warning, OkButton, OkButton},
        {9, 1045, "FIGYELEM!", DialogIcon::Warning, OkButton, OkButton},
        {10, 0, "FIGYELEM!", DialogIcon::Warning, YesButton | NoAnswerButton, NoAnswerButton},
        {10, -1, "FIGYELEM!", DialogIcon::Warning, YesButton | NoAnswerButton, NoAnswerButton},
        {10, 1045, "FIGYELEM!", DialogIcon::Warning, YesButton | NoAnswerButton, NoAnswerButton},
    };
    for (const auto& c : cases) {
        // A fresh script for each case keeps shown() at one entry, so index 0 is the box of this
        // case.
        ScriptedDialogs dialogs;
        const int result = MessageBoxKind(QStringLiteral("Szöveg <b>"), c.kind, c.code);
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.kind << "/" << c.code;
        const MessageBoxRequest& box = dialogs.shown()[0];
        EXPECT_EQ(box.caption, QString::fromUtf8(c.caption)) << c.kind << "/" << c.code;
        // The text must come through with its "<b>" unchanged.
        EXPECT_EQ(box.text, QStringLiteral("Szöveg <b>"));
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.defaultButton, c.defaultButton);
        // the scripted answerer gives the default button: OK, or No for kind 10
        EXPECT_EQ(result, c.kind == 10 ? kAnswerNo : kAnswerNone);
    }
}

TEST(UzenoMessages, QuestionAnswersAreSixAndSeven)
{
    // The answers are handed out in order, one for each box.
    ScriptedDialogs dialogs({YesButton, NoAnswerButton, CancelButton});
    EXPECT_EQ(MessageBoxKind(QStringLiteral("Törli?"), 10), kAnswerYes);
    EXPECT_EQ(MessageBoxKind(QStringLiteral("Törli?"), 10), kAnswerNo);
    // anything but Yes (a box closed another way) is No
    EXPECT_EQ(MessageBoxKind(QStringLiteral("Törli?"), 10), kAnswerNo);
}

TEST(UzenoMessages, OtherKindsShowNothing)
{
    ScriptedDialogs dialogs;
    // These values lie around and between the known kinds 0, 9 and 10. None of them may open a
    // box, and the answer is the same as for a plain message.
    for (const int kind : {-1, 1, 8, 11, 100}) {
        EXPECT_EQ(MessageBoxKind(QStringLiteral("x"), kind, 5), kAnswerNone);
        ShowMessageKind(QStringLiteral("x"), kind, 5);
    }
    EXPECT_TRUE(dialogs.shown().empty());
    ShowMessageKind(QStringLiteral("Nincs adat"), 9);
    ShowErrorBox(QStringLiteral("Nem sikerült"), QStringLiteral("Mentés"));
    // Asserted, because the indexing below needs both entries.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("FIGYELEM!"));
    EXPECT_EQ(dialogs.shown()[1].caption, QStringLiteral("Mentés"));
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("Nem sikerült"));
    EXPECT_EQ(dialogs.shown()[1].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs.shown()[1].buttons, OkButton);
}

TEST(UzenoMessages, ARealQuestionAnsweredWithEnterIsNo)
{
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The timer is set before the call because MessageBoxKind does not return until the box is
    // closed; the box's own event loop runs the timer. Caption and icon are copied before the key
    // press, since the box is gone afterwards.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MessageBoxKind(QStringLiteral("Folytatja?"), 10), kAnswerNo);
    EXPECT_EQ(caption, QStringLiteral("FIGYELEM!"));
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST(UzenoMessages, ARealErrorBoxCarriesTheCode)
{
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // An error box has just OK, so Enter closes it and the result is kAnswerNone rather than Yes
    // or No.
    EXPECT_EQ(MessageBoxKind(QStringLiteral("Nem érhető el a szerver"), 0, 2003), kAnswerNone);
    EXPECT_EQ(caption, QStringLiteral("HIBA(2003)!"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}
