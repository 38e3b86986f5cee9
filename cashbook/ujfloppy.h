#pragma once

#include "foundation/sbldialog.h"

class QListWidget;
class QPushButton;

namespace karvo {

// "Floppy Lemez": the folders and files of a floppy drive's folder, for
// making room on a full disk or inserting another one.
class TFormUjfloppy : public TfrmSblDialog {
public:
    explicit TFormUjfloppy(QWidget* parent = nullptr);

    // Points the folder list to the drive's folder.
    void SetDriveFolder(const QString& folder);
    // The folder the file list shows.
    QString SelectedFolder() const;

    QListWidget* DirectoryListBox1;
    QListWidget* FileListBox1;
    QPushButton* BtnDel;
    QPushButton* BtnDirdel;
    QPushButton* bbnUjLemez;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    void BtnDelClick();
    void BtnDirdelClick();
    void bbnUjLemezClick();

private:
    void ReadFiles();

    QString m_root;
};

// Opens the dialog on drive `letter` ("A" or "B") and returns its modal
// result; a drive without a folder is an error (KarvoError).
int ShowFloppyDialog(QChar letter, QWidget* parent = nullptr);

} // namespace karvo
