/*
 * Types dates into a masked field, opens its calendar and checks value, text, focus and signals.
 * Leaving the field turns the text into a date: a good one lets the focus go and emits OnExit, a
 * bad one keeps the focus, the old value and the editing state. CheckDate makes the same check on
 * request and reports a bad date in a box. The calendar is modal, so WhenModal is set up before
 * the key or click that opens it. The last test checks the placement arithmetic alone, without a
 * window.
 */
#include "foundation/dateedit.h"

#include "foundation/naptpop.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QDate>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::ActiveWindow;
using karvo::test::WhenModal;

namespace {

TDateTime Date(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// A date field and a second control to move the focus to.
class DateField : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit = new TdateEdit(&window);
        edit->setObjectName(QStringLiteral("edtDatum"));
        edit->move(10, 10);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 100, 25);
        // Focus can be given only in an active window, and the key tests rely on the field having
        // it.
        ASSERT_TRUE(window.showActive());
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }

    // Empties the field and types from its start. Clearing leaves the blanks and points of the
    // mask in place, so the cursor has to be put back to the first position for the keys to fill
    // the year first.
    void Type(const QString& keys)
    {
        edit->setFocus();
        edit->clear();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, keys);
    }

    // Makes no claim about where the focus ends up, because a refused date keeps it in the field.
    // Each test checks that for itself.
    void Leave()
    {
        if (!window.isActiveWindow()) {
            ASSERT_TRUE(window.showActive());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    // Parent of both controls and so their owner; the pointers below are not deleted by the
    // fixture.
    ActiveWindow window;
    TdateEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(DateField, ShowsItsValueAsTheSystemsDateText)
{
    // Before a value is set the text is the bare mask: four, two and two blanks between the
    // points.
    EXPECT_EQ(edit->Text(), QStringLiteral("    .  .  "));
    edit->SetValue(Date(2024, 5, 17));
    EXPECT_EQ(edit->Text(), QStringLiteral("2024.05.17"));
    EXPECT_EQ(edit->text(), QStringLiteral("2024.05.17"));
    EXPECT_EQ(edit->Value(), Date(2024, 5, 17));
}

TEST_F(DateField, TakesTheTypedDateOnLeaving)
{
    struct Case {
        const char* typed;
        TDateTime value;
    };
    // The points may be typed or left out, and a point completes a one-digit month, so "2024.5.17"
    // gives the same date as "20240517".
    const Case cases[] = {
        {"20240517", Date(2024, 5, 17)},
        {"2024.05.17", Date(2024, 5, 17)},
        {"2024.5.17", Date(2024, 5, 17)},
        {"20240229", Date(2024, 2, 29)},
        {"19991231", Date(1999, 12, 31)},
    };
    QSignalSpy exits(edit, &TdateEdit::OnExit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        exits.clear();
        Type(QString::fromUtf8(c.typed));
        Leave();
        EXPECT_TRUE(other->hasFocus());
        EXPECT_EQ(edit->Value(), c.value);
        EXPECT_EQ(edit->Text(), DateToStr(c.value));
        EXPECT_EQ(exits.count(), 1);
        EXPECT_FALSE(edit->Editing());
    }
}

TEST_F(DateField, ADateTypedIntoAFilledFieldReplacesTheWholeDate)
{
    // Forms fill their date fields (today, the first day of the year); the
    // operator tabs in and types a date in any form the field takes.
    struct Case {
        const char* typed;
        TDateTime value;
    };
    // The rows without a year are completed with the current one, so their expected dates are
    // worked out at run time.
    const int thisYear = QDate::currentDate().year();
    const Case cases[] = {
        {"26.12.31", Date(2026, 12, 31)},
        {"27.1.1", Date(2027, 1, 1)},
        {"28.02.29", Date(2028, 2, 29)},
        {"2026.12.31", Date(2026, 12, 31)},
        {"2027.1.3", Date(2027, 1, 3)},
        {"20270103", Date(2027, 1, 3)},
        {"12.31", Date(thisYear, 12, 31)},
        {"1.3", Date(thisYear, 1, 3)},
    };
    // Both ways in are tried: Backtab from the second control, and a focus move made by the
    // program. Either way the typed text has to replace the whole old date.
    for (const bool byTab : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (byTab ? " after Tab" : " after a form's focus move"));
            // The focus goes away first, so that every pass really enters the field.
            other->setFocus();
            ASSERT_TRUE(other->hasFocus());
            // The field starts with a full date, so digits of it that survived the typing could
            // spoil the result, for example when only "12.31" is typed.
            edit->SetValue(Date(2027, 1, 3));
            if (byTab)
                QTest::keyClick(other, Qt::Key_Backtab);
            else
                edit->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(edit->hasFocus());
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            Leave();
            // A refused date would have kept the focus, so the text left in the field is printed
            // to show what went wrong.
            ASSERT_TRUE(other->hasFocus()) << edit->Text().toStdString();
            EXPECT_EQ(edit->Text().toStdString(), DateToStr(c.value).toStdString());
            EXPECT_EQ(edit->Value(), c.value);
        }
    }
}

