/*
 * Checks the company chooser at two levels: first the pure functions that propose, normalise and
 * quote company database names, then the chooser form and its list statement against a running SQL
 * server. The server tests share a fixture that creates databases under one random tag, opens the
 * form on the company scope's connection, and drops the databases again at the end. The form
 * reports its outcome through the fixture's string and by its own deletion, so a test drives the
 * widgets, waits for the form to vanish and then reads that string.
 */
#include "cashbook/cegvaltas.h"
#include "dbaccess/sqldriver.h"
#include "cashbook/penzdb.h"
#include "dbaccess/sqltext.h"
#include "platform/dbgrid.h"
#include "tests/cashbook/company_helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace karvo::test {
namespace {

TEST(CompanyChooser, TheProposalFollowsTheHighestNumberedName)
{
    // The number has to follow "lodrim" directly: 3 is the highest here, giving 4, while the bare
    // name and "lodrim_kft" contribute nothing.
    EXPECT_EQ(ProposedCompanyDatabase({QStringLiteral("lodrim"), QStringLiteral("lodrim3"),
                                       QStringLiteral("lodrim_kft")}),
              u"lodrim4");
    // With no numbered name to follow, counting starts at 0, whether the bare name exists or the
    // list is empty.
    EXPECT_EQ(ProposedCompanyDatabase({QStringLiteral("lodrim")}), u"lodrim0");
    EXPECT_EQ(ProposedCompanyDatabase({}), u"lodrim0");
    // Numbers compare by value: 12 beats 7 and gives 13, although "lodrim7" sorts after "lodrim12"
    // as text.
    EXPECT_EQ(ProposedCompanyDatabase({QStringLiteral("lodrim12"), QStringLiteral("lodrim7")}), u"lodrim13");
}

TEST(CompanyChooser, ATypedNameIsNormalisedPrefixedAndChecked)
{
    struct Case {
        QString typed;
        QString normalised;
        QString database; // empty: refused
    };
    // Outer blanks go, inner ones become underscores, and "lodrim_" is put in front unless the
    // name already begins with "lo" in any letter case. The checks come after that, so the 60
    // letters fail as 67 characters, over MySQL's limit of 64 for a database name.
    const Case cases[] = {
        {QStringLiteral("  kis ceg  "), QStringLiteral("kis_ceg"), QStringLiteral("lodrim_kis_ceg")},
        {QStringLiteral("lo1"), QStringLiteral("lo1"), QStringLiteral("lo1")},
        {QStringLiteral("Lo-2"), QStringLiteral("Lo-2"), QStringLiteral("Lo-2")},
        {QStringLiteral("lO_3"), QStringLiteral("lO_3"), QStringLiteral("lO_3")},
        {QStringLiteral("LOKFT"), QStringLiteral("LOKFT"), QStringLiteral("LOKFT")},
        {QStringLiteral("mysql"), QStringLiteral("mysql"), QStringLiteral("lodrim_mysql")},
        {QStringLiteral("Kovács Bt"), QStringLiteral("Kovács_Bt"), QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("   "), QString(), QString()},
        {QStringLiteral("a;drop"), QStringLiteral("a;drop"), QString()},
        {QStringLiteral("lo`x"), QStringLiteral("lo`x"), QString()},
        {QString(60, u'x'), QString(60, u'x'), QString()}, // too long with its prefix
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a value left by the previous case cannot satisfy this
        // one. The normalised text is expected even where the name is refused.
        QString normalised;
        EXPECT_EQ(CompanyDatabaseFromTyped(c.typed, &normalised), c.database) << c.typed.toStdString();
        EXPECT_EQ(normalised, c.normalised) << c.typed.toStdString();
    }
}

TEST(CompanyChooser, ServerNamesAreWrittenAsEscapedLiteralsAndQuotedQualifiers)
{
    // Holds both quoting characters, because the name is used twice in the statement under
    // different rules: as a string literal the apostrophe is doubled, as a qualifier the backtick
    // is.
    const QString name = QStringLiteral("lo'x`y");
    const QStringList lines = CompanyListStatement({QStringLiteral("lo1"), name});
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("select 'lo1%1' Adatbázis, CEGNEV Cég, CEGADOSZAM Adószám, CEGCIM Cím")
                               .arg(QString(32, u' ')),
                           QString(), QStringLiteral("from `lo1`.pnzbeall"), QString(), QStringLiteral("union all"),
                           QString(),
                           QStringLiteral("select %1 Adatbázis, CEGNEV Cég, CEGADOSZAM Adószám, CEGCIM Cím")
                               .arg(SqlStringLiteral(name + QString(32, u' '))),
                           QString(), QStringLiteral("from `lo'x``y`.pnzbeall"), QStringLiteral("order by 1")}));
    EXPECT_EQ(SqlStringLiteral(name), QStringLiteral("'lo''x`y'"));
}

