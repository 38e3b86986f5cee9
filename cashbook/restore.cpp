/*
 * Restores a company's database from a backup that is a plain zip or a split set, holding either
 * an SQL dump or the server's own table files. The control path starts in RunRestore, which fills
 * the dialog and runs it. Prepare then brings the chosen backup into the work folder as work.zip,
 * and the OK button starts RunStages, which tests that copy, unpacks it and loads it. The steps
 * share the work folder, the data folder, the zip component with its error flag and the
 * connection, so their order matters. Table files replace live ones only under a lock, and the old
 * files return unless the server can read all the tables.
 */
#include "cashbook/restore.h"

#include "cashbook/floppydrives.h"
#include "cashbook/penzdb.h"
#include "dbaccess/sqldump.h"
#include "dbaccess/sqltext.h"
#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace karvo {

namespace {

const QString kFilter = QStringLiteral("Mentések (*.zip;*.spl)|*.zip;*.spl|SPL fájlok (*.spl)|*.spl|zip fájlok|*.zip");
const QString kDumpName = QStringLiteral("dbment.sql");
// Lower case, because entry names are lowered before they are looked up here.
const QStringList kCompanyTables{QStringLiteral("penztar"), QStringLiteral("partner"), QStringLiteral("pnzbeall")};
// Matched without regard to case, but LoadTableFiles writes the live file with exactly these
// spellings.
const QStringList kTableFileSuffixes{QStringLiteral(".frm"), QStringLiteral(".MYD"), QStringLiteral(".MYI")};

void Run(TUniSQLDatabase& connection, const QString& statement)
{
    TUniSQLQuery query;
    query.SetDatabase(&connection);
    query.SetSQL({statement});
    query.ExecSQL();
}

// The engines of the company's tables in the live database, by table name.
QMap<QString, QString> EnginesOf(TUniSQLDatabase& connection)
{
    TUniSQLQuery query;
    query.SetDatabase(&connection);
    query.SetSQL({QStringLiteral("select table_name, engine from information_schema.tables where table_schema = ") +
                  SqlStringLiteral(connection.Databasename())});
    query.Open();
    QMap<QString, QString> engines;
    for (query.First(); !query.Eof(); query.Next())
        engines.insert(query.Fields(0).AsString(), query.Fields(1).AsString());
    query.Close();
    return engines;
}

// Whether the server reads the table whole: CHECK TABLE reports a status
// and no error.
bool TableChecksOut(TUniSQLDatabase& connection, const QString& table)
{
    try {
        TUniSQLQuery query;
        query.SetDatabase(&connection);
        query.SetSQL({QStringLiteral("check table ") + SqlQuotedIdentifier(table)});
        query.Open();
        // CHECK TABLE may answer with several rows for one table, so both flags gather over the
        // whole result. An "error" row followed by a "status" row gives false, and so does an
        // empty result.
        bool status = false;
        bool error = false;
        for (query.First(); !query.Eof(); query.Next()) {
            const QString type = query.FieldByName(QStringLiteral("Msg_type")).AsString();
            status = status || type.compare(QStringLiteral("status"), Qt::CaseInsensitive) == 0;
            error = error || type.compare(QStringLiteral("error"), Qt::CaseInsensitive) == 0;
        }
        query.Close();
        return status && !error;
    } catch (const DatabaseError&) {
        return false; // the server cannot even open it
    }
}

TFormDbArchive::Layout RestoreLayout()
{
    TFormDbArchive::Layout layout;
    layout.processCaption = QStringLiteral("Jelenleg aktiv folyamatok:");
    layout.processGridName = QStringLiteral("DBGProcess");
    layout.list1Caption = QStringLiteral("Mentő fájl  tartalma:");
    layout.list2Caption = QStringLiteral("Adatbázis jelenlegi tartalma:");
    layout.zipNameLabel = QStringLiteral("LbZipnev");
    // The order here gives the stage numbers RunStages uses: 0 preparation, 1 zip test, 2
    // unpacking and loading, 3 unlocking. A stage inserted or moved here needs the same change
    // there.
    layout.stages = {{QStringLiteral("LBelo"), QStringLiteral("Előkészités"), QStringLiteral("Image1")},
                     {QStringLiteral("LBZIPtest"), QStringLiteral("zip teszteléselása"), QStringLiteral("Image4")},
                     {QStringLiteral("LBcompress"), QStringLiteral("zip kicsomagolása"), QStringLiteral("Image5")},
                     {QStringLiteral("LBunlock"), QStringLiteral("Táblák felszabadítása"), QStringLiteral("Image6")}};
    layout.harmlessMarkers = {QStringLiteral("Ellenőrizve:"), QStringLiteral("Kicsomagolva:"), QStringLiteral("Nincs hiba")};
    layout.helpContext = 5020;
    return layout;
}

} // namespace

