#include "foundation/dateedit.h"

#include "foundation/naptpop.h"
#include "foundation/uzeno.h"
#include "platform/focusmove.h"
#include "platform/guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace karvo {

namespace {

const QString kDateMask = QStringLiteral("!9999/99/99;1;_");

// A small sheet of a calendar.
QIcon CalendarPicture()
{
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(0, 0, 12, 12, Qt::white);
    p.fillRect(0, 0, 12, 3, QColor(128, 0, 0));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 11, 11);
    for (int y = 5; y <= 9; y += 2) {
        for (int x = 2; x <= 9; x += 2)
            p.drawPoint(x, y);
    }
    return QIcon(picture);
}

} // namespace

QPoint CalendarPosition(const QRect& field, const QSize& calendar, const QRect& screen)
{
    // Screen edges as exclusive coordinates, so a screen right of the first
    // one is measured from its own left edge.
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int fieldBottom = field.top() + field.height();
    int left = field.left() + 1;
    // On a screen 1024 wide, a field at 900 and a calendar 200 wide would reach 1102 with the
    // margin, so left becomes 823.
    if (screenRight < left + calendar.width() + 1)
        left = screenRight - calendar.width() - 1;
    int top = fieldBottom + 1;
    // On a screen 768 high, a field from 700 to 721 and a calendar 180 high would need 902, so the
    // calendar opens at 520, ending at the field's top.
    if (screenBottom < fieldBottom + calendar.height() + 1)
        top = field.top() - calendar.height();
    return {left, top};
}

TdateButton::TdateButton(TdateEdit* edit)
    : QPushButton(edit)
    , m_edit(edit)
{
    // Without this a click would take the focus from the field and start its conversion on
    // leaving.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setIcon(CalendarPicture());
    // A child widget otherwise inherits the text cursor of the line edit.
    setCursor(Qt::ArrowCursor);
    connect(this, &QPushButton::clicked, this, Guarded([this] { Click(); }));
}

void TdateButton::Click()
{
    {
        TFormNaptTop calendar(m_edit);
        const QRect client(m_edit->mapToGlobal(QPoint(0, 0)), m_edit->size());
        QScreen* screen = m_edit->screen();
        const QRect screenArea = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        calendar.move(CalendarPosition(client, calendar.size(), screenArea));
        // Starts from the stored value, not from text typed since the last conversion.
        calendar.SetDate(m_edit->Value());
        if (calendar.exec() == QDialog::Accepted)
            m_edit->SetValue(calendar.Date());
    }
    // Emitted whether or not a date was chosen, after the calendar has been destroyed.
    emit OnClick();
}

TdateEdit::TdateEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_mask(ParseEditMask(kDateMask))
{
    // The process's short date format is fixed at start ("yyyy/mm/dd" with
    // "." as date separator), which is what the mask shows.
    ApplyEditMask(*this, m_mask);
    // The event handlers below use m_button without a null test, so it has to exist before the
    // field receives events.
    m_button = new TdateButton(this);
    connect(this, &QLineEdit::textChanged, m_button, [this] { m_button->update(); });
    resize(121, 21);
}

void TdateEdit::SetValue(TDateTime value)
{
    // Stored first, so the value changes even when DateToStr raises and the text stays.
    m_value = value;
    try {
        SetMaskedText(*this, m_mask, DateToStr(value));
    } catch (...) {
        // A value without a date text keeps the text it had.
    }
}

QString TdateEdit::Text() const
{
    return MaskedText(*this, m_mask);
}

void TdateEdit::SetText(const QString& text)
{
    SetMaskedText(*this, m_mask, text);
}

void TdateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    // Keeps the text from running under the square button: in a field 121 by 21 the button starts
    // at 100.
    setTextMargins(0, 0, side, 0);
}

void TdateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == m_dropDownKey)
        m_button->click();
    QLineEdit::keyPressEvent(event);
    m_button->update();
}

void TdateEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    m_button->update();
}

void TdateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_button->update();
    if (m_editing)
        return;
    m_editing = true;
    // Entered by keyboard or by the form, the whole date is selected, so a
    // date typed in any of its short forms replaces it rather than
    // overwriting the filled date place by place ("26.12.31" over
    // 2027.01.03 would become 2627.12.31). A click places the cursor.
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
    emit OnEnter();
}

void TdateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_editing || !FocusMovesWithinWindow(*event))
        return;
    bool converted = false;
    RunGuarded([&] { converted = ConvertOnLeaving(); });
    // m_editing stays set after a refusal, so the returning focus does not emit a second OnEnter.
    if (!converted)
        return;
    m_editing = false;
    emit OnExit();
}

bool TdateEdit::CheckDate()
{
    if (ConvertOnLeaving())
        return true;
    MessageBoxKind(kInvalidDateText, kMsgError);
    // ConvertOnLeaving has already asked for the focus, but the message box came after that.
    setFocus(Qt::OtherFocusReason);
    return false;
}

bool TdateEdit::ConvertOnLeaving()
{
    const QString text = Text();
    bool onlySeparators = true;
    for (const QChar c : text) {
        // Blanks and points are all an untouched mask yields, so such a text counts as empty
        // rather than wrong.
        if (c != u' ' && c != u'.')
            onlySeparators = false;
    }
    if (onlySeparators) {
        SetValue(EncodeDate(1900, 1, 1));
        return true;
    }
    TDateTime date = 0;
    if (!TryStrToDate(text.left(10), date)) {
        QApplication::beep();
        // The focus comes back at once, so the control it was going to sees
        // neither entering nor leaving.
        setFocus(Qt::OtherFocusReason);
        return false;
    }
    SetValue(date);
    return true;
}

} // namespace karvo
