/*
 * Tests the import of a command file, in which a line beginning with SZLA posts one receipt
 * voucher into the company database it names and prints it. The import tests write such a file,
 * run RunCommandFileImport and read back what matters to them: vouchers, counters, the print log,
 * the error text or the file's name. The expected course is that the file is renamed first, its
 * lines are then worked through in order, and the first error ends the run with earlier vouchers
 * kept. The program's globals, such as VoucherTable and PnzBeall, are shared by the tests and the
 * import.
 */
#include "cashbook/commandfile.h"
#include "cashbook/companyreport.h"
#include "cashbook/penzdb.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace karvo::test {
namespace {

// A quote only switches whether commas separate; it need not enclose a whole field, nor be closed.
// In "x"y,"z the comma after y lies outside the quotes, so the fields are xy and z. Spaces are
// kept, and an empty line still gives one empty field, not an empty list.
TEST(CommandFileLine, CommasOutsideQuotesSeparateAndQuotesAreDropped)
{
    const std::vector<std::pair<const char*, QStringList>> cases{
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {",,", {"", "", ""}},
        {"", {""}},
        {"\"x\"y,\"z", {"xy", "z"}},
        {"1, 2 ,3", {"1", " 2 ", "3"}},
    };
    for (const auto& [line, fields] : cases)
        EXPECT_EQ(SplitCommandFileLine(QString::fromLatin1(line)), fields) << line;
}

// Two companies: the one the program opened and a second one a line names.
// The designer beside the program only notes what it was given to print.
class CommandFileImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scope has to come first: it makes the tables of the first database, which the
        // statements below fill and the second database copies.
        m_company = std::make_unique<CompanyScope>(m_first.name());
        // The stored number 000123 is far ahead of the counter's 5, so the tests can tell which
        // one decides: the next voucher gets 000124. The early date lets the queries leave this
        // voucher out.
        m_first.exec(QStringLiteral(
            "update pnzbeall set kovbe=5, kovki=7, ebizszam='N', peldany=1;"
            "insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, storno) values"
            " ('000123', '20040101', 'Bevétel', 'Régi', 'a', 1, 1, ' 0', 'N');"));
        // A table made with "like" takes over the columns but no rows, so the second company has
        // no vouchers and needs a settings row of its own.
        m_second.exec(QStringLiteral("create table penztar like `%1`.penztar;"
                                     "create table pnzbeall like `%1`.pnzbeall;"
                                     "insert into pnzbeall (kovbe, kovki, ebizszam, peldany) values (200000, 100000, 'N', 1);")
                          .arg(m_first.name()));
        // The settings record was loaded when the scope was made, before the update above, and
        // would otherwise still hold the old counter.
        LoadPnzBeall();
        VoucherTable->Close();
        VoucherTable->Open();
        const QString designer = ProgramDir + QStringLiteral("lapterv");
        // The script appends the file named by its first argument to printed.log beside it and
        // closes it with a ==== line, so one log holds several prints in their order.
        WriteFileBytes(designer, "#!/bin/sh\ncat \"$1\" >> \"$(dirname \"$0\")/printed.log\"\necho ==== >> "
                                 "\"$(dirname \"$0\")/printed.log\"\n");
        // Without the execute right the script could not be started as a program.
        QFile::setPermissions(designer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_owner = std::make_unique<QWidget>();
        m_owner->show();
    }
    void TearDown() override
    {
        m_owner.reset(); // the print dialog with it
        m_company.reset();
    }

