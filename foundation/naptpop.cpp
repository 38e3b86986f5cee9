/*
 * A month calendar in a small frameless dialog, from which the user picks a date by keyboard or
 * mouse. The date itself is m_date; Decode derives the year, month, day and cell numbers from it,
 * and BuildCells derives the 42 day texts. Day, week, month and year steps and mouse picks go
 * through MoveDays, which keeps these in step and repaints. Painting and hit testing use the same
 * grid measures, m_u and m_r, so a change to one has to be matched in the other. Keys act on
 * release, and a mouse pick closes the dialog when the button is let go.
 */
#include "foundation/naptpop.h"

#include "platform/guard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace karvo {

namespace {

// "MS Sans Serif" at size 6 is drawn by Windows with its smallest bitmap
// (character width 5, height 13); the layout is measured from those metrics
// so that it keeps its design pixels with the substitute font.
constexpr int kDesignCharWidth = 5;
// With these metrics m_u is 5 * 1.6 = 8 and m_r is 13 * 4 / 3 rounded to 17, so the dialog
// measures 21 * 8 + 8 = 176 by 8 * 17 + 2 = 138 pixels.
constexpr int kDesignCharHeight = 13;
constexpr int kFontPixelSize = 11;

const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

// 1 = Sunday ... 7 = Saturday; day 0 (1899-12-30) was a Saturday.
int DayOfWeek(TDateTime date)
{
    const long long day = static_cast<long long>(std::trunc(date));
    // Adding 7 before the second remainder keeps dates before day 1 in range, as % can be negative
    // in C++. Day 0 gives (-1 + 7) % 7 + 1 = 7, Saturday, and day 1 gives 1, Sunday.
    return int(((day - 1) % 7 + 7) % 7) + 1;
}

QFont CalendarFont(bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kFontPixelSize);
    font.setBold(bold);
    return font;
}

// Rectangles as the system draws them: right and bottom are exclusive.
QRect Span(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void RaisedEdges(QPainter& p, const QRect& r)
{
    p.setPen(Qt::black);
    // drawRect paints one pixel beyond the given width and height, hence the smaller rectangle.
    // The grey lines come after the white ones and take the corners they share.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    p.setPen(kGrey);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
}

} // namespace

TFormNaptTop::TFormNaptTop(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormNaptTop"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    m_u = int(std::lround(kDesignCharWidth * 1.6));
    m_r = int(std::lround(kDesignCharHeight * 4.0 / 3.0));
    setFixedSize(21 * m_u + 8, 8 * m_r + 2);
    move(5, 5);
    m_date = Today();
    Decode();
    BuildCells();
}

void TFormNaptTop::SetDate(TDateTime date)
{
    m_date = date;
    Decode();
    BuildCells();
}

void TFormNaptTop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormActivate(); });
}

void TFormNaptTop::FormActivate()
{
    // Forgets keys from an earlier showing, so that a stale press cannot pair with a new release.
    m_pressedKeys.clear();
    Decode();
    BuildCells();
    setFocus();
}

void TFormNaptTop::Decode()
{
    DecodeDate(m_date, m_year, m_month, m_day);
    // Cells are numbered from 1 by rows of seven, starting with Sunday. In a month that begins on
    // a Wednesday the first day is in cell 4 and the 15th in cell 4 + 15 - 1 = 18.
    m_firstDayCell = DayOfWeek(EncodeDate(m_year, m_month, 1));
    m_selectedCell = m_firstDayCell + m_day - 1;
}

void TFormNaptTop::BuildCells()
{
    const int length = DaysInMonth(m_year, m_month);
    // Six rows are enough for every month: 31 days starting on a Saturday end in cell 37. HoldsDay
    // recognises unused cells by the same two spaces, so both places must agree.
    for (int cell = 1; cell <= 42; ++cell) {
        const int day = cell - m_firstDayCell + 1;
        m_cells[size_t(cell - 1)] =
            day >= 1 && day <= length ? QStringLiteral("%1").arg(day, 2) : QStringLiteral("  ");
    }
}

bool TFormNaptTop::HoldsDay(int cell) const
{
    return cell >= 1 && cell <= 42 && m_cells[size_t(cell - 1)] != QStringLiteral("  ");
}

QString TFormNaptTop::HeaderText() const
{
    // Keeps the first eight characters, so "2024.03.15." shows as "2024.03.".
    return FormatDateTime(QStringLiteral("yyyy.mm.dd."), m_date).left(8);
}

