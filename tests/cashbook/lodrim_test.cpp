// The real program in a program folder of its own, on an X server of its own,
// against the private database server.

#include "foundation/bigini.h"
#include "foundation/karvodir.h"
#include "tests/support/testsupport.h"

#include <QDir>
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

namespace {

const QString kRefusal =
    QStringLiteral("A LODRIM program már fut ezen a gépen. Ez a prg. csak egy példányban inditható!");

// Generous: a busy machine starts a Qt program on a fresh X server slowly.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A virtual X server for the test; xdotool and import talk to it.
class XServer {
public:
    XServer()
    {
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"),
                                                 // No reset when the last client leaves: a copy connecting
                                                 // just then (a restart) would find no server.
                                                 QStringLiteral("-noreset")});
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(60000))
            out += m_process.readAllStandardOutput();
        if (!out.trimmed().isEmpty())
            m_display = u':' + QString::fromLatin1(out.trimmed());
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    const QString& display() const { return m_display; }

    // Runs an X tool on this display; its standard output.
    QString tool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        p.waitForFinished(15000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The mapped windows of the program running as `pid` (menus included).
    QStringList visibleWindowsOf(qint64 pid) const
    {
        return tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(pid)})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // The windows whose title is exactly `title`.
    QStringList windows(const QString& title) const
    {
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--name"),
                     u'^' + QRegularExpression::escape(title) + u'$'})
            .split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QString m_display;
};

// An installation of the program set up for the private server, with a
// company database of its own.
struct Installation {
    TempProgramFolder folder;
    TestDatabase database;
    XServer x;

    Installation()
    {
        const DbServerAccount& account = TestDbServer();
        TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVHOST"), account.host);
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVPORT"), QString::number(account.port));
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVUSER"), ScrambleSetting(account.user));
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVPSW"), ScrambleSetting(account.password));
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("DBNAME"), database.name());
        ini.UpdateFile();
        // Every box a copy shows is answered (each copy reads the answers from the start).
        folder.setAnswers(QStringList(8, QStringLiteral("ok")));
    }
    QString title() const { return QStringLiteral("LODRIM (") + database.name() + u')'; }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& program = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = folder.environment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(folder.path());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program.isEmpty() ? folder.lodrim() : program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    bool windowShown(int count = 1) const
    {
        return WaitFor([&] { return x.windows(title()).size() >= count; });
    }
    // What the copies showed, for a failure's message.
    std::string trace() const
    {
        return (folder.traceLines().join(u'\n') + u'\n' +
                x.tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}))
            .toStdString();
    }
    int refusals() const { return folder.traceLines().filter(kRefusal).size(); }
    static void end(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

// The command lines of the running programs started from `programFile`.
QList<QStringList> RunningCopies(const QString& programFile)
{
    QList<QStringList> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).canonicalFilePath() !=
            QFileInfo(programFile).canonicalFilePath())
            continue;
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QStringList words;
        for (const QByteArray& word : cmdline.readAll().split('\0'))
            if (!word.isEmpty())
                words << QString::fromLocal8Bit(word);
        QStringList args = words.mid(1);
        args.prepend(pid);
        found << args;
    }
    return found;
}

} // namespace

TEST(Lodrim, StartsWithTheCompanyDatabaseInItsCaptionAndRefusesASecondCopy)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    auto first = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << first->readAll().toStdString() << inst.trace();
    inst.x.tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                           inst.folder.file(QStringLiteral("main.png"))});

    // A second copy says so and ends.
    const auto second = inst.folder.run(inst.folder.lodrim(), {}, 20000);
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
    EXPECT_EQ(inst.refusals(), 3);

    // "x RESTART" is let in: a second window with the same caption.
    auto restarted = inst.start({QStringLiteral("x"), QStringLiteral("RESTART")});
    EXPECT_TRUE(inst.windowShown(2));
    EXPECT_EQ(inst.refusals(), 3);
    // The first copy ends; the one let in keeps refusing newcomers.
    Installation::end(*first);
    const auto third = inst.folder.run(inst.folder.lodrim(), {}, 20000);
    EXPECT_TRUE(third.finished);
    EXPECT_EQ(inst.refusals(), 4);
    Installation::end(*restarted);
}