    QString WriteCommandFile(const QString& text)
    {
        const QString path = ProgramDir + QStringLiteral("lodrim.cmd");
        // The text is turned into code page 1250 bytes first and gets its CR LF line ends
        // afterwards, so callers write plain \n.
        QByteArray bytes = ToCp1250(text);
        bytes.replace("\n", "\r\n");
        WriteFileBytes(path, bytes);
        return path;
    }
    // The message of the error that ended the import; "" when none did.
    QString ImportError(const QString& path)
    {
        // Only a KarvoError becomes text; another exception leaves the function and fails the
        // test.
        try {
            RunCommandFileImport(path, m_owner.get());
        } catch (const KarvoError& error) {
            return error.message();
        }
        return QString();
    }
    QStringList Printed() const
    {
        const QString log = FromCp1250(ReadFileBytes(ProgramDir + QStringLiteral("printed.log")));
        // The separator also follows the last print, which leaves an empty piece at the end for
        // SkipEmptyParts to drop: "a\n====\nb\n====\n" gives two entries.
        return log.split(QStringLiteral("====\n"), Qt::SkipEmptyParts);
    }
    static QString Vouchers(const TestDatabase& db)
    {
        // The date bound leaves out the voucher SetUp stored, and the order by date fixes the
        // sequence of the rows. The result has tabs between columns and a line feed after each
        // row.
        return db.exec(QStringLiteral("select bizszam, datum, kibe, nev, szoveg1, osszeg1, szoveg2, osszeg2, szoveg3, "
                                      "osszeg3, osszeg, tartalek, storno from penztar where datum > '20040101' "
                                      "order by datum"));
    }

    // Members are built in this order before SetUp runs, so both databases exist when the company
    // is opened on the first one. Destruction goes the other way and drops the databases after the
    // company.
    FormPrepScope m_prep;
    TestDatabase m_first;
    TestDatabase m_second;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<QWidget> m_owner;
};

TEST_F(CommandFileImport, PostsAndPrintsEachVoucherLineIntoTheDatabaseItNames)
{
    // Three of the six lines are vouchers. Spaces around the first do no harm, while the
    // lower-case word, the comma straight after SZLA and the plain remark are passed over without
    // an error. The three vouchers write their dates with dots, slashes and hyphens.
    const QString path = WriteCommandFile(
        QStringLiteral("  SZLA %1,,2004.05.01,Vevő Kft,,,Áru,1000,,,0,,,0,1000  \n"
                       "szla %1,,2004.05.02,kisbetűs,,,x,1,,,0,,,0,1\n"
                       "SZLA,%1,,2004.05.02,vessző,,,x,1,,,0,,,0,1\n"
                       "megjegyzés\n"
                       "SZLA %2,45,2004/05/03,\"Kovács, és Társa\",,E1,\"Szöveg, vesszővel\",10.5,,második,20,"
                       "ABCDEFGHIJKLMNOP,harmadik,-2,28.5\n"
                       "SZLA %1,,2004-05-04,Harmadik,,,y,3,,,0,,,0,3\n")
            .arg(m_first.name(), m_second.name()));
    // A file left from an earlier import must not block the rename; it is replaced, as the check
    // of the first characters below shows.
    WriteFileBytes(ProgramDir + QStringLiteral("lodrim.cm_"), "an older imported file\r\n");

    RunCommandFileImport(path, m_owner.get());

    EXPECT_TRUE(m_dialogs.shown().empty());
    EXPECT_EQ(Vouchers(m_first).toStdString(),
              "000124\t20040501\tBevétel\tVevő Kft\tÁru\t1000.00\t\t0.00\t\t0.00\t1000.00\t\tN\n"
              "000125\t20040504\tBevétel\tHarmadik\ty\t3.00\t\t0.00\t\t0.00\t3.00\t\tN\n");
    // A code in front of a text is brought to twelve characters: E1 gets ten spaces,
    // ABCDEFGHIJKLMNOP is cut to ABCDEFGHIJKL. Without a code the text stands alone, as "második"
    // does. The given 45 stays unpadded, because this company has no stored number whose width it
    // could take.
    EXPECT_EQ(Vouchers(m_second).toStdString(),
              "45\t20040503\tBevétel\tKovács, és Társa\tE1          Szöveg, vesszővel\t10.50\tmásodik\t20.00\t"
              "ABCDEFGHIJKLharmadik\t-2.00\t28.50\t\tN\n");
    // Every voucher line moves its company's counter on.
    EXPECT_EQ(m_first.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("7\n"));
    // A given number counts too: the voucher was stored as 45, yet the counter goes from 200000 to
    // 200001.
    EXPECT_EQ(m_second.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("200001\n"));

    // Prints come in the order of the file, so the second company's voucher lies between the two
    // of the first. The size is asserted because the entries are then read by index.
    const QStringList printed = Printed();
    ASSERT_EQ(printed.size(), 3) << printed.join(u'|').toStdString();
    EXPECT_TRUE(printed[0].contains(QStringLiteral("000124")) && printed[0].contains(QStringLiteral("Vevő Kft")));
    EXPECT_TRUE(printed[1].contains(QStringLiteral("Kovács, és Társa"))) << printed[1].toStdString();
    EXPECT_TRUE(printed[2].contains(QStringLiteral("000125")) && printed[2].contains(QStringLiteral("Harmadik")));

    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(ReadFileBytes(ProgramDir + QStringLiteral("lodrim.cm_")).startsWith("  SZLA "));
    // The company is back: its connection, its table and its settings.
    EXPECT_EQ(VoucherTable->Database(), &frmPenzDb->dbLodrim);
    EXPECT_EQ(SettingsTable->Database(), &frmPenzDb->dbLodrim);
    EXPECT_TRUE(VoucherTable->Active());
    // The record in memory has to match the first company's row, 5 plus two vouchers, and not the
    // 200001 of the company used in between.
    EXPECT_EQ(PnzBeall.kovbe, 7);
    EXPECT_EQ(CompanyReportContext().Database, &frmPenzDb->dbLodrim);
}

