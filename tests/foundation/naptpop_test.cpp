/*
 * Drives the drop-down calendar with simulated keys and mouse events and checks its date, its cell
 * texts and whether it closes. The grid has 42 cells in rows of seven, numbered from 1 and
 * starting on Sunday; a hit of 0 means no cell. Moving the selection leaves the calendar open,
 * while Enter or a release on a day closes it as accepted. Tests that send input use the Calendar
 * fixture and call Open first, since the window needs the focus; the others work on a calendar
 * that is not shown.
 */
#include "foundation/naptpop.h"

#include "platform/pascaldate.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

QString Text(TDateTime date)
{
    return DateToStr(date);
}

// A text that is not a date is reported but does not stop the test, because the stopping ASSERT
// macros cannot be used in a function that returns a value.
TDateTime Date(const char* text)
{
    TDateTime date = 0;
    EXPECT_TRUE(TryStrToDate(QString::fromUtf8(text), date)) << text;
    return date;
}

// A calendar shown on a date, with the focus, as it is when dropped down.
class Calendar : public ::testing::Test {
protected:
    // Can be called again in the same test, also after the calendar has closed; it then starts
    // from the new date.
    void Open(const char* date)
    {
        calendar.SetDate(Date(date));
        calendar.show();
        calendar.activateWindow();
        // Activation is asynchronous, so the test waits for it before it sends any key.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
    }

    TFormNaptTop calendar{nullptr};
};

} // namespace

TEST_F(Calendar, LaysOutMayTwentyTwentyFour)
{
    Open("2024.05.17");
    EXPECT_EQ(calendar.objectName(), QStringLiteral("FormNaptTop"));
    // The width is seven columns of 3 * 8 pixels and a margin of 4 on each side: 168 + 8 = 176.
    // The height is 2 pixels and eight rows of 17, two of them above the days: 2 + 136 = 138.
    EXPECT_EQ(calendar.size(), QSize(176, 138));
    EXPECT_EQ(calendar.ColumnUnit(), 8);
    EXPECT_EQ(calendar.RowHeight(), 17);
    EXPECT_EQ(calendar.HeaderText(), QStringLiteral("2024.05."));
    // May 2024 begins on a Wednesday (weekday 4): 4 + 17 - 1.
    EXPECT_EQ(calendar.SelectedCell(), 20);
    // The 31 days fill cells 4 to 34; the cells before and after hold two blanks and not days of
    // the neighbouring months.
    for (int cell : {1, 2, 3, 35, 36, 37, 38, 39, 40, 41, 42})
        EXPECT_EQ(calendar.CellText(cell), QStringLiteral("  ")) << cell;
    EXPECT_EQ(calendar.CellText(4), QStringLiteral(" 1"));
    EXPECT_EQ(calendar.CellText(20), QStringLiteral("17"));
    EXPECT_EQ(calendar.CellText(34), QStringLiteral("31"));
    // Cell 20 is in column 5 and row 2, both counted from 0. Its left edge is 4 + 5 * 24 = 124 and
    // its top (2 + 2) * 17 + 2 = 70. The -1 and +1 are there because the second corner of a QRect
    // belongs to the rectangle.
    EXPECT_EQ(calendar.CellRect(20), QRect(QPoint(4 + 3 * 8 * 5, 4 * 17 + 2), QPoint(4 + 3 * 8 * 6 - 1, 5 * 17 + 1)));
}

