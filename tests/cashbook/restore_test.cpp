/*
 * Drives the backup and restore forms against scratch MySQL databases and compares checksums to
 * see what a restore changed or left alone. A typical test selects a company with CompanyScope,
 * fills it, keeps its checksum, gets an archive from Backup or builds one by hand, alters the
 * data, then calls Restore. The forms work through the shared connection frmPenzDb->dbLodrim and a
 * work folder under ProgramDir, so the scope decides which database is affected. RecordedBoxes
 * must exist before a form runs, because the boxes it collects, above all the last one, tell how
 * the run ended.
 */
#include "cashbook/backup.h"
#include "cashbook/cegvaltas.h"
#include "cashbook/restore.h"

#include "dbaccess/sqldump.h"
#include "platform/codec1250.h"
#include "platform/zip.h"
#include "tests/cashbook/archive_helper.h"
#include "tests/cashbook/company_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/file.h>

#include <zip.h>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using namespace karvo::test;

namespace {

// Queues a click for a form that does not exist yet, so it has to be called before RunBackup or
// RunRestore. The form type needs a ZipNameLabel and a BtnOK.
template <class Form>
void StartWhenPrepared()
{
    // Both conditions count: the label is filled once a file has been chosen, and a click on a
    // button still disabled would do nothing.
    WhenReady<Form>([](Form& form) { return !form.ZipNameLabel->text().isEmpty() && form.BtnOK->isEnabled(); },
                    [](Form& form) { form.BtnOK->click(); });
}

void Backup(const QString& chosenName)
{
    ScriptedFiles files({chosenName});
    StartWhenPrepared<TFormBackup>();
    RunBackup(&frmPenzDb->dbLodrim, QStringLiteral("lodrim"), QStringLiteral("Próba Kft. 2024-01-05"));
}

// Returns everything `boxes` has recorded since it was made, not just the boxes of this call. A
// caller comparing the whole list therefore needs a fresh RecordedBoxes for each restore.
QStringList Restore(const QString& chosenName, RecordedBoxes& boxes)
{
    ScriptedFiles files({chosenName});
    StartWhenPrepared<TFormRestore>();
    RunRestore(&frmPenzDb->dbLodrim, QStringLiteral("lodrim"), QStringLiteral("Jelenlegi Kft. 2024-02-01"));
    return boxes.lines();
}

// The first three vouchers as readable text, one tab-separated row each. It lets a test look at
// the accented letters themselves, which a checksum cannot show.
QString VoucherTexts(const TestDatabase& db)
{
    return db.exec(QStringLiteral("SELECT nev, szoveg1 FROM penztar ORDER BY bizszam LIMIT 3"));
}

// The scratch databases of restores into `live`.
QStringList ScratchDatabases(const QString& live)
{
    // An underscore in a LIKE pattern matches any one character, so those around the name are
    // escaped to stand for themselves. Skipping empty parts turns an output with no match into an
    // empty list instead of a list of one empty string.
    return RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '#rst\\_%1\\_%'").arg(live))
        .output.split(u'\n', Qt::SkipEmptyParts);
}

// A recorded box is its caption, a bar and its text.
const QString kDone = QStringLiteral("ÜZENET|Visszatöltés kész.");

} // namespace