// Company databases of the test's own, beside the current one: their names
// share a tag, so the rows of other tests' databases can be told apart.
class ChooserOnServer : public ::testing::Test {
protected:
    // The order matters: database "a" must exist before the company scope opens on it, and the
    // scope must have run before the UPDATE, which needs the table and its row in place. "c" is
    // made before "b" so that a sorted list cannot come from creation order alone.
    void SetUp() override
    {
        m_tag = QStringLiteral("lo%1x%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
        Create(Name("a"), QStringLiteral("Alfa Kft"), false);
        m_company = std::make_unique<CompanyScope>(Name("a"));
        m_company->module().dbLodrim.SetConnected(false); // as after a refused creation
        Run(QStringLiteral("UPDATE `%1`.pnzbeall SET cegnev='Alfa Kft', cegadoszam='11111111-1-11'").arg(Name("a")));
        Create(Name("c"), QStringLiteral("Céta Bt"), true);
        Create(Name("b"), QStringLiteral("Béta Rt"), true);
        // A database without a pnzbeall table, which the list is expected to leave out although
        // its name carries the tag.
        Run(QStringLiteral("CREATE DATABASE `%1`").arg(Name("logs")));
        m_created << Name("logs");
    }
    void TearDown() override
    {
        // The form works on the connection owned by the company scope, so it goes first. If it has
        // already closed, the pointer is null and the delete does nothing.
        delete m_form.data();
        m_company.reset();
        for (const QString& name : m_created)
            Run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(SqlQuotedIdentifier(name)));
    }
    QString Name(const char* suffix) const { return m_tag + u'_' + QLatin1String(suffix); }
    void Run(const QString& sql)
    {
        // The assertion returns from this helper only, not from its caller, so one failed DROP in
        // TearDown does not keep the remaining databases from being dropped.
        const ClientResult r = RunSqlClient(sql);
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
    void Create(const QString& name, const QString& company, bool withTable)
    {
        // Noted before the CREATE so that a failure halfway still leaves the name for TearDown,
        // whose IF EXISTS tolerates a database that was never made.
        m_created << name;
        const QString quoted = SqlQuotedIdentifier(name);
        Run(QStringLiteral("CREATE DATABASE %1").arg(quoted));
        // Without the table the company text is not used; SetUp writes that of "a" by UPDATE
        // instead. Both values go into one arg() call, so a percent sign in the first is not taken
        // for a placeholder.
        if (withTable)
            Run(QStringLiteral("CREATE TABLE %1.pnzbeall (cegnev char(60), cegcim char(70), cegadoszam char(14));"
                               "INSERT INTO %1.pnzbeall VALUES (%2, 'Fő utca', '22222222-2-22')")
                    .arg(quoted, SqlStringLiteral(company)));
    }
    Tfrmcegvaltas& Open()
    {
        m_form = new Tfrmcegvaltas(m_chosen, m_company->module().dbMysql);
        m_form->resize(800, 500);
        m_form->show();
        QApplication::setActiveWindow(m_form);
        return *m_form;
    }
    // The rows of this test's databases, as the grid shows them.
    QStringList OwnRows()
    {
        // The server may hold companies of other tests, so rows are filtered by tag. Names are
        // trimmed because the statement pads them with 32 blanks.
        QStringList rows;
        DataGridModel& model = m_form->dbgCegek->gridModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString name = model.data(model.index(row, 0)).toString().trimmed();
            if (name.startsWith(m_tag))
                rows << name + u'|' + model.data(model.index(row, 1)).toString();
        }
        return rows;
    }
    QString CurrentName()
    {
        DataGridModel& model = m_form->dbgCegek->gridModel();
        return model.data(model.index(model.CurrentRow(), 0)).toString().trimmed();
    }
    // Waits for the form's destruction, not merely its hiding, and runs the event loop meanwhile.
    // Once this returns true, a reference obtained from Open() must not be used.
    bool Closed() { return QTest::qWaitFor([&] { return m_form.isNull(); }, 60000); }
    QStringList Shown() const { return m_dialogs.shownLines(); }