TEST(CalendarHeadings, StartOnSunday)
{
    // "Sz" stands for both Wednesday and Saturday, so a heading does not identify its column.
    const char* headings[] = {"Va", "Hé", "Ke", "Sz", "Cs", "Pé", "Sz"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(TFormNaptTop::WeekdayHeading(column), QString::fromUtf8(headings[column])) << column;
}

TEST(CalendarCells, FollowTheFirstWeekdayAndTheMonthLength)
{
    struct Month {
        const char* date;
        int firstCell; // 1 = Sunday
        int length;
    };
    // The February rows cover the leap-year rule: 2000 is a leap year and 1900 is not. October
    // 2022 begins on a Saturday and needs the sixth row, as its last day is in cell 7 + 31 - 1 =
    // 37.
    const Month months[] = {
        {"2024.02.10", 5, 29}, {"2023.02.10", 4, 28}, {"1900.02.01", 5, 28},
        {"2000.02.01", 3, 29}, {"2023.12.25", 6, 31}, {"2022.10.01", 7, 31},
    };
    // One calendar serves all the months, so a text left over from the month before would be
    // noticed.
    TFormNaptTop calendar(nullptr);
    for (const auto& m : months) {
        SCOPED_TRACE(m.date);
        calendar.SetDate(Date(m.date));
        for (int cell = 1; cell <= 42; ++cell) {
            // For October 2022, cell 7 gives day 1 and cell 37 gives day 31; results outside the
            // month stand for blank cells.
            const int day = cell - m.firstCell + 1;
            const QString expected = day >= 1 && day <= m.length ? QStringLiteral("%1").arg(day, 2)
                                                                 : QStringLiteral("  ");
            EXPECT_EQ(calendar.CellText(cell), expected) << cell;
        }
    }
}

TEST_F(Calendar, KeysMoveByDaysMonthsAndYears)
{
    struct Step {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    // Page steps count days, so they can skip a month or stay in the same one: 31 January 2023
    // plus 31 days is 3 March, and 31 March 2024 less the 29 days of February is 2 March. A year
    // step from 29 February lands on 1 March when the target year has no such day.
    const Step steps[] = {
        {"2024.05.17", Qt::Key_Left, "2024.05.16"},
        {"2024.05.17", Qt::Key_Right, "2024.05.18"},
        {"2024.05.17", Qt::Key_Up, "2024.05.10"},
        {"2024.05.17", Qt::Key_Down, "2024.05.24"},
        {"2024.05.31", Qt::Key_Right, "2024.06.01"},
        {"2024.01.03", Qt::Key_Up, "2023.12.27"},
        // Page Down: forward by the length of this month.
        {"2023.01.31", Qt::Key_PageDown, "2023.03.03"},
        {"2024.01.31", Qt::Key_PageDown, "2024.03.02"},
        {"2024.05.17", Qt::Key_PageDown, "2024.06.17"},
        {"2024.12.15", Qt::Key_PageDown, "2025.01.15"},
        // Page Up: back by the length of the month before.
        {"2024.05.17", Qt::Key_PageUp, "2024.04.17"},
        {"2024.03.31", Qt::Key_PageUp, "2024.03.02"},
        {"2024.01.15", Qt::Key_PageUp, "2023.12.15"},
        // Home: the next year, End: the year before; month and day kept.
        {"2023.03.15", Qt::Key_Home, "2024.03.15"},
        {"2024.03.15", Qt::Key_Home, "2025.03.15"},
        {"2023.02.28", Qt::Key_Home, "2024.02.28"},
        {"2024.02.29", Qt::Key_Home, "2025.03.01"},
        {"2024.12.31", Qt::Key_Home, "2025.12.31"},
        {"2024.03.15", Qt::Key_End, "2023.03.15"},
        {"2025.03.15", Qt::Key_End, "2024.03.15"},
        {"2024.02.29", Qt::Key_End, "2023.03.01"},
        {"2024.01.10", Qt::Key_End, "2023.01.10"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.from) + " key " + std::to_string(s.key));
        Open(s.from);
        // Sends the press and the release; the calendar needs both before it acts.
        QTest::keyClick(&calendar, s.key);
        EXPECT_EQ(Text(calendar.Date()), QString::fromUtf8(s.to));
        EXPECT_TRUE(calendar.isVisible());
        int y, m, d;
        DecodeDate(calendar.Date(), y, m, d);
        // After a step into another month the grid must be laid out anew, so the selected cell has
        // to show the new day. The width of 2 pads a single digit as the cells do.
        EXPECT_EQ(calendar.CellText(calendar.SelectedCell()), QStringLiteral("%1").arg(d, 2));
        // The first eight characters are the year and month with their dots, such as "2024.06.".
        EXPECT_EQ(calendar.HeaderText(), Text(calendar.Date()).left(8));
    }
}

TEST_F(Calendar, EnterTakesTheDateAndEscapeCancels)
{
    Open("2024.05.17");
    QTest::keyClick(&calendar, Qt::Key_Right);
    QTest::keyClick(&calendar, Qt::Key_Return);
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(calendar.result(), QDialog::Accepted);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.18"));

    Open("2024.05.17");
    QTest::keyClick(&calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(calendar.result(), QDialog::Rejected);
}

TEST_F(Calendar, TheReleaseOfAKeyPressedElsewhereDoesNothing)
{
    Open("2024.05.17");
    // A key pressed in another window can be released in this one, for instance when that press
    // opened the calendar. Such a release must neither move the date nor close the window.
    QTest::keyRelease(&calendar, Qt::Key_Down);
    QTest::keyRelease(&calendar, Qt::Key_Return);
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.17"));
    // A key acts on its release, not on its press.
    QTest::keyPress(&calendar, Qt::Key_Down);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.17"));
    QTest::keyRelease(&calendar, Qt::Key_Down);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.24"));
}

TEST_F(Calendar, ClickingADayTakesIt)
{
    Open("2024.05.17");
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.CellRect(4).center());
    EXPECT_EQ(calendar.result(), QDialog::Accepted);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.01"));
}

TEST_F(Calendar, DraggingOverTheDaysTakesTheOneReleasedOn)
{
    Open("2024.05.17");
    // Cell 4 is 1 May. The press alone already selects it, but the calendar stays open until the
    // button is released.
    QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.CellRect(4).center());
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.01"));
    EXPECT_TRUE(calendar.isVisible());
    // A move has no button of its own, so the fourth argument is NoButton; the held left button is
    // in the fifth, which marks the move as a drag.
    QMouseEvent move(QEvent::MouseMove, calendar.CellRect(13).center(), calendar.mapToGlobal(calendar.CellRect(13).center()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&calendar, &move);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.10"));
    // Cell 13 is day 13 - 4 + 1 = 10.
    QTest::mouseRelease(&calendar, Qt::LeftButton, {}, calendar.CellRect(13).center());
    EXPECT_EQ(calendar.result(), QDialog::Accepted);
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.10"));
}

TEST_F(Calendar, ABlankCellOrTheGridEdgeChoosesNothing)
{
    Open("2024.05.17");
    // Cells 2 and 40 lie before and after the days of May. The other two points are on the border:
    // x = 4 is just left of the first column, and y = 36 is just above the first row of days.
    for (const QPoint point : {calendar.CellRect(2).center(), calendar.CellRect(40).center(),
                               QPoint(4, calendar.CellRect(20).center().y()),
                               QPoint(100, 2 * 17 + 2)}) {
        SCOPED_TRACE(std::to_string(point.x()) + "," + std::to_string(point.y()));
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, point);
        EXPECT_TRUE(calendar.isVisible());
        EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.05.17"));
    }
}

