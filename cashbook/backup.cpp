#include "cashbook/backup.h"

#include "cashbook/floppydrives.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "cashbook/ujfloppy.h"
#include "dbaccess/sqldump.h"
#include "dbaccess/sqltext.h"
#include "foundation/atmeretez.h"
#include "foundation/formuzeno.h"
#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFile>

#include <memory>

namespace karvo {

namespace {

// Pairs of caption and pattern, separated by bars; the first pair shows both archive kinds.
const QString kFilter = QStringLiteral("Mentések (*.zip;*.spl)|*.zip;*.spl|spl fájlok (*.spl)|*.spl|zip fájlok (*.zip)|*.zip");

TFormDbArchive::Layout BackupLayout()
{
    TFormDbArchive::Layout layout;
    layout.processCaption = QStringLiteral("Aktiv folyamatok:");
    layout.processGridName = QStringLiteral("DBGrid1");
    layout.list1Caption = QStringLiteral("Adatbázis:");
    layout.list2Caption = QStringLiteral("Mentő fájl jelenlegi tartalma:");
    layout.zipNameLabel = QStringLiteral("Lbzipnev");
    layout.stages = {{QStringLiteral("LBelo"), QStringLiteral("Előkészités"), QStringLiteral("Image1")},
                     {QStringLiteral("LBcompress"), QStringLiteral("Tömörités -> work.zip"), QStringLiteral("Image3")},
                     {QStringLiteral("LBunlock"), QStringLiteral("Táblák felszabadítása"), QStringLiteral("Image4")},
                     {QStringLiteral("LBcopy"), QStringLiteral("Tömöritett fájl másolása"), QStringLiteral("Image5")}};
    layout.harmlessMarkers = {QStringLiteral("hozzáadva:"), QStringLiteral("Ellenőrizve:"), QStringLiteral("Nincs hiba")};
    layout.helpContext = 5010;
    return layout;
}

// "Lock tables" and a line per table, the last one ending the statement.
QString LockStatement(const QStringList& tables)
{
    // Without a table the result would be a bare "Lock tables", which is no valid statement.
    if (tables.isEmpty())
        throw KarvoError(QStringLiteral("no tables"));
    QStringList lines{QStringLiteral("Lock tables")};
    // Two tables a and b give three lines: "Lock tables", then a with " read," and b with "
    // read;", both names quoted.
    for (qsizetype i = 0; i < tables.size(); ++i)
        lines << SqlQuotedIdentifier(tables[i]) + (i + 1 < tables.size() ? QStringLiteral(" read,") : QStringLiteral(" read;"));
    return lines.join(u'\n');
}

} // namespace

TFormBackup::TFormBackup(QWidget* parent) : TFormDbArchive(parent, BackupLayout())
{
    setObjectName(QStringLiteral("FormBackup"));
    setWindowTitle(QStringLiteral("Adatbázis mentés"));
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { BtnOKClick(); }));
    FormCreate();
}

// Leaves early with ChosenName empty when the operator picks no target. Otherwise the description
// already lying beside the chosen archive is copied to the work folder and shown, so the operator
// sees what the backup would replace.
void TFormBackup::Prepare()
{
    if (!PrepareCommon())
        return;
    QString chosen;
    ChosenName = AskArchiveName(FileDialogMode::Save, QStringLiteral("Mentés"), kFilter,
                                QStringLiteral("Hiba az adatbázis könyvtár lekérdezése közben"), chosen);
    if (ChosenName.isEmpty())
        return;
    ListBox2->clear();
    // Zero means no floppy drive; RunStages later chooses between a plain copy and splitting by
    // this value.
    FloppyDrive = FloppyDriveOf(chosen);
    Hourglass(true);
    ZipNameLabel->setText(chosen);
    InfoFileName = DescriptionFileName(ChosenName);
    const QString workInfo = WorkFolder + QStringLiteral("zipinfo.txt");
    if (FileExistsResolved(InfoFileName))
        CopyFileReplacing(InfoFileName, workInfo);
    SetDescriptionLines(ListBox2, ReadDescription(workInfo));
    Hourglass(false);
    LBZIPmsg->clear();
}

void TFormBackup::BtnOKClick()
{
    // Disabled before the work starts, so a second click cannot start another run over the same
    // work files.
    BtnOK->setEnabled(false);
    RunGuardedStages([this] { RunStages(); });
}

