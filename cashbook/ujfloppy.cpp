/*
 * Shows the folders of a drive's folder beside the files of the selected one, and deletes files or
 * folders there. ShowFloppyDialog resolves the drive letter to a folder and hands it over through
 * SetDriveFolder before the dialog runs. From then on each refill of the folder list goes through
 * bbnUjLemezClick, which selects the drive's folder again, and the file list follows the selected
 * row through ReadFiles.
 */
#include "cashbook/ujfloppy.h"

#include "cashbook/floppydrives.h"
#include "foundation/formuzeno.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace karvo {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, 120, 25);
    return button;
}

QListWidget* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(left, top, width, height);
    return list;
}

} // namespace

TFormUjfloppy::TFormUjfloppy(QWidget* parent) : TfrmSblDialog(parent)
{
    setObjectName(QStringLiteral("FormUjfloppy"));
    setWindowTitle(QStringLiteral("Floppy Lemez"));
    DirectoryListBox1 = MakeList(this, "DirectoryListBox1", 8, 8, 200, 200);
    FileListBox1 = MakeList(this, "FileListBox1", 216, 8, 196, 200);
    BtnDel = MakeButton(this, "BtnDel", QStringLiteral("&Törlés"), 8, 218);
    BtnDirdel = MakeButton(this, "BtnDirdel", QStringLiteral("Kö&nyvtár törlése"), 136, 218);
    bbnUjLemez = MakeButton(this, "bbnUjLemez", QStringLiteral("Új lemez"), 264, 218);
    BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("Mehet"), 8, 248);
    BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("&Kilépés"), 136, 248);
    setFixedSize(420, 282);
    SetButtonModalResult(BitBtn1, mrOk);
    SetButtonModalResult(BitBtn2, mrCancel);
    SetCancelButton(BitBtn2, true);
    // Moving through the folders refreshes the files by this signal; a refill of the folder list
    // blocks it and calls ReadFiles itself.
    connect(DirectoryListBox1, &QListWidget::currentRowChanged, this, Guarded([this] { ReadFiles(); }));
    connect(BtnDel, &QPushButton::clicked, this, Guarded([this] { BtnDelClick(); }));
    connect(BtnDirdel, &QPushButton::clicked, this, Guarded([this] { BtnDirdelClick(); }));
    connect(bbnUjLemez, &QPushButton::clicked, this, Guarded([this] { bbnUjLemezClick(); }));
    FormCreate();
}

void TFormUjfloppy::SetDriveFolder(const QString& folder)
{
    m_root = folder;
    bbnUjLemezClick();
}

QString TFormUjfloppy::SelectedFolder() const
{
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    // The full path is kept in the item's data because the shown text of a subfolder is indented
    // by two blanks and could not serve as a path. Without a current row the drive's folder stands
    // in.
    return item ? item->data(Qt::UserRole).toString() : m_root;
}

void TFormUjfloppy::bbnUjLemezClick()
{
    // The drive's folder first, then the folders in it.
    const QSignalBlocker blocker(DirectoryListBox1);
    // Clearing and filling move the current row, which would read the files of half-built lists if
    // signals were not blocked here.
    DirectoryListBox1->clear();
    auto* root = new QListWidgetItem(m_root, DirectoryListBox1);
    root->setData(Qt::UserRole, m_root);
    for (const QString& name : QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto* item = new QListWidgetItem(QStringLiteral("  ") + name, DirectoryListBox1);
        item->setData(Qt::UserRole, QDir(m_root).filePath(name));
    }
    // Row 0 is the drive's folder, which BtnDirdelClick relies on.
    DirectoryListBox1->setCurrentRow(0);
    ReadFiles();
}

void TFormUjfloppy::ReadFiles()
{
    FileListBox1->clear();
    // Hidden files are listed too: they take up room and keep a folder from being removed.
    FileListBox1->addItems(QDir(SelectedFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name));
}

void TFormUjfloppy::BtnDelClick()
{
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (!item)
        return;
    if (!QFile::remove(QDir(SelectedFolder()).filePath(item->text())))
        ShowMessageForm(QStringLiteral("nem sikerült a törlés!"), QString());
    // Runs after a failed deletion as well, so the lists show what is on the disk now; the
    // selection returns to the drive's folder even if the file was in a subfolder.
    bbnUjLemezClick();
}

void TFormUjfloppy::BtnDirdelClick()
{
    // Row 0, the drive's own folder, is never removed, and -1 means no row is selected.
    if (DirectoryListBox1->currentRow() <= 0)
        return;
    // rmdir removes only an empty folder, so the files in it have to be deleted first.
    if (!QDir().rmdir(SelectedFolder()))
        ShowMessageForm(QStringLiteral("Nem sikerült a törlés"), QString());
    // Ends the dialog with mrOk after either outcome, the same result as the "Mehet" button gives.
    SetFormModalResult(this, mrOk);
    done(mrOk);
}

int ShowFloppyDialog(QChar letter, QWidget* parent)
{
    // "b" and "B" give drive 2; every other letter gives drive 1.
    const int drive = letter.toUpper() == u'B' ? 2 : 1;
    const QString folder = FloppyFolder(drive);
    if (folder.isEmpty())
        MapFloppyPath(QString(letter) + u':'); // raises the missing drive's error
    auto dialog = std::make_unique<TFormUjfloppy>(parent);
    dialog->SetDriveFolder(folder);
    return dialog->exec();
}

} // namespace karvo
