// Datasets and their connection when the session goes: closed and opened
// again by the program, killed by an administrator, or ended by a server
// restart.
#include "dbaccess/sqldriver.h"
#include "dbaccess/sqlsession.h"
#include "dbaccess/unisqltable.h"
#include "platform/errors.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace karvo::test {
namespace {

const QString kLockLost = QStringLiteral(
    "MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval a táblák zárolása alatt. A zárolás elveszett, "
    "a művelet nem fejeződött be, a tárolás nem történt meg.");

// Runs as a statement of its own, so outside a lock, calling it on a dead session also makes the
// connection replace that session. Two different results mean that the session changed in between.
long long SessionId(TUniSQLDatabase* db)
{
    SqlDataset q(db, QStringLiteral("SELECT CONNECTION_ID()"));
    q.Open();
    return q.Fields(0).AsInteger();
}

void Exec(TUniSQLDatabase* db, const QString& sql)
{
    SqlDataset q(db, sql);
    q.ExecSQL();
}

// A table of numbered names, opened in name order.
struct NameTable {
    explicit NameTable(TUniSQLDatabase* db)
    {
        table.SetDatabase(db);
        table.SetTablename(QStringLiteral("t"));
        table.SetIndexFields(QStringLiteral("nev"));
        table.Open();
    }
    QString Current() const { return table.FieldByName(QStringLiteral("nev")).AsString(); }
    void Append(const QString& name)
    {
        table.Append();
        table.FieldByName(QStringLiteral("nev")).SetAsString(name);
        table.Post();
    }
    TUniSQLTable table;
};

class Reconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.exec(QStringLiteral("CREATE TABLE t (nev VARCHAR(20));"
                                     "INSERT INTO t VALUES ('b'), ('d'), ('f');"));
        db = ConnectTo(database.name());
    }
    QString Names() { return database.exec(QStringLiteral("SELECT GROUP_CONCAT(nev ORDER BY nev) FROM t;")).trimmed(); }
    // With the table on "d", the session is killed and two rows are stored
    // beside it; the killed session's id.
    long long KillWhileOnD(NameTable& t)
    {
        t.table.Next();
        const long long killed = SessionId(db.get());
        KillServerSession(killed);
        database.exec(QStringLiteral("INSERT INTO t VALUES ('a'), ('e');"));
        return killed;
    }

    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
};

TEST_F(Reconnect, AnOpenTableWritesThroughTheConnectionOpenNowAndNeverThroughAClosedOne)
{
    NameTable t(db.get());
    db->SetConnected(false);
    // Still browsable from memory; a write has no connection to go through.
    t.table.Last();
    EXPECT_EQ(t.Current(), u"f");
    t.table.Append();
    t.table.FieldByName(QStringLiteral("nev")).SetAsString(QStringLiteral("x"));
    try {
        t.table.Post();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"MySQL Error Nincs kapcsolat az adatbázis-kiszolgálóval");
    }
    // The failed Post leaves the new record pending; Cancel drops it, so "x" is not stored once
    // the connection is back.
    t.table.Cancel();
    db->SetConnected(true);
    t.Append(QStringLiteral("g"));
    t.table.First();
    t.table.Edit();
    t.table.FieldByName(QStringLiteral("nev")).SetAsString(QStringLiteral("a"));
    t.table.Post();
    EXPECT_EQ(Names(), u"a,d,f,g");
}

TEST_F(Reconnect, ASessionRenewedByWorkBesideTheDatasetsIsFollowedAtTheConnectionsNextStatement)
{
    NameTable t(db.get());
    const long long first = KillWhileOnD(t);
    // The session alone renews itself on another thread and reads no dataset there.
    std::thread([&] { db->Session().Execute(QStringLiteral("DO 1"), false).DiscardPendingResults(); }).join();
    EXPECT_EQ(db->Session().Renewals(), 1u);
    EXPECT_EQ(t.table.RecordCount(), 3);
    // The next statement through the connection reads the open table again first.
    EXPECT_NE(SessionId(db.get()), first);
    EXPECT_EQ(t.table.RecordCount(), 5);
    EXPECT_EQ(t.Current(), u"d");
}

TEST_F(Reconnect, AKilledSessionIsReplacedBeforeTheNextStatementAndOpenDatasetsStayOnTheirRecord)
{
    NameTable t(db.get());
    const long long first = KillWhileOnD(t);

    const long long second = SessionId(db.get());
    EXPECT_NE(second, first);
    // Read again: the rows stored meanwhile show, the cursor stays on "d".
    EXPECT_EQ(t.table.RecordCount(), 5);
    EXPECT_EQ(t.Current(), u"d");
    EXPECT_EQ(t.table.RecNo(), 3);
    // The session settings came back with the new session.
    SqlDataset mode(db.get(), QStringLiteral("SELECT @@SESSION.lock_wait_timeout"));
    mode.Open();
    EXPECT_EQ(mode.Fields(0).AsString(), u"300");
    t.Append(QStringLiteral("z"));
    EXPECT_EQ(Names(), u"a,b,d,e,f,z");
}

