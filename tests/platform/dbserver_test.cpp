/*
 * Checks the private test server through the SQL client: the account in its settings connects over
 * TCP, and a test database exists as long as its object does.
 */
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace karvo::test;

TEST(PrivateServer, TheNamedAccountConnectsOverTcp)
{
    const DbServerAccount& account = TestDbServer();
    EXPECT_EQ(account.host, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(account.password.isEmpty());
    const ClientResult r = RunSqlClient(QStringLiteral("SELECT CURRENT_USER();"));
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // CURRENT_USER() gives the account the server matched, as user@host, so an account with a
    // wildcard host would fail here.
    EXPECT_EQ(r.output.trimmed(), account.user + QStringLiteral("@127.0.0.1"));
}

TEST(PrivateServer, ATestDatabaseIsCreatedAndDropped)
{
    // Kept outside the block: the name is still needed after db's destruction has dropped the
    // database.
    QString name;
    {
        TestDatabase db;
        name = db.name();
        db.exec(QStringLiteral("CREATE TABLE t (s VARCHAR(40)); INSERT INTO t VALUES ('Árvíztűrő');"));
        EXPECT_EQ(db.exec(QStringLiteral("SELECT s FROM t;")).trimmed(), QStringLiteral("Árvíztűrő"));
    }
    const ClientResult r = RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '%1';").arg(name));
    EXPECT_EQ(r.output.trimmed(), QString());
}
