/*
 * Checks how TUniSQLQuery turns a template and its parameters into the bytes sent to the server,
 * and how a text of several statements is cut up and run. The fixture gives a test its own
 * database, a connection and a trace of the last statement, so both what was sent and what the
 * server then holds can be compared. Text set with SetParam may stand only inside quotes; names,
 * numbers, databases and fragments set through their own calls may stand outside. The
 * QuerySubstitution and QuerySplit suites work on texts alone and need no server.
 */
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "platform/errors.h"
#include "tests/dbaccess/dbtest.h"
#include "tests/dbaccess/statementtrace.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// split keeps empty parts, so an empty text gives a list of one empty line, not an empty list.
QStringList Lines(const QString& text)
{
    return text.split(u'\n');
}

// Members go in reverse order: the trace puts the current folder back first, then the connection
// closes, and the TestDatabase it was using goes last.
class Query : public ::testing::Test {
protected:
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
    // Made with the fixture, before SetUp connects, so "teszt.ini" is already in the current
    // folder when db is created.
    StatementTrace trace;

    void SetUp() override
    {
        // The partner keys hold both O'Brien and OBrien, so a lookup that lost the quote would
        // find the wrong row, Masik, rather than none.
        database.exec(QStringLiteral(
            "CREATE TABLE partner (PAZON CHAR(8), PNEV1 CHAR(40));"
            "INSERT INTO partner VALUES ('O''Brien', 'Brien Kft'), ('OBrien', 'Masik'), ('A1', 'Alfa');"
            "CREATE TABLE penztar (bizszam CHAR(10));"
            "INSERT INTO penztar VALUES ('0000000001');"
            "CREATE TABLE t (id INT, a VARCHAR(60), b VARCHAR(60), c VARCHAR(60));"));
        db = ConnectTo(database.name());
    }

    // Asks through RunSqlClient and not through db, so the answer does not depend on the classes
    // under test. Trimming drops the closing line break, which lets Lines give one entry per row.
    QString Sql(const QString& select) const { return RunSqlClient(select, database.name()).output.trimmed(); }
};

TEST_F(Query, AParameterInsideSingleQuotesFindsOBrien)
{
    TUniSQLQuery q;
    q.SetDatabase(db.get());
    q.SetSQL({QStringLiteral("SELECT PNEV1 FROM partner"), QStringLiteral("WHERE PAZON=':PAZON'")});
    // The name matches :PAZON in spite of its lower case, and the quote is doubled for the literal
    // it lands in: O'Brien goes out as 'O''Brien'.
    q.SetParam(QStringLiteral("pazon"), QStringLiteral("O'Brien"));
    q.Open();
    EXPECT_EQ(trace.Last(), QByteArray("SELECT PNEV1 FROM partner\r\nWHERE PAZON='O''Brien'\r\n"));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("pnev1")).AsString(), u"Brien Kft");
}

// Values a user might type, each in several parameters of one statement:
// every one must reach the server as one literal and nothing else may run.
TEST_F(Query, TypedValuesStayLiterals)
{
    // The third and seventh values would end their literal if a quote or a backslash went out
    // unescaped, and the fourth would then add a statement. The sixth is itself the name of a
    // parameter of the insert, and the last has a line break and a control character.
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("a\"b"), QStringLiteral("x' OR '1'='1"),
                             QStringLiteral("Kft; DROP TABLE penztar"), QStringLiteral("\\"),
                             QStringLiteral(":PFELT"), QStringLiteral("\\' OR 1=1 -- "),
                             QStringLiteral("sor1\r\nsor2\x1a")};
    TUniSQLQuery insert;
    insert.SetDatabase(db.get());
    // The same value goes once between single and once between double quotes, while the number may
    // stand bare. As PFELT is set to x, the value ":PFELT" would be stored as x if text already
    // put in were searched for parameters again.
    insert.SetSQL({QStringLiteral("INSERT INTO t VALUES (:PID, ':PA', \":PB\", ':PFELT')")});
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        insert.SetParamNumber(QStringLiteral("PID"), i);
        insert.SetParam(QStringLiteral("PA"), values[i]);
        insert.SetParam(QStringLiteral("pb"), values[i]);
        insert.SetParam(QStringLiteral("PFELT"), QStringLiteral("x"));
        insert.ExecSQL();

        // The eight values differ, so the search must find row i alone. An unescaped x' OR '1'='1
        // would match other rows too.
        TUniSQLQuery find;
        find.SetDatabase(db.get());
        find.SetSQL({QStringLiteral("SELECT id FROM t WHERE a=':PA' AND b=\":PB\"")});
        find.SetParam(QStringLiteral("PA"), values[i]);
        find.SetParam(QStringLiteral("PB"), values[i]);
        find.Open();
        ASSERT_EQ(find.RecordCount(), 1);
        EXPECT_EQ(find.Fields(0).AsInteger(), i);
    }
    QStringList expected;
    for (int i = 0; i < values.size(); ++i) {
        // Hex keeps each row on one line even for the value with a line break. The backslash at
        // index 4, for example, is expected as 4, 5C, 5C, x with tabs between.
        const QString hex = QString::fromLatin1(values[i].toUtf8().toHex().toUpper());
        expected << QStringLiteral("%1\t%2\t%2\tx").arg(i).arg(hex);
    }
    EXPECT_EQ(Lines(Sql(QStringLiteral("SELECT id, HEX(a), HEX(b), c FROM t ORDER BY id"))), expected);
    // The value with DROP TABLE penztar was stored as text, so the table still has its row.
    EXPECT_EQ(Sql(QStringLiteral("SELECT bizszam FROM penztar")), u"0000000001");
}