// Restores one archive twice: over the damaged company it came from, then into a second company
// that never held its data. The second half shows that the data goes to the company now selected
// and not to the one named when the backup was made.
TEST(Restore, BringsBackTheSameDatabaseAndFillsAFreshOne)
{
    TestDatabase db;
    TestDatabase fresh;
    TempFolder target;
    const QString zipName = target.file(QStringLiteral("lodrim2024-01-05.zip"));
    QString saved;
    QString texts;
    {
        CompanyScope company(db.name());
        FillVouchers(db, 60);
        saved = CompanyChecksums(db.name());
        texts = VoucherTexts(db);
        // Checked before the backup, since comparing the texts before and after would also succeed
        // if the letters had been spoilt when they were first stored.
        ASSERT_TRUE(texts.contains(QStringLiteral("Árvíztűrő Partner 1\tTükörfúrógép ŐőŰű 1")));
        {
            RecordedBoxes boxes;
            Backup(zipName);
            ASSERT_EQ(boxes.lines(), QStringList{QStringLiteral("ÜZENET|Mentés elkészült.")});
        }
        // Rows are removed, changed and left as they were across three tables, so a restore that
        // only added missing rows would not bring the checksum back. Voucher numbers are compared
        // as text; zero padding to ten digits makes that the same as numeric order.
        db.exec(QStringLiteral("DELETE FROM penztar WHERE bizszam > '0000000010'; UPDATE partner SET PNEV1 = 'más';"
                               "UPDATE pnzbeall SET cegnev = 'Elrontott'"));
        // Without a real difference here, a restore that did nothing would pass the checks below.
        ASSERT_NE(CompanyChecksums(db.name()), saved);

        RecordedBoxes boxes;
        EXPECT_EQ(Restore(zipName, boxes), QStringList{kDone});
        EXPECT_EQ(CompanyChecksums(db.name()), saved);
        EXPECT_EQ(VoucherTexts(db), texts);
        const QString work = ProgramDir + QStringLiteral("work") + db.name() + u'/';
        // The exact list also shows that the unpacked dump and other working files are gone after
        // a successful restore.
        EXPECT_EQ(FilesIn(work), (QStringList{QStringLiteral("OldABinfo.txt"), QStringLiteral("zipinfo.txt")}));
        // The file holds the description given to RunRestore, that is, of the data being replaced,
        // ended by CR LF.
        EXPECT_EQ(ReadFileBytes(work + QStringLiteral("OldABinfo.txt")),
                  ToCp1250(QStringLiteral("Jelenlegi Kft. 2024-02-01\r\n")));
        EXPECT_TRUE(ScratchDatabases(db.name()).isEmpty());
    }
    {
        CompanyScope company(fresh.name()); // a new company: empty tables
        ASSERT_NE(CompanyChecksums(fresh.name()), saved);
        RecordedBoxes boxes;
        EXPECT_EQ(Restore(zipName, boxes), QStringList{kDone});
        EXPECT_EQ(CompanyChecksums(fresh.name()), saved);
        EXPECT_EQ(VoucherTexts(fresh), texts);
    }
}