// Decides by name first, then by content: the file name must contain ".spl" in any case, and the
// file must not begin with the four-byte zip signature. A ".spl" file that does begin with it is
// copied as one whole zip, not joined.
bool TFormRestore::IsSplitSet(const QString& fileName)
{
    if (!ExtractFileName(fileName).toUpper().contains(QStringLiteral(".SPL")))
        return false;
    QFile file(ResolvePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return true; // the join reports the missing file
    return file.read(4) != QByteArray("PK\x03\x04", 4);
}

// All or nothing: a single entry that is not a file of a company table empties the result, which
// RunStages takes as a refusal. "penztar.frm" with "PENZTAR.myd" gives one "penztar"; adding
// "readme.txt" gives an empty list. An entry with a folder in its name fails too, as the folder
// stays part of the table name.
QStringList TFormRestore::OwnTablesOfTableFiles(const QStringList& entries)
{
    QStringList tables;
    for (const QString& entry : entries) {
        // Without a dot this is -1: left(-1) then returns the whole name, and the suffix is set
        // empty, so the entry is refused.
        const qsizetype dot = entry.lastIndexOf(u'.');
        const QString table = entry.left(dot).toLower();
        const QString suffix = dot < 0 ? QString() : entry.mid(dot);
        const bool tableFile = kCompanyTables.contains(table) &&
                               kTableFileSuffixes.contains(suffix, Qt::CaseInsensitive);
        if (!tableFile)
            return {};
        if (!tables.contains(table))
            tables << table;
    }
    return tables;
}

TFormRestore::TFormRestore(QWidget* parent) : TFormDbArchive(parent, RestoreLayout())
{
    setObjectName(QStringLiteral("FormRestore"));
    setWindowTitle(QStringLiteral("Adatbázis visszaállítás"));
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { BtnOKClick(); }));
    FormCreate();
}

void TFormRestore::Prepare()
{
    if (!PrepareCommon())
        return;
    QString chosen;
    ChosenName = AskArchiveName(FileDialogMode::Open, QStringLiteral("Töltés"), kFilter,
                                QStringLiteral("Hiba az aktiv felhasználók lekérdezése közben"), chosen);
    if (ChosenName.isEmpty())
        return;
    ZipNameLabel->setText(chosen);
    Hourglass(true);
    // Must be set before ReadArchive runs, which copies the description from this name.
    InfoFileName = DescriptionFileName(ChosenName);
    if (!PreparationStep(QStringLiteral("Hiba a zip fájl másolása közben"), [this] { ReadArchive(); })) {
        NormalCursor();
        return;
    }
    const QString workInfo = WorkFolder + QStringLiteral("zipinfo.txt");
    // ReadArchive does not look at the outcome of a join, so the presence of work.zip is what
    // tells whether anything was read. Without it the OK button is disabled, since RunStages works
    // on that file alone.
    if (!FileExistsResolved(WorkFolder + QStringLiteral("work.zip"))) {
        ShowMessageBox({QStringLiteral("HIBA"), QStringLiteral("Nem sikerült a zip fájlt beolvasni."),
                        DialogIcon::Error, OkButton, OkButton});
        CloseTables();
        NormalCursor();
        BtnOK->setEnabled(false);
        BtnMegsem->setEnabled(true);
        return;
    }
    SetDescriptionLines(ListBox1, ReadDescription(workInfo));
    NormalCursor();
    LBZIPmsg->clear();
}

void TFormRestore::ReadArchive()
{
    // The description stands on the first disk: read before any other is asked for.
    if (FileExistsResolved(InfoFileName))
        CopyFileReplacing(InfoFileName, WorkFolder + QStringLiteral("zipinfo.txt"));
    const QString archive = WorkFolder + QStringLiteral("work.zip");
    if (!IsSplitSet(ChosenName)) {
        CopyFileReplacing(ChosenName, archive, true);
        return;
    }
    // A fresh splitter, so that no setting or state of an earlier join carries over.
    FileSplitter1 = TFileSplitter();
    FileSplitter1.SetSize(1457664);
    FileSplitter1.SetBufferSize(1457664);
    FileSplitter1.SetSplitFileName(ResolvePath(ChosenName));
    FileSplitter1.SetFileName(archive);
    FileSplitter1.OnNeedDisk = [this](std::uint16_t disk, std::uint16_t disks, bool& proceed) {
        NeedDisk(disk, disks, proceed);
    };
    FileSplitter1.Merge(); // the archive's test judges what came of it
}