namespace {

// A patch program in a folder of its own ("patch/lodrim") and the folder that
// the patch mode proposes.
struct PatchSetup {
    TempProgramFolder folder;
    QString patcher = folder.file(QStringLiteral("patch/lodrim"));
    QString targetFolder = folder.home() + QStringLiteral("Program Files/drxovelarik/");

    PatchSetup()
    {
        QDir().mkpath(folder.file(QStringLiteral("patch")));
        QFile::copy(folder.lodrim(), patcher);
        folder.setAnswers({QStringLiteral("ok"), QStringLiteral("ok")});
    }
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
    WriteFileBytes(target + QStringLiteral("lodrim"), "old");

    const auto run = folder.run(patcher, {}, 20000);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(ReadFileBytes(target + QStringLiteral("lodrim")), ReadFileBytes(patcher));
    const QStringList trace = folder.traceLines();
    ASSERT_EQ(trace.size(), 2) << trace.join(u'\n').toStdString();
    EXPECT_TRUE(trace[0].startsWith(QStringLiteral("Ovelarik program javitás | Hely: ") + folder.home() +
                                    QStringLiteral("Program Files/drxovelarik | ok")))
        << trace[0].toStdString();
    EXPECT_TRUE(trace[1].contains(QStringLiteral("Javitás sikeressen végrehajtva.")));

    // A folder without the program file.
    QFile::remove(target + QStringLiteral("lodrim"));
    folder.setAnswers({QStringLiteral("ok"), QStringLiteral("ok")});
    folder.run(patcher, {}, 20000);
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
    EXPECT_TRUE(setup.lastBox().contains(QStringLiteral("HIBA! Javitás sikertelen."))) << setup.lastBox().toStdString();
    EXPECT_EQ(ReadFileBytes(setup.targetFolder + QStringLiteral("lodrim")), QByteArray("old program"));
    EXPECT_EQ(QDir(setup.targetFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lodrim")});
}

TEST(Lodrim, APatchWhoseTargetIsTheRunningProgramKeepsIt)
{
    PatchSetup setup;
    const QByteArray program = ReadFileBytes(setup.patcher);
    QDir().mkpath(setup.folder.home() + QStringLiteral("Program Files"));
    ASSERT_TRUE(QFile::link(setup.folder.file(QStringLiteral("patch")), setup.targetFolder.chopped(1)));
    const auto run = setup.folder.run(setup.patcher, {}, 20000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_TRUE(setup.lastBox().contains(QStringLiteral("Javitás sikeressen végrehajtva.")))
        << setup.lastBox().toStdString();
    EXPECT_EQ(ReadFileBytes(setup.patcher), program);
    EXPECT_TRUE(QFileInfo(setup.patcher).permissions() & QFile::ExeOwner);
    EXPECT_EQ(QDir(setup.folder.file(QStringLiteral("patch"))).entryList({QStringLiteral(".karvonew*")},
                                                                         QDir::Files | QDir::Hidden),
              QStringList{});
}

TEST(Lodrim, RestartStartsANewCopyWithTheFirstParameterAndRestartAndTheOldOneEnds)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    const QString first = QStringLiteral("DB=") + inst.database.name();
    auto old = inst.start({first});
    ASSERT_TRUE(inst.windowShown()) << old->readAll().toStdString() << inst.trace();
    const QString window = inst.x.windows(inst.title()).value(0);

    // "Szerviz" / "Töltés" from the keyboard, as an operator would.
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    const qsizetype windowsBefore = inst.x.visibleWindowsOf(old->processId()).size();
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+z")});
    // The letter goes to the menu only once it is open.
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(old->processId()).size() > windowsBefore; }))
        << old->readAll().toStdString();
    inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("t")});

    EXPECT_TRUE(old->waitForFinished(60000));
    EXPECT_EQ(old->exitCode(), 0);
    QList<QStringList> copies;
    EXPECT_TRUE(WaitFor([&] {
        copies = RunningCopies(inst.folder.lodrim());
        return copies.size() == 1;
    }));
    ASSERT_EQ(copies.size(), 1) << old->readAll().toStdString() << inst.folder.traceLines().join(u'\n').toStdString();
    EXPECT_EQ(copies[0].mid(1), (QStringList{first, QStringLiteral("RESTART")}));
    EXPECT_TRUE(inst.windowShown());
    EXPECT_EQ(inst.refusals(), 0);
    ::kill(pid_t(copies[0][0].toInt()), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return RunningCopies(inst.folder.lodrim()).isEmpty(); }));
}