// Runs archives that fail at different stages through the same checks: the last box, the data, the
// marker file, the scratch databases and the unpacked dump. A new case only needs a row in the
// table.
TEST(Restore, ArchivesThatMustNotLoadLeaveTheDatabaseAndTheMachineAlone)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 20);
    TempFolder files;
    // The dump of the "client command" case carries a \! line, which the mysql client would run in
    // a shell, creating this file. Its absence shows that the line was not carried out.
    const QString marker = files.file(QStringLiteral("touched"));
    {
        ScriptedDialogs quiet;
        ASSERT_TRUE(SqlDump(frmPenzDb->dbLodrim, files.file(QStringLiteral("good.sql")), {}, files.path()));
    }
    const QByteArray good = ReadFileBytes(files.file(QStringLiteral("good.sql")));
    // The position splits the dump for the cases below. The last match is taken because voucher
    // text could hold the same words, and a miss gives -1, which the assertion stops.
    const qsizetype completion = good.lastIndexOf("-- Dump completed");
    ASSERT_GT(completion, 0);
    // This row is not in the dump. Loading even the good dump would remove it and change the
    // checksum, so a load that should not have happened cannot go unnoticed.
    db.exec(QStringLiteral("INSERT INTO penztar (bizszam, nev) VALUES ('0000009999', 'a mentés után')"));
    const QString before = CompanyChecksums(db.name());

    // Archives of a given dump, written as the backup writes them.
    const auto archiveOf = [&](const QString& name, const QByteArray& dump) {
        const QString folder = files.file(name + u'/');
        QDir().mkpath(folder);
        WriteFileBytes(folder + QStringLiteral("dbment.sql"), dump);
        ZipComponent zip;
        zip.FSpecArgs = {folder + QStringLiteral("dbment.sql")};
        zip.ZipFileName = files.file(name + QStringLiteral(".zip"));
        EXPECT_TRUE(zip.Add());
        QFile::remove(folder + QStringLiteral("dbment.sql"));
        return zip.ZipFileName;
    };
    const QString damaged = archiveOf(QStringLiteral("damaged"), good);
    QByteArray bytes = ReadFileBytes(damaged);
    // XOR with a nonzero value changes the byte whatever it was. The middle of the file is
    // compressed data, while the zip directory at the end stays whole, so the archive still opens
    // and only testing its contents finds the damage.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    WriteFileBytes(damaged, bytes);

    const auto notLoaded = [](const QString& archive) {
        return QStringLiteral("FIGYELEM|A(z) %1 mentést nem sikerült visszatölteni, az adatbázis nem változott.").arg(archive);
    };
    // A zip keeps its directory at the end, so the first 300 bytes cannot be opened as an archive
    // at all. The name must differ from truncated.zip, which archiveOf makes below for the whole
    // archive of a cut dump.
    const QString truncated = files.file(QStringLiteral("truncated-archive.zip"));
    WriteFileBytes(truncated, ReadFileBytes(damaged).left(300));
    // An empty password means the right one, and an empty lastBox means the notLoaded text for
    // that archive.
    struct Case {
        const char* what;
        QString archive;
        QString password;
        QString lastBox;
    };
    // The first two rows fail the zip test. The other three are sound archives that pass it and
    // must fail later: a dump cut 200 bytes before its completion line, a full dump with one line
    // inserted before that line, and a good dump with a login that fails.
    const Case cases[] = {
        {"a damaged archive", damaged, {}, QStringLiteral("FIGYELEM !!!|Hiba a zip tesztelése közben")},
        {"a truncated archive", truncated, {}, QStringLiteral("FIGYELEM !!!|Hiba a zip tesztelése közben")},
        {"a truncated dump", archiveOf(QStringLiteral("truncated"), good.left(completion - 200)), {}, {}},
        {"a client command", archiveOf(QStringLiteral("command"), good.left(completion) + "\\! touch " + marker.toUtf8() + "\n" + good.mid(completion)), {}, {}},
        {"a wrong password", archiveOf(QStringLiteral("password"), good), QStringLiteral("wrong"), {}},
    };
    const QString password = frmPenzDb->dbLodrim.password();
    for (const Case& c : cases) {
        // Set on every pass, so that no case inherits the wrong password of another.
        frmPenzDb->dbLodrim.Setpassword(c.password.isEmpty() ? password : c.password);
        RecordedBoxes boxes;
        const QStringList lines = Restore(c.archive, boxes);
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        EXPECT_EQ(lines.back(), c.lastBox.isEmpty() ? notLoaded(c.archive) : c.lastBox)
            << c.what << ": " << lines.join(u'\n').toStdString();
        for (const QString& line : lines) // every box in Hungarian, naming the chosen file
            EXPECT_FALSE(line.contains(QStringLiteral("work.zip")) || line.contains(QStringLiteral("error")) ||
                         line.contains(QStringLiteral("Not a zip")))
                << c.what << ": " << line.toStdString();
        EXPECT_FALSE(lines.contains(kDone)) << c.what;
        EXPECT_EQ(CompanyChecksums(db.name()), before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(marker)) << c.what;
        EXPECT_TRUE(ScratchDatabases(db.name()).isEmpty()) << c.what;
        const QString work = ProgramDir + QStringLiteral("work") + db.name() + u'/';
        // The unpacked dump has to go after a failure just as after a success.
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("dbment.sql"))) << c.what;
    }
    // The last case leaves the wrong password on the shared connection object, which the restore
    // below uses again.
    frmPenzDb->dbLodrim.Setpassword(password);

    // A truncated archive says so once, naming the file chosen.
    RecordedBoxes boxes;
    EXPECT_EQ(Restore(truncated, boxes),
              (QStringList{QStringLiteral("ZIP hiba|Hiba: %1: nem zip archívum (sérült vagy csonka fájl)").arg(truncated),
                           QStringLiteral("FIGYELEM !!!|Hiba a zip tesztelése közben")}));
}