TEST_F(CommandFileImport, AGivenNumberTakesTheWidthOfTheHighestAndTheFirstNumberOfAnEmptyCompanyIsTheSetting)
{
    // The second company named in another case: names compare ignoring case.
    const QString path = WriteCommandFile(QStringLiteral("SZLA %1,45,2004.05.01,A,,,a,1,,,0,,,0,1\n"
                                                         "SZLA %2,,2004.05.02,B,,,b,2,,,0,,,0,2\n")
                                              .arg(m_first.name(), m_second.name().toUpper()));
    // If the name had no lower-case letter, the upper-case form would be the same and the test
    // would prove nothing about case.
    ASSERT_NE(m_second.name(), m_second.name().toUpper());
    RunCommandFileImport(path, m_owner.get());
    // The highest stored number, 000123, is six characters wide, so 45 is filled up to 000045.
    EXPECT_EQ(m_first.exec(QStringLiteral("select bizszam from penztar where nev='A'")), QStringLiteral("000045\n"));
    // With no voucher stored there is no highest number to go on from, so the setting itself,
    // 200000, becomes the first number.
    EXPECT_EQ(m_second.exec(QStringLiteral("select bizszam from penztar where nev='B'")), QStringLiteral("200000\n"));
}

TEST_F(CommandFileImport, AnErrorStopsTheImportKeepsWhatWasPostedAndTheFileIsRenamed)
{
    struct Case {
        const char* name;
        QString badLine;
        QString says = {}; // the error's text, when it is checked whole
    };
    const std::vector<Case> cases{
        {"an amount that is no decimal", QStringLiteral("SZLA %1,,2004.05.02,B,,,b,1 or 1=1,,,0,,,0,2").arg(m_first.name()),
         QStringLiteral("A parancsfájl 2. sora nem dolgozható fel: a(z) 8. mező (összeg) nem tizedespontos szám: "
                        "\"1 or 1=1\"\n\nA parancsfájl feldolgozása megszakadt. Feladott bizonylatok: 1")},
        {"an empty total", QStringLiteral("SZLA %1,,2004.05.02,B,,,b,2,,,0,,,0,").arg(m_first.name())},
        {"a system schema", QStringLiteral("SZLA mysql,,2004.05.02,B,,,b,2,,,0,,,0,2")},
        {"a name outside the rule", QStringLiteral("SZLA `x`; drop database x,,2004.05.02,B,,,b,2,,,0,,,0,2")},
        {"a database that is not there", QStringLiteral("SZLA nincs_ilyen_ceg_db,,2004.05.02,B,,,b,2,,,0,,,0,2"),
         QStringLiteral("A parancsfájl 2. sora nem dolgozható fel: a(z) \"nincs_ilyen_ceg_db\" cégadatbázis nem "
                        "található a szerveren\n\nA parancsfájl feldolgozása megszakadt. Feladott bizonylatok: 1")},
    };
    for (const Case& c : cases) {
        // The rounds share one company, so the vouchers of the round before are cleared. The print
        // log goes as well, since the script appends and old prints would be counted again.
        m_first.exec(QStringLiteral("delete from penztar where datum > '20040101'"));
        QFile::remove(ProgramDir + QStringLiteral("printed.log"));
        const QString path = WriteCommandFile(QStringLiteral("SZLA %1,,2004.05.01,A,,,a,1,,,0,,,0,1\n%2\n"
                                                             "SZLA %1,,2004.05.03,C,,,c,3,,,0,,,0,3\n")
                                                  .arg(m_first.name(), c.badLine));
        const QString message = ImportError(path);
        // This ending is the same for each cause; its 1 stands for voucher A, posted before the
        // error.
        EXPECT_TRUE(message.endsWith(QStringLiteral("\n\nA parancsfájl feldolgozása megszakadt. Feladott bizonylatok: 1")))
            << c.name << ": " << message.toStdString();
        if (!c.says.isEmpty()) {
            EXPECT_EQ(message, c.says) << c.name;
        }
        // Finding A alone shows two things: the first line is not taken back, and the third,
        // though good, is not reached.
        EXPECT_EQ(m_first.exec(QStringLiteral("select nev from penztar where datum > '20040101' order by datum")),
                  QStringLiteral("A\n"))
            << c.name;
        EXPECT_EQ(Printed().size(), 1) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        EXPECT_TRUE(QFile::exists(ProgramDir + QStringLiteral("lodrim.cm_"))) << c.name;
        EXPECT_EQ(VoucherTable->Database(), &frmPenzDb->dbLodrim) << c.name;
        EXPECT_TRUE(VoucherTable->Active()) << c.name;
    }
    EXPECT_EQ(m_first.exec(QStringLiteral("select count(*) from information_schema.schemata where schema_name='x'")),
              QStringLiteral("0\n"));
}

