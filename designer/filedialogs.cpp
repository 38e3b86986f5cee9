/*
 * Runs a file dialog and a font dialog and reduces each outcome to a choice or a cancel.
 */
#include "designer/filedialogs.h"

#include <QFontDialog>

namespace karvo {

QString RunFileDialog(const FileDialogRequest& request)
{
    QString chosen;
    return ChooseFileName(request, chosen) ? chosen : QString();
}

bool RunFontDialog(QFont& font, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::DontUseNativeDialog);
    // On cancel the caller's font stays as it was.
    if (ok)
        font = chosen;
    return ok;
}

} // namespace karvo
