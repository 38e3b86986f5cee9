// The real program in a program folder of its own, on an X server of its own,
// against the private database server (tests/cashbook/lodrim_helper.h).

#include "foundation/bigini.h"
#include "foundation/karvodir.h"
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace karvo;
using namespace karvo::test;


// The first copy keeps running while others are tried beside it. refusals() is a running total, so
// the expected values go 1, 3, 3, 4.
TEST(Lodrim, StartsWithTheCompanyDatabaseInItsCaptionAndRefusesASecondCopy)
{
    Installation inst;
    // An empty display means that Xvfb did not start, and no copy could show a window.
    ASSERT_FALSE(inst.x.display().isEmpty());
    auto first = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << first->readAll().toStdString() << inst.trace();
    // Takes a picture of the whole screen into the program folder; no check depends on it.
    inst.x.tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                           inst.folder.file(QStringLiteral("main.png"))});

    // A second copy says so and ends.
    const auto second = inst.folder.run(inst.folder.lodrim(), {}, 20000);
    // The refusal box is answered from the list that Installation set up, so the refused copy ends
    // by itself, and with exit code 0.
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(inst.refusals(), 1);

    // Lower case or too late a RESTART does not let a copy in either.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("x"), QStringLiteral("restart")},
          QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("RESTART")}}) {
        const auto refused = inst.folder.run(inst.folder.lodrim(), arguments, 20000);
        EXPECT_TRUE(refused.finished) << arguments.join(u' ').toStdString();
    }
    // One refusal from before and one for each of the two argument lists.
    EXPECT_EQ(inst.refusals(), 3);

    // "x RESTART" is let in: a second window with the same caption.
    auto restarted = inst.start({QStringLiteral("x"), QStringLiteral("RESTART")});
    // Two windows at once show that the first copy is still running beside the one let in.
    EXPECT_TRUE(inst.windowShown(2));
    EXPECT_EQ(inst.refusals(), 3);
    // The first copy ends; the one let in keeps refusing newcomers.
    Installation::end(*first);
    // With the first copy gone, this refusal can only be due to the restarted one, so being let in
    // does not exempt it from guarding the program.
    const auto third = inst.folder.run(inst.folder.lodrim(), {}, 20000);
    EXPECT_TRUE(third.finished);
    EXPECT_EQ(inst.refusals(), 4);
    Installation::end(*restarted);
}

namespace {

// A patch program in a folder of its own ("patch/lodrim") and the folder that
// the patch mode proposes.
struct PatchSetup {
    // Has to stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    TempProgramFolder folder;
    // The patcher is the ordinary program file, copied into a folder named "patch"; it is started
    // without arguments, so its place is what sets it apart.
    QString patcher = folder.file(QStringLiteral("patch/lodrim"));
    // Ends in a slash so that a file name can be appended directly. The folder is not created
    // here; each test makes it in the form it needs.
    QString targetFolder = folder.home() + QStringLiteral("Program Files/drxovelarik/");

    PatchSetup()
    {
        // QFile::copy does not create folders, so this one has to exist first.
        QDir().mkpath(folder.file(QStringLiteral("patch")));
        QFile::copy(folder.lodrim(), patcher);
        // One answer for the box that proposes the folder and one for the box with the result.
        folder.setAnswers({QStringLiteral("ok"), QStringLiteral("ok")});
    }
    // With an empty trace the index is -1, and value() then gives an empty string instead of
    // failing.
    QString lastBox() const { return folder.traceLines().value(folder.traceLines().size() - 1); }
};

} // namespace