TEST_F(CommandFileImport, AFailedPostIsToldOnceTheTablesAreUnlocked)
{
    // The trigger makes the server refuse each insert into penztar, so a well-formed line fails
    // only at the post itself.
    m_first.execAsAdmin(QStringLiteral("create trigger refuse before insert on penztar for each row "
                                "signal sqlstate '45000' set message_text = 'refused'"));
    const QString path = WriteCommandFile(QStringLiteral("SZLA %1,,2004.05.01,A,,,a,1,,,0,,,0,1\n").arg(m_first.name()));
    BoxesWithTablesReadable boxes(m_first.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")});
    try {
        RunCommandFileImport(path, m_owner.get());
    } catch (const KarvoError&) {
        // How the import ends is not what is looked at here.
    }
    // The test has to stop here when no box was shown, because at(0) needs an entry.
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().at(0), QStringLiteral("HIBA!|A felvitel nem hajtható végre a következő táblán: ")
                                       + m_first.name() + QStringLiteral(": penztar"));
}

TEST_F(CommandFileImport, AGivenNumberThatExistsOrDoesNotFitIsRefusedAndNothingIsStoredUnderIt)
{
    struct Case {
        QString given;
        QString reason;
    };
    const QString taken = QStringLiteral("már van %1 számú bevételi bizonylat, ezen a számon másik nem tárolható");
    for (const Case& c : {Case{QStringLiteral("123"), taken.arg(QStringLiteral("000123"))},
                          Case{QStringLiteral("124"), taken.arg(QStringLiteral("000124"))}, // the first line's
                          Case{QStringLiteral("12345678901"),
                               QStringLiteral("a(z) 12345678901 bizonylatszám nem fér el a 10 jegyű bizonylatszám "
                                              "mezőben")}}) {
        m_first.exec(QStringLiteral("delete from penztar where datum > '20040101'"));
        const QString path = WriteCommandFile(QStringLiteral("SZLA %1,,2004.05.01,A,,,a,1,,,0,,,0,1\n"
                                                             "SZLA %1,%2,2004.05.02,B,,,b,2,,,0,,,0,2\n"
                                                             "SZLA %1,,2004.05.03,C,,,c,3,,,0,,,0,3\n")
                                                  .arg(m_first.name(), c.given));
        const QString message = ImportError(path);
        EXPECT_EQ(message, QStringLiteral("A parancsfájl 2. sora nem dolgozható fel: ") + c.reason
                               + QStringLiteral("\n\nA parancsfájl feldolgozása megszakadt. Feladott bizonylatok: 1"))
            << c.given.toStdString();
        // The whole table is read, SetUp's voucher included, so a second row under a taken number
        // would show up.
        EXPECT_EQ(m_first.exec(QStringLiteral("select bizszam, nev from penztar order by bizszam")),
                  QStringLiteral("000123\tRégi\n000124\tA\n"))
            << c.given.toStdString();
    }
}

