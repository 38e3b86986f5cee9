/*
 * Gives the tests their surroundings: files and temporary folders, scripted dialog answers,
 * database servers, child programs with an environment of their own, and views of processes and
 * windows. SQL goes through the mariadb command line client, as the test account or as the
 * server's administrator; TestDatabase and the session killers build on that. TempProgramFolder
 * exchanges answers, button presses and traces with the programs it starts through files named in
 * their environment. Several objects change state of the whole process, such as PATH or the dialog
 * answerer, and put it back when they go. Failures are mostly recorded as test failures without
 * stopping the caller.
 */
#include "tests/support/testsupport.h"

#include "platform/mnemonics.h"

#include <QAbstractButton>
#include <QAtomicInt>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <pwd.h>
#include <unistd.h>

namespace karvo::test {

QString FixturePath(const QString& relative)
{
    return QStringLiteral(KARVO_FIXTURES_DIR "/") + relative;
}

// A file that cannot be opened fails the test and gives empty bytes. The failure is not fatal,
// because the fatal macros cannot be used in a function that returns a value. Callers for whom a
// missing file is normal, such as traceLines(), open it themselves.
QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Makes missing parent folders and replaces old content. When the file cannot be opened the test
// fails, yet the caller goes on, as the assertion leaves only this function. The bytes are
// complete on disk once the function has returned, when the file object closes.
void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

TempFolder::TempFolder() : m_dir(QStringLiteral(KARVO_TEST_TMP "/t-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid());
}

QString TempFolder::path() const
{
    // The slash at the end lets callers append a relative name directly.
    return m_dir.path() + u'/';
}

// Installs one answerer for the process, which notes each request and hands out the answers in
// order. When they run out, the request's own default button is the answer, so an empty list
// accepts every default.
ScriptedDialogs::ScriptedDialogs(std::deque<DialogButton> answers) : m_answers(std::move(answers))
{
    SetScriptedAnswerer([this](const MessageBoxRequest& request) {
        m_shown.push_back(request);
        if (m_answers.empty())
            return request.defaultButton;
        const DialogButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

QStringList ScriptedDialogs::shownLines() const
{
    QStringList lines;
    // A request with caption "Save" and text "Sure?" becomes "Save|Sure?".
    for (const MessageBoxRequest& r : m_shown)
        lines << r.caption + u'|' + r.text;
    return lines;
}

ProgramOnPath::ProgramOnPath(const QString& name) : m_name(name), m_savedPath(qgetenv("PATH"))
{
    // The marker comes whole: a test that sees it reads the path at once.
    // mv by its full path, as the program's PATH is this folder alone.
    WriteFileBytes(program(), QStringLiteral("#!/bin/sh\necho \"$0\" > '%1.tmp' && exec '%2' '%1.tmp' '%1'\n")
                                  .arg(marker(), QStandardPaths::findExecutable(QStringLiteral("mv")))
                                  .toUtf8());
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", m_folder.path().toUtf8());
}

// Works once: a test may call it early, and the destructor's second call then leaves alone any
// PATH set since.
void ProgramOnPath::RestorePath()
{
    if (!m_restored)
        qputenv("PATH", m_savedPath);
    m_restored = true;
}

ProgramOnPath::~ProgramOnPath() { RestorePath(); }

ScriptedDialogs::~ScriptedDialogs()
{
    // The answerer holds a pointer to this object, so it has to be taken out before the object is
    // gone.
    SetScriptedAnswerer({});
}

const DbServerAccount& TestDbServer()
{
    // The environment is read at the first call and kept for the whole run; later changes to these
    // variables have no effect. The check below runs at each call, so every test that needs the
    // missing server fails, not just the first one.
    static const DbServerAccount account = [] {
        DbServerAccount a;
        a.host = qEnvironmentVariable("KARVO_DB_HOST");
        a.port = qEnvironmentVariableIntValue("KARVO_DB_PORT");
        a.socket = qEnvironmentVariable("KARVO_DB_SOCKET");
        a.user = qEnvironmentVariable("KARVO_DB_USER");
        a.password = qEnvironmentVariable("KARVO_DB_PASSWORD");
        a.clientConfig = qEnvironmentVariable("KARVO_TEST_DB_CNF");
        return a;
    }();
    if (account.host.isEmpty() || account.clientConfig.isEmpty())
        ADD_FAILURE() << "no private database server: run the tests through scripts/test";
    return account;
}

// The settings file is only used for its place: "/tmp/db/client.cnf" gives "/tmp/db/data/".
QString TestDbDataFolder()
{
    // scripts/dbserver keeps the client settings beside the "data" folder.
    return QFileInfo(TestDbServer().clientConfig).absolutePath() + QStringLiteral("/data/");
}

ClientResult RunSqlClient(const QString& sql, const QString& database)
{
    return RunSqlClient(sql, database, TestDbServer());
}

namespace {

// Shared by both kinds of login. It feeds the SQL through standard input and returns plain rows,
// without column names or frames, so a caller can compare a single count with "1".
ClientResult RunClient(const QString& sql, const QString& database, const QStringList& login)
{
    QProcess client;
    // The login options stay in front: the client accepts --defaults-extra-file and --no-defaults
    // only as its first option.
    QStringList args = login;
    args << QStringLiteral("--batch") << QStringLiteral("--skip-column-names")
         << QStringLiteral("--default-character-set=utf8mb4");
    if (!database.isEmpty())
        args << QStringLiteral("--database=") + database;
    client.start(QStringLiteral("mariadb"), args);
    ClientResult result;
    if (!client.waitForStarted(10000))
        return result;
    client.write(sql.toUtf8());
    // The end of input tells the client that no more statements come; without it the client would
    // wait for more and the call would run into its time-out.
    client.closeWriteChannel();
    client.waitForFinished(60000);
    // A client ended by a signal has no exit code of its own and reports -1.
    result.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    result.output = QString::fromUtf8(client.readAllStandardOutput());
    result.errors = QString::fromUtf8(client.readAllStandardError());
    return result;
}

} // namespace

ClientResult RunSqlClient(const QString& sql, const QString& database, const DbServerAccount& account)
{
    return RunClient(sql, database, {QStringLiteral("--defaults-extra-file=") + account.clientConfig});
}

// Logs in over the server's socket under the name of the system user who runs the tests, without a
// password. --no-defaults keeps the test account's settings and the machine's own out of it. When
// the user has no passwd entry the name is "root".
ClientResult RunSqlAsServerAdmin(const QString& sql, const QString& database)
{
    const passwd* user = ::getpwuid(::getuid());
    return RunClient(sql, database,
                     {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + TestDbServer().socket,
                      QStringLiteral("--user=") + QString::fromLocal8Bit(user ? user->pw_name : "root")});
}

// Returns once the session has left the process list, as KILL only marks it and the server ends it
// a little later. A test can therefore rely on the session being gone, or sees a failure after ten
// seconds.
void KillServerSession(long long connectionId)
{
    const ClientResult killed = RunSqlAsServerAdmin(QStringLiteral("KILL CONNECTION %1").arg(connectionId));
    EXPECT_EQ(killed.exitCode, 0) << killed.errors.toStdString();
    const QString gone =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(connectionId);
    EXPECT_TRUE(QTest::qWaitFor([&] { return RunSqlAsServerAdmin(gone).output.trimmed() == u"0"; }, 10000))
        << "session " << connectionId << " still there";
}

// Starts a thread that waits until the session meets the SQL condition on its process list row and
// then kills it, while the caller is blocked in that session's statement. The caller has to join
// the thread; destroying it unjoined ends the program.
std::thread KillSessionWhileRunning(long long connectionId, const QString& condition)
{
    // Both values are copied, because the caller's string may be gone while the thread still runs.
    return std::thread([connectionId, condition] {
        const QString running =
            QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND %2")
                .arg(connectionId)
                .arg(condition);
        QElapsedTimer waited;
        waited.start();
        // An administrator sees and ends every session, also one running a
        // trigger under its definer's rights.
        while (RunSqlAsServerAdmin(running).output.trimmed() != u"1" && waited.elapsed() < 30000) {
        }
        // Also reached after 30 seconds without a match, so that a caller waiting on the session
        // is not left hanging.
        RunSqlAsServerAdmin(QStringLiteral("KILL CONNECTION %1").arg(connectionId));
    });
}

// Gives the script's exit code, or -1 when it did not start or took over two minutes; output is
// then left as it was. Messages from both channels arrive in one text.
int RunDbServerScript(const QStringList& arguments, QString* output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(KARVO_SOURCE_DIR "/scripts/dbserver")} + arguments);
    if (!script.waitForStarted() || !script.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(script.readAll());
    return script.exitCode();
}

// Starts a server in a folder of its own and reads the account that the script left there. After a
// failed start the account keeps its initial values and the test already has a failure.
PrivateDbServer::PrivateDbServer() : m_dir(m_folder.file(QStringLiteral("db/")))
{
    if (!Start())
        return;
    QFile env(m_dir + QStringLiteral("account.env"));
    EXPECT_TRUE(env.open(QIODevice::ReadOnly));
    for (const QByteArray& line : env.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line.trimmed());
        // Takes everything after the first equals sign, so a value with such signs in it stays
        // whole: "KEY=a=b" gives "a=b".
        const QString value = text.section(u'=', 1);
        if (text.startsWith(QStringLiteral("KARVO_DB_HOST=")))
            m_account.host = value;
        else if (text.startsWith(QStringLiteral("KARVO_DB_PORT=")))
            m_account.port = value.toInt();
        else if (text.startsWith(QStringLiteral("KARVO_DB_SOCKET=")))
            m_account.socket = value;
        else if (text.startsWith(QStringLiteral("KARVO_DB_USER=")))
            m_account.user = value;
        else if (text.startsWith(QStringLiteral("KARVO_DB_PASSWORD=")))
            m_account.password = value;
    }
    m_account.clientConfig = m_dir + QStringLiteral("client.cnf");
}

PrivateDbServer::~PrivateDbServer()
{
    Thaw(); // a frozen server would not hear the stop
    Stop();
}

bool PrivateDbServer::Start()
{
    QString output;
    // A throw-away server: the test tuning, as scripts/test's server has it.
    const int code = RunDbServerScript({QStringLiteral("--fast"), QStringLiteral("start"), m_dir}, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return code == 0;
}

bool PrivateDbServer::Stop()
{
    return RunDbServerScript({QStringLiteral("stop"), m_dir}) == 0;
}

namespace {
// False when the server does not run (a stopped one has no pid file).
bool SignalServer(const QString& dir, int signal)
{
    QFile file(dir + QStringLiteral("mariadbd.pid"));
    const qint64 pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    // The test for a positive number matters: kill() takes zero as the caller's own process group
    // and negative numbers as other groups, so a missing pid file would otherwise hit the tests
    // themselves.
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
} // namespace

// A stopped process keeps its connections open but answers nothing, which looks to a client like a
// server that hangs rather than one that is gone. Thaw() lets it go on where it was.
bool PrivateDbServer::Freeze()
{
    return SignalServer(m_dir, SIGSTOP);
}

bool PrivateDbServer::Thaw()
{
    return SignalServer(m_dir, SIGCONT);
}

TestDatabase::TestDatabase(const QString& characterSet, const QString& collation)
{
    static QAtomicInt counter;
    // The process id separates test programs running side by side, the counter separates databases
    // within one program, and the random part helps when a process id comes round again. A name
    // looks like t_4711_0_52.
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(::getpid())
                 .arg(counter.fetchAndAddRelaxed(1))
                 .arg(QRandomGenerator::global()->bounded(1000000));
    const ClientResult r = RunSqlClient(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2 COLLATE %3;")
                                            .arg(m_name, characterSet, collation));
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
}

TestDatabase::~TestDatabase()
{
    // IF EXISTS lets a test drop the database itself. The result is ignored, so a failed clean-up
    // does not fail the test.
    RunSqlClient(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(m_name));
}

// A failing statement fails the test but still returns what the client printed up to then.
QString TestDatabase::exec(const QString& sql) const
{
    const ClientResult r = RunSqlClient(sql, m_name);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    return r.output;
}

QString TestDatabase::execAsAdmin(const QString& sql) const
{
    const ClientResult r = RunSqlAsServerAdmin(sql, m_name);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    return r.output;
}

namespace {

// Prefers a hard link, which costs no copying, and copies when linking fails, for instance across
// file systems. A linked target is the same file as the source, so a test must not write into it;
// removing it is harmless to the source.
void LinkOrCopy(const QString& source, const QString& target)
{
    // link() refuses a target that exists, and so does QFile::copy.
    QFile::remove(target);
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    QFile::setPermissions(target, QFile::permissions(source));
}

} // namespace

// Lays out a folder with both programs and a home, configuration and runtime folder. Because the
// programs are linked or copied, not symlinked, a running one shows this folder's path in /proc,
// and RunningCopies can tell it from copies started elsewhere.
TempProgramFolder::TempProgramFolder()
{
    copyProgram(QStringLiteral(KARVO_LODRIM_PATH), QStringLiteral("lodrim"));
    copyProgram(QStringLiteral(KARVO_LAPTERV_PATH), QStringLiteral("lapterv"));
    QDir().mkpath(home());
    QDir().mkpath(configHome());
    QDir().mkpath(runtimeDir());
    // The runtime folder has to belong to its user alone, as the XDG rules demand.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TempProgramFolder::copyProgram(const QString& sourcePath, const QString& name)
{
    LinkOrCopy(sourcePath, file(name));
}

void TempProgramFolder::setAnswers(const QStringList& answers) const
{
    // One answer a line, with a line end after the last one too.
    WriteFileBytes(answersPath(), (answers.join(u'\n') + u'\n').toUtf8());
}

void TempProgramFolder::setPresses(const QStringList& buttonNames) const
{
    WriteFileBytes(pressesPath(), (buttonNames.join(u'\n') + u'\n').toUtf8());
}

QStringList TempProgramFolder::traceLines() const
{
    // No trace file yet means no lines and is not a failure, so tests may poll this.
    QFile trace(tracePath());
    if (!trace.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(trace.readAll()).split(u'\n');
    // The final line end leaves an empty piece after splitting: "a\nb\n" gives three pieces, of
    // which two are kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TempProgramFolder::KeyboardState TempProgramFolder::keyboardState() const
{
    QFile file(statePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(file.readAll());
    // Only the one line end that closes the record goes; one that belongs to the text before it
    // stays.
    if (line.endsWith(u'\n'))
        line.chop(1);
    const QStringList fields = line.split(u'\t');
    // Only the first two tabs separate fields. The rest is joined again, so a text with tabs in it
    // survives: fields A, B, x, y give "x", tab, "y" as the third value. Missing fields come out
    // empty.
    return {fields.value(0), fields.value(1), fields.mid(2).join(u'\t')};
}

bool TempProgramFolder::waitForKeyboard(const QString& control, const std::function<bool(const QString&)>& accepts,
                                        int timeoutMs) const
{
    return WaitFor(
        [&] {
            // Control and text come from one reading, so they belong to the same moment. Without
            // an accepts function any text will do.
            const KeyboardState state = keyboardState();
            return state.control == control && (!accepts || accepts(state.text));
        },
        timeoutMs);
}

bool TempProgramFolder::waitForKeyboardIn(const QString& title, int timeoutMs) const
{
    return WaitFor([&] { return keyboardState().window == title; }, timeoutMs);
}

// Starts from the tests' own environment and replaces what would lead to the user's real home,
// settings or database. The files named here are the ones that setAnswers(), setPresses() and
// traceLines() work with.
QProcessEnvironment TempProgramFolder::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("KARVO_DIALOG_TRACE"), tracePath());
    env.insert(QStringLiteral("KARVO_DIALOG_ANSWERS"), answersPath());
    env.insert(QStringLiteral("KARVO_DIALOG_FILES"), fileAnswersPath());
    // A program left with the default server ("localhost") must never reach a
    // server of the machine's own: its socket is one that does not exist.
    env.insert(QStringLiteral("MYSQL_UNIX_PORT"), file(QStringLiteral("no-server.sock")));
    env.insert(QStringLiteral("KARVO_TEST_PRESS"), pressesPath());
    env.insert(QStringLiteral("KARVO_TEST_STATE"), statePath());
    // A platform chosen by the caller is kept, so the programs can also be run on a visible
    // screen.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Runs a program to its end and waits for it. On time-out it is killed, finished stays false and
// the exit code is -1; a program that crashed in time also gives -1, but with finished true. The
// output so far is returned in both cases.
TempProgramFolder::Result TempProgramFolder::run(const QString& program, const QStringList& arguments,
                                                 int timeoutMs, const QString& workingFolder) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(workingFolder.isEmpty() ? path() : workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// QTest::keyClicks works out a key code from each character, which is only dependable for ASCII.
// Others are sent as an unknown key that carries the text: "e" (0x65) takes the first way and "é"
// (0xE9) the second.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Checks the condition at least once, even with a time-out of zero, and then about every 20 to 40
// ms. The time is only looked at between checks, so a slow condition can make the wait longer than
// asked.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Handling events lets timers and windows in this process move on; a waiting test would
        // otherwise block the very thing it waits for. Tests without an application just sleep.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Gives an empty record when the process is gone or its line cannot be split, which callers see by
// a pid of 0.
ProcessInfo ProcessOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // pid (name) state ppid ...
    const QByteArray text = stat.readAll();
    // The name may itself hold blanks and brackets, so it reaches from the first opening to the
    // last closing bracket. "42 (a) b) S 7" gives the name "a) b", state S and parent 7.
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> rest = text.mid(close + 2).split(' ');
    if (open < 0 || close < open || rest.size() < 2 || rest[0].isEmpty())
        return {};
    return {pid, text.mid(open + 1, close - open - 1), rest[0].at(0), rest[1].toLongLong()};
}

QList<ProcessInfo> Processes()
{
    QList<ProcessInfo> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // /proc also holds folders that are no processes, such as "sys".
        if (!number)
            continue;
        // A process can end between the listing and the reading; it is then left out.
        if (const ProcessInfo info = ProcessOf(pid); info.pid != 0)
            found << info;
    }
    return found;
}

// Finds processes by the file they execute, not by name, so equally named programs in other
// folders do not match. Each entry holds the pid first and then the arguments without the program
// name: pid 42 started as "lodrim -x" gives "42", "-x".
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
        // The kernel ends each argument with a zero byte, so splitting leaves an empty piece at
        // the end; empty words are skipped.
        for (const QByteArray& word : cmdline.readAll().split('\0'))
            if (!word.isEmpty())
                words << QString::fromLocal8Bit(word);
        QStringList args = words.mid(1);
        args.prepend(pid);
        found << args;
    }
    return found;
}

// Asks with SIGTERM during the first half of the time and uses SIGKILL after that: with 10000 ms
// the change comes after five seconds. The list is made anew in each round, so copies started
// meanwhile are caught too, and true is returned only when a listing found none.
bool EndRunningCopies(const QString& programFile, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    int signal = SIGTERM;
    for (;;) {
        const QList<QStringList> copies = RunningCopies(programFile);
        if (copies.isEmpty())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        if (timer.elapsed() > timeoutMs / 2)
            signal = SIGKILL;
        for (const QStringList& copy : copies)
            ::kill(pid_t(copy.value(0).toInt()), signal);
        QThread::msleep(100);
    }
}

// Lists each Alt letter that more than one caption of the window claims, as "letter: caption |
// caption", for a test to compare with an empty list. The result is sorted by letter, since the
// map keeps its keys in order.
QStringList SharedAltLetters(const QWidget* window)
{
    QMap<QChar, QStringList> actions;
    auto add = [&actions](const QString& caption) {
        if (const QChar letter = MnemonicLetter(caption); !letter.isNull())
            actions[letter] << caption;
    };
    // findChildren also goes into dialogs owned by this window; comparing window() leaves their
    // widgets out, as their letters do not compete here. Hidden and disabled widgets do not count
    // either.
    auto live = [window](const QWidget* widget) {
        return widget->window() == window && widget->isVisible() && widget->isEnabled();
    };
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (live(button))
            add(button->text());
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && live(label))
            add(label->text());
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window && bar->isVisible())
            for (const QAction* item : bar->actions())
                if (item->isVisible())
                    add(item->text());
    QStringList shared;
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        if (it.value().size() > 1)
            shared << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(" | "));
    return shared;
}

} // namespace karvo::test