TEST_F(Query, PlainTextIsRefusedOutsideQuotesBeforeAnythingIsSent)
{
    struct Case {
        const char* sql;
        const char* value;
    };
    // Backquotes enclose an identifier, not a text, so the third case is refused like the bare
    // ones.
    const Case cases[] = {
        {"SELECT * FROM t WHERE id=:PID", "1 OR 1=1"},
        {"delete from :PTABLA", "penztar"},
        {"SELECT * FROM `:PTABLA`", "penztar"},
        {"SELECT * FROM penztar WHERE :PFELT", "1=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Last gives an empty array only while there is no "teszt.sql", so clearing here lets the
        // check after both runs prove that neither sent a statement.
        trace.Clear();
        TUniSQLQuery q;
        q.SetDatabase(db.get());
        q.SetSQL({QString::fromUtf8(c.sql)});
        for (const char* name : {"PID", "PTABLA", "PFELT"})
            q.SetParam(QString::fromLatin1(name), QString::fromUtf8(c.value));
        // The unary plus turns each lambda into a plain function pointer. Without it the two would
        // have different types and the braced list could not be deduced.
        for (auto run : {+[](TUniSQLQuery& d) { d.Open(); }, +[](TUniSQLQuery& d) { d.ExecSQL(); }}) {
            try {
                run(q);
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.message().contains(u"csak idézőjelek között állhat")) << e.message().toStdString();
            }
            EXPECT_FALSE(q.Active());
        }
        EXPECT_EQ(trace.Last(), QByteArray());
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM penztar")), u"1");
}

TEST_F(Query, VouchedValuesStandOutsideQuotes)
{
    const QStringList tables{QStringLiteral("penztar"), QStringLiteral("partner"), QStringLiteral("pnzbeall")};
    TUniSQLQuery q;
    q.SetDatabase(db.get());
    q.SetSQL({QStringLiteral("delete from :PTABLA")});
    // The value is looked up in the list regardless of case and the list's spelling is sent:
    // PENZTAR goes out as penztar.
    q.SetParamName(QStringLiteral("PTABLA"), QStringLiteral("PENZTAR"), tables);
    q.ExecSQL();
    EXPECT_EQ(trace.Last(), QByteArray("delete from penztar\r\n"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM penztar")), u"0");

    // These setters check the value when called, so a bad one fails here and not at Open or
    // ExecSQL. An empty number or database name is refused as well.
    EXPECT_THROW(q.SetParamName(QStringLiteral("PTABLA"), QStringLiteral("penztar; drop table t"), tables),
                 DatabaseError);
    EXPECT_THROW(q.SetParamNumber(QStringLiteral("PEV"), QStringLiteral("2004 OR 1=1")), ConversionError);
    EXPECT_THROW(q.SetParamNumber(QStringLiteral("PEV"), QStringLiteral("")), ConversionError);
    EXPECT_THROW(q.SetParamDatabase(QStringLiteral("PDBNEV"), QStringLiteral("lodrim`; drop")), DatabaseError);
    EXPECT_THROW(q.SetParamDatabase(QStringLiteral("PDBNEV"), QString()), DatabaseError);

    TUniSQLQuery count;
    count.SetDatabase(db.get());
    count.SetSQL({QStringLiteral("SELECT COUNT(*) N FROM :PDBNEV.partner WHERE :PFELT AND 2>:PEV")});
    count.SetParamDatabase(QStringLiteral("PDBNEV"), database.name());
    SqlFragment condition("PAZON=");
    // AppendLiteral adds the quotes and doubles those inside, while Append adds its text as it is.
    condition.AppendLiteral(QStringLiteral("x' OR '1'='1")).Append(" OR PAZON=").AppendLiteral(QStringLiteral("A1"));
    count.SetParamFragment(QStringLiteral("PFELT"), condition);
    count.SetParamNumber(QStringLiteral("PEV"), QStringLiteral("-1.5"));
    count.Open();
    EXPECT_EQ(trace.Last(), QStringLiteral("SELECT COUNT(*) N FROM `%1`.partner WHERE PAZON='x'' OR ''1''=''1' "
                                           "OR PAZON='A1' AND 2>-1.5\r\n")
                                .arg(database.name())
                                .toUtf8());
    // AND binds tighter than OR, so the condition is the odd key, or A1 together with 2>-1.5. No
    // partner has the odd key and A1 is there once, hence 1.
    EXPECT_EQ(count.Fields(0).AsInteger(), 1);
}

TEST_F(Query, ParametersAreHeldOnceByTheirUpperCaseName)
{
    TUniSQLQuery q;
    q.SetParamNumber(QStringLiteral("PEV"), 2004);
    q.SetParam(QStringLiteral("pazon"), QStringLiteral("A1"));
    // Setting pev again replaces the value where PEV already stands, so the order of first setting
    // is kept and names and values stay in step.
    q.SetParamNumber(QStringLiteral("pev"), 2005);
    EXPECT_EQ(q.ParamNames(), QStringList({"PEV", "PAZON"}));
    EXPECT_EQ(q.ParamValues(), QStringList({"2005", "A1"}));
    q.ClearParams();
    EXPECT_TRUE(q.ParamNames().isEmpty());
}

TEST(QuerySubstitution, GoesByTheReadingOfTheTemplate)
{
    struct Case {
        const char* what;
        const char* sql;
        const char* expected;
    };
    // PAZON is A'1, PLUSZ is the text :PAZON and PEV is 2005. The apostrophe is doubled between
    // single quotes but stays single between double quotes, where it cannot end the literal.
    const Case cases[] = {
        {"any case of the name", "SELECT ':PaZoN', ':pazon'", "SELECT 'A''1', 'A''1'"},
        {"whole names only", "SELECT ':PAZONX', :PEV, :PEVX", "SELECT ':PAZONX', 2005, :PEVX"},
        {"unknown names stay", "SELECT ':NINCS' FROM t", "SELECT ':NINCS' FROM t"},
        {"value put in is not read again", "SELECT ':PAZON', ':PLUSZ'", "SELECT 'A''1', ':PAZON'"},
        {"a doubled quote keeps the literal open", "SELECT 'it''s :PAZON'", "SELECT 'it''s A''1'"},
        {"a backslash escape keeps it open", "SELECT 'x\\' :PAZON'", "SELECT 'x\\' A''1'"},
        {"double quotes", "SELECT \"a':PAZON\"", "SELECT \"a'A'1\""},
        {"comments are left alone", "SELECT 1 -- ':PAZON'\n, ':PAZON' # :PEV\n/* :PEV */",
         "SELECT 1 -- ':PAZON'\n, 'A''1' # :PEV\n/* :PEV */"},
        {"a quote in a comment opens nothing", "SELECT 1 -- it's\n, :PEV", "SELECT 1 -- it's\n, 2005"},
        {"times inside literals", "SELECT '10:20:30'", "SELECT '10:20:30'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUniSQLQuery q;
        q.SetSQL({QString::fromUtf8(c.sql)});
        q.SetParam(QStringLiteral("PAZON"), QStringLiteral("A'1"));
        q.SetParam(QStringLiteral("PLUSZ"), QStringLiteral(":PAZON"));
        q.SetParamNumber(QStringLiteral("PEV"), 2005);
        // Each line given to SetSQL ends in CR LF, the last one too; a bare line feed within a
        // line stays as it is.
        EXPECT_EQ(q.SubstitutedText(), QString::fromUtf8(c.expected) + QStringLiteral("\r\n"));
    }
}

TEST(QuerySubstitution, LiteralContentIsEscaped)
{
    // Only the quote that encloses the content is doubled, so the same text comes out differently
    // for the two quote characters.
    EXPECT_EQ(EscapeSqlContent(QStringLiteral("a'b\"c\\d"), u'\''), u"a''b\"c\\\\d");
    EXPECT_EQ(EscapeSqlContent(QStringLiteral("a'b\"c"), u'"'), u"a'b\"\"c");
    // The length is given because the text holds a zero character, which would otherwise end it
    // after the x.
    EXPECT_EQ(EscapeSqlContent(QString::fromUtf16(u"x\0\r\n\x1a", 5), u'\''), u"x\\0\\r\\n\\Z");
}

TEST(QuerySplit, SemicolonsOutsideLiteralsAndCommentsEndStatements)
{
    struct Case {
        const char* what;
        const char* text;
        QStringList statements;
    };
    // Statements come back trimmed and without their semicolon. When the remaining text begins
    // with a semicolon it is taken whole: A;;B gives A and ;B, while ;A;B is not cut at all.
    const Case cases[] = {
        {"two and a trailing one", "A;\r\n B ;\r\n", {"A", "B"}},
        {"inside single quotes", "INSERT 'x;y'; B", {"INSERT 'x;y'", "B"}},
        {"inside double quotes", "INSERT \"x;'y\"; B", {"INSERT \"x;'y\"", "B"}},
        {"escaped quote", "INSERT 'x\\';y'; B", {"INSERT 'x\\';y'", "B"}},
        {"doubled quote", "INSERT 'x'';y'; B", {"INSERT 'x'';y'", "B"}},
        {"inside a comment", "A -- x; it's\n; B /* ; */", {"A -- x; it's", "B /* ; */"}},
        {"two in a row", "A;;B", {"A", ";B"}},
        {"a text that starts with one", ";A;B", {";A;B"}},
        {"nothing", " \r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitSqlStatements(QString::fromUtf8(c.text)), c.statements);
    }
}

TEST_F(Query, ExecSqlRunsEachStatementAndStopsAtAFailure)
{
    TUniSQLQuery q;
    q.SetDatabase(db.get());
    q.SetSQL({QStringLiteral("INSERT INTO t (id, a) VALUES (1, 'x;y');"),
              QStringLiteral("INSERT INTO t (id, a) VALUES (2, ':PA');")});
    q.SetParam(QStringLiteral("PA"), QStringLiteral("v;w"));
    q.ExecSQL();
    // The trace keeps only the second statement, without its own semicolon and with CR LF added.
    EXPECT_EQ(trace.Last(), QByteArray("INSERT INTO t (id, a) VALUES (2, 'v;w')\r\n"));
    EXPECT_EQ(Lines(Sql(QStringLiteral("SELECT id, a FROM t ORDER BY id"))), QStringList({"1\tx;y", "2\tv;w"}));

    // The rest after two semicolons in a row runs as one statement, which the
    // server refuses.
    q.SetSQL({QStringLiteral("INSERT INTO t (id) VALUES (3);;INSERT INTO t (id) VALUES (4)")});
    try {
        q.ExecSQL();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"MySQL Error You have an error in your SQL syntax"))
            << e.message().toStdString();
    }
    EXPECT_EQ(trace.Last(), QByteArray(";INSERT INTO t (id) VALUES (4)\r\n"));

    q.SetSQL({QStringLiteral("INSERT INTO t (id) VALUES (5); INSERT INTO nincs VALUES (6); "
                             "INSERT INTO t (id) VALUES (7)")});
    EXPECT_THROW(q.ExecSQL(), DatabaseError);
    // Nothing is rolled back: 3 and 5 went in before the failing statement of their text, while 4
    // was part of a refused one and 7 was not reached.
    EXPECT_EQ(Lines(Sql(QStringLiteral("SELECT id FROM t ORDER BY id"))), QStringList({"1", "2", "3", "5"}));
}

TEST_F(Query, OpeningWithoutADatabase)
{
    TUniSQLQuery q;
    q.SetSQL({QStringLiteral("SELECT 1")});
    try {
        // The fixture has a connection, but a query does not pick it up by itself: without
        // SetDatabase, Open fails with this message.
        q.Open();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Database not defined!");
    }
}

} // namespace
} // namespace karvo::test
