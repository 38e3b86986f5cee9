/*
 * Runs the backup dialog from start to end against a company database and checks the boxes shown,
 * the files left behind and whether another client can still write. RunBackup returns only when
 * the dialog is done, so the helpers that answer boxes, name the target file and press buttons are
 * set up before the call and act during it. The tests then look at the target folder, the work
 * folder and the database. The cases cover a full backup, a failed dump, a cancelled save dialog,
 * an unset floppy drive and a target that cannot be replaced.
 */
#include "cashbook/backup.h"

#include "cashbook/penzdb.h"
#include "platform/codec1250.h"
#include "platform/paths.h"
#include "platform/zip.h"
#include "tests/cashbook/archive_helper.h"
#include "tests/cashbook/company_helper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Presses "&Start" once the dialog has a target; keeps what the lists showed then.
struct StartWhenPrepared {
    // Filled during RunBackup, so both lists are empty until the dialog has shown a target.
    QStringList databaseLines;
    QStringList targetLines;
    // The second callback keeps the address of this object, so it must stay in place and alive
    // until RunBackup has returned.
    StartWhenPrepared()
    {
        // A filled name label is the sign that a target is chosen. The lists are copied before the
        // click because the backup replaces the description file that the second list shows.
        WhenReady<TFormBackup>([](TFormBackup& form) { return !form.ZipNameLabel->text().isEmpty(); },
                               [this](TFormBackup& form) {
                                   databaseLines = form.DescriptionLines(form.ListBox1);
                                   targetLines = form.DescriptionLines(form.ListBox2);
                                   form.BtnOK->click();
                               });
    }
};

// Writes from a session of its own, so table locks held by the program's connection block it. The
// five second limit turns a held lock into a failed INSERT instead of a long hang. The probe row
// is deleted again, so a record count taken afterwards still holds.
bool AnotherClientCanWrite(const QString& database)
{
    return RunSqlClient(QStringLiteral("SET SESSION lock_wait_timeout = 5;"
                                       "INSERT INTO penztar (bizszam) VALUES ('probe');"
                                       "DELETE FROM penztar WHERE bizszam = 'probe';"),
                        database)
               .exitCode == 0;
}

} // namespace

TEST(Backup, SavesTheCompanyAsATestedArchiveWithItsDescriptionBeside)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 40);
    TempFolder target;
    // A folder with a dot keeps its name: only the file's extension changes.
    const QString folder = target.file(QStringLiteral("mentés.2024/"));
    QDir().mkpath(folder);
    const QString zipName = folder + QStringLiteral("lodrim2024-01-05.zip");
    // An older description lies beside the target: the dialog must show it first, and the backup
    // must then replace it. The accents make a wrong code page visible.
    WriteFileBytes(folder + QStringLiteral("lodrim2024-01-05.txt"), ToCp1250(QStringLiteral("Régi mentés\r\n")));

    RecordedBoxes boxes;
    ScriptedFiles files({zipName});
    StartWhenPrepared start;
    RunBackup(&company.module().dbLodrim, QStringLiteral("lodrim2024-01-05"), QStringLiteral("Próba Kft. 2024-01-05"));

    EXPECT_EQ(boxes.lines(), QStringList{QStringLiteral("ÜZENET|Mentés elkészült.")});
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, QStringLiteral("Mentés"));
    EXPECT_EQ(files.requests()[0].mode, FileDialogMode::Save);
    EXPECT_EQ(files.requests()[0].fileName, QStringLiteral("lodrim2024-01-05"));
    EXPECT_EQ(files.requests()[0].defaultExtension, QStringLiteral("zip"));
    EXPECT_EQ(start.databaseLines, QStringList{QStringLiteral("Próba Kft. 2024-01-05")});
    EXPECT_EQ(start.targetLines, QStringList{QStringLiteral("Régi mentés")});

    EXPECT_EQ(FilesIn(folder), (QStringList{QStringLiteral("lodrim2024-01-05.txt"), QStringLiteral("lodrim2024-01-05.zip")}));
    // One line in code page 1250 with a CRLF: the new text replaces the old one and is not added
    // to it.
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("lodrim2024-01-05.txt")),
              ToCp1250(QStringLiteral("Próba Kft. 2024-01-05\r\n")));
    ZipComponent zip;
    zip.ZipFileName = zipName;
    EXPECT_EQ(zip.List(), QStringList{QStringLiteral("dbment.sql")});
    // The work folder carries the database name, so it is looked up by this test's own database.
    const QString work = ProgramDir + QStringLiteral("work") + db.name() + u'/';
    EXPECT_EQ(FilesIn(work), QStringList{QStringLiteral("zipinfo.txt")}) << "no dump or archive left behind";
    EXPECT_EQ(FilesIn(ProgramDir).filter(QStringLiteral(".bat")), QStringList{});

    // The locks are gone and the data module's connection still serves.
    EXPECT_TRUE(AnotherClientCanWrite(db.name()));
    ASSERT_TRUE(company.module().dbLodrim.Connected());
    // Reads the table again over the program's own connection; 40 also shows that the probe row is
    // gone.
    VoucherTable->RefreshKeepPosition();
    EXPECT_EQ(VoucherTable->RecordCount(), 40);
}