// Replaces the live files of the given tables with those in the archive; true only when the server
// then reads all of them. The guards below are destroyed in reverse order: PutBack first, while
// the lock and the aside folder still exist, then Unlock, then Cleanup. Keep that order of
// declaration.
bool TFormRestore::LoadTableFiles(const QStringList& tables)
{
    const QString staged = WorkFolder + QStringLiteral("tables/");
    const QString aside = WorkFolder + QStringLiteral("aside/");
    for (const QString& folder : {staged, aside}) {
        // Leftovers of an earlier run must go: a file in the staged folder would be loaded as if
        // it came from this archive, and one in the aside folder could be put back as a live file.
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            throw KarvoError(folder);
    }
    struct Cleanup {
        QStringList folders;
        ~Cleanup()
        {
            for (const QString& folder : folders)
                QDir(folder).removeRecursively();
        }
    } cleanup{{staged, aside}};
    ZipMaster1.ExtrBaseDir = staged;
    ZipMaster1.ExtrOverWrite = true;
    // Nothing live has been touched yet, so a failed unpacking needs no undoing.
    if (!ZipMaster1.Extract() || ZipError)
        return false;
    // The server lets go of the tables' files while they are replaced.
    QStringList locks;
    for (const QString& table : tables)
        locks << SqlQuotedIdentifier(table) + QStringLiteral(" write");
    // One statement for all the tables, because a second LOCK TABLES releases the locks taken by
    // the first.
    Run(*Connection, QStringLiteral("lock tables ") + locks.join(QStringLiteral(", ")));
    struct Unlock {
        TUniSQLDatabase& connection;
        ~Unlock()
        {
            // An exception leaving a destructor would end the program, so a failed unlock is
            // swallowed.
            try {
                Run(connection, QStringLiteral("unlock tables"));
            } catch (...) {
            }
        }
    } unlock{*Connection};
    QStringList quoted;
    for (const QString& table : tables)
        quoted << SqlQuotedIdentifier(table);
    // Makes the server close the tables, so that it opens the files anew. The same statement runs
    // before the exchange, after it, and once more when the old files are put back.
    const QString flush = QStringLiteral("flush tables ") + quoted.join(QStringLiteral(", "));
    Run(*Connection, flush);
    // Each live file goes aside before the backup's comes in; unless the
    // server reads every table afterwards, they all go back, on every path.
    struct PutBack {
        TUniSQLDatabase& connection;
        const QString& flush;
        const QString& aside;
        const QString& data;
        QStringList moved;
        bool keep = false;
        ~PutBack()
        {
            if (keep)
                return;
            // Undoes each file in the list. A name without a copy in the aside folder had no live
            // file before, so removing the new one is all it needs.
            for (const QString& name : moved) {
                QFile::remove(data + name);
                if (QFileInfo::exists(aside + name))
                    QFile::rename(aside + name, data + name);
            }
            try {
                Run(connection, flush);
            } catch (...) {
            }
        }
    } putBack{*Connection, flush, aside, DataFolder, {}};
    for (const QString& entry : QDir(staged).entryList(QDir::Files)) {
        const qsizetype dot = entry.lastIndexOf(u'.');
        // Builds the live name: the table in lower case and the suffix as spelled in
        // kTableFileSuffixes, so "PENZTAR.myd" becomes "penztar.MYD".
        const QString name = entry.left(dot).toLower() +
                             kTableFileSuffixes.filter(entry.mid(dot), Qt::CaseInsensitive).value(0);
        if (QFileInfo::exists(DataFolder + name) && !CopyFileReplacing(DataFolder + name, aside + name, true))
            return false;
        // Noted before the copy, so that a file only partly written is undone as well.
        putBack.moved << name;
        // Readable by the server as its own files are.
        if (!CopyFileReplacing(staged + entry, DataFolder + name))
            return false;
    }
    try {
        Run(*Connection, flush);
    } catch (const DatabaseError&) {
        return false; // the server cannot open what came in
    }
    // Until this is true, any return or exception puts the old files back.
    putBack.keep = std::all_of(tables.begin(), tables.end(),
                               [this](const QString& table) { return TableChecksOut(*Connection, table); });
    return putBack.keep;
}