TEST_F(DateField, AnEmptyFieldBecomesTheFirstDayOf1900)
{
    edit->SetValue(Date(2024, 5, 17));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), QStringLiteral("    .  .  "));
    QSignalSpy exits(edit, &TdateEdit::OnExit);
    // A wholly empty field is not refused like a half-filled one: it is given 1900.01.01 and left
    // normally, with one OnExit.
    Leave();
    EXPECT_EQ(edit->Value(), Date(1900, 1, 1));
    EXPECT_EQ(edit->Text(), QStringLiteral("1900.01.01"));
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(DateField, ATextThatIsNoDateKeepsTheFocus)
{
    QSignalSpy exits(edit, &TdateEdit::OnExit);
    QSignalSpy otherFocus(other, &QLineEdit::editingFinished);
    // The first four rows are complete but impossible: 30 February, month 13, 29 February in a
    // common year and day 0. The last two stop short, and a year alone or a year with a month is
    // not filled up to a date.
    for (const char* typed : {"20240230", "20231301", "20230229", "20240500", "2024", "202405"}) {
        SCOPED_TRACE(typed);
        edit->SetValue(Date(2020, 1, 2));
        Type(QString::fromUtf8(typed));
        Leave();
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_FALSE(other->hasFocus());
        EXPECT_EQ(edit->Value(), Date(2020, 1, 2));
        EXPECT_EQ(exits.count(), 0);
        EXPECT_TRUE(edit->Editing());
    }
    // Put right, it can be left.
    Type(QStringLiteral("20240228"));
    Leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->Value(), Date(2024, 2, 28));
    // The spy has not been cleared since the start of the test, so the count of one belongs to
    // this last leaving alone.
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(DateField, ADateForAStoreIsCheckedAsLeavingChecksItWithAMessage)
{
    for (const char* typed : {"20260230", "20261", "2026"}) {
        SCOPED_TRACE(typed);
        test::ScriptedDialogs dialogs;
        edit->SetValue(Date(2020, 1, 2));
        Type(QString::fromUtf8(typed));
        // A focus move made by the program is refused just as Tab is.
        other->setFocus();
        EXPECT_TRUE(edit->hasFocus()); // leaving was refused already
        EXPECT_FALSE(edit->CheckDate());
        // The refused move and CheckDate together give one box, so the operator is not told twice.
        ASSERT_EQ(dialogs.shown().size(), 1U);
        EXPECT_EQ(dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
        EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("Érvénytelen dátum!"));
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->Value(), Date(2020, 1, 2));
    }
    test::ScriptedDialogs dialogs;
    Type(QStringLiteral("20260228"));
    // With a good date CheckDate also stores it as the value, while the focus is still in the
    // field.
    EXPECT_TRUE(edit->CheckDate());
    EXPECT_EQ(edit->Value(), Date(2026, 2, 28));
    EXPECT_EQ(edit->Text(), QStringLiteral("2026.02.28"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DateField, TheButtonIsASquareAtTheRightEnd)
{
    edit->resize(121, 21);
    TdateButton* button = edit->Button();
    EXPECT_EQ(button->parentWidget(), edit);
    // The button's side is the field's height: 121 - 21 = 100 for the left edge here, and 150 - 30
    // = 120 after the second resize.
    EXPECT_EQ(button->geometry(), QRect(100, 0, 21, 21));
    // Without a focus policy a click on the button does not take the focus from the field, which
    // would count as leaving it.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    edit->resize(150, 30);
    EXPECT_EQ(button->geometry(), QRect(120, 0, 30, 30));
}

TEST_F(DateField, DownOpensTheCalendarOnTheFieldsDate)
{
    edit->SetValue(Date(2024, 5, 17));
    int selected = 0;
    bool opened = false;
    WhenModal<TFormNaptTop>(
        [&](TFormNaptTop* calendar) {
            selected = calendar->SelectedCell();
            // The release of the Down that opened it is not a step.
            QTest::keyRelease(calendar, Qt::Key_Down);
            QTest::keyClick(calendar, Qt::Key_Right);
            QTest::keyClick(calendar, Qt::Key_Return);
        },
        &opened);
    QSignalSpy exits(edit, &TdateEdit::OnExit);
    QTest::keyClick(edit, Qt::Key_Down);
    ASSERT_TRUE(opened);
    // Opening the calendar and choosing a day is not leaving: no OnExit comes and the field is
    // still being edited.
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(edit->Editing());
    // The first of May 2024 lies in cell 4, as the click in the next test shows, so the 17th is in
    // cell 4 + 16 = 20.
    EXPECT_EQ(selected, 20);
    EXPECT_EQ(edit->Value(), Date(2024, 5, 18));
    EXPECT_EQ(edit->Text(), QStringLiteral("2024.05.18"));
}

TEST_F(DateField, TheButtonOpensTheCalendarAndEscapeKeepsTheDate)
{
    edit->SetValue(Date(2024, 5, 17));
    QSignalSpy clicks(edit->Button(), &TdateButton::OnClick);
    WhenModal<TFormNaptTop>([](TFormNaptTop* calendar) {
        // A key is pressed in the calendar before Escape, to show that nothing done there reaches
        // the field when it is cancelled.
        QTest::keyClick(calendar, Qt::Key_PageDown);
        QTest::keyClick(calendar, Qt::Key_Escape);
    });
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(edit->Value(), Date(2024, 5, 17));
    EXPECT_EQ(clicks.count(), 1);

    WhenModal<TFormNaptTop>([](TFormNaptTop* calendar) {
        // One click on a day chooses it and closes the calendar, without Return.
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->CellRect(4).center());
    });
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(edit->Value(), Date(2024, 5, 1));
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(DateField, TheCalendarOpensBelowTheFieldOrAboveItAtTheScreensBottom)
{
    const QSize screen = edit->screen()->geometry().size();
    for (const bool nearBottom : {false, true}) {
        SCOPED_TRACE(nearBottom);
        // With its top 80 pixels above the screen's bottom, the window leaves no room below the
        // field for a calendar 138 pixels high.
        window.move(0, nearBottom ? screen.height() - 80 : 100);
        // Lets the move take effect before the field's place on the screen is read.
        QApplication::processEvents();
        const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
        QPoint at;
        WhenModal<TFormNaptTop>([&](TFormNaptTop* calendar) {
            // The position is read while the calendar is open; reject then ends the modal loop so
            // that the click below can return.
            at = calendar->pos();
            calendar->reject();
        });
        QTest::mouseClick(edit->Button(), Qt::LeftButton);
        EXPECT_EQ(at.x(), field.left() + 1);
        if (nearBottom)
            EXPECT_EQ(at.y(), field.top() - 138);
        else
            EXPECT_EQ(at.y(), field.top() + field.height() + 1);
    }
}

TEST(CalendarPlacement, StaysOnTheScreen)
{
    const QSize calendar(176, 138);
    const QRect screen(0, 0, 800, 600);
    struct Case {
        QRect field;
        QPoint at;
    };
    // The calendar wants to stand one pixel right of and below the field. In the second row 701 +
    // 176 passes the right edge, so x is held at 623. In the third 471 + 138 + 1 = 610 passes the
    // bottom, so it goes above, to 450 - 138 = 312. In the last row 462 + 138 + 1 = 601 is one too
    // many, so y becomes 441 - 138 = 303.
    const Case cases[] = {
        {QRect(100, 100, 121, 21), QPoint(101, 122)},
        {QRect(700, 100, 121, 21), QPoint(800 - 176 - 1, 122)},
        {QRect(100, 450, 121, 21), QPoint(101, 450 - 138)},
        {QRect(100, 440, 121, 21), QPoint(101, 462)}, // 461 + 138 + 1 = 600 still fits
        {QRect(623, 441, 121, 21), QPoint(623, 303)},
    };
    // A second screen right of the first.
    EXPECT_EQ(CalendarPosition(QRect(2700, 100, 121, 21), calendar, QRect(1920, 0, 800, 600)),
              QPoint(2720 - 176 - 1, 122));
    // The limits count from the screen's own left edge. This screen ends at 1920 + 800 = 2720, so
    // a field at 2000 leaves enough room and x is simply 2001, while the field at 2700 above is
    // held back to 2543.
    EXPECT_EQ(CalendarPosition(QRect(2000, 100, 121, 21), calendar, QRect(1920, 0, 800, 600)),
              QPoint(2001, 122));
    for (const auto& c : cases)
        EXPECT_EQ(CalendarPosition(c.field, calendar, screen), c.at)
            << c.field.x() << "," << c.field.y();
}
