/*
 * Each check sends SQL text through RunSqlClient and judges the client's exit code and trimmed
 * output. Between them the tests cover the login, the life of a TestDatabase, and the border of
 * the account's rights. TestDatabase ties a database to a C++ scope, so whatever a test leaves in
 * it goes when the object does.
 */
#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace karvo::test;

TEST(PrivateServer, TheNamedAccountConnectsOverTcp)
{
    const DbServerAccount& account = TestDbServer();
    EXPECT_EQ(account.host, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(account.password.isEmpty());
    const ClientResult r = RunSqlClient(QStringLiteral("SELECT CURRENT_USER();"));
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // CURRENT_USER() gives the account the server matched, not the name the client sent, so an
    // account defined for host % would answer with @% and fail here.
    EXPECT_EQ(r.output.trimmed(), account.user + QStringLiteral("@127.0.0.1"));
}

TEST(PrivateServer, ATestDatabaseIsCreatedAndDropped)
{
    // Declared outside the block because the name is still needed once db has been destroyed.
    QString name;
    {
        TestDatabase db;
        name = db.name();
        // The letters ő and ű do not exist in Latin-1, so a conversion through it on the way in or
        // out would change the answer.
        db.exec(QStringLiteral("CREATE TABLE t (s VARCHAR(40)); INSERT INTO t VALUES ('Árvíztűrő');"));
        EXPECT_EQ(db.exec(QStringLiteral("SELECT s FROM t;")).trimmed(), QStringLiteral("Árvíztűrő"));
    }
    const ClientResult r = RunSqlClient(QStringLiteral("SHOW DATABASES LIKE '%1';").arg(name));
    EXPECT_EQ(r.output.trimmed(), QString());
}

TEST(PrivateServer, TheAccountHasTheCashBooksRightsAndNoMore)
{
    TestDatabase db;
    const QString outfile = RunSqlClient(QStringLiteral("SELECT @@secure_file_priv")).output.trimmed();
    EXPECT_TRUE(outfile.endsWith(QStringLiteral("/files/"))) << outfile.toStdString() << ": a folder of the server's own";
    struct Case {
        QString sql;
        bool allowed;
    };
    // Refused rows are written to do no harm if they do run: WHERE 1 = 0 matches no row. The
    // mysql_x row shows that names merely beginning like the system database stay usable. The
    // OUTFILE row leaves its table f behind, to be dropped with db.
    const Case cases[] = {
        {QStringLiteral("CREATE DATABASE lo_rights_x; CREATE TABLE lo_rights_x.t (a int); DROP DATABASE lo_rights_x"), true},
        // Under its lock, as a restore makes it: a cash book starting elsewhere
        // removes every unlocked one.
        {QStringLiteral("DO GET_LOCK('#rst_rights_x', 60); CREATE DATABASE `#rst_rights_x`; "
                        "DROP DATABASE `#rst_rights_x`"),
         true},
        {QStringLiteral("USE %1; CREATE TABLE t (a int) ENGINE=MyISAM; LOCK TABLES t WRITE; FLUSH TABLES t; "
                        "UNLOCK TABLES; ALTER TABLE t ADD b int; RENAME TABLE t TO u; DROP TABLE u")
             .arg(db.name()),
         true},
        {QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv"), false},
        {QStringLiteral("UPDATE mysql.global_priv SET Priv = '{}' WHERE 1 = 0"), false},
        {QStringLiteral("DROP DATABASE sys"), false},
        {QStringLiteral("CREATE DATABASE mysql_x; DROP DATABASE mysql_x"), true},
        {QStringLiteral("CREATE USER 'kv_rights'@'localhost'"), false},
        {QStringLiteral("GRANT SELECT ON %1.* TO 'karvo'@'127.0.0.1'").arg(db.name()), false},
        {QStringLiteral("SET GLOBAL general_log = 0"), false},
        {QStringLiteral("USE %1; CREATE TABLE f (a text); SELECT * FROM f INTO OUTFILE '/tmp/kv_rights.txt'").arg(db.name()), false},
        {QStringLiteral("SELECT LOAD_FILE('/etc/hostname') IS NULL"), true}, // runs, reads nothing
    };
    for (const Case& c : cases) {
        const ClientResult r = RunSqlClient(c.sql);
        // Compared both ways: a right too many fails the test just as a missing one does.
        EXPECT_EQ(r.exitCode == 0, c.allowed) << c.sql.toStdString() << ": " << r.errors.toStdString();
    }
    // LOAD_FILE answers NULL instead of failing when it may not read, so the exit code above
    // proves nothing and the value itself is needed.
    EXPECT_EQ(RunSqlClient(QStringLiteral("SELECT LOAD_FILE('/etc/hostname') IS NULL")).output.trimmed(),
              QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kv_rights.txt")));
    const QString grants = RunSqlClient(QStringLiteral("SHOW GRANTS")).output;
    // The search is case-sensitive and runs over the whole grant text.
    for (const char* right : {"ALL PRIVILEGES", "FILE", "SUPER", "CREATE USER", "GRANT OPTION"})
        EXPECT_FALSE(grants.contains(QLatin1String(right))) << right;
}