// Asks for a disk until its segment is found or the operator gives up; any answer but OK stops the
// join.
void TFormRestore::NeedDisk(std::uint16_t disk, std::uint16_t disks, bool& proceed)
{
    if (disk < 1 || disk > disks)
        return;
    // Disks count from 1 and segments from 0, so disk 1 looks for segment 0.
    const QString expected = TFileSplitter::SegmentName(FileSplitter1.SplitFileName(), disk - 1);
    while (true) {
        const DialogButton answer = ShowMessageBox(
            {QStringLiteral("Floppy csere"), QStringLiteral(" Kérem a %1.Lemezt!\n(Összesen %2 db)").arg(disk).arg(disks),
             DialogIcon::None, OkButton | CancelButton, OkButton});
        if (answer != OkButton) {
            proceed = false;
            NormalCursor();
            return;
        }
        // The disk is the right one when its segment is there.
        if (FileExistsResolved(expected)) {
            proceed = true;
            return;
        }
    }
}

void TFormRestore::BtnOKClick()
{
    // Disabled before the stages begin, so that a second click cannot start them again.
    BtnOK->setEnabled(false);
    RunGuardedStages([this] { RunStages(); });
}

void TFormRestore::RunStages()
{
    const QString archive = WorkFolder + QStringLiteral("work.zip");
    StageStarted(0);
    DataFolder = AddTrailingSeparator(AddTrailingSeparator(EditAB->text()) + Connection->Databasename());
    // The description of the database as it was stays in the work folder: a
    // foreign file in the database's own folder keeps the server from ever
    // dropping that database.
    SaveStringsToFile(DescriptionLines(ListBox2), WorkFolder + QStringLiteral("OldABinfo.txt"));
    const QFileInfo dataFolder(DataFolder);
    // WorkDir here also marks that the database's folder cannot be used. A dump does not need that
    // folder and goes on; a backup of table files is turned away further down.
    if (!dataFolder.isDir() || !dataFolder.isWritable())
        DataFolder = WorkDir;

    SetStage(QStringLiteral("Hiba a tábla nevek lekérdezése közben"));
    ListTables();
    StageDone(0);
    SetStage(QStringLiteral("Hiba a táblák zárolása közben"));
    // The flag is checked after each unpacking, so one left from an earlier operation would stop
    // this run.
    ZipError = false;

    SetStage(QStringLiteral("Hiba a zip tesztelése közben"));
    StageStarted(1);
    Hourglass(true);
    ZipMaster1.ZipFileName = archive;
    ZipMaster1.DisplayName = ZipNameLabel->text(); // what the operator chose
    const QStringList entries = ZipMaster1.List();
    if (ZipMaster1.ErrCode() != 0) {
        Abort(QStringLiteral("FIGYELEM !!!")); // its own box has said why
        return;
    }
    // The exact name decides: an archive with this entry is handled as a dump, whatever else it
    // holds.
    const bool sqlDump = entries.contains(kDumpName);
    // A dump is unpacked into the work folder; an older backup of the
    // server's own table files goes to the database's folder, through the
    // work folder.
    const QString target = sqlDump ? WorkFolder : DataFolder;
    ZipMaster1.FSpecArgs = {QStringLiteral("*.*")};
    ZipMaster1.ExtrBaseDir = WorkFolder; // a test writes nothing
    ZipMaster1.ExtrTest = true;
    ZipMaster1.Extract();
    // Left on, the real unpacking below would only test again.
    ZipMaster1.ExtrTest = false;
    // Every entry has to pass: with 9 entries and 8 successes the restore stops before the
    // database is changed.
    if (ZipMaster1.Count() != ZipMaster1.SuccessCnt() || ZipError) {
        Abort(QStringLiteral("FIGYELEM !!!"));
        return;
    }
    if (ZipMaster1.ErrCode() != 0) {
        Abort(QStringLiteral("FIGYELEM"));
        return;
    }
    StageDone(1);

    SetStage(QStringLiteral("Hiba a kicsomagolásközben"));
    StageStarted(2);
    if (!sqlDump) {
        // An older backup of the server's own table files: only the
        // company's own MyISAM tables, and nothing else in the archive.
        const QStringList tables = OwnTablesOfTableFiles(entries);
        if (!Connection->Connected())
            Connection->OpenConnection();
        const QMap<QString, QString> engines = EnginesOf(*Connection);
        const bool own = !tables.isEmpty() && std::all_of(tables.begin(), tables.end(), [&](const QString& table) {
            // A table the live database does not have yields an empty engine name, so it is
            // refused like one of another engine.
            return engines.value(table).compare(QStringLiteral("MyISAM"), Qt::CaseInsensitive) == 0;
        });
        if (!own) {
            SetStage(QStringLiteral("A(z) %1 nem ennek a cégnek a mentése, nem tölthető vissza. Az adatbázis nem "
                                    "változott.")
                         .arg(ZipNameLabel->text()));
            Abort(QStringLiteral("FIGYELEM"));
            return;
        }
        if (target == WorkDir) {
            NormalCursor();
            ShowPlainMessage(QStringLiteral("NEM ELÉRHEŐ AZ ADATBÁZIS KÖNVTÁR.\nA MENTÉST NEM LEHET VISSZATÖLTENI!"));
            CloseTables();
            done(mrCancel);
            return;
        }
        if (!LoadTableFiles(tables)) {
            SetStage(QStringLiteral("A(z) %1 táblafájljait a szerver nem tudja olvasni, ezért a régi táblák maradtak. "
                                    "Az adatbázis nem változott.")
                         .arg(ZipNameLabel->text()));
            Abort(QStringLiteral("FIGYELEM !!!"));
            return;
        }
    } else {
        ZipMaster1.ExtrBaseDir = WorkFolder;
        // A dump left in the work folder by an earlier run must not stand in for this one.
        ZipMaster1.ExtrOverWrite = true;
        ZipMaster1.Extract();
        if (ZipError) {
            Abort(QStringLiteral("FIGYELEM !!!"));
            return;
        }
    }
    const QString dump = target + kDumpName;
    if (sqlDump) {
        if (!Connection->Connected())
            Connection->OpenConnection();
        const bool loaded = SqlRestore(*Connection, dump,
                                       [this](const QString& text) {
                                           lbProgress->setText(text);
                                           // Lets the progress text repaint during a long load,
                                           // while clicks and keys are held back so that they
                                           // cannot interfere.
                                           QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                       },
                                       ProgramDir);
        // Deleted before the result is examined, so the unpacked dump goes whether the load
        // reported success or not.
        DeleteFileResolved(dump);
        if (!loaded) {
            SetStage(QStringLiteral("A(z) %1 mentést nem sikerült visszatölteni, az adatbázis nem változott.")
                         .arg(ZipNameLabel->text()));
            Abort(QStringLiteral("FIGYELEM"));
            return;
        }
        lbProgress->setText(QStringLiteral("OK"));
    }
    if (ZipMaster1.ErrCode() != 0) {
        Abort(QStringLiteral("FIGYELEM"));
        return;
    }
    StageDone(2);
    NormalCursor();

    SetStage(QStringLiteral("Hiba a táblák felszabadítása közben"));
    if (!Connection->Connected())
        Connection->OpenConnection();
    StageStarted(3);
    UnlockTables();
    QTables.Close();
    StageDone(3);

    DeleteFileResolved(archive);
    NormalCursor();
    ShowMessageBox({QStringLiteral("ÜZENET"), QStringLiteral("Visszatöltés kész."), DialogIcon::Information, OkButton,
                    OkButton});
    done(mrOk);
}

// Clears what interrupted restores left behind: dump files in the "work*" folders under the
// program folder, and scratch databases if the server is connected. A failure in the database part
// does not reach the caller.
void RemoveRestoreLeftovers(TUniSQLDatabase& server, const QString& programFolder)
{
    const QDir folder(programFolder);
    for (const QString& work : folder.entryList({QStringLiteral("work*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        RemoveStaleDumpFiles(folder.filePath(work));
    try {
        if (server.Connected())
            RemoveStaleScratchDatabases(server);
    } catch (const std::exception&) {
        // Tried again at the next start.
    }
}

void RunRestore(TUniSQLDatabase* connection, const QString& proposedName, const QString& description,
                QWidget* parent)
{
    auto dialog = std::make_unique<TFormRestore>(parent);
    // Everything is set before exec, because the dialog works with it while it runs. The
    // connection remains the caller's and must outlive the dialog. The description goes to
    // ListBox2, whose lines RunStages saves as OldABinfo.txt.
    dialog->Connection = connection;
    dialog->ProposedName = proposedName;
    dialog->SetDescriptionLines(dialog->ListBox2, description.split(u'\n'));
    dialog->exec();
}

} // namespace karvo
