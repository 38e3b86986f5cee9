/*
 * Checks against a real server how a TUniSQLDatabase opens, refuses to open and closes, and how
 * its session then behaves for the datasets and tables that run on it. The common path is to set
 * host, port, account and database name, open, and then look at Connected and Handle, which must
 * agree: a failed attempt leaves no handle. ConnectTo shortens this path where the settings are
 * not the subject. SqlEngine and the MYSQL_UNIX_PORT variable belong to the whole process, so a
 * value set in one test can reach the next.
 */
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QThread>

#include <cstdlib>

#include <sys/stat.h>

namespace karvo::test {
namespace {

// Closes the dataset again, so that the same one can be opened repeatedly and its statement run
// afresh, as the tests that read a server counter before and after a step need.
QString SingleValue(SqlDataset& dataset)
{
    dataset.Open();
    const QString value = dataset.Fields(0).AsString();
    dataset.Close();
    return value;
}

TEST(Connection, DefaultsOfANewConnection)
{
    TUniSQLDatabase db;
    EXPECT_EQ(db.Databasename(), QString());
    EXPECT_EQ(db.User(), u"root");
    EXPECT_EQ(db.password(), QString());
    // The capital L matters: in this spelling the connection goes over TCP, not the socket, as a
    // later test shows.
    EXPECT_EQ(db.Host(), u"Localhost");
    EXPECT_EQ(db.Port(), u"3306");
    EXPECT_FALSE(db.Connected());
}

TEST(Connection, EmptyDatabaseNameMakesNoConnectionAndNoError)
{
    TUniSQLDatabase db;
    db.SetHost(QStringLiteral("192.0.2.1")); // would time out if it were tried
    EXPECT_NO_THROW(db.SetConnected(true));
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.Handle(), nullptr);
}

TEST(Connection, OpensAndClosesWithTheServer)
{
    TestDatabase database;
    auto db = ConnectTo(database.name());
    ASSERT_TRUE(db->Connected());
    SqlDataset q(db.get(), QStringLiteral("SELECT DATABASE()"));
    EXPECT_EQ(SingleValue(q), database.name());
    db->SetConnected(false);
    EXPECT_FALSE(db->Connected());
}

// The three cases fail at different stages: after the login, during it, and before any server
// answers. Each gets a new object, so nothing left by one attempt can influence the next.
TEST(Connection, FailuresLeaveTheConnectionClosed)
{
    TestDatabase database;
    const DbServerAccount& account = TestDbServer();
    struct Case {
        const char* what;
        QString port, password, databaseName;
        QString textPart;
    };
    const Case cases[] = {
        {"missing database", QString::number(account.port), account.password,
         QStringLiteral("nincs_ilyen_adatbazis"), QStringLiteral("Unknown database 'nincs_ilyen_adatbazis'")},
        {"wrong password", QString::number(account.port), QStringLiteral("rossz-jelszo"), database.name(),
         QStringLiteral("Access denied")},
        {"no server on the port", QStringLiteral("1"), account.password, database.name(),
         QStringLiteral("MySQL Error Az adatbázis-kiszolgáló (%1, port 1) nem érhető el: nem fut, vagy nem ezen a "
                        "címen figyel.")
             .arg(account.host)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUniSQLDatabase db;
        db.SetHost(account.host);
        db.SetPort(c.port);
        db.SetUser(account.user);
        db.Setpassword(c.password);
        db.SetDatabasename(c.databaseName);
        try {
            db.SetConnected(true);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"MySQL Error ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.textPart)) << e.message().toStdString();
            // Only the second case sends this password. It must not turn up in a message that
            // users can see.
            EXPECT_FALSE(e.message().contains(u"rossz-jelszo"));
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(db.Handle(), nullptr);
    }
}

TEST(Connection, AMissingDatabaseLeavesNoClientConnectionBehind)
{
    // An account of its own, so its sessions can be counted on the shared server.
    const QString user = QStringLiteral("u%1").arg(QRandomGenerator::global()->bounded(100000000));
    // Built from the random user name, so it is as unlikely as that name to exist on the shared
    // server.
    const QString missing = QStringLiteral("hianyzik_%1").arg(user);
    const DbServerAccount& account = TestDbServer();
    // Without the grant the server would answer that access is denied. With it the login succeeds
    // and the missing database is what fails, at a point where the client already has a session to
    // close.
    ASSERT_EQ(RunSqlAsServerAdmin(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw%1';"
                                          "GRANT ALL ON `%3`.* TO '%1'@'%2';")
                               .arg(user, account.host, missing))
                  .exitCode,
              0);
    TUniSQLDatabase db;
    db.SetHost(account.host);
    db.SetPort(QString::number(account.port));
    db.SetUser(user);
    db.Setpassword(QStringLiteral("pw") + user);
    db.SetDatabasename(missing);
    EXPECT_THROW(db.OpenConnection(), DatabaseError);
    EXPECT_FALSE(db.Connected());
    // The server ends a closed session a moment later; a leaked one stays.
    QString sessions;
    // Waits for about two seconds at most, 20 times 100 ms plus the queries, and stops at the
    // first count of zero.
    for (int attempt = 0; attempt < 20; ++attempt) {
        sessions = RunSqlAsServerAdmin(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE USER = '%1';")
                                    .arg(user))
                       .output.trimmed();
        if (sessions == u"0")
            break;
        QThread::msleep(100);
    }
    // The last count is kept in sessions, so the account can be dropped before the result is
    // judged.
    RunSqlAsServerAdmin(QStringLiteral("DROP USER '%1'@'%2';").arg(user, account.host));
    EXPECT_EQ(sessions, u"0");
}

TEST(Connection, APortThatIsNoNumberIsAConversionError)
{
    TUniSQLDatabase db;
    // A name has to be set, since with an empty one no connection is tried and no error raised.
    // The port below has a letter o in place of the zero.
    db.SetDatabasename(QStringLiteral("akarmi"));
    db.SetPort(QStringLiteral("33o6"));
    EXPECT_THROW(db.OpenConnection(), ConversionError);
    EXPECT_FALSE(db.Connected());
}

// The range has to be checked before the number reaches the client library, which would keep just
// its low 16 bits: with a server on 3306, 3306 + 65536 = 68842 would become 3306 again and
// connect.
TEST(Connection, APortOutsideOneTo65535ConnectsNowhere)
{
    const DbServerAccount& account = TestDbServer();
    TestDatabase database;
    // 65536 above the test server's port would be that port to the client
    // library, 0 its default port.
    for (const QString& port : {QString::number(account.port + 65536), QStringLiteral("0"), QStringLiteral("-3306"),
                                QStringLiteral("65536"), QStringLiteral(" 99999999999")}) {
        SCOPED_TRACE(port.toStdString());
        TUniSQLDatabase db;
        db.SetHost(account.host);
        db.SetPort(port);
        db.SetUser(account.user);
        db.Setpassword(account.password);
        db.SetDatabasename(database.name());
        try {
            db.OpenConnection();
            ADD_FAILURE() << "connected";
        } catch (const DatabaseError& e) {
            // The last port has a leading blank and is too large for 32 bits. It must still get
            // the message about the range and not a conversion error, and the message shows it
            // without the blank.
            EXPECT_EQ(e.message(), QStringLiteral("MySQL Error A beállított port (SRVPORT=%1) nem használható: a port "
                                                  "csak 1 és 65535 közötti szám lehet.")
                                       .arg(port.trimmed()));
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(db.Handle(), nullptr);
    }
    // The highest port is a port: the client tries it.
    TUniSQLDatabase highest;
    highest.SetHost(account.host);
    highest.SetPort(QStringLiteral("65535"));
    highest.SetDatabasename(database.name());
    // Whether this attempt succeeds or fails does not matter, so there is no failure line after
    // it. An error just may not be the one about the port range.
    try {
        highest.OpenConnection();
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message().contains(u"SRVPORT")) << e.message().toStdString();
    }
}

TEST(Connection, AnotherEngineHasNoDriver)
{
    TestDatabase database;
    SqlEngine = 1;
    TUniSQLDatabase db;
    db.SetDatabasename(database.name());
    try {
        db.OpenConnection();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"MySQL Error ")) << e.message().toStdString();
    }
    // The engine setting outlives this test, and the tests after it need 0 to connect at all.
    SqlEngine = 0;
    EXPECT_FALSE(db.Connected());
}