void TFormBackup::RunStages()
{
    const QString dump = WorkFolder + QStringLiteral("dbment.sql");
    const QString archive = WorkFolder + QStringLiteral("work.zip");
    StageStarted(0);
    Hourglass(true);
    SaveStringsToFile(DescriptionLines(ListBox1), WorkFolder + QStringLiteral("zipinfo.txt"));

    SetStage(QStringLiteral("Hiba a tábla nevek lekérdezése közben"));
    ListTables();
    QStringList tables;
    for (QTables.First(); !QTables.Eof(); QTables.Next())
        tables << QTables.Fields(0).AsString();
    StageDone(0);

    SetStage(QStringLiteral("Hiba a táblák zárolása közben"));
    bool dumped = false;
    {
        // Other programs can read but not write while the dump runs; the
        // lock goes on the same connection, so no dataset loses its handle.
        TableLock lock(*Connection, LockStatement(tables));
        dumped = SqlDump(*Connection, dump,
                         [this](const QString& text) {
                             lbProgress->setText(text);
                             QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                         },
                         ProgramDir, kToolIdleTimeoutMs,
                         // Other stations wait for the locks, not for the operator.
                         [](const QString& text) { TellAfterUnlock([text] { ShowPlainMessage(text); }); });
        lbProgress->clear();
        QProcess.Close();
        lock.Release();
    }
    if (!dumped) {
        Abort(QStringLiteral("FIGYELEM"));
        return;
    }
    ZipError = false;

    SetStage(QStringLiteral("Hiba a tömörités közben"));
    StageStarted(1);
    if (FileExistsResolved(archive) && !DeleteFileResolved(archive))
        throw KarvoError(archive);
    ZipMaster1.FSpecArgs = {dump};
    ZipMaster1.ZipFileName = archive;
    ZipMaster1.DisplayName = ZipNameLabel->text(); // what the operator chose
    ZipMaster1.ExtrBaseDir = WorkFolder;
    const bool added = ZipMaster1.Add();
    DeleteFileResolved(dump);
    if (ZipError || !added) {
        Abort(QStringLiteral("FIGYELEM"));
        return;
    }

    SetStage(QStringLiteral("Hiba a ZIP tesztelése során"));
    ZipMaster1.FSpecArgs = {QStringLiteral("*.*")};
    ZipMaster1.ExtrBaseDir.clear();
    ZipMaster1.ExtrTest = true;
    ZipMaster1.Extract();
    ZipMaster1.ExtrTest = false;
    if (ZipMaster1.Count() != ZipMaster1.SuccessCnt() || ZipMaster1.Count() != 1 || ZipError) {
        Abort(QStringLiteral("FIGYELEM !!!"));
        return;
    }
    if (!Connection->Connected())
        Connection->OpenConnection();
    StageDone(1);
    Hourglass(false);

    SetStage(QStringLiteral("Hiba a táblák felszabadítása közben"));
    StageStarted(2);
    UnlockTables();
    QTables.Close();
    StageDone(2);

    SetStage(QStringLiteral("Hiba a tömöritett fájl másolása közben"));
    StageStarted(3);
    Hourglass(true);
    const bool copied = FloppyDrive ? SplitToFloppies() : CopyToTarget();
    if (m_infoCopyGivenUp || result() == mrCancel)
        return; // the floppy handler gave up and said so
    if (!copied) {
        Abort(QStringLiteral("FIGYELEM"));
        return;
    }
    StageDone(3);
    DeleteFileResolved(archive);
    if (!FloppyDrive)
        RememberBackupFolder(ExtractFilePath(ChosenName)); // the restore looks there first
    NormalCursor();
    ShowMessageBox({QStringLiteral("ÜZENET"), QStringLiteral("Mentés elkészült."), DialogIcon::Information, OkButton, OkButton});
    done(mrOk);
}

bool TFormBackup::CopyToTarget()
{
    // The description only goes beside an archive that was written: a failed
    // copy leaves the old archive with its own description.
    return CopyFileReplacing(WorkFolder + QStringLiteral("work.zip"), ChosenName) &&
           CopyFileReplacing(WorkFolder + QStringLiteral("zipinfo.txt"), InfoFileName);
}

QString TFormBackup::FloppyFolderOfTarget() const
{
    return ExtractFilePath(ChosenName);
}

bool TFormBackup::RoomOnDisk() const
{
    // Strictly more than a full segment: with 1400000 bytes free the disk is refused, with 1400001
    // it is taken.
    return FreeSpaceOf(FloppyFolderOfTarget()) > kSegmentSize;
}