QString TFormNaptTop::WeekdayHeading(int column)
{
    static const QString kHeadings[7] = {
        QStringLiteral("Va"), QStringLiteral("Hé"), QStringLiteral("Ke"), QStringLiteral("Sz"),
        QStringLiteral("Cs"), QStringLiteral("Pé"), QStringLiteral("Sz"),
    };
    return kHeadings[column];
}

QRect TFormNaptTop::CellRect(int cell) const
{
    // Cell 18 is in row 3, column 3 (columns count from 0), so its left edge is 4 + 24 * 3 = 76
    // and its top 4 * 17 + 2 = 70.
    const int row = (cell - 1) / 7 + 1;
    const int column = (cell - 1) % 7;
    return Span(4 + 3 * m_u * column, (row + 1) * m_r + 2, 4 + 3 * m_u * (column + 1),
                (row + 2) * m_r + 2);
}

QRect TFormNaptTop::GridRect() const
{
    return Span(4, 2 * m_r + 2, 21 * m_u + 4, 8 * m_r + 2);
}

QRect TFormNaptTop::PreviousArrowRect() const
{
    return Span(4, 2, 20, 18);
}

QRect TFormNaptTop::NextArrowRect() const
{
    return Span(21 * m_u - 12, 2, 21 * m_u + 4, 18);
}

int TFormNaptTop::HitCell(QPoint point) const
{
    const int left = 4, top = 2 * m_r + 2, right = 21 * m_u + 4, bottom = 8 * m_r + 2;
    const int x = point.x(), y = point.y();
    if (x <= left || x >= right || y <= top || y >= bottom)
        return 0;
    // Inverts the row formula of CellRect: y = 53 gives 51 / 17 - 1 = 2, the second row, whose top
    // is 53.
    const int row = int(std::trunc(double(y - 2) / m_r - 1));
    int column = 7;
    for (int c = 1; c <= 7; ++c) {
        // Both ends are included and the first match wins, so x = 28, on the line between two
        // columns, belongs to the left one.
        if (x >= left + 3 * m_u * (c - 1) && x <= left + 3 * m_u * c) {
            column = c;
            break;
        }
    }
    const int cell = 7 * (row - 1) + column;
    return cell >= 1 && cell <= 42 ? cell : 0;
}

void TFormNaptTop::MoveDays(int days)
{
    // The old month is kept because Decode overwrites it; the day texts change only when the month
    // or year does. Adding whole days leaves any time of day in m_date untouched.
    const int oldYear = m_year, oldMonth = m_month;
    m_date += days;
    Decode();
    if (m_month != oldMonth || m_year != oldYear)
        BuildCells();
    update();
}

void TFormNaptTop::PreviousMonth()
{
    // Goes back by the length of the month before, which keeps the day number if that month has
    // it: 15 March 2023 less 28 days is 15 February. January takes December of the previous year.
    MoveDays(-DaysInMonth(m_month == 1 ? m_year - 1 : m_year, m_month == 1 ? 12 : m_month - 1));
}

void TFormNaptTop::NextMonth()
{
    MoveDays(DaysInMonth(m_year, m_month));
}

// A year step keeps the month and the day; 29 February becomes 1 March in a
// common year.
void TFormNaptTop::MoveToYear(int year)
{
    int month = m_month, day = m_day;
    if (month == 2 && day == 29 && !IsLeapYear(year)) {
        month = 3;
        day = 1;
    }
    TDateTime target = 0;
    if (!TryEncodeDate(year, month, day, target))
        return; // beyond the calendar's years
    // target is a whole day, so the fraction is cut from m_date to get a whole number of days.
    MoveDays(int(target - std::trunc(m_date)));
}

void TFormNaptTop::PreviousYear()
{
    MoveToYear(m_year - 1);
}

void TFormNaptTop::NextYear()
{
    MoveToYear(m_year + 1);
}