TEST(Connection, OnlyTheExactNameLocalhostUsesTheSocket)
{
    const DbServerAccount& account = TestDbServer();
    TestDatabase database;
    // The client's usual way to name the socket of "localhost".
    ::setenv("MYSQL_UNIX_PORT", account.socket.toLocal8Bit().constData(), 1);
    struct Case {
        const char* host;
        bool connects;
    };
    // Host names ignore case, so the other two spellings still mean this machine, but over TCP,
    // where port 1 refuses them. The client library compares the name exactly before it chooses
    // the socket.
    for (const Case c : {Case{"localhost", true}, Case{"Localhost", false}, Case{"LOCALHOST", false}}) {
        SCOPED_TRACE(c.host);
        TUniSQLDatabase db;
        db.SetHost(QString::fromLatin1(c.host));
        db.SetPort(QStringLiteral("1")); // nothing listens there: only the socket can work
        db.SetUser(account.user);
        db.Setpassword(account.password);
        db.SetDatabasename(database.name());
        if (c.connects) {
            EXPECT_NO_THROW(db.OpenConnection());
        } else {
            EXPECT_THROW(db.OpenConnection(), DatabaseError);
        }
        EXPECT_EQ(db.Connected(), c.connects);
    }
}

TEST(Connection, ATableSortedByAWideTextColumnComesSortedWithItsRowsNotFetchedAgainOneByOne)
{
    // The voucher table's widths: with the rows too long for the server's
    // default sort, it sorted row numbers and then fetched each row by its
    // number again (for a million vouchers sorted by name, 37 s instead of 4).
    TestDatabase database;
    database.exec(QStringLiteral(
        "CREATE TABLE penztar (bizszam char(10), datum char(8), kibe char(7), nev char(30), szoveg1 char(40), "
        "osszeg1 decimal(14,2), szoveg2 char(40), osszeg2 decimal(14,2), szoveg3 char(40), osszeg3 decimal(14,2), "
        "osszeg decimal(14,2), tipus char(12), pazon char(8), tartalek char(18), storno char(1), "
        "foglalt decimal(14,0), azonnalnyomtat char(1), penznem char(3)) "
        "CHARACTER SET utf8mb4 COLLATE utf8mb4_hungarian_ci;"
        "INSERT INTO penztar (bizszam, nev, szoveg1) VALUES ('1', 'Őz', 'a'), ('2', 'Ács', 'b'), ('3', 'Zab', 'c'),"
        "('4', 'Écs', 'd'), ('5', 'Bab', 'e')"));
    auto db = ConnectTo(database.name());
    // The counter belongs to the session and grows with each row read by its position, so this
    // dataset and the table below must share one connection. Sorting row numbers first would add 5
    // for the five rows. The text columns come to 218 characters, up to 872 bytes a row in
    // utf8mb4, which is what makes the rows long.
    SqlDataset fetches(db.get(), QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                                "WHERE VARIABLE_NAME = 'HANDLER_READ_RND'"));
    for (const QString& column : {QStringLiteral("nev"), QStringLiteral("szoveg1"), QStringLiteral("bizszam")}) {
        const int before = SingleValue(fetches).toInt();
        TUniSQLTable table;
        table.SetDatabase(db.get());
        table.SetTablename(QStringLiteral("penztar"));
        table.SetIndexFields(column);
        table.Open();
        EXPECT_EQ(table.RecordCount(), 5);
        // Read while the table is still open, so that the difference covers its opening and the
        // count of its rows.
        EXPECT_EQ(SingleValue(fetches).toInt() - before, 0) << column.toStdString();
        table.Close();
    }
}

