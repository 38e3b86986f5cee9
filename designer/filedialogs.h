#pragma once

#include "platform/dialogs.h"

#include <QString>

#include <functional>

class QFont;
class QWidget;

namespace karvo {

// The file dialog the designer's commands ask: the chosen path, or an empty
// text when cancelled. By default the platform's file dialog.
using FileChooser = std::function<QString(const FileDialogRequest&)>;
QString RunFileDialog(const FileDialogRequest& request);

// The font dialog: false when cancelled.
using FontChooser = std::function<bool(QFont& font)>;
bool RunFontDialog(QFont& font, QWidget* parent);

} // namespace karvo