void TFormNaptTop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int width = this->width();
    p.fillRect(rect(), kSilver);
    RaisedEdges(p, rect());

    // Year and month.
    p.setFont(CalendarFont(true));
    p.setPen(Qt::black);
    const QRect header = Span(20, 2, width - 20, m_r);
    p.fillRect(header, kSilver);
    p.drawText(header, Qt::AlignCenter | Qt::TextSingleLine, HeaderText());

    // Weekday headings and the line under them.
    for (int c = 0; c < 7; ++c) {
        const QRect column = Span(4 + 3 * m_u * c, m_r + 2, 4 + 3 * m_u * (c + 1), 2 * m_r + 2);
        p.drawText(column, Qt::AlignCenter | Qt::TextSingleLine, WeekdayHeading(c));
    }
    p.setPen(kGrey);
    p.drawLine(4, 2 * m_r - 1, 21 * m_u + 4, 2 * m_r - 1);
    p.setPen(Qt::white);
    p.drawLine(4, 2 * m_r, 21 * m_u + 4, 2 * m_r);

    // Days.
    p.setFont(CalendarFont(false));
    p.setPen(Qt::black);
    for (int cell = 1; cell <= 42; ++cell)
        p.drawText(CellRect(cell), Qt::AlignCenter | Qt::TextSingleLine, CellText(cell));

    // Month arrows.
    const QRect previous = PreviousArrowRect();
    const QRect next = NextArrowRect();
    RaisedEdges(p, previous);
    RaisedEdges(p, next);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const int pl = previous.left(), pt = previous.top();
    // QRect's right and bottom are the last pixels inside, so one is added to get back the
    // exclusive edges the arrow offsets count from.
    const int pr = previous.right() + 1, pb = previous.bottom() + 1;
    const QPoint left[3] = {{pr - 5, pt + 3}, {pr - 5, pb - 4}, {pl + 3, pt + 7}};
    p.drawPolygon(left, 3);
    const int nl = next.left(), nt = next.top();
    const int nr = next.right() + 1, nb = next.bottom() + 1;
    const QPoint right[3] = {{nl + 4, nt + 3}, {nl + 4, nb - 4}, {nr - 4, nt + 7}};
    p.drawPolygon(right, 3);
    p.setBrush(Qt::NoBrush);

    // The chosen day: bold in a sunken frame.
    if (m_selectedCell >= 1 && m_selectedCell <= 41 && HoldsDay(m_selectedCell)) {
        const QRect cell = CellRect(m_selectedCell);
        // Wipes the day number already drawn in plain type before the bold one goes over it. Grey
        // at the top and left with white at the bottom and right is the reverse of RaisedEdges,
        // which makes the cell look pressed in.
        p.fillRect(cell, kSilver);
        p.setPen(kGrey);
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topLeft(), cell.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.setPen(Qt::black);
        p.setFont(CalendarFont(true));
        p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, CellText(m_selectedCell));
    }
}

void TFormNaptTop::keyPressEvent(QKeyEvent* event)
{
    // The commands act on release; Enter and Esc must not close it here.
    if (!event->isAutoRepeat())
        m_pressedKeys.insert(event->key());
    event->accept();
}

void TFormNaptTop::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // A release without a press seen here is ignored, such as that of the Enter key that opened
    // the calendar.
    if (event->isAutoRepeat() || m_pressedKeys.erase(event->key()) == 0)
        return;
    RunGuarded([&] {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: accept(); break;
        case Qt::Key_Escape:
            // If the mouse button is still held, its later release must not accept a dialog that
            // Esc has just rejected.
            m_dragging = false;
            reject();
            break;
        case Qt::Key_PageUp: PreviousMonth(); break;
        case Qt::Key_PageDown: NextMonth(); break;
        case Qt::Key_End: PreviousYear(); break;
        case Qt::Key_Home: NextYear(); break;
        case Qt::Key_Left: MoveDays(-1); break;
        case Qt::Key_Right: MoveDays(1); break;
        case Qt::Key_Up: MoveDays(-7); break;
        case Qt::Key_Down: MoveDays(7); break;
        default: break;
        }
    });
}

void TFormNaptTop::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int left = 4, top = 2 * m_r + 2, right = 21 * m_u + 4, bottom = 8 * m_r + 2;
    if (point.x() < left || point.x() > right || point.y() < top || point.y() > bottom)
        return;
    m_dragging = true;
    const int cell = HitCell(point);
    // HitCell returns 0 on the border and HoldsDay refuses it, so a press there or on an empty
    // cell ends the drag at once and its release does not close the dialog.
    if (HoldsDay(cell))
        RunGuarded([&] { MoveDays(cell - m_selectedCell); });
    else
        m_dragging = false;
}

void TFormNaptTop::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int cell = HitCell(event->position().toPoint());
    // Over empty cells or outside the grid the last chosen day stays; the comparison avoids a
    // repaint for each small movement inside one cell.
    if (HoldsDay(cell) && cell != m_selectedCell)
        RunGuarded([&] { MoveDays(cell - m_selectedCell); });
}

void TFormNaptTop::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    RunGuarded([&] {
        // These zones are larger than the drawn arrow boxes, which span 4 to 20 and 156 to 172
        // across, so a click slightly beside an arrow still turns the month.
        if (point.y() <= 25) {
            if (point.x() <= 25)
                PreviousMonth();
            else if (point.x() >= 150)
                NextMonth();
        }
    });
    // Set only by a press on a day, so turning the month with an arrow leaves the dialog open.
    if (m_dragging) {
        m_dragging = false;
        accept();
    }
}

} // namespace karvo
