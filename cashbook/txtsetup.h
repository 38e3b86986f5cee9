#pragma once

// The editor of the code-list files: the file's lines in a text box, the
// hints of the list above them; "&Rendben" tidies the lines.

#include "foundation/sbldialog.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace karvo {

struct CodeListFile;

class TFormTXTSetup : public TfrmSblDialog {
public:
    explicit TFormTXTSetup(QWidget* parent = nullptr);
    ~TFormTXTSetup() override;

    // The three hint lines under the fixed ones.
    void SetHints(const QStringList& hints);
    void SetLines(const QStringList& lines);
    QStringList Lines() const;
    // Code and name brought to their columns by "&Rendben".
    bool Aligned = false;

    void bbnOkClick();

    QLabel* Label[6] = {};
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegse = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The editor of the run: created once, kept, centred over `mainWindow`.
TFormTXTSetup* PrepareCodeListEditor(QWidget* mainWindow);

// Edits one code-list file: loads it (a missing file raises its error),
// shows the editor and, when it ends with "&Rendben", saves the lines.
// True when the file was saved.
bool EditCodeList(const CodeListFile& list, QWidget* mainWindow);

} // namespace karvo
