#pragma once

#include "platform/editmask.h"
#include "platform/pascaldate.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QSize>

namespace karvo {

class TdateEdit;

inline const QString kInvalidDateText = QStringLiteral("Érvénytelen dátum!");

// The calendar button inside the right end of a date field; a click drops
// the calendar down below the field (above it near the screen's bottom).
class TdateButton : public QPushButton {
    Q_OBJECT
public:
    explicit TdateButton(TdateEdit* edit);
    void Click();

signals:
    void OnClick();

private:
    TdateEdit* m_edit;
};

// The date field: a masked edit "!9999/99/99;1;_" that shows a date as
// "2024.05.17", with a calendar button (also opened by the Down arrow).
// Leaving an empty field sets 1900.01.01; a text that is no date beeps and
// keeps the focus.
class TdateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TdateEdit(QWidget* parent = nullptr);

    TDateTime Value() const { return m_value; }
    void SetValue(TDateTime value);
    // The text as the system sees it: literals kept, blanks where nothing was
    // typed ("    .  .  " when empty).
    QString Text() const;
    void SetText(const QString& text);

    // The field's date for a store or a query, taken as leaving the field
    // takes it. A text that is no date ("2026.02.30", "2026.1") is refused
    // as leaving refuses it, with the error box kInvalidDateText besides;
    // false then, and the caller stores and queries nothing.
    bool CheckDate();

    TdateButton* Button() const { return m_button; }
    bool Editing() const { return m_editing; }

signals:
    void OnEnter();
    void OnExit(); // only after a text that converted

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool ConvertOnLeaving();

    EditMask m_mask;
    TDateTime m_value = 0;
    TdateButton* m_button = nullptr;
    bool m_editing = false;
    int m_dropDownKey = Qt::Key_Down;
};

// Where the calendar opens for a field whose client area is `field` on the
// screen `screen` (both in screen coordinates): below the field, above it
// where the screen ends below, moved left where the screen ends right.
QPoint CalendarPosition(const QRect& field, const QSize& calendar, const QRect& screen);

} // namespace karvo
