#include "foundation/sblmdichild.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace karvo {

TfrmSblMdiChild::TfrmSblMdiChild(QWidget* parent) : TfrmSblNormal(parent, KeyHook::None)
{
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

QMdiSubWindow* TfrmSblMdiChild::ShowInMdiArea(QMdiArea* area)
{
    QMdiSubWindow* window = area->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The form freeing itself takes its child window along.
    connect(this, &QObject::destroyed, window, [window] { window->close(); });
    window->showMaximized();
    return window;
}

} // namespace karvo