TEST(Lodrim, ThePatchModeCopiesTheProgramAndNeverOpensTheWindow)
{
    PatchSetup setup;
    const TempProgramFolder& folder = setup.folder;
    const QString& patcher = setup.patcher;
    const QString& target = setup.targetFolder;
    QDir().mkpath(target);
    // Contents that differ from the program, so that a copy which did not happen is noticed.
    WriteFileBytes(target + QStringLiteral("lodrim"), "old");

    const auto run = folder.run(patcher, {}, 20000);
    // The run ends by itself within its 20 seconds, which a main window waiting for an operator
    // would prevent.
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(ReadFileBytes(target + QStringLiteral("lodrim")), ReadFileBytes(patcher));
    const QStringList trace = folder.traceLines();
    // Exactly two boxes, the proposal and the result. The text is compared up to the answer "ok",
    // and the proposed path is shown without the slash that targetFolder ends in.
    ASSERT_EQ(trace.size(), 2) << trace.join(u'\n').toStdString();
    EXPECT_TRUE(trace[0].startsWith(QStringLiteral("Ovelarik program javitás | Hely: ") + folder.home() +
                                    QStringLiteral("Program Files/drxovelarik | ok")))
        << trace[0].toStdString();
    EXPECT_TRUE(trace[1].contains(QStringLiteral("Javitás sikeressen végrehajtva.")));

    // A folder without the program file.
    QFile::remove(target + QStringLiteral("lodrim"));
    folder.setAnswers({QStringLiteral("ok"), QStringLiteral("ok")});
    folder.run(patcher, {}, 20000);
    // The trace keeps the lines of the earlier run, so only the last one belongs to this run.
    EXPECT_TRUE(folder.traceLines().constLast().contains(
        QStringLiteral("HIBA! A megadott helyen nem található LODRIM.EXE fájl.")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("lodrim")));

    // Cancel ends the program without a word.
    const int lines = folder.traceLines().size();
    folder.setAnswers({QStringLiteral("cancel")});
    const auto cancelled = folder.run(patcher, {}, 20000);
    EXPECT_TRUE(cancelled.finished);
    EXPECT_EQ(folder.traceLines().size(), lines + 1);
}

