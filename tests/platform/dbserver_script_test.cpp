// scripts/dbserver: a second start reuses the running server, stop leaves none.
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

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

} // namespace

TEST(DbServerScript, SecondStartReusesTheServerAndStopLeavesNone)
{
    TempFolder folder;
    const QString dir = folder.file(QStringLiteral("db/"));
    struct StopAtEnd {
        QString dir;
        ~StopAtEnd() { RunDbServerScript({QStringLiteral("stop"), dir}); }
    } stopAtEnd{dir};
    QString first;
    QString second;
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &first), 0) << first.toStdString();
    ASSERT_EQ(RunDbServerScript({QStringLiteral("start"), dir}, &second), 0) << second.toStdString();
    EXPECT_EQ(ServersOn(dir), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("host=127.0.0.1 port=")));
    EXPECT_TRUE(first.contains(QStringLiteral("user=karvo password=")));
    EXPECT_EQ(first, second); // same account, same port
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 0);
    EXPECT_EQ(RunDbServerScript({QStringLiteral("stop"), dir}), 0);
    EXPECT_EQ(ServersOn(dir), 0);
    EXPECT_EQ(RunDbServerScript({QStringLiteral("status"), dir}), 1);
    const QFileInfo account(dir + QStringLiteral("account.env"));
    EXPECT_EQ(account.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}