TEST_F(CommandFileImport, ANextNumberBeyondTheColumnIsRefusedAndTheCounterStaysWithinIt)
{
    // With vouchers present the numbering would go on from the highest, so the table is emptied to
    // make the setting count. Voucher A takes 9999999999, the largest ten-digit number; the
    // counter cannot go on to 10000000000 and stays, and B is refused.
    m_first.exec(QStringLiteral("delete from penztar; update pnzbeall set kovbe = 9999999999"));
    const QString path = WriteCommandFile(QStringLiteral("SZLA %1,,2004.05.01,A,,,a,1,,,0,,,0,1\n"
                                                         "SZLA %1,,2004.05.02,B,,,b,2,,,0,,,0,2\n")
                                              .arg(m_first.name()));
    const QString message = ImportError(path);
    EXPECT_EQ(message, QStringLiteral("A parancsfájl 2. sora nem dolgozható fel: Elfogytak a bevételi "
                                      "bizonylatszámok: a következő szám (10000000000) már nem fér el a 10 jegyű "
                                      "bizonylatszám mezőben. A bizonylat nem került tárolásra.\n\nA parancsfájl "
                                      "feldolgozása megszakadt. Feladott bizonylatok: 1"));
    EXPECT_EQ(m_first.exec(QStringLiteral("select bizszam, nev from penztar")), QStringLiteral("9999999999\tA\n"));
    EXPECT_EQ(m_first.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("9999999999\n"));
}

TEST_F(CommandFileImport, AFileThatCannotBeRenamedIsNotImported)
{
    const QString path = WriteCommandFile(QStringLiteral("SZLA %1,,2004.05.01,A,,,a,1,,,0,,,0,1\n").arg(m_first.name()));
    // A folder by the new name: no rename can replace it.
    QDir().mkpath(ProgramDir + QStringLiteral("lodrim.cm_/sub"));
    // The rename comes before any posting, so when it fails nothing is stored and the file keeps
    // its name, ready to be imported in full later.
    EXPECT_THROW(RunCommandFileImport(path, m_owner.get()), InOutError);
    EXPECT_EQ(m_first.exec(QStringLiteral("select count(*) from penztar where datum > '20040101'")), QStringLiteral("0\n"));
    EXPECT_TRUE(QFile::exists(path));
    QDir(ProgramDir + QStringLiteral("lodrim.cm_")).removeRecursively();
}

} // namespace
} // namespace karvo::test
