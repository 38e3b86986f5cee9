/*
 * Makes a form an MDI child and ties it to its child window: closing the form marks it for
 * deletion, and its destruction closes the window around it.
 */
#include "foundation/sblmdichild.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace karvo {

TfrmSblMdiChild::TfrmSblMdiChild(QWidget* parent) : TfrmSblNormal(parent, KeyHook::None)
{
    // The base got KeyHook::None because FormCreate installs the hook itself; asking for it there
    // too would install it twice.
    setObjectName(QStringLiteral("frmSblMdiChild"));
    FormCreate();
}

void TfrmSblMdiChild::FormCreate() { formCreate(); }

void TfrmSblMdiChild::FormClose() { setAttribute(Qt::WA_DeleteOnClose); }

void TfrmSblMdiChild::closeEvent(QCloseEvent* event)
{
    FormClose();
    TfrmSblNormal::closeEvent(event);
}

QMdiSubWindow* TfrmSblMdiChild::ShowInMdiArea(QMdiArea* area, bool maximised)
{
    QMdiSubWindow* window = area->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The form freeing itself takes its child window along.
    connect(this, &QObject::destroyed, window, [window] { window->close(); });
    if (maximised) {
        window->showMaximized();
        return window;
    }
    // A maximised work form below keeps its state.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    // The size must be settled before the move, as centring uses it: 600 wide in an 800 viewport
    // gives x = 100, and a wider window stays at 0.
    window->adjustSize();
    window->move(std::max(0, (area->viewport()->width() - window->width()) / 2),
                 std::max(0, (area->viewport()->height() - window->height()) / 2));
    window->show();
    area->setActiveSubWindow(window);
    return window;
}

} // namespace karvo