// The archive is written with libzip directly, because the entry needs a name that climbs out of
// its folder. The expected last box is that of the zip test, so the refusal comes before the dump
// is loaded.
TEST(Restore, EntriesPointingOutsideTheWorkFolderFailTheTest)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 5);
    const QString before = CompanyChecksums(db.name());
    TempFolder files;
    // An archive holding the dump and an entry that climbs out of the work folder.
    const QString evil = files.file(QStringLiteral("deep/evil.zip"));
    // zip_open does not create missing folders.
    QDir().mkpath(files.file(QStringLiteral("deep")));
    {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(evil).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        // libzip reads these buffers only in zip_close, and the final 0 of zip_source_buffer
        // leaves their ownership here, so they must outlive that call. The sizes leave out the
        // terminating zero.
        static const char kDump[] = "-- Dump completed\n";
        static const char kEvil[] = "climbed out";
        zip_file_add(archive, "dbment.sql", zip_source_buffer(archive, kDump, sizeof kDump - 1, 0), 0);
        zip_file_add(archive, "../../escaped.txt", zip_source_buffer(archive, kEvil, sizeof kEvil - 1, 0), 0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    RecordedBoxes boxes;
    const QStringList lines = Restore(evil, boxes);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QStringLiteral("FIGYELEM !!!|Hiba a zip tesztelése közben"));
    // From the work folder directly under ProgramDir, ../../escaped.txt leads to the parent of
    // ProgramDir, which the second check covers. This one covers a file landing one level lower.
    EXPECT_FALSE(QFileInfo::exists(ProgramDir + QStringLiteral("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(ProgramDir + QStringLiteral("../escaped.txt")));
    EXPECT_EQ(CompanyChecksums(db.name()), before);
}

TEST(Restore, APlainBackupNamedSplStillRestoresAndAMissingDescriptionShowsNone)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 8);
    TempFolder target;
    {
        RecordedBoxes boxes;
        Backup(target.file(QStringLiteral("mentes.spl")));
        ASSERT_EQ(boxes.lines(), QStringList{QStringLiteral("ÜZENET|Mentés elkészült.")});
    }
    const QString saved = CompanyChecksums(db.name());
    // The backup writes the description beside the archive under the same base name; a successful
    // removal also proves that it was there.
    ASSERT_TRUE(QFile::remove(target.file(QStringLiteral("mentes.txt"))));
    db.exec(QStringLiteral("DELETE FROM penztar"));
    QStringList shown;
    // This handler only reads the list. The one that Restore registers afterwards presses the
    // button.
    WhenReady<TFormRestore>([](TFormRestore& form) { return !form.ZipNameLabel->text().isEmpty(); },
                            [&shown](TFormRestore& form) { shown = form.DescriptionLines(form.ListBox1); });
    RecordedBoxes boxes;
    EXPECT_EQ(Restore(target.file(QStringLiteral("mentes.spl")), boxes), QStringList{kDone});
    EXPECT_EQ(shown, QStringList{});
    EXPECT_EQ(CompanyChecksums(db.name()), saved);
}

// The drive letters are mapped to two folders and the test plays the operator: whenever a box asks
// for a disk, its handler moves files between drive B: and one stash folder per disk.
TEST(Restore, AFloppyBackupOverTheMappedFoldersAndItsRestore)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 10, 30000); // more than one disk
    const QString saved = CompanyChecksums(db.name());
    TempFolder floppies;
    const QString driveA = floppies.file(QStringLiteral("a/"));
    const QString driveB = floppies.file(QStringLiteral("b/"));
    QDir().mkpath(driveA);
    QDir().mkpath(driveB);
    {
        QFile ini(MainIniName);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("[LODRIM]\r\nFLOPPYA=" + driveA + "\r\nFLOPPYB=" + driveB + "\r\n").toUtf8());
    }
    // The disks taken out of drive B:, by number.
    const auto stash = [&](int disk) { return floppies.file(QStringLiteral("disk%1/").arg(disk)); };
    // QFile::rename does not overwrite, so a name already present in the target fails the
    // assertion. The lambda returns nothing because ASSERT_TRUE can only leave a void function.
    const auto moveAll = [](const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QString& name : FilesIn(from))
            ASSERT_TRUE(QFile::rename(from + name, to + name));
    };
    const QRegularExpression diskNumber(QStringLiteral("Kérem a (\\d+)\\.Lemezt"));
    int inDrive = 1;
    {
        RecordedBoxes boxes;
        boxes.onCaption(QStringLiteral("Floppy csere"), [&](const MessageBoxRequest& box) {
            const int disk = diskNumber.match(box.text).captured(1).toInt();
            // The request for disk 1 finds an empty drive, so nothing moves. The request for disk
            // 2 puts the files of disk 1 into stash(1) and sets inDrive to 2.
            if (disk > 1) { // out with the full disk, in with an empty one
                moveAll(driveB, stash(inDrive));
                inDrive = disk;
            }
            return OkButton;
        });
        Backup(QStringLiteral("b:\\lodrim2024-01-05.zip"));
        // No box follows the last disk, so it is still in the drive. From here inDrive is also the
        // number of disks used.
        moveAll(driveB, stash(inDrive));
        const QStringList lines = boxes.lines();
        ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Floppy csere| Kérem a 1.Lemezt!\n(Összesen %1 db)").arg(inDrive));
        EXPECT_EQ(lines.back(), QStringLiteral("ÜZENET|Mentés elkészült."));
    }
    ASSERT_GE(inDrive, 2);
    const int disks = inDrive;
    EXPECT_EQ(FilesIn(stash(1)), (QStringList{QStringLiteral("LODRIM2024-01-05.SPL"), QStringLiteral("lodrim2024-01-05.txt")}));
    // Volume suffixes run one behind the disk numbers: disk 1 has .SPL, disk 2 has .001.
    EXPECT_EQ(FilesIn(stash(2)), QStringList{QStringLiteral("LODRIM2024-01-05.001")});
    EXPECT_EQ(QFileInfo(stash(1) + QStringLiteral("LODRIM2024-01-05.SPL")).size(), 1400000 - 2000);
    EXPECT_EQ(FilesIn(driveA), QStringList{}) << "drive A: untouched";

    // A text comparison: a zero-padded number such as 0000000010 sorts before '5'.
    db.exec(QStringLiteral("DELETE FROM penztar WHERE bizszam < '5'"));
    moveAll(stash(1), driveB);
    inDrive = 1;
    RecordedBoxes boxes;
    boxes.onCaption(QStringLiteral("Floppy csere"), [&](const MessageBoxRequest& box) {
        const int disk = diskNumber.match(box.text).captured(1).toInt();
        // The old disk has to leave before the next comes in, or the files of both would lie in
        // one folder and be stashed together at the next change.
        moveAll(driveB, stash(inDrive));
        moveAll(stash(disk), driveB);
        inDrive = disk;
        return OkButton;
    });
    const QStringList lines = Restore(QStringLiteral("b:\\LODRIM2024-01-05.SPL"), boxes);
    // Disk 1 is already in the drive, so there is one request fewer than disks, plus the closing
    // box. With three disks: requests for 2 and 3, then the closing box, three lines.
    ASSERT_EQ(lines.size(), disks) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Floppy csere| Kérem a 2.Lemezt!\n(Összesen %1 db)").arg(disks));
    EXPECT_EQ(lines.back(), kDone);
    EXPECT_EQ(CompanyChecksums(db.name()), saved);
}

