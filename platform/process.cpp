/*
 * Finds helper programs and runs them as child processes: to their end, under a watch for
 * idleness, or detached. Lookups return an empty string when nothing fits, and where both places
 * are searched the program folder goes before PATH. RunProgramAndWait is RunProgramToEnd reduced
 * to the exit code, while RunToolWatched has a loop of its own because it must measure progress
 * and be able to end a whole process group. The children that are waited for write straight to
 * this program's output channels, so their output is not collected here.
 */
#include "platform/process.h"

#include "platform/paths.h"
#include "platform/testautomation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace karvo {

// Walks the text once: skip blanks, then gather one parameter up to the next blank outside quotes.
// The line a "b c"d "" gives three entries, namely a, b cd and an empty one, since quotes may open
// in mid-parameter and an empty pair still makes an entry. Blank input gives an empty list.
QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList result;
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    while (true) {
        while (i < n && commandLine[i].unicode() <= u' ')
            ++i;
        if (i >= n)
            break;
        QString param;
        while (i < n && commandLine[i].unicode() > u' ') {
            if (commandLine[i] == u'"') {
                ++i;
                // A quote that is never closed takes the rest of the line, blanks included.
                while (i < n && commandLine[i] != u'"')
                    param += commandLine[i++];
                if (i < n)
                    ++i;
            } else {
                param += commandLine[i++];
            }
        }
        result << param;
    }
    return result;
}

namespace {

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // Folders usually carry the execute bit too, so isFile is needed to keep them out.
    return info.isFile() && info.isExecutable();
}

QString FindInProgramFolder(const QString& name)
{
    const QString candidate = ResolvePath(ProgramFolder() + name);
    return IsExecutableFile(candidate) ? candidate : QString();
}

} // namespace

QString FindSiblingProgram(const QString& name)
{
    QString base = name;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    // For "Tool.EXE" the names tried are "Tool" and then "Tool.exe"; the added ending is lower
    // case whatever the caller wrote.
    for (const QString& candidate : {base, base + QStringLiteral(".exe")}) {
        const QString found = FindInProgramFolder(candidate);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString FindToolProgram(const QStringList& names)
{
    // Every name is tried in the program folder before PATH is searched, so the second name found
    // there wins over the first name on PATH.
    for (const QString& name : names) {
        const QString found = FindInProgramFolder(name);
        if (!found.isEmpty())
            return found;
    }
    return FindFirstOnPath(names);
}

QString FindFirstOnPath(const QStringList& names)
{
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

ProgramRun RunProgramToEnd(const QString& program, const QStringList& arguments, WaitMode mode,
                           const QString& workingFolder, const QString& standardInputFile)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With forwarded channels there is no pipe to drain, so the child cannot stall on a full one
    // while this function waits.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (standardInputFile.isEmpty())
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
    else
        process.setStandardInputFile(standardInputFile);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    if (mode == WaitMode::Block) {
        process.waitForFinished(-1);
    } else {
        // The end may be noticed inside processEvents; waitForFinished then
        // answers false for good, so the state decides.
        while (process.state() != QProcess::NotRunning) {
            // One turn waits up to 20 ms for the end, then handles events for up to 20 ms.
            // AllEvents lets user input through, so handlers may run before this function returns.
            if (!process.waitForFinished(20))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    TestStateMayBeOverwritten();
    if (process.exitStatus() != QProcess::NormalExit)
        return {true, -1};
    return {true, process.exitCode()};
}

namespace {

// How far the process has read its standard input (Linux keeps the offset).
qint64 InputPosition(qint64 pid)
{
    QFile info(QStringLiteral("/proc/%1/fdinfo/0").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = info.readAll();
    const qsizetype at = text.indexOf("pos:");
    if (at < 0)
        return 0;
    // For "pos:\t1234\n" at is 0 and end is 9, so five characters from index 4 are taken and
    // trimmed to 1234.
    const qsizetype end = text.indexOf('\n', at);
    return text.mid(at + 4, end < 0 ? -1 : end - at - 4).trimmed().toLongLong();
}

} // namespace

ToolRun RunToolWatched(const QString& program, const QStringList& arguments, const ToolWatch& watch)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // On the null device a tool that does read gets end of file at once instead of waiting for
    // input.
    process.setStandardInputFile(watch.standardInputFile.isEmpty() ? QProcess::nullDevice()
                                                                   : watch.standardInputFile);
    const pid_t parent = ::getpid();
    // This runs in the child between fork and exec, where only plain system calls are in order: no
    // Qt calls and no allocation. The parent's id is taken before the fork so that the child can
    // compare it.
    process.setChildProcessModifier([parent] {
        // A group of its own, so that ending the tool ends what it started too.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the parent was gone before the line above
            ::_exit(1);
    });
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    // Kept in a variable because processId() turns 0 once the process has ended. The child made
    // itself group leader, so its process id is also the group id.
    const pid_t group = pid_t(process.processId());
    const auto progress = [&] {
        return (watch.progress ? watch.progress() : 0) +
               (watch.standardInputFile.isEmpty() ? 0 : InputPosition(process.processId()));
    };
    ToolRun run{true, -1, false};
    qint64 last = progress();
    QElapsedTimer idle;
    idle.start();
    // The end may be noticed inside processEvents; waitForFinished then
    // answers false for good, so the state decides.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(20))
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        const qint64 now = progress();
        // Any difference counts as progress, a smaller number too. With a limit of 60000 the tool
        // is ended at the first check more than 60 seconds after the last change.
        if (now != last) {
            last = now;
            idle.restart();
        } else if (watch.idleTimeoutMs > 0 && idle.elapsed() > watch.idleTimeoutMs) {
            // The negative id addresses the whole group. It gets five seconds to end after SIGTERM
            // before SIGKILL follows, and the last wait collects the process; exitCode stays -1.
            run.timedOut = true;
            ::kill(-group, SIGTERM);
            if (!process.waitForFinished(5000))
                ::kill(-group, SIGKILL);
            process.waitForFinished(-1);
            return run;
        }
    }
    // After a crash exitCode keeps its -1 while started stays true.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

int RunProgramAndWait(const QString& program, const QStringList& arguments, WaitMode mode,
                      const QString& workingFolder)
{
    return RunProgramToEnd(program, arguments, mode, workingFolder).exitCode;
}

bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace karvo