TEST(Lodrim, APatchThatCannotBeWrittenWhollyKeepsTheOldProgram)
{
    PatchSetup setup;
    QDir().mkpath(setup.targetFolder);
    WriteFileBytes(setup.targetFolder + QStringLiteral("lodrim"), "old program");
    // Files of at most 128 KiB, as on a nearly full disk; the program is larger.
    const auto run = setup.folder.run(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 256; exec \"$0\""), setup.patcher}, 20000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    // The box says why, and of which file.
    EXPECT_TRUE(setup.lastBox().contains(
        QStringLiteral("HIBA! Javitás sikertelen. (a fájl nagyobb, mint amekkorát a rendszer megenged: ") +
        setup.targetFolder + QStringLiteral("lodrim)")))
        << setup.lastBox().toStdString();
    EXPECT_EQ(ReadFileBytes(setup.targetFolder + QStringLiteral("lodrim")), QByteArray("old program"));
    EXPECT_EQ(QDir(setup.targetFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lodrim")});
}

// The proposed folder is a link to the patcher's own folder, so source and target are one and the
// same file under two paths. Emptying the target before reading the source would destroy the
// program.
TEST(Lodrim, APatchWhoseTargetIsTheRunningProgramKeepsIt)
{
    PatchSetup setup;
    // Read before the run, because afterwards there is no second copy in the patch folder to
    // compare with.
    const QByteArray program = ReadFileBytes(setup.patcher);
    QDir().mkpath(setup.folder.home() + QStringLiteral("Program Files"));
    // The slash at the end is cut off, since the name is that of the link itself and not of
    // something inside it. The folder above it has to exist already.
    ASSERT_TRUE(QFile::link(setup.folder.file(QStringLiteral("patch")), setup.targetFolder.chopped(1)));
    const auto run = setup.folder.run(setup.patcher, {}, 20000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_TRUE(setup.lastBox().contains(QStringLiteral("Javitás sikeressen végrehajtva.")))
        << setup.lastBox().toStdString();
    EXPECT_EQ(ReadFileBytes(setup.patcher), program);
    // Equal bytes are not enough: a file put in place of the program also has to be executable.
    EXPECT_TRUE(QFileInfo(setup.patcher).permissions() & QFile::ExeOwner);
    // Looks for leftovers under the temporary name, which is hidden because of its dot.
    EXPECT_EQ(QDir(setup.folder.file(QStringLiteral("patch"))).entryList({QStringLiteral(".karvonew*")},
                                                                         QDir::Files | QDir::Hidden),
              QStringList{});
}

// The restart is set off by hand from the menu. The new copy is not a child of this test, so it is
// found through the list of running copies and not through a QProcess.
TEST(Lodrim, RestartStartsANewCopyWithTheFirstParameterAndRestartAndTheOldOneEnds)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    // This parameter has to reach the new copy unchanged, with RESTART after it.
    const QString first = QStringLiteral("DB=") + inst.database.name();
    auto old = inst.start({first});
    ASSERT_TRUE(inst.windowShown()) << old->readAll().toStdString() << inst.trace();
    const QString window = inst.x.windows(inst.title()).value(0);

    // "Szerviz" / "Töltés" from the keyboard, as an operator would; the
    // restore's open dialog is cancelled, and the program starts again.
    WriteFileBytes(inst.folder.fileAnswersPath(), "cancel\n");
    // No window manager hands out the focus here, so it is set directly, and --sync waits until
    // the window has it. Keys sent earlier would be lost.
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // An open menu is an X window of its own, so the count rises when it appears. It has to be
    // taken before the key is pressed, or the menu might already be in it.
    const qsizetype windowsBefore = inst.x.visibleWindowsOf(old->processId()).size();
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+z")});
    // The letter goes to the menu only once it is open.
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(old->processId()).size() > windowsBefore; }))
        << old->readAll().toStdString();
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("t")});

    EXPECT_TRUE(old->waitForFinished(60000));
    EXPECT_EQ(old->exitCode(), 0);
    QList<QStringList> copies;
    // The old and the new copy may overlap for a moment, so the list is read again until just one
    // is left. It is kept outside the lambda for the checks that follow.
    EXPECT_TRUE(WaitFor([&] {
        copies = RunningCopies(inst.folder.lodrim());
        return copies.size() == 1;
    }));
    ASSERT_EQ(copies.size(), 1) << old->readAll().toStdString() << inst.folder.traceLines().join(u'\n').toStdString();
    // The first entry of a copy is its process id, used for the signal below; the arguments come
    // after it.
    EXPECT_EQ(copies[0].mid(1), (QStringList{first, QStringLiteral("RESTART")}));
    EXPECT_TRUE(inst.windowShown());
    // The new copy may start while the old one is still ending; RESTART has to let it in without
    // the refusal box.
    EXPECT_EQ(inst.refusals(), 0);
    // Only the new copy's company session is left: it inherited none of the
    // old copy's sockets, which would keep that session and its locks alive.
    const QString sessions = QStringLiteral("select count(*) from information_schema.processlist where db='%1'")
                                 .arg(inst.database.name());
    QString count;
    // The count is stored inside the condition, so a failure shows the last value seen. The server
    // may need a moment to drop the old session, hence the repeated query.
    EXPECT_TRUE(WaitFor([&] { return (count = RunSqlClient(sessions).output.trimmed()) == u"1"; }, 15000))
        << count.toStdString();
    ::kill(pid_t(copies[0][0].toInt()), SIGTERM);
    // There is no process object to wait on, so the end is seen from the list becoming empty.
    EXPECT_TRUE(WaitFor([&] { return RunningCopies(inst.folder.lodrim()).isEmpty(); }));
}

namespace {

// The company chooser of a copy started with CEGVALTAS, once its list has the keyboard.
QString OpenChooser(const Installation& inst, QProcess& program)
{
    // The chooser is a work window: the main window's caption names it.
    QString window;
    const bool shown = WaitFor([&] {
        window = inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                         QStringLiteral("\\[CÉGVÁLASZTÁS\\]$")});
        return !window.isEmpty();
    });
    EXPECT_TRUE(shown) << program.readAll().toStdString() << inst.trace();
    if (!shown)
        return {};
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    EXPECT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("dbgCegek"))) << inst.trace();
    return window;
}

