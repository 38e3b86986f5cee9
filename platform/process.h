#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace karvo {

// Splits a command line by the Pascal run time's parameter rules: runs of
// blanks (any character up to the space) separate, double quotes group and are
// removed, there are no escapes.
QStringList SplitCommandLine(const QString& commandLine);

// A sibling program in the program folder, as "name" and then "name.exe"
// (a trailing ".exe" in `name` is dropped first). Empty when not found.
QString FindSiblingProgram(const QString& name);
// A server tool: the program folder, then PATH, each under every name given.
QString FindToolProgram(const QStringList& names);
// The first of the programs found on PATH; empty when none is.
QString FindFirstOnPath(const QStringList& names);

enum class WaitMode { Block, PumpEvents };

// Starts `program` with `arguments` (no shell) and waits for it to end.
// Returns its exit code, or -1 when it could not be started or crashed.
int RunProgramAndWait(const QString& program, const QStringList& arguments,
                      WaitMode mode = WaitMode::Block, const QString& workingFolder = {});
// The same, telling a program that never started from one that ended badly.
struct ProgramRun {
    bool started = false;
    int exitCode = -1; // -1 also when it crashed
};
// A non-empty `standardInputFile` is what the program reads as its input.
ProgramRun RunProgramToEnd(const QString& program, const QStringList& arguments,
                           WaitMode mode = WaitMode::Block, const QString& workingFolder = {},
                           const QString& standardInputFile = {});
// A server tool run that keeps the program's events (but not the user's
// input) flowing and ends the tool when it stops making progress.
struct ToolWatch {
    QString standardInputFile; // empty: the tool reads nothing
    // A number that grows while the tool works (an output file's size);
    // how far the tool has read its input counts as well.
    std::function<qint64()> progress;
    int idleTimeoutMs = 0; // 0: no limit
};
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    bool timedOut = false; // ended by us after idleTimeoutMs without progress
};
// The tool also ends when this program ends, however it ends.
ToolRun RunToolWatched(const QString& program, const QStringList& arguments, const ToolWatch& watch);
// Starts `program` without waiting. False when it could not be started.
bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder = {});

} // namespace karvo