// Sets up leftovers with and without an owner, in the database server and in the work folders, and
// runs the cleanup twice: once while the owner holds its locks, and again after it has let go.
TEST(Restore, WhatACutOffRestoreLeftIsRemovedAtTheNextStartAndWhatARunningOneHoldsStays)
{
    TestDatabase db;
    CompanyScope company(db.name());
    const QString dead = QStringLiteral("#rst_%1_00000000dead").arg(db.name());
    const QString running = QStringLiteral("#rst_%1_0000running0").arg(db.name());
    // A restore still running holds its scratch database's lock on its own session,
    // taken before the database is made (a cleaner elsewhere may look at any moment).
    TUniSQLDatabase holder;
    holder.SetHost(frmPenzDb->dbLodrim.Host());
    holder.SetPort(frmPenzDb->dbLodrim.Port());
    holder.SetUser(frmPenzDb->dbLodrim.User());
    holder.Setpassword(frmPenzDb->dbLodrim.password());
    holder.SetDatabasename(db.name());
    holder.SetConnected(true);
    TUniSQLQuery lock;
    lock.SetDatabase(&holder);
    // The lock bears the name of the scratch database, which is how the cleanup can tell that it
    // is in use. A timeout of 0 returns at once instead of waiting.
    lock.SetSQL({QStringLiteral("select get_lock('%1', 0)").arg(running)});
    lock.Open();
    ASSERT_EQ(lock.Fields(0).AsString(), QStringLiteral("1"));
    // Closing the query does not release the lock, which belongs to the connection of `holder` and
    // lasts until that disconnects.
    lock.Close();
    // The dead database gets a pnzbeall table with a cegnev column, as a company has, so its
    // contents alone would let it pass for one.
    ASSERT_EQ(RunSqlClient(QStringLiteral("CREATE DATABASE `%1`; CREATE TABLE `%1`.pnzbeall (cegnev char(60));"
                                          "CREATE DATABASE `%2`;")
                               .arg(dead, running))
                  .exitCode,
              0);
    // The chooser lists neither, and no start parameter can name them.
    for (const QString& scratch : {dead, running}) {
        EXPECT_FALSE(LooksLikeCompanyDatabase(scratch));
        EXPECT_FALSE(IsCompanyDatabaseName(scratch));
    }

    const QString work = ProgramDir + QStringLiteral("work") + db.name() + u'/';
    const QString other = ProgramDir + QStringLiteral("workother/");
    QDir().mkpath(work);
    QDir().mkpath(other);
    // The first two files are to be removed and the next two kept. The kept .cnf has seven
    // characters after the prefix, where the removed one has six. The files in `other` have
    // removable names and are protected only by the locks taken below.
    WriteFileBytes(work + QStringLiteral("dbment.sql"), "every voucher");
    WriteFileBytes(work + QStringLiteral("karvo-client-AbC123.cnf"), "[client]\npassword=\"x\"\n");
    WriteFileBytes(work + QStringLiteral("zipinfo.txt"), "kept");
    WriteFileBytes(work + QStringLiteral("karvo-client-notours.cnf"), "kept");
    WriteFileBytes(other + QStringLiteral("dbment.sql"), "in use");
    WriteFileBytes(other + QStringLiteral("karvo-client-Zz9Yy8.cnf"), "in use");
    std::vector<std::unique_ptr<QFile>> held;
    for (const QString& name : {QStringLiteral("dbment.sql"), QStringLiteral("karvo-client-Zz9Yy8.cnf")}) {
        held.push_back(std::make_unique<QFile>(other + name));
        ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
        // flock locks belong to the open file and not to the process, so these also conflict with
        // an attempt by the cleanup inside this same process. LOCK_NB makes a lock already taken
        // fail here instead of hanging the test.
        ASSERT_EQ(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
    }

    RemoveRestoreLeftovers(frmPenzDb->dbMysql, ProgramDir);

    // Another program starting on the same server at this moment may be the
    // one that drops it (it holds the lock while it looks).
    QString left;
    EXPECT_TRUE(WaitFor([&] {
        left = RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '#rst\\_%1\\_%'").arg(db.name())).output;
        // Exactly one name may remain: the dead database gone, the running one untouched.
        return left == running + u'\n';
    })) << left.toStdString();
    EXPECT_EQ(FilesIn(work), (QStringList{QStringLiteral("karvo-client-notours.cnf"), QStringLiteral("zipinfo.txt")}));
    EXPECT_EQ(FilesIn(other), (QStringList{QStringLiteral("dbment.sql"), QStringLiteral("karvo-client-Zz9Yy8.cnf")}));

    // Once that restore is over, the next start takes its database too.
    holder.SetConnected(false);
    // Destroying the QFile objects closes the files, and that drops their locks.
    held.clear();
    EXPECT_TRUE(WaitFor([&] {
        // The cleanup is repeated inside the wait because the server may end the session, and free
        // its lock, a moment after the client has disconnected.
        RemoveRestoreLeftovers(frmPenzDb->dbMysql, ProgramDir);
        return RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '#rst\\_%1\\_%'").arg(db.name())).output.isEmpty();
    }));
    EXPECT_EQ(FilesIn(other), QStringList{});
}

// Covers archives that hold the table files themselves instead of a dump. Refused archives run
// first and must leave the altered data in place; the genuine one runs last and must bring the
// saved data back.
TEST(Restore, AnOlderBackupOfTableFilesLoadsOnlyTheCompanysOwnMyIsamTablesAndOnlyWhenTheServerReadsThem)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 12);
    // These archives carry a MyISAM table as its three files, so the tables have to use that
    // engine before their files are read.
    db.exec(QStringLiteral("ALTER TABLE penztar ENGINE=MyISAM; ALTER TABLE pnzbeall ENGINE=MyISAM"));
    const QString dataFolder = db.exec(QStringLiteral("SELECT @@datadir")).trimmed() + db.name() + u'/';
    TempFolder files;
    // An archive of the given files, as the older backups were.
    const auto archiveOf = [&](const QString& name, const std::vector<std::pair<QString, QByteArray>>& entries) {
        const QString folder = files.file(name + u'/');
        QDir().mkpath(folder);
        ZipComponent zip;
        for (const auto& [entry, bytes] : entries) {
            WriteFileBytes(folder + entry, bytes);
            zip.FSpecArgs << folder + entry;
        }
        zip.ZipFileName = files.file(name + QStringLiteral(".zip"));
        EXPECT_TRUE(zip.Add());
        return zip.ZipFileName;
    };
    // Makes the server write out and close the table, so that the files read next are complete.
    db.exec(QStringLiteral("FLUSH TABLES penztar"));
    std::vector<std::pair<QString, QByteArray>> penztarFiles;
    for (const char* suffix : {".frm", ".MYD", ".MYI"})
        penztarFiles.emplace_back(QStringLiteral("penztar") + QLatin1String(suffix),
                                  ReadFileBytes(dataFolder + QStringLiteral("penztar") + QLatin1String(suffix)));
    const QString saved = CompanyChecksums(db.name());
    const QString old = archiveOf(QStringLiteral("old"), penztarFiles);
    QByteArray noise(1761, '\0');
    // A fixed formula gives the same bytes on every run: 13 for i = 0, and 7932 & 0xFF = 252 for i
    // = 1.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xFF);
    const QString photos = archiveOf(QStringLiteral("photos"), {{QStringLiteral("kep1.jpg"), "jpeg"}, {QStringLiteral("kep2.png"), "png"}});
    // The name is that of a MyISAM table of this company, so the archive passes as its own and
    // only the server's attempt to read the file can refuse it.
    const QString random = archiveOf(QStringLiteral("random"), {{QStringLiteral("penztar.frm"), noise}});
    // The engine of partner was not changed above, so the name is the company's but the table is
    // not MyISAM.
    const QString innodb = archiveOf(QStringLiteral("innodb"), {{QStringLiteral("partner.frm"), "x"}});
    const QString mixed = archiveOf(QStringLiteral("mixed"), {penztarFiles[0], {QStringLiteral("../../evil.MYD"), "x"}});

    db.exec(QStringLiteral("DELETE FROM penztar WHERE bizszam > '0000000003'"));
    const QString changed = CompanyChecksums(db.name());
    // Comparing the file names afterwards shows table files left behind or missing in the server's
    // folder.
    const QStringList folderBefore = FilesIn(dataFolder);
    const auto notOurs = [](const QString& archive) {
        return QStringLiteral("FIGYELEM|A(z) %1 nem ennek a cégnek a mentése, nem tölthető vissza. Az adatbázis nem "
                              "változott.")
            .arg(archive);
    };
    struct Case {
        const char* what;
        QString archive;
        QString lastBox;
    };
    const Case refused[] = {
        {"an archive of photos", photos, notOurs(photos)},
        {"a table that is not MyISAM", innodb, notOurs(innodb)},
        {"a random table file", random,
         QStringLiteral("FIGYELEM !!!|A(z) %1 táblafájljait a szerver nem tudja olvasni, ezért a régi táblák maradtak. "
                        "Az adatbázis nem változott.")
             .arg(random)},
    };
    for (const Case& c : refused) {
        RecordedBoxes boxes;
        const QStringList lines = Restore(c.archive, boxes);
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        EXPECT_EQ(lines.back(), c.lastBox) << c.what << ": " << lines.join(u'\n').toStdString();
        EXPECT_EQ(CompanyChecksums(db.name()), changed) << c.what;
        EXPECT_EQ(FilesIn(dataFolder), folderBefore) << c.what;
        // CHECK TABLE answers with table, operation, message type and message text; section 3 is
        // the text, counting from 0. A checksum alone would not report a damaged index.
        EXPECT_EQ(db.exec(QStringLiteral("CHECK TABLE penztar")).section(u'\t', 3).trimmed(), QStringLiteral("OK"))
            << c.what;
    }
    {
        RecordedBoxes boxes;
        EXPECT_NE(Restore(mixed, boxes).back(), kDone);
        EXPECT_EQ(CompanyChecksums(db.name()), changed);
    }

    RecordedBoxes boxes;
    // The archive holds penztar alone, which is enough to reach the saved checksum because no
    // other table was changed since.
    EXPECT_EQ(Restore(old, boxes), QStringList{kDone});
    EXPECT_EQ(CompanyChecksums(db.name()), saved);
    EXPECT_EQ(FilesIn(dataFolder), folderBefore);
}
