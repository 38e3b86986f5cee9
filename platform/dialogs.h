#pragma once

#include <QString>

#include <functional>

class QEvent;
class QFileDialog;
class QObject;
class QWidget;

namespace karvo {

enum class DialogIcon { None, Information, Warning, Error, Question };

// Buttons of a message box; combine with `|`.
enum DialogButton : int {
    NoButton = 0,
    OkButton = 0x1,
    CancelButton = 0x2,
    YesButton = 0x4,
    NoAnswerButton = 0x8,
    AbortButton = 0x10,
    RetryButton = 0x20,
    IgnoreButton = 0x40,
};

struct MessageBoxRequest {
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    int buttons = OkButton;
    DialogButton defaultButton = OkButton;
};

// The one place every modal message box and question ends in. In order:
// the in-process scripted answerer (tests), the answers file named by
// KARVO_DIALOG_ANSWERS, else a real Qt message box. Every box appends a line
// to the file named by KARVO_DIALOG_TRACE.
DialogButton ShowMessageBox(const MessageBoxRequest& request);

// The seam itself, for boxes that are forms of their own: the in-process
// answerer, then the answers file, else `show` runs (not while the program is
// ending: the box then gives its cancelling button); the box is traced.
DialogButton AnswerBox(const MessageBoxRequest& request, const std::function<DialogButton()>& show);

// Hands the keyboard back to the window that was active when a dialog
// opened, once the dialog closes (without a window manager nobody else
// does); the application passes every event through it.
void FollowDialogKeyboard(QObject* receiver, const QEvent* event);

// Centres `dialog` over `window` by the dialog's own size, halves truncated,
// as the system places its dialogs; our code does it, as there may be no
// window manager. Without a window the dialog keeps its place.
void CentreOver(QWidget* dialog, const QWidget* window);

using ScriptedAnswerer = std::function<DialogButton(const MessageBoxRequest&)>;
// Installs (or, with an empty function, removes) the in-process answerer.
void SetScriptedAnswerer(ScriptedAnswerer answerer);

// Appends "caption | text | answer" to the trace file, when one is named.
// Used by boxes that do not go through ShowMessageBox (timed messages).
void TraceDialog(const QString& caption, const QString& text, const QString& answer);

// The next answer of the KARVO_DIALOG_ANSWERS file, or NoButton when there is
// no file or its answers have run out.
DialogButton NextEnvironmentAnswer();

QString DialogButtonName(DialogButton button); // "ok", "yes", ...

// The one-line input box: a caption, a prompt and the proposed text in
// `value`. False when cancelled (`value` unchanged). The answerers decide as
// for a box with OK and Cancel; OK keeps the proposed text.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// The open and save dialogs for a file name.
enum class FileDialogMode { Open, Save };
struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString title;
    // The system's filter form: "description|patterns|description|patterns".
    QString filter;
    QString defaultExtension; // without the dot
    QString initialFolder;    // empty: the user's home folder
    QString fileName;         // proposed
};

// Asks for a file name; false when cancelled. In order: the in-process
// scripted chooser, the next line of the file named by KARVO_DIALOG_FILES
// (a name, or "cancel"), else Qt's own dialog, which never changes the
// current folder. A save dialog asks before it overwrites. Every dialog
// appends "title | proposed name | chosen name or cancel" to the trace.
bool ChooseFileName(const FileDialogRequest& request, QString& chosen);
using ScriptedFileChooser = std::function<bool(const FileDialogRequest&, QString&)>;
void SetScriptedFileChooser(ScriptedFileChooser chooser);

// Qt's name filters for the system's filter form.
QStringList NameFiltersOf(const QString& systemFilter);

// The one extension a Qt name filter names ("PDF dokumentum (*.pdf)" gives
// "pdf"); empty when it names several or a wildcard ("*.*").
QString ExtensionOfNameFilter(const QString& nameFilter);
// A name typed without extension in a save dialog gets the extension of the
// file type the user chose in it, and `defaultSuffix` while none was chosen
// or the chosen one names no single extension.
void FollowChosenFileType(QFileDialog& dialog, const QString& defaultSuffix);

} // namespace karvo
