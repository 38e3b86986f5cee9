#pragma once

#include "platform/pascaldate.h"

#include <QDialog>
#include <QRect>
#include <QString>

#include <array>
#include <set>

namespace karvo {

// The drop-down calendar of the date fields: a borderless window that draws
// one month as 42 day cells and is driven by keys (on release) and the mouse.
// Accepted means the chosen date is taken.
class TFormNaptTop : public QDialog {
    Q_OBJECT
public:
    explicit TFormNaptTop(QWidget* owner);

    TDateTime Date() const { return m_date; }
    void SetDate(TDateTime date);

    int SelectedCell() const { return m_selectedCell; }     // 1 to 42
    const QString& CellText(int cell) const { return m_cells[size_t(cell - 1)]; }
    QString HeaderText() const;
    static QString WeekdayHeading(int column);               // 0 = Sunday

    int ColumnUnit() const { return m_u; }
    int RowHeight() const { return m_r; }
    QRect CellRect(int cell) const;
    QRect GridRect() const;
    QRect PreviousArrowRect() const;
    QRect NextArrowRect() const;
    // The day cell under a point of the grid, 0 for none.
    int HitCell(QPoint point) const;

    void MoveDays(int days);
    void PreviousMonth();
    void NextMonth();
    void PreviousYear();
    void NextYear();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormActivate();
    void Decode();
    void BuildCells();
    void MoveToYear(int year);
    bool HoldsDay(int cell) const;

    TDateTime m_date = 0;
    int m_year = 0, m_month = 0, m_day = 0;
    int m_firstDayCell = 1;
    int m_selectedCell = 0;
    std::array<QString, 42> m_cells;
    bool m_dragging = false;
    int m_u = 8;
    int m_r = 17;
    // Keys pressed while the calendar had the focus; the release of a key
    // pressed elsewhere (the one that opened it) is no command.
    std::set<int> m_pressedKeys;
};

} // namespace karvo
