#pragma once

#include <QString>

#include <functional>

class QFont;
class QWidget;

namespace karvo {

// A common file dialog as the designer asks for one. The filter is written
// the system's way ("description|*.a;*.b|..."). The process's current folder
// is never changed.
struct FileDialogRequest {
    QString title;
    QString filter;
    QString defaultExtension;
    QString proposedName; // a file name or a folder (ending with "/")
    bool save = false;
    bool mustExist = false;
};

// The chosen path, or an empty text when cancelled.
using FileChooser = std::function<QString(const FileDialogRequest&)>;
QString RunFileDialog(const FileDialogRequest& request, QWidget* parent);
// "a|*.x;*.y|b|*.z" -> "a (*.x *.y);;b (*.z)".
QString QtFileFilter(const QString& filter);

// The font dialog: false when cancelled.
using FontChooser = std::function<bool(QFont& font)>;
bool RunFontDialog(QFont& font, QWidget* parent);

} // namespace karvo
