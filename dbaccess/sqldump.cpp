/*
 * Dumping and reloading both start a command line tool directly from an argument list; the sh
 * script is built from that same list for people to read. A run follows a fixed order: find the
 * tool, create the option file so that its name can go into the arguments, write the script, fill
 * in the password, run the tool. The exit code alone is never enough: a dump must also end in its
 * completion line, and a reload must have left tables in its scratch database. Cleanup hangs on
 * the lifetime of local objects, so early returns and exceptions delete the option file and
 * attempt to drop the scratch databases.
 */
#include "dbaccess/sqldump.h"

#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <memory>

namespace karvo {

namespace {

// Compared as the start of the line, so whatever the tool appends after these words is accepted.
const QByteArray kCompletionLine = QByteArrayLiteral("-- Dump completed");

void Say(const SqlStatusProc& status, const QString& text)
{
    // Calling an empty std::function throws, so a caller without a status display may pass none.
    if (status)
        status(text);
}

// A refusal: into the status and a message box.
void Refuse(const SqlStatusProc& status, const QString& text)
{
    Say(status, text);
    ShowPlainMessage(text);
}

// The password for the tool, in an option file only the user can read; the
// file goes when this object does, on every path.
class PasswordOptionFile {
public:
    explicit PasswordOptionFile(const QString& folder)
        : m_file(AddTrailingSeparator(folder.isEmpty() ? QStringLiteral(".") : folder) +
                 QStringLiteral("karvo-client-XXXXXX.cnf"))
    {
        // QTemporaryFile replaces the X's and has a file name only once it has been opened.
        // Opening it here lets Option() be used before Write() is called.
        m_created = m_file.open(); // created with owner-only permissions
    }
    bool Write(const QString& password)
    {
        if (!m_created || !m_file.open())
            return false;
        QString value = password;
        // Backslashes go first, otherwise those added for quotes and line breaks would be doubled
        // too. The password a\b"c becomes a\\b"c and then a\\b\"c; in the other order its quote
        // would end as \\" and close the value early. A raw line break would end the option line.
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        value.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        const QByteArray text = "[client]\npassword=\"" + value.toUtf8() + "\"\n";
        // The flush brings a failed write to light here, before the tool could read half a
        // password.
        const bool written = m_file.write(text) == text.size() && m_file.flush();
        m_file.close();
        return written;
    }
    // The client tools accept this option only as the first argument, so argument lists must begin
    // with it.
    QString Option() const { return QStringLiteral("--defaults-extra-file=") + m_file.fileName(); }

private:
    QTemporaryFile m_file;
    bool m_created = false;
};

// The options every tool run gets after the option file.
QStringList ConnectionOptions(const TUniSQLDatabase& connection)
{
    QStringList options{QStringLiteral("--host=") + connection.Host(),
                        QStringLiteral("--user=") + connection.User(),
                        QStringLiteral("--port=") + connection.Port()};
    // Only the exact name "localhost" means the server's socket, as for the driver.
    if (connection.Host() != u"localhost")
        options << QStringLiteral("--protocol=TCP");
    // Dump and reload name the same character set, so the text in the script is read back as it
    // was written.
    options << QStringLiteral("--default-character-set=utf8mb4");
    return options;
}

// The sh script that shows what was run; values quoted, no password.
QString ScriptText(const QString& before, const QString& after, const QString& program,
                   const QStringList& arguments, const QString& inputFile)
{
    QString command = ShellQuoted(program);
    for (const QString& argument : arguments)
        command += u' ' + ShellQuoted(argument);
    if (!inputFile.isEmpty())
        command += QStringLiteral(" < ") + ShellQuoted(inputFile);
    // The three-value arg() fills the markers in one pass, so a "%3" inside a path or database
    // name stays as it is. Chained calls would replace it.
    return QStringLiteral("#!/bin/sh\necho\necho %1\n%2\necho\necho\necho %3\nexit\n")
        .arg(ShellQuoted(before), command, ShellQuoted(after));
}

// Replaces the script file; the refusal texts name it as the system does.
bool WriteScript(const QString& path, const QString& text, const SqlStatusProc& status,
                 const QString& cannotDelete, const QString& cannotCreate)
{
    // A deletion counts only when the file is really gone afterwards.
    if (FileExistsResolved(path) && (!DeleteFileResolved(path) || FileExistsResolved(path))) {
        Refuse(status, cannotDelete);
        return false;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    file.close();
    if (!QFileInfo::exists(path)) {
        Refuse(status, cannotCreate);
        return false;
    }
    return true;
}

QStringList TablesOf(TUniSQLDatabase& connection, const QString& database)
{
    // Views are left out because rename table cannot move a view into another database. The "full"
    // form supplies the Table_type column for the filter; column 0 is the table name.
    TUniSQLQuery query;
    query.SetDatabase(&connection);
    query.SetSQL({QStringLiteral("show full tables from ") + SqlQuotedIdentifier(database) +
                  QStringLiteral(" where Table_type = 'BASE TABLE'")});
    query.Open();
    QStringList tables;
    for (query.First(); !query.Eof(); query.Next())
        tables << query.Fields(0).AsString();
    query.Close();
    return tables;
}

void Execute(TUniSQLDatabase& connection, const QString& statement)
{
    TUniSQLQuery query;
    query.SetDatabase(&connection);
    query.SetSQL({statement});
    query.ExecSQL();
}

// Databases made for one restore, dropped again whatever happens.
class ScratchDatabases {
public:
    ScratchDatabases(TUniSQLDatabase& connection, const QString& live) : m_connection(connection), m_live(live) {}
    ~ScratchDatabases()
    {
        // After a successful swap the second scratch database holds the former live tables, so
        // this drop is what finally deletes them. Each drop has its own try: one failure does not
        // stop the next, and no exception leaves the destructor.
        for (const QString& name : m_names) {
            try {
                Execute(m_connection, QStringLiteral("drop database if exists ") + SqlQuotedIdentifier(name));
            } catch (...) {
                // The connection is gone; the empty scratch database stays behind harmlessly.
            }
        }
    }
    ScratchDatabases(const ScratchDatabases&) = delete;
    ScratchDatabases& operator=(const ScratchDatabases&) = delete;

    // The name has at most 40 + 5 + 12 = 57 characters, within the server's limit of 64. The mask
    // keeps 48 bits, which is 12 hex digits, padded with zeros: 255 gives 0000000000ff.
    QString Create()
    {
        // Named after the live database, so whoever looks knows whose it is.
        const QString name = m_live.left(40) + QStringLiteral("_rst_%1").arg(
                                                   QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16,
                                                   QChar(u'0'));
        // There is no "if not exists": a name already taken must fail, not hand over a database
        // that belongs to something else.
        Execute(m_connection, QStringLiteral("create database ") + SqlQuotedIdentifier(name) +
                                  QStringLiteral(" character set utf8mb4 collate utf8mb4_hungarian_ci"));
        // Recorded only after the create succeeded, so the destructor drops nothing this object
        // did not make.
        m_names << name;
        return name;
    }

private:
    TUniSQLDatabase& m_connection;
    QString m_live;
    QStringList m_names;
};

// Moves every table of `staged` into `live`; the live tables of the same
// names go to `replaced`. One statement: all of them or none.
void SwapTablesIn(TUniSQLDatabase& connection, const QString& live, const QString& staged,
                  const QString& replaced, const QStringList& stagedTables)
{
    // Renames run from left to right, so a live table must move out before its successor moves in.
    // With live tables a and b and staged b and c, the moves are live.b to replaced.b, staged.b to
    // live.b, staged.c to live.c; a stays where it is. The list of staged tables must not be
    // empty, or the statement has no moves and is invalid.
    const QStringList liveTables = TablesOf(connection, live);
    QStringList moves;
    for (const QString& table : stagedTables) {
        const QString name = SqlQuotedIdentifier(table);
        if (liveTables.contains(table))
            moves << SqlQuotedIdentifier(live) + u'.' + name + QStringLiteral(" to ") +
                         SqlQuotedIdentifier(replaced) + u'.' + name;
        moves << SqlQuotedIdentifier(staged) + u'.' + name + QStringLiteral(" to ") + SqlQuotedIdentifier(live) +
                     u'.' + name;
    }
    Execute(connection, QStringLiteral("rename table ") + moves.join(QStringLiteral(", ")));
}

} // namespace

QString ShellQuoted(const QString& text)
{
    QString quoted = text;
    // Nothing is special inside single quotes except the quote itself, so each one closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives
    // '', which still counts as an argument.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

bool IsCompleteDump(const QString& fileName)
{
    QFile file(ResolvePath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // Only the end of the file is read, so the check costs the same for a dump of any size.
    const qint64 tail = std::min<qint64>(file.size(), 512);
    file.seek(file.size() - tail);
    QByteArray end = file.read(tail);
    while (!end.isEmpty() && (end.endsWith('\n') || end.endsWith('\r')))
        end.chop(1);
    // Without a line break in the tail lastIndexOf gives -1, so the line starts at 0 and the whole
    // tail is compared.
    const qsizetype lineStart = end.lastIndexOf('\n') + 1;
    return end.mid(lineStart).startsWith(kCompletionLine);
}

bool SqlDump(TUniSQLDatabase& connection, const QString& outputFile, const SqlStatusProc& status,
             const QString& scriptFolder)
{
    if (SqlEngine != 0) {
        ShowPlainMessage(QStringLiteral("Sqldump csak Mysql módban használható"));
        return false;
    }
    const QString output = ResolvePath(outputFile);
    // With the old file gone, a complete dump found after the run can only come from this run.
    if (QFileInfo::exists(output) && (!QFile::remove(output) || QFileInfo::exists(output))) {
        Refuse(status, outputFile + QStringLiteral(" állományt nem lehetett törölni!"));
        return false;
    }
    const QString tool = FindToolProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    if (tool.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Mysqldump.exe nem elérhető."));
        return false;
    }
    try {
        PasswordOptionFile options(ExtractFilePath(output));
        QStringList arguments{options.Option()};
        // The "--" ends the options, so a database name that begins with a dash is still read as a
        // name.
        arguments << ConnectionOptions(connection) << QStringLiteral("--add-drop-table")
                  << QStringLiteral("--result-file=") + output << QStringLiteral("--")
                  << connection.Databasename();
        Say(status, QStringLiteral("SQLdump készül.."));
        const QString script = ResolvePath(AddTrailingSeparator(scriptFolder) + QStringLiteral("dbdump.bat"));
        if (!WriteScript(script,
                         ScriptText(QStringLiteral("Adatok lementese folyamatban.."),
                                    QStringLiteral("Az adatok mentese elkeszult, kerem zarja be az ablakot.."),
                                    tool, arguments, {}),
                         status, QStringLiteral("dbdump.bat állományt nem lehetett törölni!"),
                         QStringLiteral("Dbdump.bat állományt nem lehetett létrehozni!")))
            return false;
        // The password reaches the disk only now, after the steps that can still refuse.
        if (!options.Write(connection.password()))
            throw InOutError(5, QStringLiteral("option file"));
        const ProgramRun run = RunProgramMinimisedToEnd(tool, arguments);
        if (run.started && run.exitCode == 0 && IsCompleteDump(output)) {
            Say(status, QStringLiteral("SQLdump elkészült."));
            QFile::remove(script);
            return true;
        }
        QFile::remove(output); // never mistaken for a backup later
        Refuse(status, QStringLiteral("Hiba történt az sqldump.exe futása közben."));
        return false;
    } catch (const std::exception&) {
        QFile::remove(output);
        Say(status, QStringLiteral("Hiba SQLDump készítése közben!"));
        return false;
    }
}

bool SqlRestore(TUniSQLDatabase& connection, const QString& scriptFile, const SqlStatusProc& status,
                const QString& scriptFolder)
{
    if (SqlEngine != 0) {
        ShowPlainMessage(QStringLiteral("Sqlrestore csak Mysql módban használható"));
        return false;
    }
    const QString tool = FindToolProgram({QStringLiteral("mariadb"), QStringLiteral("mysql")});
    if (tool.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Mysql.exe nem elérhető."));
        return false;
    }
    try {
        const QString input = ResolvePath(scriptFile);
        const QString live = connection.Databasename();
        if (!IsValidDatabaseName(live))
            throw DatabaseError(QStringLiteral("Érvénytelen adatbázisnév: ") + live);
        // The scratch databases are made and dropped through this connection, so it must be open
        // before they are needed.
        if (!connection.Connected())
            connection.OpenConnection();
        ScratchDatabases scratch(connection, live);
        PasswordOptionFile options(ExtractFilePath(input));
        Say(status, QStringLiteral("Sql visszatöltés folyamatban.."));
        const QString script = ResolvePath(AddTrailingSeparator(scriptFolder) + QStringLiteral("dbload.bat"));
        // Created before the script is written because its name is the last argument of the
        // command.
        const QString staged = scratch.Create();
        QStringList arguments{options.Option()};
        // With --one-database the client skips the statements that follow a switch to a database
        // other than the one named here.
        arguments << ConnectionOptions(connection) << QStringLiteral("--sandbox")
                  << QStringLiteral("--one-database") << QStringLiteral("--batch") << QStringLiteral("--")
                  << staged;
        if (!WriteScript(script,
                         ScriptText(QStringLiteral("Adatok visszatoltese folyamatban.."),
                                    QStringLiteral("Az adatok betoltese elkeszult, kerem zarja be az ablakot.."),
                                    tool, arguments, input),
                         status, QStringLiteral("dbload.bat állományt nem lehetett törölni!"),
                         QStringLiteral("dbload.bat állományt nem lehetett létrehozni!")))
            return false;
        if (!QFileInfo(input).isFile()) {
            Refuse(status, scriptFile + QStringLiteral(" állomány nem elérhető."));
            return false;
        }
        // A dump cut off between two statements could load without an error and then replace the
        // live tables with only part of the data.
        if (!IsCompleteDump(input)) {
            Refuse(status, scriptFile + QStringLiteral(" nem teljes mentés (hiányzik a befejező sora), nem "
                                                       "tölthető vissza."));
            return false;
        }
        if (!options.Write(connection.password()))
            throw InOutError(5, QStringLiteral("option file"));
        const ProgramRun run = RunProgramMinimisedToEnd(tool, arguments, input);
        // A failed run yields an empty list, so it takes the same refusal as a script that created
        // no tables.
        const QStringList stagedTables = run.started && run.exitCode == 0 ? TablesOf(connection, staged) : QStringList();
        if (stagedTables.isEmpty()) {
            Refuse(status, QStringLiteral("Hiba történt a dbload.bat futása közben."));
            return false;
        }
        // The database for the replaced tables is created only now, once there is something to
        // swap in.
        SwapTablesIn(connection, live, staged, scratch.Create(), stagedTables);
        Say(status, QStringLiteral("Sql visszatöltés elkészült."));
        QFile::remove(script);
        return true;
    } catch (const std::exception&) {
        // Unwinding has already destroyed the local objects here, so the scratch cleanup has run
        // before the status changes.
        Say(status, QStringLiteral("Hiba Sqlrestore közben!"));
        return false;
    }
}

} // namespace karvo