TEST_F(Calendar, TheArrowsStepAMonthAndKeepTheCalendarOpen)
{
    Open("2024.05.17");
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.NextArrowRect().center());
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.06.17"));
    // Two steps back from 17 June pass 17 May and reach 17 April, so the arrows work in both
    // directions and over several clicks.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.PreviousArrowRect().center());
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.PreviousArrowRect().center());
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.04.17"));
    EXPECT_TRUE(calendar.isVisible());
    // Between the arrows is the header: no step.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(88, 10));
    EXPECT_EQ(Text(calendar.Date()), QStringLiteral("2024.04.17"));
}

TEST(CalendarHits, CellUnderAPoint)
{
    TFormNaptTop calendar(nullptr);
    struct Hit {
        QPoint point;
        int cell;
    };
    // The grid takes x from 5 to 171 and y from 37 to 137. The pixel on a column border belongs to
    // the column on its left: 4 + 4 * 24 = 100 still hits cell 39, and 101 hits cell 40. Between
    // rows it belongs to the lower one: y = 52 is in the first row and y = 53 in the second.
    const Hit hits[] = {
        {{5, 37}, 1},     {{27, 52}, 1},   {{29, 52}, 2},   {{171, 37}, 7}, {{5, 53}, 8},
        {{101, 137}, 40}, {{100, 137}, 39}, {{4, 60}, 0},    {{172, 60}, 0},  {{100, 36}, 0}, {{100, 138}, 0},
        {{88, 10}, 0},    {{171, 137}, 42},
    };
    for (const auto& h : hits)
        EXPECT_EQ(calendar.HitCell(h.point), h.cell) << h.point.x() << "," << h.point.y();
}
