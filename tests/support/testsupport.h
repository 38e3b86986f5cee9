#pragma once

#include "platform/dialogs.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <thread>
#include <vector>

class QWidget;

namespace karvo::test {

QString FixturePath(const QString& relative);
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// A temporary folder under the build tree, removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    QString path() const; // ends with "/"
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

// A program of the given name in a folder of its own that is the whole PATH
// until RestorePath or the holder's end; started, it writes its own path to
// `marker()`, which stays until the holder goes.
class ProgramOnPath {
public:
    explicit ProgramOnPath(const QString& name);
    ~ProgramOnPath();
    ProgramOnPath(const ProgramOnPath&) = delete;
    ProgramOnPath& operator=(const ProgramOnPath&) = delete;
    QString program() const { return m_folder.file(m_name); }
    QString marker() const { return m_folder.file(QStringLiteral("started")); }
    void RestorePath();

private:
    TempFolder m_folder;
    QString m_name;
    QByteArray m_savedPath;
    bool m_restored = false;
};

// Installs an in-process answerer for the message services: it records every
// box and gives the queued answers in order (then each box's default button).
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(std::deque<DialogButton> answers = {});
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void queue(DialogButton answer) { m_answers.push_back(answer); }
    const std::vector<MessageBoxRequest>& shown() const { return m_shown; }
    // "caption|text" of every box shown, in order.
    QStringList shownLines() const;

private:
    std::deque<DialogButton> m_answers;
    std::vector<MessageBoxRequest> m_shown;
};

// The private database server that scripts/test started (from the environment).
struct DbServerAccount {
    QString host;
    int port = 0;
    QString socket;
    QString user;
    QString password;
    QString clientConfig; // a [client] defaults file for the mariadb client
};
const DbServerAccount& TestDbServer(); // fails the test when no server is set up
// The data folder of that server (a database's files lie in a folder of its
// name below it); ends with "/".
QString TestDbDataFolder();

struct ClientResult {
    int exitCode = -1;
    QString output; // tab-separated rows, no column names
    QString errors;
};
// Runs SQL through the server's command-line client with the named account.
ClientResult RunSqlClient(const QString& sql, const QString& database = {});
// The same on another server.
ClientResult RunSqlClient(const QString& sql, const QString& database, const DbServerAccount& account);
// Runs SQL as the server's administrator over its socket (as scripts/dbserver
// does), for set-up the named account may not do: other accounts, grants.
ClientResult RunSqlAsServerAdmin(const QString& sql, const QString& database = {});

// Ends a server session as an administrator would (KILL CONNECTION) and
// waits until the server has let it go.
void KillServerSession(long long connectionId);
// The same from another thread, once the server shows the session running a
// statement that meets `condition` (a PROCESSLIST condition such as
// "STATE = 'User sleep'"); join the thread afterwards.
std::thread KillSessionWhileRunning(long long connectionId, const QString& condition);

// Runs scripts/dbserver with the arguments; its exit code (-1: it did not
// run to the end) and, when asked, what it printed.
int RunDbServerScript(const QStringList& arguments, QString* output = nullptr);

// A database server of one test's own (scripts/dbserver in a temporary
// folder), for tests that stop and start it under running programs;
// stopped when the holder goes.
class PrivateDbServer {
public:
    PrivateDbServer(); // started; fails the test when it does not start
    ~PrivateDbServer();
    PrivateDbServer(const PrivateDbServer&) = delete;
    PrivateDbServer& operator=(const PrivateDbServer&) = delete;

    bool Start(); // again, on the same data and port
    bool Stop();
    // Stops the server's process where it stands (SIGSTOP), or lets it go on
    // (SIGCONT): a server that froze, its sessions open, answering nothing.
    bool Freeze();
    bool Thaw();
    const DbServerAccount& account() const { return m_account; }

private:
    TempFolder m_folder;
    QString m_dir;
    DbServerAccount m_account;
};