TEST(Backup, AFailedDumpStopsTheBackupWithItsStageAndArchivesNothing)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 5);
    TempFolder target;
    const QString zipName = target.file(QStringLiteral("lodrim.zip"));
    // Set after the company is opened, so the dump program is the step that fails, as the first
    // box confirms.
    company.module().dbLodrim.Setpassword(QStringLiteral("not the password"));

    RecordedBoxes boxes;
    // No box stands while the dump's read locks are held: other stations
    // could not store until the operator closed it.
    bool writableAtDumpBox = false;
    // The handler runs while the box is up, so the probe tests the locks at that very moment. The
    // flag starts as false, so a box that never came fails the test too.
    boxes.onCaption(QCoreApplication::applicationName(), [&](const MessageBoxRequest& box) {
        writableAtDumpBox = AnotherClientCanWrite(db.name());
        return box.defaultButton;
    });
    ScriptedFiles files({zipName});
    StartWhenPrepared start;
    RunBackup(&company.module().dbLodrim, QStringLiteral("lodrim"), QStringLiteral("Próba Kft."));

    const QStringList lines = boxes.lines();
    // The two lines are read by index below, so a different count has to end the test here.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QCoreApplication::applicationName() + QStringLiteral("|Hiba történt az sqldump.exe futása közben."));
    EXPECT_TRUE(writableAtDumpBox);
    EXPECT_EQ(lines[1], QStringLiteral("FIGYELEM|Hiba a táblák zárolása közben"));
    EXPECT_EQ(FilesIn(target.path()), QStringList{});
    const QString work = ProgramDir + QStringLiteral("work") + db.name() + u'/';
    EXPECT_EQ(FilesIn(work), QStringList{QStringLiteral("zipinfo.txt")});
    EXPECT_TRUE(AnotherClientCanWrite(db.name()));
}