TEST_F(Reconnect, AReadWhoseSessionIsLostOnTheWayRunsOnceMore)
{
    const long long session = SessionId(db.get());
    // Slow on the first session only, so the repeat on the next one is quick.
    SqlDataset slow(db.get(),
                    QStringLiteral("SELECT SLEEP(IF(CONNECTION_ID() = %1, 20, 0)) s, COUNT(*) n FROM t").arg(session));
    // Starts before Open because Open blocks this thread while the server sleeps, and the kill has
    // to land during that time. The condition picks out the running statement by its text.
    std::thread killer = KillSessionWhileRunning(session, QStringLiteral("INFO LIKE 'SELECT SLEEP%'"));
    try {
        slow.Open();
    } catch (const KarvoError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    // The thread is joined before an ASSERT can leave the test, since destroying a joinable
    // std::thread ends the program. Catching the error above serves the same end.
    killer.join();
    ASSERT_TRUE(slow.Active());
    EXPECT_EQ(slow.FieldByName(QStringLiteral("n")).AsInteger(), 3);
    EXPECT_NE(SessionId(db.get()), session);
}

TEST_F(Reconnect, InsideALockOrATransactionNothingIsRetriedAndItCountsAsLostUntilGivenUp)
{
    struct Case {
        const char* guard;
        std::vector<const char*> refused; // the rest of the guarded work, a commit too
        const char* giveUp;
    };
    // In both cases the guard ties the work to one session. Running the rest on a new session
    // would write without the lock, or commit only part of the transaction, so even a read and the
    // COMMIT are refused.
    const Case cases[] = {
        {"LOCK TABLES t WRITE", {"INSERT INTO t VALUES ('x')", "SELECT COUNT(*) FROM t"}, "UNLOCK TABLES"},
        {"SET autocommit = 0", {"INSERT INTO t VALUES ('y')", "COMMIT"}, "ROLLBACK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guard);
        NameTable t(db.get());
        Exec(db.get(), QString::fromLatin1(c.guard));
        Exec(db.get(), QStringLiteral("INSERT INTO t VALUES ('g')"));
        EXPECT_TRUE(db->InTableLock());
        KillServerSession(SessionId(db.get()));
        // None of it reaches a new session.
        for (const char* sql : c.refused) {
            SCOPED_TRACE(sql);
            try {
                Exec(db.get(), QString::fromLatin1(sql));
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.message().startsWith(kLockLost)) << e.message().toStdString();
                EXPECT_TRUE(IsConnectionLost(e));
            }
        }
        // Giving up succeeds although its session is gone, since there is nothing left to unlock
        // or roll back. It is what clears the lost state.
        Exec(db.get(), QString::fromLatin1(c.giveUp));
        EXPECT_FALSE(db->InTableLock());
        // Given up, the connection is whole again.
        Exec(db.get(), QStringLiteral("INSERT INTO t VALUES ('c')"));
        // The "g" written before the kill may have been stored under LOCK TABLES, where autocommit
        // is still on, or rolled back with the open transaction. Deleting "c" and "g" leads to
        // b,d,f in both cases.
        Exec(db.get(), QStringLiteral("DELETE FROM t WHERE nev IN ('c', 'g')"));
        EXPECT_EQ(Names(), QStringLiteral("b,d,f"));
    }
}

// Which statements take or give up a lock or a transaction, however they
// are spelled; statements that only mention the words change nothing.
TEST_F(Reconnect, LocksAndTransactionsAreToldFromTheStatementsThatStartThem)
{
    NameTable t(db.get());
    struct Step {
        const char* sql;
        bool guarded; // a lock or transaction is held afterwards
    };
    // The steps share one connection, and each starts from the state the one before left. The
    // SELECT that mentions 'unlock tables' must therefore keep the lock taken in the first step,
    // and the third step then releases it.
    const Step steps[] = {
        {"  lock\n tables t write;", true},
        {"SELECT 'unlock tables' AS x", true},
        {"unlock   TABLES ;;", false},
        {"SELECT 'LOCK TABLES t WRITE' AS x", false},
        {"UPDATE t SET nev = nev WHERE nev = 'lock tables'", false},
        {"Start Transaction", true},
        {"  commit work", false},
        {"begin", true},
        {"ROLLBACK", false},
        {"BEGIN WORK", true},
        {"COMMIT", false},
        {"set  session autocommit = 0", true},
        {"SET autocommit=1", false},
        {"SET @kezd = 'START TRANSACTION'", false},
        {"\tSET AUTOCOMMIT = 0;", true},
        {"rollback", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        Exec(db.get(), QString::fromLatin1(step.sql));
        EXPECT_EQ(db->InTableLock(), step.guarded);
    }
}

TEST_F(Reconnect, AWriteWhoseReplyIsLostIsNotRepeated)
{
    database.exec(QStringLiteral("CREATE TABLE slow (nev VARCHAR(20)) ENGINE=MyISAM;"));
    database.execAsAdmin(QStringLiteral("CREATE TRIGGER lassu AFTER INSERT ON slow FOR EACH ROW SET @x = SLEEP(20);"));
    const long long session = SessionId(db.get());
    std::thread killer = KillSessionWhileRunning(session, QStringLiteral("STATE = 'User sleep'"));
    try {
        Exec(db.get(), QStringLiteral("INSERT INTO slow VALUES ('egyszer')"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message().section(u'(', 0, 0),
                  QStringLiteral("MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval, ezért nem "
                                 "tudható, hogy a művelet végrehajtódott-e. "));
        EXPECT_TRUE(IsConnectionLost(e));
    }
    killer.join();
    EXPECT_EQ(database.exec(QStringLiteral("SELECT COUNT(*) FROM slow;")), QStringLiteral("1\n"));
    // The next statement finds a new session.
    database.execAsAdmin(QStringLiteral("DROP TRIGGER lassu"));
    Exec(db.get(), QStringLiteral("INSERT INTO slow VALUES ('megint')"));
    EXPECT_EQ(database.exec(QStringLiteral("SELECT COUNT(*) FROM slow;")), QStringLiteral("2\n"));
}

TEST(ReconnectAfterRestart, AStoppedServerIsReportedAndReachedAgainOnceItRuns)
{
    PrivateDbServer server;
    const DbServerAccount& a = server.account();
    ASSERT_GT(a.port, 0);
    auto db = std::make_unique<TUniSQLDatabase>();
    db->SetHost(a.host);
    db->SetPort(QString::number(a.port));
    db->SetUser(a.user);
    db->Setpassword(a.password);
    db->SetDatabasename(QStringLiteral("mysql"));
    db->SetConnected(true);
    Exec(db.get(), QStringLiteral("CREATE DATABASE ceg"));
    db->SetConnected(false);
    db->SetDatabasename(QStringLiteral("ceg"));
    db->SetConnected(true);
    Exec(db.get(), QStringLiteral("CREATE TABLE t (nev VARCHAR(20))"));
    Exec(db.get(), QStringLiteral("INSERT INTO t VALUES ('b'), ('d')"));
    NameTable t(db.get());
    t.table.Last();

    ASSERT_TRUE(server.Stop());
    try {
        SessionId(db.get());
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        // Hungarian to the end: the address tried and why it did not answer.
        EXPECT_EQ(e.message(),
                  QStringLiteral("MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval, és az "
                                 "újrakapcsolódás sem sikerült: Az adatbázis-kiszolgáló (%1, port %2) nem érhető "
                                 "el: nem fut, vagy nem ezen a címen figyel.")
                      .arg(a.host)
                      .arg(a.port));
    }
    // Still connected as far as the program knows, and still browsable.
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(t.Current(), u"d");

    ASSERT_TRUE(server.Start());
    EXPECT_GT(SessionId(db.get()), 0);
    t.Append(QStringLiteral("e"));
    SqlDataset all(db.get(), QStringLiteral("SELECT COUNT(*) FROM t WHERE nev IN ('b', 'd', 'e')"));
    all.Open();
    EXPECT_EQ(all.Fields(0).AsInteger(), 3);
}

TEST(FrozenServer, AStatementEndsAfterTheReplyTimeOutInHungarianAndTheSessionComesBackWithTheServer)
{
    PrivateDbServer server;
    const DbServerAccount& a = server.account();
    ASSERT_EQ(RunSqlClient(QStringLiteral("create database ceg"), {}, a).exitCode, 0);
    ConnectParameters parameters{a.host, a.user, a.password, a.port, QStringLiteral("ceg")};
    parameters.lockWaitSeconds = 1;
    parameters.replySeconds = 3;
    SqlSession session;
    session.Open(parameters);

    ASSERT_TRUE(server.Freeze());
    QElapsedTimer clock;
    clock.start();
    std::future<QString> answer = std::async(std::launch::async, [&session] {
        try {
            session.Execute(QStringLiteral("SELECT 1"), true).DiscardPendingResults();
            return QStringLiteral("no error");
        } catch (const DatabaseError& e) {
            return e.message();
        }
    });
    // The read, then the new session it tries, each end at their time-outs.
    const bool ended = answer.wait_for(std::chrono::seconds(90)) == std::future_status::ready;
    const qint64 waited = clock.elapsed();
    ASSERT_TRUE(server.Thaw());
    ASSERT_TRUE(ended) << "the statement still waits for the frozen server";
    EXPECT_EQ(answer.get(), QStringLiteral("MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval, és az "
                                           "újrakapcsolódás sem sikerült: Az adatbázis-kiszolgáló (%1, port %2) nem "
                                           "érhető el: nem válaszol.")
                                .arg(a.host)
                                .arg(a.port));
    EXPECT_GE(waited, 3000);
    EXPECT_LT(waited, 30000);

    // Going on, the server answers a new session with the same settings.
    SqlConnection& connection =
        session.Execute(QStringLiteral("SELECT 1 FROM DUAL WHERE @@SESSION.lock_wait_timeout = 1"), true);
    std::unique_ptr<SqlResult> result = SqlResult::Store(connection);
    ASSERT_EQ(result->RowCount(), 1);
    EXPECT_EQ(session.Renewals(), 1u);
}

} // namespace
} // namespace karvo::test
