/*
 * Sets up a dialog without the key hook; colours wait for FormCreate, since this constructor runs
 * before a derived class has made its controls.
 */
#include "foundation/sbldialog.h"

#include "foundation/atmeretez.h"

namespace karvo {

TfrmSblDialog::TfrmSblDialog(QWidget* parent) : TfrmSblNormal(parent, KeyHook::None)
{
    setObjectName(QStringLiteral("frmSblDialog"));
    setWindowTitle(QStringLiteral("frmSblDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
}

void TfrmSblDialog::FormCreate() { SetupFormOwnColours(this); }

} // namespace karvo