// Also when "&Start" is pressed in the second the closing dialog stands.
TEST(Backup, CancellingTheSaveDialogClosesWithoutTouchingAnything)
{
    for (const bool pressStart : {false, true}) {
        SCOPED_TRACE(pressStart);
        TestDatabase db;
        CompanyScope company(db.name());
        FillVouchers(db, 3);
        const QString before = CompanyChecksums(db.name());
        RecordedBoxes boxes;
        // An empty name plays the operator who cancels the save dialog.
        ScriptedFiles files({QString()});
        bool pressed = false;
        if (pressStart) {
            // The running timer marks the closing delay, so the press falls inside it and not
            // before.
            WhenReady<TFormBackup>([](TFormBackup& form) { return form.Timer1.isActive(); },
                                   [&pressed](TFormBackup& form) {
                                       pressed = true;
                                       form.BtnOK->click();
                                   });
        }
        QElapsedTimer clock;
        clock.start();
        RunBackup(&company.module().dbLodrim, QStringLiteral("lodrim"), QStringLiteral("x"));
        // The lower bound sits a little under the second the dialog stands. The upper one shows
        // that it closes by itself, also after the press.
        EXPECT_GE(clock.elapsed(), 900);
        EXPECT_LT(clock.elapsed(), 10000);
        // Without this check the second round could pass although the button was never pressed.
        EXPECT_EQ(pressed, pressStart);
        EXPECT_TRUE(boxes.lines().isEmpty()) << boxes.lines().join(u'\n').toStdString();
        EXPECT_EQ(CompanyChecksums(db.name()), before);
        EXPECT_TRUE(AnotherClientCanWrite(db.name()));
    }
}

TEST(Backup, ALetterDriveWithoutFolderIsReportedMissing)
{
    TestDatabase db;
    CompanyScope company(db.name());
    RecordedBoxes boxes;
    ScriptedFiles files({QStringLiteral("a:\\lodrim.zip")});
    // Nobody presses Start here: the call has to come back by itself after the box.
    RunBackup(&company.module().dbLodrim, QStringLiteral("lodrim"), QStringLiteral("x"));
    EXPECT_EQ(boxes.lines(),
              QStringList{QStringLiteral("FIGYELEM|A floppy meghajtó (A:) nincs beállítva (KARVO.INI [LODRIM] FLOPPYA).")});
}

TEST(Backup, AnArchiveThatCannotBeWrittenKeepsTheOldDescriptionAndAGoodOneIsRememberedForTheRestore)
{
    TestDatabase db;
    CompanyScope company(db.name());
    FillVouchers(db, 5);
    TempFolder target;
    // The old archive cannot be replaced (a folder that is not empty stands there).
    const QString zipName = target.file(QStringLiteral("big.zip"));
    // A file cannot take the place of a folder with content, whatever rights the test runs with,
    // so the copy fails reliably.
    QDir().mkpath(zipName + QStringLiteral("/keep"));
    const QByteArray oldDescription = ToCp1250(QStringLiteral("Régi mentés\r\n"));
    WriteFileBytes(target.file(QStringLiteral("big.txt")), oldDescription);
    const QString backupDirBefore = BackupDir;
    {
        RecordedBoxes boxes;
        ScriptedFiles files({zipName});
        StartWhenPrepared start;
        RunBackup(&company.module().dbLodrim, QStringLiteral("big"), QStringLiteral("Új leírás"));
        EXPECT_EQ(boxes.lines(), QStringList{QStringLiteral("FIGYELEM|Hiba a tömöritett fájl másolása közben")});
    }
    // The text describes the archive beside it. Had it changed before the copy failed, the old
    // archive would carry the description of a backup that does not exist.
    EXPECT_EQ(ReadFileBytes(target.file(QStringLiteral("big.txt"))), oldDescription);
    EXPECT_EQ(BackupDir, backupDirBefore);

    TempFolder good;
    {
        RecordedBoxes boxes;
        ScriptedFiles files({good.file(QStringLiteral("jo.zip"))});
        StartWhenPrepared start;
        RunBackup(&company.module().dbLodrim, QStringLiteral("jo"), QStringLiteral("Új leírás"));
        EXPECT_EQ(boxes.lines(), QStringList{QStringLiteral("ÜZENET|Mentés elkészült.")});
    }
    // The folder is remembered in memory and in the user's ini file, and only the successful run
    // changed it.
    EXPECT_EQ(BackupDir, good.path());
    EXPECT_TRUE(QString::fromLatin1(ReadFileBytes(ResolvePath(UserIniName))).contains(QStringLiteral("lo_mnt_dir=") + good.path()));
}