TEST(Connection, SessionSettingsClearQuotingModesAndShortenTheLockWait)
{
    TestDatabase database;
    auto db = ConnectTo(database.name());
    SqlDataset q(db.get(), QStringLiteral("SELECT @@SESSION.lock_wait_timeout"));
    // In seconds, so a statement gives up after five minutes of waiting for a table lock.
    EXPECT_EQ(SingleValue(q), u"300");

    // Even a session that had them loses them again.
    SqlDataset set(db.get(), QStringLiteral("SET SESSION sql_mode = 'ANSI,NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES'"));
    set.ExecSQL();
    // ANSI is a group of modes that includes ANSI_QUOTES and PIPES_AS_CONCAT. The settings have to
    // take out the two modes that change quoting and leave the others as they were, which the four
    // checks below tell apart.
    db->Handle()->ApplySessionSettings();
    q.SetStatement({QStringLiteral("SELECT @@SESSION.sql_mode")});
    const QString mode = SingleValue(q);
    EXPECT_FALSE(mode.contains(u"ANSI_QUOTES")) << mode.toStdString();
    EXPECT_FALSE(mode.contains(u"NO_BACKSLASH_ESCAPES")) << mode.toStdString();
    EXPECT_TRUE(mode.contains(u"STRICT_ALL_TABLES")) << mode.toStdString();
    EXPECT_TRUE(mode.contains(u"PIPES_AS_CONCAT")) << mode.toStdString();
    // Backslash escapes work and double quotes delimit text.
    q.SetStatement({QStringLiteral("SELECT CONCAT(\"a\", 'b\\'c')")});
    // The server receives CONCAT("a", 'b\'c'). Under ANSI_QUOTES "a" would be a column name, and
    // under NO_BACKSLASH_ESCAPES the second text would end right after the backslash.
    EXPECT_EQ(SingleValue(q), u"ab'c");
}

