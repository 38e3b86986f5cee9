#pragma once

#include <QString>

#include <functional>

namespace karvo {

class TUniSQLDatabase;

using SqlStatusProc = std::function<void(const QString& text)>;

// Saves the connection's database as an SQL script through the server's dump
// tool (mariadb-dump, else mysqldump). "dbdump.bat" in `scriptFolder` shows
// the command for inspection (an sh script without the password; it stays
// there when the dump fails). True only when the tool ended with 0 and the
// output is a complete dump; an incomplete output file is deleted.
bool SqlDump(TUniSQLDatabase& connection, const QString& outputFile, const SqlStatusProc& status,
             const QString& scriptFolder);

// Loads a complete dump into the connection's database through the server's
// client (mariadb, else mysql) in sandbox mode, so client commands in the
// script never run here. The script is loaded into a scratch database first;
// only when it loaded whole do its tables replace the live ones, in one
// rename. On any failure the live database is left as it was. "dbload.bat"
// in `scriptFolder` shows the command.
bool SqlRestore(TUniSQLDatabase& connection, const QString& scriptFile, const SqlStatusProc& status,
                const QString& scriptFolder);

// Whether the file is a dump the tool finished: not empty, and its last line
// is the tool's "-- Dump completed" line.
bool IsCompleteDump(const QString& fileName);

// `text` quoted for a POSIX shell.
QString ShellQuoted(const QString& text);

} // namespace karvo
