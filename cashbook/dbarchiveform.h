#pragma once

#include "cashbook/filesplitter.h"
#include "dbaccess/unisqltable.h"
#include "foundation/sbldialog.h"
#include "platform/dbgrid.h"
#include "platform/dialogs.h"
#include "platform/zip.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace karvo {

// What the backup and the restore dialog share: the server's data folder and
// thread list, the two description lists, the stage labels with their ticks,
// the zip component and its messages, the work folder of the company, and
// the way a stage's failure is reported and ends the dialog.
class TFormDbArchive : public TfrmSblDialog {
public:
    struct StageSpec {
        QString labelName;
        QString caption;
        QString imageName;
    };
    struct Layout {
        QString processCaption;  // above the thread list
        QString processGridName; // DBGrid1 / DBGProcess
        QString list1Caption;
        QString list2Caption;
        QString zipNameLabel;    // Lbzipnev / LbZipnev
        std::vector<StageSpec> stages; // top to bottom
        QStringList harmlessMarkers; // zip messages that are no error
        int helpContext = 0;
    };

    TFormDbArchive(QWidget* parent, const Layout& layout);
    ~TFormDbArchive() override;

    QLineEdit* EditAB;
    QLabel* LBNET;
    DBGrid* ProcessGrid;
    QPushButton* BitBtn1;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QLabel* ZipNameLabel;
    std::vector<QLabel*> StageLabels;
    std::vector<QLabel*> StageImages;
    QLabel* lbProgress;
    QLabel* LBZIPmsg;
    QPushButton* BtnOK;
    QPushButton* BtnMegsem;
    QTimer Timer1;

    TUniSQLQuery QProcess;
    DataSource DsProcess{&QProcess};
    TUniSQLQuery QTables;
    TUniSQLQuery QUnLock;
    TUniSQLQuery QDBPath;
    ZipComponent ZipMaster1;
    TFileSplitter FileSplitter1;

    TUniSQLDatabase* Connection = nullptr;
    QString ProposedName;
    QString WorkFolder;      // ends with "/"
    QString InfoFileName;    // the description file beside the chosen name
    bool ZipError = false;

    // The folder for the company's scratch files: the program folder,
    // "work" and the database name.
    static QString WorkFolderFor(const QString& programFolder, const QString& databaseName);
    // The chosen name with the extension of its file-name part replaced by ".txt".
    static QString DescriptionFileName(const QString& chosenName);

    void SetDescriptionLines(QListWidget* list, const QStringList& lines);
    QStringList DescriptionLines(const QListWidget* list) const;

protected:
    // Runs once, just after the dialog is first shown.
    virtual void Prepare() = 0;

    // The preparation steps shared by both dialogs: the work folder, the old
    // scratch files, the connection and the data folder. False when one
    // failed (it is reported and the dialog closes a second later).
    bool PrepareCommon();
    // Runs one preparation step under its error text.
    bool PreparationStep(const QString& errorText, const std::function<void()>& step);
    // Under `errorText`: opens the thread list and asks for the archive's
    // name, proposing ProposedName. Returns the name chosen (`chosen`, as
    // typed) and its path with a drive letter mapped; empty when cancelled
    // or refused, and then the dialog closes a second later.
    QString AskArchiveName(FileDialogMode mode, const QString& title, const QString& filter,
                           const QString& errorText, QString& chosen);
    // A dialog that is closing starts no work in its last second.
    void CloseSoon()
    {
        BtnOK->setEnabled(false);
        Timer1.start();
    }

    void StageStarted(int index);
    void StageDone(int index);
    // The stage's text in an OK box, then the dialog closes.
    void Abort(const QString& caption);
    // Runs the steps of "&Start"; an exception ends them as Abort("FIGYELEM").
    void RunGuardedStages(const std::function<void()>& stages);
    void SetStage(const QString& errorText) { m_stage = errorText; }
    const QString& Stage() const { return m_stage; }

    void Hourglass(bool on);
    // Takes back every hourglass this dialog set.
    void NormalCursor();
    void OpenProcessList();
    void CloseTables();
    void ZipMessage(int code, const QString& text);
    // "show tables" of the company database.
    void ListTables();
    void UnlockTables();

    void showEvent(QShowEvent* event) override;

private:
    void ReadDataFolder();

    Layout m_layout;
    QString m_stage;
    bool m_prepared = false;
    int m_hourglass = 0;
};

// Copies `from` over `to` through a temporary file renamed at the end, so
// `to` is either the whole copy or as it was. False when it failed.
// `ownerOnly`: the copy is readable by its owner alone (a work copy of a backup).
bool CopyFileReplacing(const QString& from, const QString& to, bool ownerOnly = false);

// Lines of a text file read with the text-file driver (empty when missing).
QStringList ReadDescription(const QString& fileName);

} // namespace karvo