// Split does the work and asks for disks through NeedDisk. For a chosen file mentes.zip the split
// name is MENTES.SPL in the same folder.
bool TFormBackup::SplitToFloppies()
{
    // Upper case only in the file name: the folder is a real one here.
    const QString splitName = FloppyFolderOfTarget() +
                              TFileSplitter::ChangeFileExt(ExtractFileName(ChosenName).toUpper(), QStringLiteral(".SPL"));
    // A fresh object, so nothing of an earlier split carries over.
    FileSplitter1 = TFileSplitter();
    FileSplitter1.SetSize(kSegmentSize);
    FileSplitter1.SetBufferSize(1457664);
    // The first piece is 1398000 bytes instead of 1400000, because the description file goes on
    // the first disk as well.
    FileSplitter1.SetReduceFirstSizeBy(2000);
    FileSplitter1.SetFileName(WorkFolder + QStringLiteral("work.zip"));
    FileSplitter1.SetSplitFileName(splitName);
    FileSplitter1.OnNeedDisk = [this](std::uint16_t disk, std::uint16_t disks, bool& proceed) {
        NeedDisk(disk, disks, proceed);
    };
    FileSplitter1.OnError = [this](std::uint16_t disk, std::uint16_t disks, std::uint16_t code) {
        return SplitError(disk, disks, code);
    };
    return FileSplitter1.Split();
}

// Asks for the disk, waits until it has room and puts the description on the first one. Clearing
// `proceed` tells the splitter to stop.
void TFormBackup::NeedDisk(std::uint16_t disk, std::uint16_t disks, bool& proceed)
{
    const QChar letter = FloppyDriveLetter(FloppyDrive);
    if (disk >= 1 && disk <= disks) {
        ShowMessageBox({QStringLiteral("Floppy csere"),
                        QStringLiteral(" Kérem a %1.Lemezt!\n(Összesen %2 db)").arg(disk).arg(disks),
                        DialogIcon::None, OkButton, OkButton});
        // Asks again until the disk has room; any answer but OK clears `proceed` and ends the
        // loop.
        while (proceed && !RoomOnDisk())
            proceed = ShowFloppyDialog(letter, this) == mrOk;
    }
    if (disk == 1 && proceed) {
        while (!CopyFileReplacing(WorkFolder + QStringLiteral("zipinfo.txt"), InfoFileName)) {
            ShowMessageBox({QStringLiteral("FIGYELEM"), QStringLiteral("Hiba a ZIPINFO másolása közben"),
                            DialogIcon::Warning, OkButton, OkButton});
            // Code 0 makes SplitError add no device message, since the failed copy was just
            // reported; it still reports a full disk. After OK the copy is tried again.
            if (SplitError(disk, disks, 0) != mrOk) {
                proceed = false;
                // Lets RunStages leave without a further message; the return below likewise skips
                // the general "megszakitva" box.
                m_infoCopyGivenUp = true;
                CloseTables();
                NormalCursor();
                done(mrCancel);
                return;
            }
        }
    }
    if (!proceed) {
        CloseTables();
        NormalCursor();
        ShowMessageBox({QStringLiteral("FIGYELEM"), QStringLiteral("Mentés megszakitva."), DialogIcon::Warning,
                        OkButton, OkButton});
        SetFormModalResult(this, mrCancel);
        done(mrCancel);
    }
}

// Returns mrOk only when the operator confirmed and the disk has room; otherwise it tells the
// problem again or hands back the refusal. Lack of room is named before the error code is looked
// at, so a full disk with code 19 is reported as full.
int TFormBackup::SplitError(std::uint16_t, std::uint16_t, std::uint16_t code)
{
    const QChar letter = FloppyDriveLetter(FloppyDrive);
    while (true) {
        if (!RoomOnDisk())
            ShowMessageForm(QStringLiteral("Nincs elég hely a lemezen!"), QString());
        else if (code == 19)
            ShowMessageForm(QStringLiteral("Az írásvédettséget meg kell szüntetni!"), QString());
        else if (code != 0)
            ShowMessageForm(QStringLiteral("Hiba történt a lemez használata közben!"), QString());
        const int answer = ShowFloppyDialog(letter, this);
        if (answer != mrOk)
            return answer;
        if (RoomOnDisk())
            return mrOk;
    }
}

// Runs the dialog modally and destroys it on return. Connection and the description list must be
// filled before exec, because RunStages reads both.
void RunBackup(TUniSQLDatabase* connection, const QString& proposedName, const QString& description,
               QWidget* parent)
{
    auto dialog = std::make_unique<TFormBackup>(parent);
    dialog->Connection = connection;
    dialog->ProposedName = proposedName;
    dialog->SetDescriptionLines(dialog->ListBox1, description.split(u'\n'));
    dialog->exec();
}

} // namespace karvo