// A database of a unique name, created for one test and dropped afterwards.
class TestDatabase {
public:
    explicit TestDatabase(const QString& characterSet = QStringLiteral("utf8mb4"),
                          const QString& collation = QStringLiteral("utf8mb4_hungarian_ci"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    // Runs SQL in this database; fails the test on a client error.
    QString exec(const QString& sql) const;
    // The same as the server's administrator: set-up the account has no right
    // to (triggers that make a statement fail or wait).
    QString execAsAdmin(const QString& sql) const;

private:
    QString m_name;
};

// A program folder of its own with copies of both programs, and an
// environment (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, dialog trace and
// answers) of its own, so started programs never meet each other.
class TempProgramFolder {
public:
    TempProgramFolder();
    QString path() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.file(name); }
    QString lodrim() const { return file(QStringLiteral("lodrim")); }
    QString lapterv() const { return file(QStringLiteral("lapterv")); }
    QString home() const { return file(QStringLiteral("home/")); }
    QString configHome() const { return file(QStringLiteral("config/")); }
    QString runtimeDir() const { return file(QStringLiteral("run/")); }
    QString tracePath() const { return file(QStringLiteral("dialog-trace.txt")); }
    QString answersPath() const { return file(QStringLiteral("dialog-answers.txt")); }
    // Names the file dialogs choose, one a line ("cancel" cancels).
    QString fileAnswersPath() const { return file(QStringLiteral("dialog-files.txt")); }
    // Buttons the program's test automation presses in turn (KARVO_TEST_PRESS).
    QString pressesPath() const { return file(QStringLiteral("button-presses.txt")); }
    void setPresses(const QStringList& buttonNames) const;
    // Where the programs keep the control that has the keyboard and its text
    // (KARVO_TEST_STATE).
    QString statePath() const { return file(QStringLiteral("keyboard-state.txt")); }
    struct KeyboardState {
        QString control; // object name, empty while no control has the keyboard
        QString window;  // the caption of the control's window
        QString text;    // the control's text when it is an edit
    };
    KeyboardState keyboardState() const;
    // Waits until the keyboard is at `control` and `accepts` its text.
    bool waitForKeyboard(const QString& control,
                         const std::function<bool(const QString& text)>& accepts = {},
                         int timeoutMs = 60000) const;
    // Waits until a control of the window captioned `title` has the keyboard.
    bool waitForKeyboardIn(const QString& title, int timeoutMs = 60000) const;

    void copyProgram(const QString& sourcePath, const QString& name);
    void setAnswers(const QStringList& answers) const;
    QStringList traceLines() const;
    QProcessEnvironment environment() const;

    struct Result {
        int exitCode = -1;
        bool finished = false;
        QString output;
    };
    // Starts `program` with `arguments` from `workingFolder` (default: the
    // program folder) and waits at most `timeoutMs`; a program still running
    // then is killed and reported as not finished.
    Result run(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
               const QString& workingFolder = {}) const;

private:
    TempFolder m_folder;
};

// Types a text into a widget key by key; characters beyond ASCII travel as
// key text (Qt Test's key clicks know ASCII only).
void TypeText(QWidget* widget, const QString& text);

// The Alt letters that more than one action of `window` answers as it
// stands: its shown, enabled buttons and buddied labels, and every top-level
// item of its shown menu bars (Qt counts disabled items too); each as
// "L: caption | caption". Empty when every letter names one action.
QStringList SharedAltLetters(const QWidget* window);

// Waits until `condition` holds, processing events meanwhile; false after
// `timeoutMs` (generous by default: a busy machine starts programs slowly).
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

// The running programs started from `programFile`: each as its process id
// followed by its arguments.
QList<QStringList> RunningCopies(const QString& programFile);
// A process as /proc shows it.
struct ProcessInfo {
    qint64 pid = 0;
    QByteArray name; // the program's short name
    char state = 0;  // 'Z': ended, not yet reaped
    qint64 parent = 0;
};
// Every process of the machine.
QList<ProcessInfo> Processes();
// One process; pid 0 when it is gone.
ProcessInfo ProcessOf(qint64 pid);

// Ends every running copy of `programFile` (SIGTERM, then SIGKILL) and waits
// until none is left; false when some stayed.
bool EndRunningCopies(const QString& programFile, int timeoutMs = 20000);

} // namespace karvo::test
