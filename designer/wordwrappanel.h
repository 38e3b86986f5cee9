#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QMouseEvent;

namespace karvo {

// What a block panel does with the mouse; the sender is the panel, or the
// text label of a TWordwrapPanel (same coordinates, the label sits at 0,0).
struct BlockMouseHandlers {
    std::function<void(QWidget* sender, QMouseEvent* event)> down;
    std::function<void(QWidget* sender, QMouseEvent* event)> move;
    std::function<void(QWidget* sender, QMouseEvent* event)> up;
};

// A block as a plain panel: its caption drawn with its alignment.
class TBlockPanel : public QFrame {
    Q_OBJECT
public:
    explicit TBlockPanel(QWidget* parent = nullptr);

    QString Caption;
    Qt::Alignment Alignment = Qt::AlignCenter;
    int Tag = 0;
    bool ShowHint = false; // word wrap of the block's text

    void SetMouseHandlers(BlockMouseHandlers handlers) { m_handlers = std::move(handlers); }
    const BlockMouseHandlers& MouseHandlers() const { return m_handlers; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BlockMouseHandlers m_handlers;
};

// A section: a white panel whose mouse events go to the designer's section
// handlers.
class TSectionPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSectionPanel(QWidget* parent = nullptr) : QFrame(parent) {}
    void SetMouseHandlers(BlockMouseHandlers handlers) { m_handlers = std::move(handlers); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BlockMouseHandlers m_handlers;
};

// The block read from a file: its text shown by a label that wraps when the
// block's ShowHint is set. The label takes the panel's Tag and mouse handlers
// at the first paint, so clicks on the text reach the block's handlers.
class TWordwrapPanel : public TBlockPanel {
    Q_OBJECT
public:
    explicit TWordwrapPanel(QWidget* parent = nullptr);

    QLabel* L;
    int LabelTag() const { return m_labelTag; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_labelTag = -1;
    BlockMouseHandlers m_labelHandlers;
};

} // namespace karvo