    QString m_tag;
    QStringList m_created;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    // Starts non-empty so that a test can see the form clear it on opening.
    QString m_chosen = QStringLiteral("régi");
    QPointer<Tfrmcegvaltas> m_form;
};

TEST_F(ChooserOnServer, ListsTheCompaniesInOrderWithTheCurrentOneSelectedAndChoosesAnother)
{
    Tfrmcegvaltas& f = Open();
    EXPECT_TRUE(m_chosen.isEmpty());
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(OwnRows(), (QStringList{Name("a") + QStringLiteral("|Alfa Kft"), Name("b") + QStringLiteral("|Béta Rt"),
                                      Name("c") + QStringLiteral("|Céta Bt")}));
    EXPECT_EQ(CurrentName(), Name("a"));
    EXPECT_TRUE(f.dbgCegek->selectionModel()->isRowSelected(f.dbgCegek->gridModel().CurrentRow(), {}));
    EXPECT_FALSE(f.pnlAdatok->isEnabled());
    EXPECT_TRUE(f.pnlGombok->isEnabled());
    // The operator moves down one row and chooses it.
    f.dbgCegek->setFocus();
    // The shared tag keeps "a" and "b" adjacent in the sorted list, so a single step down reaches
    // "b" whatever else the server holds.
    QTest::keyClick(f.dbgCegek, Qt::Key_Down);
    ASSERT_EQ(CurrentName(), Name("b"));
    QTest::keyClick(f.dbgCegek, Qt::Key_Return);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(m_chosen, Name("b"));
}

TEST_F(ChooserOnServer, LeavingChoosesNothing)
{
    Tfrmcegvaltas& f = Open();
    QTest::keyClick(f.dbgCegek, Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(m_chosen.isEmpty());
}

TEST_F(ChooserOnServer, ANewNameIsCheckedPrefixedAndCreatedOnlyAfterYes)
{
    Tfrmcegvaltas& f = Open();
    f.bbnujceg->click();
    // Computed from the form's own list, since the highest number depends on which databases the
    // server holds at that moment.
    EXPECT_EQ(f.edtDbnev->text(), ProposedCompanyDatabase(f.ListedDatabases()));
    EXPECT_TRUE(f.edtDbnev->text().startsWith(QStringLiteral("lodrim")));
    EXPECT_TRUE(f.pnlAdatok->isEnabled());
    EXPECT_FALSE(f.pnlGombok->isEnabled());
    EXPECT_EQ(f.focusWidget(), f.bbnOk);

    const QString invalid = QStringLiteral("HIBA!|") + kInvalidCompanyNameText;
    for (const QString& typed : {QStringLiteral("árvíz"), QString(), QStringLiteral("a;b")}) {
        f.edtDbnev->setText(typed);
        f.bbnOk->click();
        ASSERT_FALSE(Shown().isEmpty());
        EXPECT_EQ(Shown().constLast(), invalid) << typed.toStdString();
        EXPECT_EQ(f.focusWidget(), f.edtDbnev);
        EXPECT_TRUE(f.pnlAdatok->isEnabled());
    }
    // No keeps the name in the box and the form naming.
    m_dialogs.queue(NoAnswerButton);
    f.edtDbnev->setText(QStringLiteral("  kis ceg  "));
    f.bbnOk->click();
    EXPECT_EQ(Shown().constLast(),
              QStringLiteral("FIGYELEM!|Létre kívánja hozni a következő céget: \"lodrim_kis_ceg\"?"));
    // The box now holds the full name. Pressing OK again would not prefix it twice, as it begins
    // with "lo".
    EXPECT_EQ(f.edtDbnev->text(), u"lodrim_kis_ceg");
    EXPECT_TRUE(f.pnlAdatok->isEnabled());
    EXPECT_FALSE(m_form.isNull());
    EXPECT_TRUE(m_chosen.isEmpty());
    // Giving up goes back to the list.
    f.bbnMegsem->click();
    EXPECT_FALSE(f.pnlAdatok->isEnabled());
    EXPECT_TRUE(f.pnlGombok->isEnabled());
    // A name beginning with "lo" gets no prefix; Yes chooses it.
    f.bbnujceg->click();
    // The answer must be queued before the click, because the question is asked while the click is
    // being handled.
    m_dialogs.queue(YesButton);
    f.edtDbnev->setText(QStringLiteral("Lo Uj"));
    f.bbnOk->click();
    EXPECT_EQ(Shown().constLast(), QStringLiteral("FIGYELEM!|Létre kívánja hozni a következő céget: \"Lo_Uj\"?"));
    EXPECT_TRUE(Closed());
    EXPECT_EQ(m_chosen, u"Lo_Uj");
}

TEST_F(ChooserOnServer, TheListStatementRunsOnTheServerForOddNamesAndForNone)
{
    const QString odd = m_tag + QStringLiteral("_o'd`d");
    Create(odd, QStringLiteral("Különös"), true);
    TUniSQLQuery query;
    query.SetDatabase(&m_company->module().dbMysql);
    query.SetSQL(CompanyListStatement({Name("b"), odd}));
    query.Open();
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << query.Fields(0).AsString() + u'|' + query.Fields(1).AsString();
    query.Close();
    EXPECT_EQ(rows, (QStringList{Name("b") + QString(32, u' ') + QStringLiteral("|Béta Rt"),
                                 odd + QString(32, u' ') + QStringLiteral("|Különös")}));
    // An empty list must still yield a valid statement: no rows, but the same four columns.
    query.SetSQL(CompanyListStatement({}));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.FieldCount(), 4);
    query.Close();
}

