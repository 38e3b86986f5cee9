#include "designer/wordwrappanel.h"

#include "designer/templatemodel.h"
#include "platform/guard.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace karvo {

namespace {

void Call(const std::function<void(QWidget*, QMouseEvent*)>& handler, QWidget* sender,
          QMouseEvent* event)
{
    // Calling an empty std::function would throw, so an unset handler is skipped.
    if (handler)
        RunGuarded([&] { handler(sender, event); });
}

} // namespace

TBlockPanel::TBlockPanel(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
}

void TBlockPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    // The line end a confirmed text dialog leaves after the text is no line
    // of its own (it would push the text up and cut its accents).
    painter.drawText(contentsRect(), static_cast<int>(Alignment | Qt::AlignVCenter), CaptionToLines(Caption));
}

void TBlockPanel::mousePressEvent(QMouseEvent* event)
{
    // QFrame's own handler is not called, so the event stays accepted unless the handler ignores
    // it, and does not travel on to the parent widget.
    Call(m_handlers.down, this, event);
}

void TBlockPanel::mouseMoveEvent(QMouseEvent* event)
{
    Call(m_handlers.move, this, event);
}

void TBlockPanel::mouseReleaseEvent(QMouseEvent* event)
{
    Call(m_handlers.up, this, event);
}

void TSectionPanel::mousePressEvent(QMouseEvent* event)
{
    Call(m_handlers.down, this, event);
}

void TSectionPanel::mouseMoveEvent(QMouseEvent* event)
{
    Call(m_handlers.move, this, event);
}

void TSectionPanel::mouseReleaseEvent(QMouseEvent* event)
{
    Call(m_handlers.up, this, event);
}

TWordwrapPanel::TWordwrapPanel(QWidget* parent) : TBlockPanel(parent)
{
    QFont own(QStringLiteral("MS Sans Serif"));
    own.setPointSize(8);
    setFont(own); // its own font, not its section's
    L = new QLabel(this);
    L->setObjectName(QString());
    L->setTextFormat(Qt::PlainText);
    L->setWordWrap(true);
    L->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L->setGeometry(0, 0, width(), height());
    L->setText(Caption);
    L->installEventFilter(this);
}

void TWordwrapPanel::paintEvent(QPaintEvent* event)
{
    L->setGeometry(0, 0, width(), height());
    const QString shown = CaptionToLines(Caption);
    if (L->text() != shown)
        L->setText(shown);
    L->setWordWrap(ShowHint);
    if (m_labelTag == -1) {
        m_labelTag = Tag;
        m_labelHandlers = MouseHandlers();
    }
    // The label shows the text; the panel draws only its frame, and the
    // label stays transparent so the panel is painted (and so synchronised)
    // whenever it shows.
    QFrame::paintEvent(event);
}

bool TWordwrapPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == L && m_labelTag != -1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The sender is the label, not the panel. As L starts at 0, 0, positions in it equal
            // positions in the panel.
            Call(m_labelHandlers.down, L, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            Call(m_labelHandlers.move, L, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            Call(m_labelHandlers.up, L, static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return TBlockPanel::eventFilter(watched, event);
}

} // namespace karvo
