#pragma once

#include <QString>

#include <functional>

namespace karvo {

class TUniSQLDatabase;

using SqlStatusProc = std::function<void(const QString& text)>;

// A server tool that makes no progress this long is ended.
inline constexpr int kToolIdleTimeoutMs = 120000;
// Scratch databases of restores begin with this: no company name can.
inline const QString kRestoreScratchPrefix = QStringLiteral("#rst_");
// The dump in a work folder, while it is made or loaded.
inline const QString kDumpFileName = QStringLiteral("dbment.sql");

// Saves the connection's database as an SQL script through the server's dump
// tool (mariadb-dump, else mysqldump). "dbdump.bat" in `scriptFolder` shows
// the command for inspection (an sh script without the password; it stays
// there when the dump fails). True only when the tool ended with 0 and the
// output is a complete dump; an incomplete output file is deleted.
// While the tool runs, events (not the user's input) are processed; a tool
// that makes no progress for `idleTimeoutMs` is ended and the dump fails.
// Its message boxes go to `box` when given (a caller that holds table locks
// for the dump shows them after its unlock), else they are shown at once.
bool SqlDump(TUniSQLDatabase& connection, const QString& outputFile, const SqlStatusProc& status,
             const QString& scriptFolder, int idleTimeoutMs = kToolIdleTimeoutMs, const SqlStatusProc& box = {});

// Loads a complete dump into the connection's database through the server's
// client (mariadb, else mysql) in sandbox mode, so client commands in the
// script never run here. The script is loaded into a scratch database first;
// only when it loaded whole do its tables replace the live ones, in one
// rename. On any failure the live database is left as it was. "dbload.bat"
// in `scriptFolder` shows the command. Before anything runs, every statement
// of the script is checked (CheckDumpStatements): any other refuses the file.
// The tool runs as in SqlDump.
bool SqlRestore(TUniSQLDatabase& connection, const QString& scriptFile, const SqlStatusProc& status,
                const QString& scriptFolder, int idleTimeoutMs = kToolIdleTimeoutMs);

bool IsRestoreScratchName(const QString& name);
// Drops the scratch databases of restores that are over (whose session is
// gone); the names dropped.
QStringList RemoveStaleScratchDatabases(TUniSQLDatabase& connection);
// Removes the tools' password files and the dump of `folder` that no
// running copy holds; the paths removed.
QStringList RemoveStaleDumpFiles(const QString& folder);

// Whether the file is a dump the tool finished: not empty, and its last line
// is the tool's "-- Dump completed" line.
bool IsCompleteDump(const QString& fileName);

// `text` quoted for a POSIX shell.
QString ShellQuoted(const QString& text);

} // namespace karvo