auto Holds(const QString& expected)
{
    return [expected](const QString& text) { return text == expected; };
}

} // namespace

TEST(Lodrim, KeysTypedAheadAfterANewCompanyIsAskedForGoIntoItsName)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    auto program = inst.start({QStringLiteral("CEGVALTAS")});
    ASSERT_FALSE(OpenChooser(inst, *program).isEmpty());
    // "Új cég", back to the name and over the proposal, all typed at once.
    inst.x.tool(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("alt+c"),
                 QStringLiteral("shift+Tab"), QStringLiteral("ctrl+a"), QStringLiteral("k"), QStringLiteral("i"),
                 QStringLiteral("s")});
    EXPECT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("edtDbnev"), Holds(QStringLiteral("kis"))))
        << inst.folder.keyboardState().control.toStdString() << " | "
        << inst.folder.keyboardState().text.toStdString();
    Installation::end(*program);
}

TEST(Lodrim, ACompanyNamedInTheChooserIsWrittenToBothSettingsFilesAndOpenedByTheRestartedCopy)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString company = QStringLiteral("lodrim_kis_ceg_") + tag;
    struct Drop {
        QString name;
        ~Drop() { RunSqlClient(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(name)); }
    } drop{company};
    // The question of the chooser, then in the new copy the creation and the reminder.
    inst.folder.setAnswers({QStringLiteral("yes"), QStringLiteral("yes"), QStringLiteral("ok"), QStringLiteral("ok")});
    auto old = inst.start({QStringLiteral("CEGVALTAS")});
    ASSERT_FALSE(OpenChooser(inst, *old).isEmpty());
    // "Új cég", then the name typed over the proposal, then "Rendben"; each
    // key once the chooser is where the operator would see it.
    inst.x.keys({QStringLiteral("alt+c")});
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("bbnOk"))) << inst.trace();
    inst.x.keys({QStringLiteral("shift+Tab")});
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("edtDbnev"),
                                            [](const QString& text) { return !text.isEmpty(); }))
        << inst.trace();
    inst.x.keys({QStringLiteral("ctrl+a")});
    const QString typed = QStringLiteral("  kis ceg ") + tag;
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("type"), typed});
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("edtDbnev"), Holds(typed)))
        << inst.folder.keyboardState().text.toStdString();
    inst.x.keys({QStringLiteral("alt+r")});

    EXPECT_TRUE(old->waitForFinished(60000)) << inst.trace();
    QList<QStringList> copies;
    EXPECT_TRUE(WaitFor([&] {
        copies = RunningCopies(inst.folder.lodrim());
        return copies.size() == 1;
    }));
    ASSERT_EQ(copies.size(), 1) << inst.trace();
    EXPECT_EQ(copies[0].mid(1), QStringList{QStringLiteral("RESTART")});
    EXPECT_TRUE(WaitFor([&] {
        return !inst.x.windows(QStringLiteral("LODRIM (") + company + u')').isEmpty();
    })) << inst.trace();
    const QStringList trace = inst.folder.traceLines();
    EXPECT_TRUE(trace.contains(
        QStringLiteral("FIGYELEM! | Létre kívánja hozni a következő céget: \"%1\"? | yes").arg(company)))
        << inst.trace();
    TBigIniFile main(inst.folder.file(QStringLiteral("KARVO.INI")));
    EXPECT_EQ(main.ReadString(QStringLiteral("INI"), QStringLiteral("DBNAME"), {}), company);
    QStringList userFiles;
    QDirIterator found(inst.folder.path(), {QStringLiteral("karvouser.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        userFiles << found.next();
    ASSERT_EQ(userFiles.size(), 1);
    TBigIniFile user(userFiles[0]);
    EXPECT_EQ(user.ReadString(QStringLiteral("USERINI"), QStringLiteral("DBNAME"), {}), company);
    ::kill(pid_t(copies[0][0].toInt()), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return RunningCopies(inst.folder.lodrim()).isEmpty(); }));
}
