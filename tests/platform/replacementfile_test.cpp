// The one writer of every file the programs replace.
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/oserror.h"
#include "platform/replacementfile.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// The temporary names start with a dot, so without QDir::Hidden this list would be empty even with
// files left behind, and the checks on it would prove nothing.
QStringList Leftovers(const TempFolder& folder)
{
    return QDir(folder.path()).entryList({QStringLiteral(".karvonew*")}, QDir::Files | QDir::Hidden);
}

// The mask drops the file type bits and keeps the permissions, so files and folders compare alike:
// 0100640 gives 0640. A path that cannot be read gives 0, from the zeroed struct.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(ReplacementFile, ReplacesTheWholeFileAndKeepsItsMode)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("a.txt"));
    WriteFileBytes(target, "old");
    // The usual umasks would not give a new file this mode, so finding it afterwards shows it was
    // carried over from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
    WriteWholeFile(target, "new content");
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new content"));
    EXPECT_EQ(ModeOf(target), mode_t(0604));
    // A new file gets the mode the umask leaves.
    const mode_t mask = ::umask(027);
    // The umask belongs to the whole process, so the former one is put back right after the write.
    WriteWholeFile(folder.file(QStringLiteral("b.txt")), "b");
    ::umask(mask);
    // 0666 without the bits of 027 leaves 0640.
    EXPECT_EQ(ModeOf(folder.file(QStringLiteral("b.txt"))), mode_t(0640));
    EXPECT_TRUE(Leftovers(folder).isEmpty());
}

TEST(ReplacementFile, ErrorsNameTheTargetAndLeaveNoTemporaryFile)
{
    TempFolder folder;
    // The rename fails: the target is a folder.
    const QString target = folder.file(QStringLiteral("mappa"));
    ASSERT_TRUE(QDir().mkpath(target));
    try {
        WriteWholeFile(target, "x");
        // Reached only when nothing was thrown; it records the failure and lets the rest of the
        // test run.
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A fájl nem írható: ") + target);
    }
    EXPECT_TRUE(Leftovers(folder).isEmpty());
    // No temporary file can be made: the folder is missing.
    const QString missing = folder.file(QStringLiteral("nincs/a.txt"));
    try {
        WriteWholeFile(missing, "x");
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A fájl nem írható: ") + missing);
        EXPECT_EQ(error.code(), 3);
    }
    // The same for the callers that only ask whether it worked.
    EXPECT_FALSE(ReplaceFileContents(target, "x", 0600));
    // errno must still hold the reason of the failed rename when the call returns, so removing the
    // temporary file may not change it.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(Leftovers(folder).isEmpty());
}

// The order is what protects the file in a crash: the data are synced before the rename, so the
// name does not come to stand for half-written content, and the folder is synced after it, so that
// the rename itself lasts. The finished file would look the same without the syncs, hence the
// trace of a child process.
TEST(ReplacementFile, WritesATemporaryFileBesideTheTargetSyncsItRenamesItAndSyncsTheFolder)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "no strace";
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("beallitas.ini"));
    WriteFileBytes(target, "old");
    const QString log = folder.file(QStringLiteral("calls.log"));
    QProcess probe;
    // The leak checker of a sanitizer build cannot work under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Options already set are kept and joined with a colon: abort_on_error=1 becomes
    // abort_on_error=1:detect_leaks=0.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
    probe.setProcessEnvironment(environment);
    // -f follows threads and children too, and -o keeps the trace apart from what the probe
    // prints.
    probe.start(strace, {QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                         QStringLiteral("trace=openat,fsync,rename"), QStringLiteral(KARVO_PROBE_PATH),
                         QStringLiteral("replace"), target, QStringLiteral("new")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));

    // The calls that touch the folder, in their order.
    QStringList steps;
    // The folder's path ends in a slash, so the name can follow directly.
    const QString temporary = folder.path() + QStringLiteral(".karvonew.");
    for (const QString& line : QString::fromLocal8Bit(ReadFileBytes(log)).split(u'\n')) {
        // Opens of libraries and other files match no branch and drop out. For the folder itself
        // the closing quote must follow its path at once, which a file inside it does not satisfy.
        // An fsync shows only a descriptor number, so each one counts, whatever it syncs.
        if (line.contains(QStringLiteral("openat(")) && line.contains(temporary))
            steps << QStringLiteral("create temporary");
        else if (line.contains(QStringLiteral("openat(")) && line.contains(u'"' + folder.path() + u'"') &&
                 line.contains(QStringLiteral("O_DIRECTORY")))
            steps << QStringLiteral("open folder");
        else if (line.contains(QStringLiteral("fsync(")))
            steps << QStringLiteral("fsync");
        else if (line.contains(QStringLiteral("rename(")) && line.contains(temporary) && line.contains(target))
            steps << QStringLiteral("rename");
    }
    // The two fsync steps are told apart by their place: the first belongs to the temporary file,
    // the second to the folder. One more or one fewer fails the test.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("create temporary"), QStringLiteral("fsync"),
                                  QStringLiteral("rename"), QStringLiteral("open folder"), QStringLiteral("fsync")}))
        << ReadFileBytes(log).toStdString();
}

TEST(NewFiles, ThePreparedProgramsMakeFilesAndFoldersForTheOwnerAndGroupOnly)
{
    TempFolder folder;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // A umask that would let everyone read what is made.
    probe.setChildProcessModifier([] { ::umask(022); });
    // The modifier above runs in the child before the probe is loaded, so the umask of the tests
    // stays as it is. chopped(1) takes the closing slash off the folder's path.
    probe.start(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("newfiles"), folder.path().chopped(1)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0);
    // The inherited umask of 022 alone would leave 0644 for files and 0755 for folders, so these
    // modes show that the probe narrowed them itself.
    EXPECT_EQ(ModeOf(folder.file(QStringLiteral("replaced"))), mode_t(0640));
    EXPECT_EQ(ModeOf(folder.file(QStringLiteral("plain"))), mode_t(0640));
    EXPECT_EQ(ModeOf(folder.file(QStringLiteral("sub"))), mode_t(0750));
}

TEST(NewFiles, AProgramStartedWithoutARuntimeFolderSaysNothingAboutIt)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("answers")), "yes\n");
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The reply to the message box comes from this file, so nobody has to press a button.
    environment.insert(QStringLiteral("KARVO_DIALOG_ANSWERS"), folder.file(QStringLiteral("answers")));
    // The offscreen platform of Qt needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    // Qt writes its warnings to the error channel, so both channels are read as one.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(KARVO_PROBE_PATH), {QStringLiteral("box")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    EXPECT_FALSE(output.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << output.toStdString();
    // The answer coming back as the exit code shows that the box was really reached; a probe that
    // died early would be silent too.
    EXPECT_EQ(probe.exitCode(), int(YesButton));
}