TEST(Connection, AStatementThatWaitedOutAnotherStationsLockIsRefusedInHungarian)
{
    TestDatabase database;
    database.exec(QStringLiteral("CREATE TABLE t (n INT);"));
    auto holder = ConnectTo(database.name());
    // The dataset is gone at the end of this line, but the lock belongs to the connection and
    // stays until UNLOCK TABLES below.
    SqlDataset(holder.get(), QStringLiteral("LOCK TABLES t WRITE")).ExecSQL();
    auto db = ConnectTo(database.name());
    // Replaces the 300 seconds set on connecting, which each of the two statements would otherwise
    // wait out.
    SqlDataset(db.get(), QStringLiteral("SET SESSION lock_wait_timeout = 1")).ExecSQL();
    // A lock of our own and a plain read alike wait for the other's lock.
    for (const QString& statement : {QStringLiteral("LOCK TABLES t WRITE"), QStringLiteral("SELECT * FROM t")}) {
        SqlDataset q(db.get(), statement);
        try {
            q.ExecSQL();
            ADD_FAILURE() << "no error: " << statement.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("MySQL Error Egy másik munkahely (vagy program) zárolja a táblákat, "
                                                  "és a várakozási idő alatt sem engedte el őket, ezért a művelet nem "
                                                  "történt meg. Később próbálja újra."))
                << statement.toStdString();
            // MySQL's number for a lock wait timeout. It stays available to callers although the
            // message is replaced by a Hungarian one.
            EXPECT_EQ(e.serverCode(), 1205);
        }
    }
    SqlDataset(holder.get(), QStringLiteral("UNLOCK TABLES")).ExecSQL();
    // The connection that timed out twice must still be usable once the lock is gone. The count of
    // 1 confirms that its insert arrived.
    SqlDataset(db.get(), QStringLiteral("INSERT INTO t VALUES (1)")).ExecSQL();
    EXPECT_EQ(database.exec(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("1\n"));
}

