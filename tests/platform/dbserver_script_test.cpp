// scripts/dbserver: a second start reuses the running server, stop leaves none
// and never stops another program named by a stale pid file; the password
// stays in the account files; durability is given up only on request.
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

using karvo::test::RunDbServerScript;
using karvo::test::TempFolder;

namespace {

// Server processes started on this data folder's configuration.
int ServersOn(const QString& folder)
{
    int count = 0;
    // The folder is joined without a separator, so it must end in a slash and be spelled as the
    // server was given it.
    const QString marker = QStringLiteral("--defaults-file=") + folder + QStringLiteral("my.cnf");
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Folders of /proc that are not processes have no such file, and a process may end during
        // the walk; both are passed over.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        for (const QByteArray& arg : args) {
            // The whole argument must match, so a process that merely mentions the path inside a
            // longer argument is not counted.
            if (QString::fromLocal8Bit(arg) == marker) {
                ++count;
                break;
            }
        }
    }
    return count;
}

QString AccountPassword(const QString& folder)
{
    QFile account(folder + QStringLiteral("account.env"));
    if (!account.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : account.readAll().split('\n')) {
        // The prefix is 18 characters long, so mid(18) is what follows the equals sign. A missing
        // file or line gives an empty string, which callers must rule out before using it.
        if (line.startsWith("KARVO_DB_PASSWORD="))
            return QString::fromLatin1(line.mid(18));
    }
    return {};
}

// innodb_flush_log_at_trx_commit and innodb_doublewrite of the running server.
QString ServerDurability(const QString& folder)
{
    QProcess client;
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--defaults-extra-file=") + folder + QStringLiteral("client.cnf"),
                  QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("-e"),
                  QStringLiteral("select @@innodb_flush_log_at_trx_commit, @@innodb_doublewrite")});
    // False also comes back when the client could not be started at all.
    if (!client.waitForFinished(60000))
        return QStringLiteral("<no answer>");
    // Error output is added so that a refused connection shows its reason in the failed
    // comparison.
    return QString::fromLatin1(client.readAllStandardOutput() + client.readAllStandardError());
}

// A server folder of the test's own; its server is stopped at the end.
struct ServerFolder {
    // The folder must be declared before dir, which is built from it. It is also destroyed after
    // the destructor body has run, so the server is stopped while its files still exist.
    TempFolder folder;
    QString dir = folder.file(QStringLiteral("db/"));
    // Runs as well when a failed ASSERT leaves the test early, so no server outlives its test.
    ~ServerFolder() { RunDbServerScript({QStringLiteral("stop"), dir}); }
};

} // namespace

TEST(DbServerScript, SecondStartReusesTheServerAndStopLeavesNone)
{
    const ServerFolder server;
    const QString& dir = server.dir;
    QString first;
    QString second;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &first), 0) << first.toStdString();
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &second), 0) << second.toStdString();
    EXPECT_EQ(ServersOn(dir), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("host=127.0.0.1 port=")));
    EXPECT_TRUE(first.contains(QStringLiteral("user=karvo")));
    EXPECT_EQ(first, second); // same account, same port
    const QString password = AccountPassword(dir);
    // Every string contains the empty one, so without this check an unread password would look
    // like a leaked one below.
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(first.contains(password)) << first.toStdString();
    QString status;
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}, &status), 0);
    EXPECT_FALSE(status.contains(password)) << status.toStdString();
    EXPECT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    EXPECT_EQ(ServersOn(dir), 0);
    // The exit code of status carries the answer: 0 while the server runs, 1 when it does not.
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 1);
    for (const char* name : {"account.env", "client.cnf"}) {
        const QFileInfo account(dir + QString::fromLatin1(name));
        // The mask keeps just the read and write bits of group and others; one of them being set
        // makes the result nonzero.
        EXPECT_EQ(account.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0)
            << name;
    }
}

TEST(DbServerScript, OnlyAFastServerGivesUpDurability)
{
    const ServerFolder server;
    const QString& dir = server.dir;
    // The client prints the two settings in the order of the select, separated by a tab: 1 and 1
    // when durable, 2 and 0 when fast.
    const QString durable = QStringLiteral("1\t1\n");
    const QString fast = QStringLiteral("2\t0\n");
    // A data folder set up fast becomes durable at its next ordinary start.
    for (const auto& [flags, expected] : {std::pair{QStringList{QStringLiteral("--fast")}, fast},
                                          std::pair{QStringList{}, durable},
                                          std::pair{QStringList{QStringLiteral("--fast")}, fast}}) {
        QString output;
        ASSERT_EQ(RunDbServerScript(flags + QStringList{QStringLiteral("start"), dir}, &output), 0)
            << output.toStdString();
        EXPECT_EQ(ServerDurability(dir), expected) << flags.join(u' ').toStdString();
        // A running server would be reused by the next start, and the new flags would then not be
        // tried.
        ASSERT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    }
    QString output;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &output), 0) << output.toStdString();
    EXPECT_EQ(ServerDurability(dir), durable);
}

namespace {

// The process's state letter from /proc (R, S, Z ...); empty when it is gone.
QString ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or parentheses, so the
    // last closing one is the reliable mark. In "1234 (sleep) S 1" it is at index 11, and the
    // state letter is two places further.
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 ? QString() : QString::fromLatin1(text.mid(end + 2, 1));
}

} // namespace

TEST(DbServerScript, AStalePidFileOfAKilledServerStopsNoOtherProgram)
{
    const ServerFolder server;
    const QString& dir = server.dir;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}), 0);
    QFile pidFile(dir + QStringLiteral("mariadbd.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 serverPid = pidFile.readAll().trimmed().toLongLong();
    pidFile.close();
    // Text that is not a number converts to 0, and kill with 0 would signal the whole process
    // group of the test itself.
    ASSERT_GT(serverPid, 0);
    // SIGKILL cannot be caught, so the server has no chance to remove its pid file.
    ASSERT_EQ(::kill(pid_t(serverPid), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServersOn(dir) == 0; }, 60000));

    // The killed server's number now belongs to another program of the user.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pidFile.write(QByteArray::number(other.processId()) + '\n');
    pidFile.close();

    // The number in the file belongs to a living process here, so a mere check that the pid exists
    // would answer 0.
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 1);
    EXPECT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    // A sleeping process shows S, while a killed one would be Z or gone. Reading /proc does not
    // depend on Qt having noticed the end of its child, as the next check does.
    EXPECT_EQ(ProcessState(other.processId()), QStringLiteral("S"));
    EXPECT_EQ(other.state(), QProcess::Running);

    // The next start brings the server up again over the stale files.
    QString output;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &output), 0) << output.toStdString();
    EXPECT_EQ(ServersOn(dir), 1);
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 0);
    other.kill();
    other.waitForFinished();
}

TEST(DbServerScript, TheServersOwnFilesAreNotWritableByItsGroupNorReadableByOthers)
{
    const ServerFolder server;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), server.dir}), 0);
    for (const char* name : {"mariadbd.err", "mariadbd.pid"}) {
        const QFileInfo file(server.dir + QString::fromLatin1(name));
        // A missing file reports no permissions at all and would pass the mask below.
        ASSERT_TRUE(file.exists()) << name;
        // Reading by the group is left out of the mask, so it is allowed.
        EXPECT_EQ(file.permissions() & (QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), 0)
            << name;
    }
}
