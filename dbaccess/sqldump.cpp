/*
 * Drives the MySQL command-line tools to write a database into a dump file and to load one back,
 * and clears away what interrupted runs left behind. A dump counts only when the tool ended with
 * code 0 and the file closes with its completion line. A restore checks the file first, loads it
 * into a scratch database, and touches the live one only in a single closing rename. Locks tie the
 * parts together: a run holds file locks on its files and server locks on its scratch databases,
 * and the two cleanup functions remove only what they can lock themselves.
 */
#include "dbaccess/sqldump.h"

#include "dbaccess/dumpcheck.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace karvo {

namespace {

// Compared as a prefix, because the tool can add the time after these words.
const QByteArray kCompletionLine = QByteArrayLiteral("-- Dump completed");
// QTemporaryFile fills in the X's. RemoveStaleDumpFiles turns the same six into wildcards, so a
// change to their number must be made there too.
const QString kOptionFilePattern = QStringLiteral("karvo-client-XXXXXX.cnf");

void Say(const SqlStatusProc& status, const QString& text)
{
    // An empty function is allowed and means that nobody listens.
    if (status)
        status(text);
}

// The message box of a tool run: `box` when given, else at once.
SqlStatusProc BoxOr(const SqlStatusProc& box)
{
    // The result can be called without a test, which Refuse relies on for its `box`.
    return box ? box : SqlStatusProc([](const QString& text) { ShowPlainMessage(text); });
}

// A refusal: into the status and a message box.
void Refuse(const SqlStatusProc& status, const SqlStatusProc& box, const QString& text)
{
    Say(status, text);
    box(text);
}

// The password for the tool, in an option file only the user can read; the
// file goes when this object does, on every path. It stays open and locked
// while it lives: a file of this name nobody holds is a left-over.
class PasswordOptionFile {
public:
    // An empty folder stands for the current directory. Failure raises nothing here; it shows
    // later as false from Write.
    explicit PasswordOptionFile(const QString& folder)
        : m_file(AddTrailingSeparator(folder.isEmpty() ? QStringLiteral(".") : folder) + kOptionFilePattern)
    {
        // True only when the file is both open and locked, so a file that another process managed
        // to lock first is not used for the password.
        m_created = m_file.open() && ::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0; // owner-only permissions
        // A flock lock lives as long as any copy of the descriptor. A child that inherited it
        // would keep the file looking held after this object is gone.
        if (m_created)
            ::fcntl(m_file.handle(), F_SETFD, FD_CLOEXEC);
    }
    // Separate from the constructor because the file's name is needed early, for the script, while
    // the password should reach the disk only shortly before the tool starts. Call it once: a
    // second call would append a second section.
    bool Write(const QString& password)
    {
        if (!m_created)
            return false;
        QString value = password;
        // Backslashes go first; done later, the ones added before quotes would be doubled as well.
        // The password a"b\c becomes a"b\\c and then a\"b\\c.
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        // A raw line break would end the option's line, so it is written as a backslash and a
        // letter.
        value.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        const QByteArray text = "[client]\npassword=\"" + value.toUtf8() + "\"\n";
        // The tool opens the file by name while it is still open here, so the text must have left
        // Qt's buffer before the tool starts.
        return m_file.write(text) == text.size() && m_file.flush();
    }
    // The MySQL tools accept this option only as the first argument, so callers begin their list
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
    // Dump and restore both take their options from here, so text is written and read back in the
    // same character set.
    options << QStringLiteral("--default-character-set=utf8mb4");
    return options;
}

// The sh script that shows what was run; values quoted, no password.
QString ScriptText(const QString& before, const QString& after, const QString& program,
                   const QStringList& arguments, const QString& inputFile)
{
    // Each part is quoted on its own: the program /usr/bin/mysql with the argument a b gives
    // '/usr/bin/mysql' 'a b'.
    QString command = ShellQuoted(program);
    for (const QString& argument : arguments)
        command += u' ' + ShellQuoted(argument);
    if (!inputFile.isEmpty())
        command += QStringLiteral(" < ") + ShellQuoted(inputFile);
    // The three texts go in with one arg call, which replaces all markers in a single pass. With
    // chained calls a %2 inside a path would be taken for a marker.
    return QStringLiteral("#!/bin/sh\necho\necho %1\n%2\necho\necho\necho %3\nexit\n")
        .arg(ShellQuoted(before), command, ShellQuoted(after));
}

// Replaces the script file; the refusal texts name it as the system does.
bool WriteScript(const QString& path, const QString& text, const SqlStatusProc& status, const SqlStatusProc& box,
                 const QString& cannotDelete, const QString& cannotCreate)
{
    // The path is looked at again after the delete, so a delete that reports success but leaves a
    // file in place is refused too.
    if (FileExistsResolved(path) && (!DeleteFileResolved(path) || FileExistsResolved(path))) {
        Refuse(status, box, cannotDelete);
        return false;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    file.close();
    // The old file is gone by now, so a file found here was created by the open above.
    if (!QFileInfo::exists(path)) {
        Refuse(status, box, cannotCreate);
        return false;
    }
    return true;
}

// The names of the database's real tables; the Table_type condition leaves views out.
QStringList TablesOf(TUniSQLDatabase& connection, const QString& database)
{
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

// Taking and releasing both get the name from here, so they cannot drift apart. Such lock names
// are shared by the whole server, not kept per database.
QString LockName(const QString& scratch) { return scratch; }

// Takes the server lock of a scratch database for this session, at once or not at all.
bool TakeScratchLock(TUniSQLDatabase& connection, const QString& scratch)
{
    // get_lock with a wait of 0 answers 1 when the lock is taken, 0 when another session has it
    // and NULL on an error; only 1 counts. The server frees the lock when the session ends, which
    // is how an interrupted restore becomes recognisable. A session that already holds a lock can
    // get it again, so the cleanup must not use the connection of a restore in progress.
    TUniSQLQuery lock;
    lock.SetDatabase(&connection);
    lock.SetSQL({QStringLiteral("select get_lock(") + SqlStringLiteral(LockName(scratch)) + QStringLiteral(", 0)")});
    lock.Open();
    const bool held = lock.Fields(0).AsString() == u"1";
    lock.Close();
    return held;
}

// Drops first and releases after. The other way round, another session could take the lock while
// the database still stands. "if exists" covers a name that was locked but whose database was
// never created.
void DropScratch(TUniSQLDatabase& connection, const QString& scratch)
{
    Execute(connection, QStringLiteral("drop database if exists ") + SqlQuotedIdentifier(scratch));
    Execute(connection, QStringLiteral("do release_lock(") + SqlStringLiteral(LockName(scratch)) + u')');
}

// Databases made for one restore, dropped again whatever happens. While one
// lives, this session holds a server lock of its name: a scratch database
// whose lock is free belongs to a restore that is over.
class ScratchDatabases {
public:
    // The connection must outlive this object and keep its session, since the locks belong to that
    // session.
    ScratchDatabases(TUniSQLDatabase& connection, const QString& live) : m_connection(connection), m_live(live) {}
    ~ScratchDatabases()
    {
        // Each name has its own try, so one failed drop does not keep the next from being
        // attempted, and no exception leaves the destructor.
        for (const QString& name : m_names) {
            try {
                DropScratch(m_connection, name);
            } catch (...) {
                // The connection is gone and the lock with it: the next start drops it.
            }
        }
    }
    ScratchDatabases(const ScratchDatabases&) = delete;
    ScratchDatabases& operator=(const ScratchDatabases&) = delete;

    // Locks the name, notes it, then creates the database, so no scratch database exists without
    // its lock. The name is the prefix plus at most 40 + 1 + 12 = 53 characters: the live name cut
    // to 40, an underscore, and 48 random bits as 12 hexadecimal digits padded with zeros. The cut
    // matters because MySQL limits database names to 64 characters.
    QString Create()
    {
        // Named after the live database, so whoever looks knows whose it is,
        // and beginning with what no company name can hold.
        const QString name = kRestoreScratchPrefix + m_live.left(40) +
                             QStringLiteral("_%1").arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull,
                                                       12, 16, QChar(u'0'));
        if (!TakeScratchLock(m_connection, name))
            throw DatabaseError(QStringLiteral("A visszatöltés munkaadatbázisát nem lehet lefoglalni."));
        // Noted before the create statement, so that the destructor releases the lock even when
        // that statement fails.
        m_names << name;
        Execute(m_connection, QStringLiteral("create database ") + SqlQuotedIdentifier(name) +
                                  QStringLiteral(" character set utf8mb4 collate utf8mb4_hungarian_ci"));
        return name;
    }

private:
    TUniSQLDatabase& m_connection;
    QString m_live;
    QStringList m_names;
};

// Holds a file with an exclusive lock while it is in use: a dump of this
// program's that nobody holds is a left-over.
class HeldFile {
public:
    // With `create` the file is emptied, or made with access for its owner only; without it the
    // file is opened just for reading. A symbolic link as the last part of the path makes the open
    // fail, and IsOpen then answers false.
    explicit HeldFile(const QString& path, bool create = false)
    {
        m_fd = ::open(QFile::encodeName(path).constData(),
                      (create ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
    }
    ~HeldFile()
    {
        // Closing the descriptor gives up the lock as well.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether nobody holds the file (see HeldFile and the option file).
bool NobodyHolds(const QString& path)
{
    // A file that cannot be opened counts as held, so the cleanup leaves it alone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // flock locks belong to the single open, not to the process, so this also notices a file held
    // elsewhere in this same program. The lock won by the test ends with the close below.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Rounds up, so a short limit is not reported as 0 seconds: 1 gives 1, 1000 gives 1 and 1500 gives
// 2.
QString Seconds(int ms) { return QString::number((ms + 999) / 1000); }

// Moves every table of `staged` into `live`; the live tables of the same
// names go to `replaced`. One statement: all of them or none.
void SwapTablesIn(TUniSQLDatabase& connection, const QString& live, const QString& staged,
                  const QString& replaced, const QStringList& stagedTables)
{
    // `replaced` must exist already, and `stagedTables` must not be empty, or the statement would
    // have no moves. Live tables that the dump does not hold stay where they are.
    const QStringList liveTables = TablesOf(connection, live);
    QStringList moves;
    for (const QString& table : stagedTables) {
        // The server carries out the moves from left to right, so the live table must leave before
        // the staged one takes its name. With a and b staged and only a live, the moves are live.a
        // to replaced.a, staged.a to live.a, staged.b to live.b.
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
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which is
    // still an argument.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Judges by the last line alone, so it is quick even for a huge dump. A file that is missing,
// unreadable or empty is not complete.
bool IsCompleteDump(const QString& fileName)
{
    QFile file(ResolvePath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // A shorter file is read whole. In a longer one the last line has to begin within these 512
    // bytes to be recognised.
    const qint64 tail = std::min<qint64>(file.size(), 512);
    file.seek(file.size() - tail);
    QByteArray end = file.read(tail);
    while (!end.isEmpty() && (end.endsWith('\n') || end.endsWith('\r')))
        end.chop(1);
    // Without a line break lastIndexOf gives -1, and the line starts at 0. For "x;\n-- Dump
    // completed\n" the final break is cut off, the one left is at 2, and the line starts at 3.
    const qsizetype lineStart = end.lastIndexOf('\n') + 1;
    return end.mid(lineStart).startsWith(kCompletionLine);
}

// True only for a finished, complete dump. `tell` takes the place of the message box when it is
// given.
bool SqlDump(TUniSQLDatabase& connection, const QString& outputFile, const SqlStatusProc& status,
             const QString& scriptFolder, int idleTimeoutMs, const SqlStatusProc& tell)
{
    const SqlStatusProc box = BoxOr(tell);
    if (SqlEngine != 0) {
        box(QStringLiteral("Sqldump csak Mysql módban használható"));
        return false;
    }
    const QString output = ResolvePath(outputFile);
    // An earlier dump of this name goes before anything else is tried, so a run that fails later
    // leaves no old file that could pass for its result.
    if (QFileInfo::exists(output) && (!QFile::remove(output) || QFileInfo::exists(output))) {
        Refuse(status, box, outputFile + QStringLiteral(" állományt nem lehetett törölni!"));
        return false;
    }
    const QString tool = FindToolProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    if (tool.isEmpty()) {
        box(QStringLiteral("Mysqldump.exe nem elérhető."));
        return false;
    }
    try {
        PasswordOptionFile options(ExtractFilePath(output));
        // The "--" further on ends the options, so the database name after it is not read as one
        // even if it starts with a dash.
        QStringList arguments{options.Option()};
        arguments << ConnectionOptions(connection) << QStringLiteral("--add-drop-table")
                  << QStringLiteral("--result-file=") + output << QStringLiteral("--")
                  << connection.Databasename();
        Say(status, QStringLiteral("SQLdump készül.."));
        const QString script = ResolvePath(AddTrailingSeparator(scriptFolder) + QStringLiteral("dbdump.bat"));
        if (!WriteScript(script,
                         ScriptText(QStringLiteral("Adatok lementese folyamatban.."),
                                    QStringLiteral("Az adatok mentese elkeszult, kerem zarja be az ablakot.."),
                                    tool, arguments, {}),
                         status, box, QStringLiteral("dbdump.bat állományt nem lehetett törölni!"),
                         QStringLiteral("Dbdump.bat állományt nem lehetett létrehozni!")))
            return false;
        if (!options.Write(connection.password()))
            throw InOutError(5, QStringLiteral("option file"));
        // Every voucher of the company: readable by its owner alone.
        const HeldFile held(output, true);
        // The empty file exists, and is locked, before the tool starts writing to it by name.
        if (!held.IsOpen())
            throw InOutError(5, outputFile);
        ToolWatch watch;
        // A new QFileInfo is made at each call, because an existing one may go on giving the size
        // it has cached.
        watch.progress = [&output] { return QFileInfo(output).size(); };
        watch.idleTimeoutMs = idleTimeoutMs;
        const ToolRun run = RunToolWatched(tool, arguments, watch);
        // The exit code alone is not enough: the file's end must also show that the tool reached
        // its last line.
        if (run.started && run.exitCode == 0 && IsCompleteDump(output)) {
            Say(status, QStringLiteral("SQLdump elkészült."));
            // Removed only on success; after a failed run the script stays to show what was run.
            QFile::remove(script);
            return true;
        }
        QFile::remove(output); // never mistaken for a backup later
        if (run.timedOut)
            Refuse(status, box, QStringLiteral("A mentőprogram %1 másodpercig nem haladt (valószínűleg egy másik program "
                                          "zárolja a táblákat), ezért leállítottam. A mentés nem készült el.")
                               .arg(Seconds(idleTimeoutMs)));
        else
            Refuse(status, box, QStringLiteral("Hiba történt az sqldump.exe futása közben."));
        return false;
    } catch (const std::exception&) {
        // Whatever raised the exception, no partial dump stays. Only the status is told here;
        // there is no message box.
        QFile::remove(output);
        Say(status, QStringLiteral("Hiba SQLDump készítése közben!"));
        return false;
    }
}

// The steps run from harmless to final: write the script, check the file, load it into a scratch
// database, swap the tables. Every return before the swap leaves the live tables as they were.
bool SqlRestore(TUniSQLDatabase& connection, const QString& scriptFile, const SqlStatusProc& status,
                const QString& scriptFolder, int idleTimeoutMs)
{
    const SqlStatusProc box = BoxOr({});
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
        // Checked early, because the name becomes part of the scratch names and of the statements
        // run later.
        if (!IsValidDatabaseName(live))
            throw DatabaseError(QStringLiteral("Érvénytelen adatbázisnév: ") + live);
        PasswordOptionFile options(ExtractFilePath(input));
        Say(status, QStringLiteral("Sql visszatöltés folyamatban.."));
        const QString script = ResolvePath(AddTrailingSeparator(scriptFolder) + QStringLiteral("dbload.bat"));
        // The script shows the database's name pattern; the real one is drawn later.
        const QString shownScratch = kRestoreScratchPrefix + live.left(40) + QStringLiteral("_XXXXXXXXXXXX");
        // Used for both the script and the real run, so the two differ only in the scratch
        // database's name.
        const auto toolArguments = [&](const QString& staged) {
            // With --one-database the client skips statements that follow a USE of any database
            // but the named one.
            QStringList arguments{options.Option()};
            arguments << ConnectionOptions(connection) << QStringLiteral("--sandbox")
                      << QStringLiteral("--one-database") << QStringLiteral("--batch") << QStringLiteral("--")
                      << staged;
            return arguments;
        };
        if (!WriteScript(script,
                         ScriptText(QStringLiteral("Adatok visszatoltese folyamatban.."),
                                    QStringLiteral("Az adatok betoltese elkeszult, kerem zarja be az ablakot.."),
                                    tool, toolArguments(shownScratch), input),
                         status, box, QStringLiteral("dbload.bat állományt nem lehetett törölni!"),
                         QStringLiteral("dbload.bat állományt nem lehetett létrehozni!")))
            return false;
        if (!QFileInfo(input).isFile()) {
            Refuse(status, box, scriptFile + QStringLiteral(" állomány nem elérhető."));
            return false;
        }
        // Held through the checks and the load, so the cleanup does not take the file for a
        // left-over meanwhile.
        const HeldFile held(input);
        // Comes before the statement check because it reads only the file's end, while the other
        // loads the whole file into memory.
        if (!IsCompleteDump(input)) {
            Refuse(status, box, scriptFile + QStringLiteral(" nem teljes mentés (hiányzik a befejező sora), nem "
                                                       "tölthető vissza."));
            return false;
        }
        // Nothing runs unless every statement is one a dump of one
        // database's tables holds.
        {
            QFile file(input);
            if (!file.open(QIODevice::ReadOnly))
                throw InOutError(5, scriptFile);
            const DumpRefusal refusal = CheckDumpStatements(file.readAll());
            if (refusal.refused) {
                Refuse(status, box, QStringLiteral("%1 nem egy adatbázis tábláinak mentése, nem tölthető vissza: a(z) %2. "
                                              "sorban ismeretlen vagy tiltott utasítás áll (\"%3\"). Az adatbázis "
                                              "nem változott.")
                                   .arg(ExtractFileName(scriptFile))
                                   .arg(refusal.line)
                                   .arg(refusal.excerpt));
                return false;
            }
        }
        // The scratch locks belong to a server session, so one must be open before the first is
        // taken.
        if (!connection.Connected())
            connection.OpenConnection();
        // Declared before the load so that every way out, return or exception, drops what it
        // created.
        ScratchDatabases scratch(connection, live);
        const QString staged = scratch.Create();
        if (!options.Write(connection.password()))
            throw InOutError(5, QStringLiteral("option file"));
        ToolWatch watch;
        watch.standardInputFile = input;
        watch.idleTimeoutMs = idleTimeoutMs;
        const ToolRun run = RunToolWatched(tool, toolArguments(staged), watch);
        if (run.timedOut) {
            Refuse(status, box, QStringLiteral("A visszatöltő program %1 másodpercig nem haladt, ezért leállítottam. Az "
                                          "adatbázis nem változott.")
                               .arg(Seconds(idleTimeoutMs)));
            return false;
        }
        // A failed run and a dump without tables both give an empty list and end in the same
        // refusal, which also keeps SwapTablesIn from getting no tables.
        const QStringList stagedTables = run.started && run.exitCode == 0 ? TablesOf(connection, staged) : QStringList();
        if (stagedTables.isEmpty()) {
            Refuse(status, box, QStringLiteral("Hiba történt a dbload.bat futása közben."));
            return false;
        }
        // The second scratch database receives the tables being replaced. It is dropped when
        // `scratch` goes, so after a successful restore the old tables are gone for good. If the
        // rename fails, nothing has moved and the live database stands as before.
        SwapTablesIn(connection, live, staged, scratch.Create(), stagedTables);
        Say(status, QStringLiteral("Sql visszatöltés elkészült."));
        QFile::remove(script);
        return true;
    } catch (const std::exception&) {
        Say(status, QStringLiteral("Hiba Sqlrestore közben!"));
        return false;
    }
}

bool IsRestoreScratchName(const QString& name)
{
    return name.startsWith(kRestoreScratchPrefix);
}

// Returns the names it dropped. Errors are not caught here and reach the caller.
QStringList RemoveStaleScratchDatabases(TUniSQLDatabase& connection)
{
    TUniSQLQuery query;
    query.SetDatabase(&connection);
    // In LIKE an underscore matches any character, so those of the prefix are escaped: a_b would
    // be searched as a\_b%. The names found are still compared exactly below, since LIKE may
    // ignore case.
    query.SetSQL({QStringLiteral("show databases like ") +
                  SqlStringLiteral(QString(kRestoreScratchPrefix).replace(u'_', QStringLiteral("\\_")) + u'%')});
    query.Open();
    // The names are gathered and the query closed before the first drop, so the listing is not
    // open while databases disappear.
    QStringList candidates;
    for (query.First(); !query.Eof(); query.Next())
        if (IsRestoreScratchName(query.Fields(0).AsString()))
            candidates << query.Fields(0).AsString();
    query.Close();
    QStringList removed;
    for (const QString& name : candidates) {
        // Taken here, the lock keeps a new restore from drawing this name meanwhile.
        if (!TakeScratchLock(connection, name))
            continue; // its restore is still running
        // Also releases the lock just taken.
        DropScratch(connection, name);
        removed << name;
    }
    return removed;
}

QStringList RemoveStaleDumpFiles(const QString& folder)
{
    QStringList removed;
    const QDir dir(folder);
    QStringList names = dir.entryList({QString(kOptionFilePattern).replace(QStringLiteral("XXXXXX"), QStringLiteral("??????"))},
                                      QDir::Files | QDir::Hidden | QDir::System);
    // Only a dump with exactly this name is considered; dumps saved under other names are left
    // alone.
    if (dir.exists(kDumpFileName))
        names << kDumpFileName;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // A file that is in use or cannot be deleted is passed over and does not appear in the
        // returned list.
        if (NobodyHolds(path) && QFile::remove(path))
            removed << path;
    }
    return removed;
}

} // namespace karvo