TEST(Connection, AnUpdateCountsTheRowsItFoundNotOnlyThoseItChanged)
{
    TestDatabase database;
    database.exec(QStringLiteral("CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (1);"));
    auto db = ConnectTo(database.name());
    SqlDataset update(db.get(), QStringLiteral("UPDATE t SET a = 1"));
    update.ExecSQL();
    const SqlConnection* handle = db->Handle();
    // Both rows already hold 1, so a count of changed rows would be 0 and would look as if no row
    // had matched. The number describes the connection's last statement, so it is read before
    // another one runs.
    EXPECT_EQ(handle->client().affected_rows(handle->handle()), 2u);
}

TEST(Connection, ExecSqlReadsAwayTheRowsAStatementReturns)
{
    TestDatabase database;
    database.exec(QStringLiteral("CREATE TABLE t (a INT) ENGINE=MyISAM; INSERT INTO t VALUES (7);"));
    auto db = ConnectTo(database.name());
    // REPAIR TABLE answers with rows although it is run through ExecSQL. Left unread, they would
    // make the client library refuse the SELECT that follows on the same connection.
    SqlDataset repair(db.get(), QStringLiteral("REPAIR TABLE t"));
    repair.ExecSQL();
    SqlDataset q(db.get(), QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(SingleValue(q), u"7");
}

TEST(Connection, AStartedProgramHoldsNoneOfTheConnectionsSockets)
{
    TestDatabase database;
    auto tcp = ConnectTo(database.name());
    const DbServerAccount& account = TestDbServer();
    auto local = std::make_unique<TUniSQLDatabase>();
    local->SetHost(QStringLiteral("localhost"));
    local->SetUser(account.user);
    local->Setpassword(account.password);
    local->SetDatabasename(database.name());
    // Needed just while the local connection opens, to lead it to the test server's socket, and
    // removed right after so that later connections do not pick it up.
    qputenv("MYSQL_UNIX_PORT", account.socket.toLocal8Bit());
    local->SetConnected(true);
    qunsetenv("MYSQL_UNIX_PORT");
    QStringList sockets;
    // Linux shows an open socket under /proc as socket:[inode], so the inode number from fstat
    // gives the exact text to look for. One connection is TCP and the other a Unix socket, as the
    // two are created differently and each must be closed to child programs.
    for (TUniSQLDatabase* db : {tcp.get(), local.get()}) {
        const SqlConnection* c = db->Handle();
        struct stat info {};
        ASSERT_EQ(::fstat(int(c->client().get_socket(c->handle())), &info), 0);
        sockets << QStringLiteral("socket:[%1]").arg(info.st_ino);
    }
    // The child lists the descriptors it was given.
    TempFolder folder;
    const QString listing = folder.file(QStringLiteral("fd.txt"));
    // The word sh after the script becomes $0 and the path becomes $1, so the path needs no
    // quoting inside the script. The ls process lists its own descriptors, which it inherited
    // through the shell.
    ASSERT_EQ(RunProgramAndWait(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("ls -l /proc/self/fd > \"$1\""),
                                 QStringLiteral("sh"), listing}),
              0);
    const QString fds = QString::fromLocal8Bit(ReadFileBytes(listing));
    // An empty listing would contain no socket either and let the checks below pass without
    // proving anything.
    ASSERT_FALSE(fds.isEmpty());
    for (const QString& socket : sockets)
        EXPECT_FALSE(fds.contains(socket)) << socket.toStdString() << "\n" << fds.toStdString();
}

TEST(Connection, DateLiteralAndFloorDate)
{
    EXPECT_EQ(SqlDateLiteral(EncodeDate(2004, 3, 5)), u"'2004-03-05'");
    // A year below 1000 is filled up to four digits. The quotes are part of the literal, so it
    // goes into a statement as it is.
    EXPECT_EQ(SqlDateLiteral(EncodeDate(987, 12, 31)), u"'0987-12-31'");
    EXPECT_EQ(FloorDate(), EncodeDate(1900, 1, 1));
    EXPECT_EQ(kFloorDateText, u"1900.01.01");
}

} // namespace
} // namespace karvo::test
