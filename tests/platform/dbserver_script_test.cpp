// scripts/dbserver: a second start reuses the running server, stop leaves none;
// the password stays in the account files; durability is given up only on
// request.
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <utility>

using karvo::test::RunDbServerScript;
using karvo::test::TempFolder;

namespace {

// Server processes started on this data folder's configuration.
int ServersOn(const QString& folder)
{
    int count = 0;
    const QString marker = QStringLiteral("--defaults-file=") + folder + QStringLiteral("my.cnf");
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates arguments with zero bytes. Whole arguments are compared, so a
        // command that merely mentions the path inside a longer argument is not counted.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        for (const QByteArray& arg : args) {
            if (QString::fromLocal8Bit(arg) == marker) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Returns what follows the 18 characters of the key, or an empty text if the file or the key is
// absent. Callers must rule out the empty result before searching output for the password, because
// every text contains the empty string.
QString AccountPassword(const QString& folder)
{
    QFile account(folder + QStringLiteral("account.env"));
    if (!account.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : account.readAll().split('\n')) {
        if (line.startsWith("KARVO_DB_PASSWORD="))
            return QString::fromLatin1(line.mid(18));
    }
    return {};
}

// innodb_flush_log_at_trx_commit and innodb_doublewrite of the running server.
QString ServerDurability(const QString& folder)
{
    QProcess client;
    // The client accepts --defaults-extra-file only as its first argument. The connection settings
    // come from that file, so no password appears on the command line.
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--defaults-extra-file=") + folder + QStringLiteral("client.cnf"),
                  QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("-e"),
                  QStringLiteral("select @@innodb_flush_log_at_trx_commit, @@innodb_doublewrite")});
    if (!client.waitForFinished(60000))
        return QStringLiteral("<no answer>");
    // Batch output puts a tab between the columns and a newline at the end. Error text is
    // appended, so a refused connection shows up in the failed comparison.
    return QString::fromLatin1(client.readAllStandardOutput() + client.readAllStandardError());
}

// A server folder of the test's own; its server is stopped at the end.
struct ServerFolder {
    TempFolder folder;
    // Built from folder, which therefore has to be declared first. The closing slash lets file
    // names be appended directly.
    QString dir = folder.file(QStringLiteral("db/"));
    // The destructor body runs before the members are destroyed, so the server is stopped while
    // folder still exists, also when an ASSERT leaves the test early. The test may have stopped it
    // already; the result is ignored here.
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
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(first.contains(password)) << first.toStdString();
    QString status;
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}, &status), 0);
    EXPECT_FALSE(status.contains(password)) << status.toStdString();
    EXPECT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    EXPECT_EQ(ServersOn(dir), 0);
    // With no server running on the folder, status answers 1 instead of 0.
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 1);
    for (const char* name : {"account.env", "client.cnf"}) {
        const QFileInfo account(dir + QString::fromLatin1(name));
        // The mask keeps the group and other bits; zero means that neither may read or write the
        // account files.
        EXPECT_EQ(account.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0)
            << name;
    }
}

TEST(DbServerScript, OnlyAFastServerGivesUpDurability)
{
    const ServerFolder server;
    const QString& dir = server.dir;
    // The first number 1 flushes the log at each commit, and the second keeps the doublewrite
    // buffer on. In the fast pair, 2 leaves flushing to about once a second and 0 turns the buffer
    // off.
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
        // A start reuses a running server, so without this stop the next flags would not take
        // effect.
        ASSERT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    }
    // The last pass ran fast, so this ordinary start must bring durability back to a folder that
    // has had both settings.
    QString output;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &output), 0) << output.toStdString();
    EXPECT_EQ(ServerDurability(dir), durable);
}