TEST_F(ChooserOnServer, ALatin1CompanysNameShowsItsOwnLetters)
{
    // Made by the Windows program: code page 1250 bytes in latin1 columns ("Fűrő Kft").
    const QString old = Name("d");
    // Recorded by hand because this database bypasses Create(), which could not give it the latin1
    // character set.
    m_created << old;
    // The text goes in as raw bytes through unhex, so no character set conversion on the
    // connection can alter it. Read as plain latin1, "ű" and "ő" would come out as "û" and "õ".
    Run(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1;"
                       "CREATE TABLE `%1`.pnzbeall (cegnev char(60), cegcim char(70), cegadoszam char(14));"
                       "INSERT INTO `%1`.pnzbeall VALUES (unhex('46FB72F5204B6674'), unhex('D5727320FA742031'), "
                       "'33333333-3-33')")
            .arg(old));
    Tfrmcegvaltas& f = Open();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(OwnRows(), (QStringList{Name("a") + QStringLiteral("|Alfa Kft"), Name("b") + QStringLiteral("|Béta Rt"),
                                      Name("c") + QStringLiteral("|Céta Bt"), old + QStringLiteral("|Fűrő Kft")}));
    delete &f;

    // The same list read on the old company's own (single-byte) connection.
    const DbServerAccount& a = TestDbServer();
    TUniSQLDatabase latin1;
    latin1.SetHost(a.host);
    latin1.SetPort(QString::number(a.port));
    latin1.SetUser(a.user);
    latin1.Setpassword(a.password);
    latin1.SetDatabasename(old);
    latin1.SetConnected(true);
    // Stops here if the connection is not single-byte, since the rest would then no longer test
    // the other way of reading.
    ASSERT_TRUE(latin1.Handle()->SingleByte());
    TUniSQLQuery query;
    query.SetDatabase(&latin1);
    QMap<QString, CompanyTextSets> sets;
    sets[Name("b")].Add(QStringLiteral("utf8mb4"));
    sets[old].Add(QStringLiteral("latin1"));
    // The callback supplies the expression for a column of a given database, so one UNION can read
    // a utf8mb4 company and a latin1 one, each according to its own character sets. Without a
    // callback the bare column names are used.
    query.SetSQL(CompanyListStatement({Name("b"), old}, [&](const QString& column, const QString& database) {
        return latin1.Handle()->CompanyTextColumn(column, sets.value(database));
    }));
    query.Open();
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << query.Fields(1).AsString() + u'|' + query.Fields(3).AsString();
    query.Close();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Béta Rt|Fő utca"), QStringLiteral("Fűrő Kft|Őrs út 1")}));
}

} // namespace
} // namespace karvo::test
