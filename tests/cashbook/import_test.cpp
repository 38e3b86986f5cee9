/*
 * Drives the voucher import dialog against a real test database, and checks its boxes, the summary
 * text and the rows and next numbers left behind. Two plain tests cover the helpers that turn
 * exported voucher numbers into digits and judge dates; the rest use a fixture that seeds four
 * vouchers. A typical test writes the import file, scans it, queues the answers to the coming
 * boxes and then clicks the import button, in that order, because the click runs the whole import
 * before it returns. The import reads the file again, so several tests change the file or the
 * server between the scan and the click. Results are read back through the test's own database
 * access, apart from the dialog, and in places compared with the program's copy in PnzBeall.
 */
#include "cashbook/import.h"
#include "cashbook/penzdb.h"
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/guithread_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace karvo::test {
namespace {

// A capital K becomes 1 and a capital B becomes 2, digits stay in their places and other
// characters drop out. So "B12/A" gives 2, 1, 2, while the small k of "k12" is dropped like any
// other letter. Leading zeros stay, and an empty number stays empty without an error.
TEST(ImportVoucherNumber, KeepsDigitsAndTurnsKAndBIntoDigits)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"K123456", "1123456"}, {"B12/A", "212"}, {"000045", "000045"}, {" 7-8 ", "78"}, {"k12", "12"}, {"", ""}};
    for (const auto& [exported, stored] : cases)
        EXPECT_EQ(ImportVoucherNumber(QString::fromLatin1(exported)), QString::fromLatin1(stored)) << exported;
}

// The form is fixed: four, two and two digits with dots between, and the day must exist in the
// calendar, so 2023.02.29 fails while 2024.02.29 passes. One closing dot and one line feed after
// it are tolerated, but a second of either, or a space at either end, is not.
TEST(ImportDate, IsAYearMonthDayDateWithAnOptionalClosingDot)
{
    const std::vector<std::pair<const char*, bool>> cases{
        {"2024.02.29", true},   {"2024.02.29.", true},  {"2023.02.29", false}, {"2024.13.01", false},
        {"2024.00.10", false},  {"2024.01.00", false},  {"0000.01.01", false}, {"2024.1.01", false},
        {"2024.01.01..", false}, {"2024-01-01", false}, {"20240101", false},   {" 2024.01.01", false},
        {"2024.01.01 ", false}, {"2024.01.01\n", true}, {"2024.01.01.\n", true}, {"2024.0a.01", false},
        {"", false},            {"9999.12.31", true},   {"2024.01.01\n\n", false}};
    for (const auto& [text, date] : cases)
        EXPECT_EQ(IsImportDate(QString::fromLatin1(text)), date) << text;
    // These are full-width digits, which Unicode also counts as digits. A check that asks whether
    // a character is a digit in any script would let them through, so the test pins the date to
    // ASCII digits.
    EXPECT_FALSE(IsImportDate(QStringLiteral("２０２４.01.01")));
}

// A company of its own with an import file beside it; the dialog is driven
// as the operator would, its boxes answered in order.
class VoucherImport : public ::testing::Test {
public:
    // The four seeded vouchers are one inside and one outside early May 2004 for each kind: income
    // 000050 and 000051, expense 000060 and 000061. An import for that period should therefore
    // take 000050 and 000060 at most. The next numbers start at 5 and 7, deliberately unlike the
    // 52 and 62 that the kept vouchers would give, so a test can tell whether they were worked out
    // anew.
    void SetUp() override
    {
        m_company = std::make_unique<CompanyScope>(m_db.name());
        m_db.exec(QStringLiteral(
            "update pnzbeall set nyitosszeg=0, ebizszam='N', kovbe=5, kovki=7;"
            "insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, storno) values"
            " ('000050', '20040501', 'Bevétel', 'Régi bevétel', 'a', 1, 1, ' 0', 'N'),"
            " ('000051', '20040601', 'Bevétel', 'Későbbi bevétel', 'b', 2, 2, ' 0', 'N'),"
            " ('000060', '20040502', 'Kiadás', 'Régi kiadás', 'c', 3, 3, ' 0', 'N'),"
            " ('000061', '20040401', 'Kiadás', 'Korábbi kiadás', 'd', 4, 4, ' 0', 'N');"));
        // The rows above were changed by direct SQL. The settings are loaded and the voucher table
        // reopened before the form exists, so the program starts from the seeded state and not
        // from what it read earlier.
        LoadPnzBeall();
        VoucherTable->Close();
        VoucherTable->Open();
        m_form = std::make_unique<TfrmImport>();
        m_form->show();
    }
    // The form goes first, while the company it works on is still there. The database object is a
    // member and outlives both.
    void TearDown() override
    {
        m_form.reset();
        m_company.reset();
    }

    // Each call writes the same file name, so a second call replaces the file a form has already
    // scanned; the tests of a changed file depend on that. The text is encoded first and the line
    // ends are exchanged afterwards in the bytes, which works because code page 1250 uses one byte
    // per character.
    QString WriteImportFile(const QString& text, const char* lineEnd = "\r\n")
    {
        QByteArray bytes = ToCp1250(text);
        bytes.replace("\n", lineEnd);
        const QString path = m_folder.file(QStringLiteral("adat.csv"));
        WriteFileBytes(path, bytes);
        return path;
    }
    // A click on a disabled button does nothing in Qt. After a successful scan the open button is
    // disabled, so a test that scans again must first click bbnMegsem; after a refused scan it can
    // scan straight away.
    void Scan(const QString& path)
    {
        m_form->edtImpFile->setText(path);
        m_form->bbnMegnyit->click();
    }
    // Sorts by kind and then by number as text, so incomes come before expenses and "000061" comes
    // before "212". A number and its zero-padded form would not sort side by side.
    QString Rows(const QString& where = QStringLiteral("1=1"))
    {
        return m_db.exec(QStringLiteral("select bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, szoveg2, osszeg2, "
                                        "tartalek, storno, foglalt from penztar where %1 order by kibe, bizszam")
                             .arg(where));
    }
    // The list grows over the whole test and is not emptied between imports. A test with two
    // imports must count the boxes of both, and an index keeps pointing at the same box.
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const MessageBoxRequest& box : m_dialogs.shown())
            texts.push_back(box.caption + QStringLiteral(" | ") + box.text);
        return texts;
    }

    // Members are destroyed in reverse order of declaration. The scripted dialogs stand before the
    // form so that a box the form might still raise would find them, and the database stands
    // before the company made in it.
    FormPrepScope m_prep;
    TestDatabase m_db;
    TempFolder m_folder;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TfrmImport> m_form;
};

// Setting ebizszam to 'I' puts the exported second field in front of the text, padded to twelve
// characters: "ABC" takes nine spaces before "Payment", and an empty field leaves twelve spaces.
TEST_F(VoucherImport, FullExampleShowsTheSummaryAndImportsRowsNumbersAndTheOpeningBalance)
{
    m_db.exec(QStringLiteral("update pnzbeall set ebizszam='I'"));
    LoadPnzBeall();
    const QString path = WriteImportFile(QStringLiteral(";;@@NYITO;;;;;;12345.50\n"
                                                        "K000123;ABC;Bevétel;2004.05.01;Payment;x;y;Vevő Kft;1000.00\n"
                                                        "B12/A;;Kiadás;2004.05.03;Posta;;;Posta Zrt;250.5\n"
                                                        "K000124;E-2;Bevétel;2004.04.30;Szolgáltatás;;;Ügyfél;300\n"));
    // The summary takes the earliest and latest dates, not those of the first and last lines:
    // 2004.04.30 stands last in the file but begins the period. The opening-balance line is not
    // counted among the three vouchers.
    Scan(path);
    EXPECT_EQ(m_form->memBeolv->toPlainText(),
              QStringLiteral("Állomány: ") + path +
                  QStringLiteral("\n\nIdőszak: 2004.04.30 - 2004.05.03\n\nTételszám: 3\n\n"
                                 "Bizonylat típusok: Bevételi és Kiadási bizonylatok\n\nNyitó egyenleg: 12345.50"));
    EXPECT_TRUE(m_form->bbnBeolvOk->isEnabled());
    EXPECT_FALSE(m_form->bbnMegnyit->isEnabled());

    // Answers are used up in the order the boxes appear, and the opening balance is asked about
    // before the deletion. Swapping questions in the dialog would give the answers to the wrong
    // boxes, which the comparison of the texts below would show.
    m_dialogs.queue(YesButton); // the opening balance
    m_dialogs.queue(YesButton); // the deletion
    m_form->bbnBeolvOk->click();

    const std::vector<QString> expected{
        QStringLiteral("FIGYELEM! | Az adatfeladás a következő pénztár nyitó összeget tartalmazza: 12345.50\n\n"
                       "Kívánja ezt az összeget rögzíteni a pénztár nyitó egyenlegeként?"),
        QStringLiteral("FIGYELEM! | A 2004.04.30 és a 2004.05.03 közötti időszakhoz tartozó Bevételi és Kiadási "
                       "bizonylatok törölve lesznek az adatok beolvasása elött!\n\nFolytatás?")};
    EXPECT_EQ(Texts(), expected);
    // The vouchers of the period are gone; 20040601 and 20040401 stay.
    EXPECT_EQ(Rows().toStdString(), QStringLiteral(
                          "000051\t20040601\tBevétel\tKésőbbi bevétel\tb\t2.00\t2.00\tNULL\tNULL\t 0\tN\tNULL\n"
                          "1000123\t20040501\tBevétel\tVevő Kft\tABC         Payment\t1000.00\t1000.00\t\t0.00\t 0\tN\t0\n"
                          "1000124\t20040430\tBevétel\tÜgyfél\tE-2         Szolgáltatás\t300.00\t300.00\t\t0.00\t 0\tN\t0\n"
                          "000061\t20040401\tKiadás\tKorábbi kiadás\td\t4.00\t4.00\tNULL\tNULL\t 0\tN\tNULL\n"
                          "212\t20040503\tKiadás\tPosta Zrt\t            Posta\t250.50\t250.50\t\t0.00\t 0\tN\t0\n").toStdString());
    // Each next number is one above the highest of its kind: K000124 is stored as 1000124 and
    // gives 1000125, and B12/A is stored as 212 and gives 213, above the kept 61. The table and
    // the program's copy must agree, or the next voucher would get a stale number.
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki, nyitosszeg from pnzbeall")),
              QStringLiteral("1000125\t213\t12345.50\n"));
    EXPECT_EQ(PnzBeall.kovbe, 1000125);
    EXPECT_EQ(PnzBeall.kovki, 213);
    EXPECT_DOUBLE_EQ(PnzBeall.nyitosszeg, 12345.5);
    // The finished form will not import the same scan twice: the import button is off until
    // bbnMegsem leads back to choosing a file and another scan succeeds.
    EXPECT_FALSE(m_form->bbnBeolvOk->isEnabled());
    EXPECT_EQ(m_form->pbBeolv->value(), m_form->pbBeolv->maximum());
    // Two kept vouchers and three imported ones. The table was opened in SetUp with four records,
    // so five proves that it was read again after the import.
    EXPECT_EQ(VoucherTable->RecordCount(), 5) << "the voucher table is refreshed";
    m_form->bbnMegsem->click();
    EXPECT_TRUE(m_form->bbnMegnyit->isEnabled());
    EXPECT_TRUE(m_form->memBeolv->toPlainText().isEmpty());
}

// The period alone does not decide what is deleted; the kind must also occur in the file. Income
// 000050 lies inside the period but stays, because the file holds expenses only. The next income
// number is still worked out anew, from 5 to 52.
TEST_F(VoucherImport, DeletesOnlyTheKindsTheFileHolds)
{
    Scan(WriteImportFile(QStringLiteral("9;;Kiadás;2004.05.01;Bélyeg;;;Posta;12\n"
                                        "10;;Kiadás;2004.05.02;Bélyeg;;;Posta;13\n")));
    EXPECT_TRUE(m_form->memBeolv->toPlainText().contains(QStringLiteral("Bizonylat típusok: Kiadási bizonylatok")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("közötti időszakhoz tartozó Kiadási bizonylatok törölve")));
    // The income of 20040501 stays; the expense of 20040502 is replaced.
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, datum, kibe from penztar order by kibe, datum")),
              QStringLiteral("000050\t20040501\tBevétel\n000051\t20040601\tBevétel\n"
                             "000061\t20040401\tKiadás\n9\t20040501\tKiadás\n10\t20040502\tKiadás\n"));
    // The numeric highest: 61 beats "9" and "10".
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("52\t62\n"));
}

// Both counters keep their seeded 5 and 7. Had the import gone on to work them out, they would be
// 52 and 62 even with no row stored, so this shows that it stopped at the question.
TEST_F(VoucherImport, AnsweringNoToTheDeletionChangesNothing)
{
    Scan(WriteImportFile(QStringLiteral("9;;Kiadás;2004.05.01;Bélyeg;;;Posta;12\n")));
    m_dialogs.queue(NoAnswerButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("4\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("5\t7\n"));
}

// The scan judges the whole file before anything is offered for import, so one bad line refuses
// all of it. The refusal counts bad lines, not faults: a line with two faults is one entry with
// its faults joined by a semicolon. Lines are counted as they stand in the file, including empty
// lines and the opening-balance line.
TEST_F(VoucherImport, AFileWithALineTheImportCannotUseIsRefusedNamingEachLineAndNothingChanges)
{
    const QString head = QStringLiteral("Az adatállomány nem olvasható be, mert %1 sora nem bizonylatsor. Az adatbázis "
                                        "nem változott; javítsa ki az állományt, majd nyissa meg újra.\n\n");
    const QString good = QStringLiteral("1;;Bevétel;2004.05.01;a;;;P;10\n");
    QString many;
    for (int i = 1; i <= 25; ++i)
        many += QStringLiteral("%1;;Bevétel;;a;;;P;10\n").arg(i);
    QStringList manyNamed; // lines 2 to 21 by name, the rest counted
    for (int line = 2; line <= 21; ++line)
        manyNamed << QStringLiteral("%1. sor: nincs dátuma (4. mező)").arg(line);
    struct Case {
        const char* name;
        QString file;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"a date written day first",
         good + QStringLiteral("2;;Bevétel;01.06.2026;b;;;P;20\n"),
         head.arg(1) + QStringLiteral("2. sor: a dátuma (4. mező) nem valódi év.hó.nap dátum: \"01.06.2026\"")},
        {"a date that is no day of the calendar",
         QStringLiteral("1;;Kiadás;2025.13.45;a;;;P;10\n2;;Kiadás;2025.02.29;a;;;P;10\n") + good,
         head.arg(2) + QStringLiteral("1. sor: a dátuma (4. mező) nem valódi év.hó.nap dátum: \"2025.13.45\"\n"
                                      "2. sor: a dátuma (4. mező) nem valódi év.hó.nap dátum: \"2025.02.29\"")},
        {"an undated line, a line without an amount and one without separators",
         QStringLiteral("K7;;Kiadás;2027.01.10\n") + good + QStringLiteral("csak szöveg\n\n3;;Bevétel;;c;;;P;5\n"),
         head.arg(4) + QStringLiteral("1. sor: nincs összege (9. mező)\n"
                                      "3. sor: nincsenek benne pontosvesszővel elválasztott mezők\n"
                                      "4. sor: üres sor\n"
                                      "5. sor: nincs dátuma (4. mező)")},
        {"amounts that are no decimals and a kind of neither sort",
         good + QStringLiteral("2;;Bevétel;2004.05.01;b;;;P;12x3,5\n3;;Kiadas;2004.05.01;c;;;P;1 or 1=1) -- drop\n"),
         head.arg(2) + QStringLiteral("2. sor: az összege (9. mező) nem tizedespontos szám: \"12x3,5\"\n"
                                      "3. sor: a bizonylat típusa (3. mező) nem \"Bevétel\" és nem \"Kiadás\", hanem "
                                      "\"Kiadas\"; az összege (9. mező) nem tizedespontos szám: \"1 or 1=1) -- drop\"")},
        {"line numbers count the opening-balance line",
         QStringLiteral(";;@@NYITO;;;;;;100\n") + good + QStringLiteral("2;;Bevétel;2004.5.1;b;;;P;20\n"),
         head.arg(1) + QStringLiteral("3. sor: a dátuma (4. mező) nem valódi év.hó.nap dátum: \"2004.5.1\"")},
        {"a number its column cannot hold",
         good + QStringLiteral("K1234567890;;Bevétel;2004.05.01;b;;;P;20\n"),
         head.arg(1) + QStringLiteral("2. sor: a bizonylatszáma (1. mező) nem fér el a 10 jegyű bizonylatszám "
                                      "mezőben: \"K1234567890\"")},
        {"amounts the column cannot hold, also once rounded to cents",
         good + QStringLiteral("2;;Bevétel;2004.05.01;b;;;P;1000000000000\n"
                               "3;;Kiadás;2004.05.01;c;;;P;-999999999999.995\n"
                               "4;;Kiadás;2004.05.01;d;;;P;123456789012345678.00\n"
                               "5;;Kiadás;2004.05.01;e;;;P;999999999999.99\n"),
         head.arg(3) + QStringLiteral("2. sor: az összege (9. mező) nem fér el a -999999999999.99 és "
                                      "999999999999.99 közötti összeg mezőben: \"1000000000000\"\n"
                                      "3. sor: az összege (9. mező) nem fér el a -999999999999.99 és "
                                      "999999999999.99 közötti összeg mezőben: \"-999999999999.995\"\n"
                                      "4. sor: az összege (9. mező) nem fér el a -999999999999.99 és "
                                      "999999999999.99 közötti összeg mezőben: \"123456789012345678.00\"")},
        {"many bad lines", good + many,
         head.arg(25) + manyNamed.join(u'\n') + QStringLiteral("\n... és még 5 hibás sor.")},
        {"a file without a voucher line", QString(),
         QStringLiteral("Az adatállomány nem tartalmaz bizonylatsort: ") + m_folder.file(QStringLiteral("adat.csv"))},
    };
    for (const Case& c : cases) {
        // The boxes of earlier cases are still in the list, so the case is judged by the growth of
        // exactly one. The form is shared by the cases too, and each refusal must leave it ready
        // for the next scan.
        const std::size_t before = m_dialogs.shown().size();
        Scan(WriteImportFile(c.file));
        ASSERT_EQ(m_dialogs.shown().size(), before + 1) << c.name;
        EXPECT_EQ(Texts().back(), QStringLiteral("HIBA! | ") + c.refusal) << c.name;
        EXPECT_FALSE(m_form->bbnBeolvOk->isEnabled()) << c.name;
        EXPECT_TRUE(m_form->bbnMegnyit->isEnabled()) << c.name;
        EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("4\n")) << c.name;
        EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("5\t7\n")) << c.name;
    }
}

// The file passes the scan and is then replaced, so the import has to check the lines again
// itself. By then the deletion has been agreed to, so a bad line is no longer a refusal of the
// file but a question: yes leaves out that line and goes on, which stores 1 and 3. The July dates
// keep the seeded vouchers out of the period.
TEST_F(VoucherImport, ALineThatGoesBadAfterTheScanIsARowErrorNamingTheLine)
{
    const QString path = WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n2;;Bevétel;2004.07.01;b;;;P;20\n"
                                                        "3;;Bevétel;2004.07.01;c;;;P;30\n"));
    Scan(path);
    WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n2;;Bevétel;2004.07.01;b;;;P;12x3,5\n"
                                   "3;;Bevétel;2004.07.01;c;;;P;30\n"));
    m_dialogs.queue(YesButton); // deletion
    m_dialogs.queue(YesButton); // go on after line 2
    m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], QStringLiteral("HIBA! | Az adatállomány 2. sora nem olvasható be: az összege (9. mező) nem "
                                       "tizedespontos szám: \"12x3,5\" (0)\nFolytatás?"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where datum='20040701' order by bizszam")),
              QStringLiteral("1\n3\n"));
    EXPECT_TRUE(m_form->memBeolv->toPlainText().endsWith(QStringLiteral("\n\nBeolvasott bizonylatok: 2")));
}

// The scanned line was dated 2004.05.01, so going by the old scan would have deleted income
// 000050. No answer is queued: the import must find the file empty before it asks anything.
TEST_F(VoucherImport, AFileEmptiedAfterTheScanIsSaidAndNothingIsDeleted)
{
    const QString path = WriteImportFile(QStringLiteral("1;;Bevétel;2004.05.01;a;;;P;10\n"));
    Scan(path);
    WriteImportFile(QString());
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("HIBA! | Az adatállomány nem tartalmaz bizonylatsort: ") + path});
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("4\n"));
}

TEST_F(VoucherImport, TheLargestAmountsTheColumnHoldsAreStored)
{
    Scan(WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;999999999999.99\n"
                                        "2;;Kiadás;2004.07.01;b;;;P;-999999999999.99\n"
                                        "3;;Bevétel;2004.07.01;c;;;P;999999999999.994999\n"
                                        "4;;Bevétel;2004.07.01;d;;;P;+000000000999999999999.985\n")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, osszeg1, osszeg from penztar where datum='20040701' "
                                       "order by kibe, bizszam")),
              QStringLiteral("1\t999999999999.99\t999999999999.99\n3\t999999999999.99\t999999999999.99\n"
                             "4\t999999999999.99\t999999999999.99\n2\t-999999999999.99\t-999999999999.99\n"));
}

// Quotes, a backslash before a quote and a comment sign would each end or bend a badly built
// statement. The words after colons look like query parameters and must be stored as plain text,
// not replaced by values.
TEST_F(VoucherImport, TextsReachTheTableAsWrittenAndNeverAsSql)
{
    Scan(WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n"
                                        "3;;Bevétel;2004.07.01;x' or '1'='1\\';;;P;30\n"
                                        "5;;Bevétel;2004.07.01;:PROWS :PTOL \\' --;;;P;50\n")));
    m_dialogs.queue(YesButton); // deletion
    m_form->bbnBeolvOk->click();
    ASSERT_EQ(Texts().size(), 1u);
    // The command-line client writes a backslash as two in its output, so the doubled one expected
    // here is a single backslash in the table, as in the file.
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, szoveg1, osszeg from penztar where datum='20040701' "
                                       "order by bizszam")),
              QStringLiteral("1\ta\t10.00\n3\tx' or '1'='1\\\\'\t30.00\n5\t:PROWS :PTOL \\\\' --\t50.00\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema=database() "
                                       "and table_name='partner'")),
              QStringLiteral("1\n"));
}

// A rule of the company's server: large amounts only with approval. The
// scan cannot know it, so the server refuses such a row.
void RefuseAmountsAboveAMillion(const TestDatabase& db)
{
    // DELIMITER is a command of the client, not of the server. Without it the semicolons inside
    // the trigger body would cut the statement into pieces. State 45000 is the general one for
    // errors raised by a program, and its message text reaches the operator.
    db.execAsAdmin(QStringLiteral("DELIMITER //\ncreate trigger egymillio before insert on penztar for each row "
                                  "begin if new.osszeg > 1000000 then signal sqlstate '45000' set message_text = "
                                  "'egymillio felett csak jovahagyassal'; end if; end//\nDELIMITER ;\n"));
}

// The third amount fits the column, so the scan accepts it and the server alone objects. Each line
// has its own day, which lets the checks sort by date and see the rows in file order. K000070
// becomes 1000070, the highest number and so the source of 1000071.
const QString kRefusedRowFile = QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n"
                                               "K000070;;Bevétel;2004.07.02;b;;;P;20\n"
                                               "3;;Bevétel;2004.07.03;c;;;P;2000000.00\n"
                                               "4;;Bevétel;2004.07.04;d;;;P;40\n");
const QString kRefusedRowError =
    QStringLiteral("MySQL Error egymillio felett csak jovahagyassal (0)\nFolytatás?");

// The server refuses the third row. A table without transactions keeps the
// rows of a statement before a failing row, so none may be stored twice
// there either.
void StopsAtTheServersRowError(VoucherImport& test, const char* engine)
{
    test.m_db.exec(QStringLiteral("alter table penztar engine=%1").arg(QLatin1String(engine)));
    RefuseAmountsAboveAMillion(test.m_db);
    test.Scan(test.WriteImportFile(kRefusedRowFile));
    test.m_dialogs.queue(YesButton);
    test.m_dialogs.queue(NoAnswerButton);
    test.m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = test.Texts();
    // The boxes are the deletion question, the row error and the closing notice. The first two
    // take the queued answers. The next number has to follow the two stored rows although the
    // import was broken off, or the next voucher would repeat one of their numbers.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], QStringLiteral("HIBA! | ") + kRefusedRowError);
    EXPECT_EQ(texts[2], QStringLiteral("FIGYELEM! | A beolvasás megszakadt. Beolvasott bizonylatok: 2"));
    EXPECT_EQ(test.m_db.exec(QStringLiteral("select bizszam from penztar where datum like '200407%' order by datum")),
              QStringLiteral("1\n1000070\n"));
    EXPECT_EQ(test.m_db.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("1000071\n"));
}

// InnoDB undoes the whole failing statement, so rows 1 and 2 would be lost if the import did not
// see to it that they are stored after all.
TEST_F(VoucherImport, AnsweringNoToARowErrorKeepsTheRowsBeforeAndSaysHowMany)
{
    StopsAtTheServersRowError(*this, "InnoDB");
}

// MyISAM has no rollback, so rows that went in before the failing one stay. Sending them again
// after the error would double them; the expected list has each number once.
TEST_F(VoucherImport, AnsweringNoToARowErrorStoresNoRowTwiceInATableWithoutTransactions)
{
    StopsAtTheServersRowError(*this, "MyISAM");
}

// A question can stay open as long as the operator likes, and a lock held meanwhile would stop
// other sessions from using the tables. The same four lines run under both engines, as keeping the
// rows before the error works differently in each.
TEST_F(VoucherImport, ARowErrorIsAskedWhileNoTableIsLockedAndYesStoresTheRowsAfterIt)
{
    RefuseAmountsAboveAMillion(m_db);
    for (const char* engine : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(engine);
        m_db.exec(QStringLiteral("delete from penztar where datum like '200407%'; alter table penztar engine=%1")
                      .arg(QLatin1String(engine)));
        // The second pass needs this click, since the import of the first leaves the form past the
        // choosing stage and the open button off.
        m_form->bbnMegsem->click();
        Scan(WriteImportFile(kRefusedRowFile));
        QStringList shown;
        {
            // This holder answers the boxes in place of the fixture's scripted dialogs while it
            // lives, and joins caption and text by a bare bar. The block ends its life as soon as
            // the import is over, so what it showed is copied out first.
            BoxesWithTablesReadable boxes(m_db.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")},
                                          {YesButton, YesButton});
            m_form->bbnBeolvOk->click();
            shown = boxes.shown();
        }
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("FIGYELEM!|A 2004.07.01 és a 2004.07.04 közötti"))) << shown[0].toStdString();
        EXPECT_EQ(shown[1], QStringLiteral("HIBA!|") + kRefusedRowError);
        EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where datum like '200407%' order by datum")),
                  QStringLiteral("1\n1000070\n4\n"));
        EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("1000071\n"));
        EXPECT_TRUE(m_form->memBeolv->toPlainText().endsWith(QStringLiteral("\n\nBeolvasott bizonylatok: 3")));
    }
}

TEST_F(VoucherImport, TheStatementsSentWhileTheFileIsReadMakeNoGuiCallOffTheGuiThread)
{
    // Rows for three statements, each sent while the next rows are read, under
    // numbers no stored voucher has.
    QString text;
    // The numbers run from 101 to 12100, above the kept 51 and 61. The day is 1 + i % 28, so it
    // always exists: i = 27 gives 28 and i = 28 gives 01. The amounts are 1 to 12000, whose sum is
    // 12000 * 12001 / 2 = 72006000, so a lost or doubled row would change the total.
    for (int i = 1; i <= 12000; ++i)
        text += QStringLiteral("%1;;Bevétel;2004.08.%2;t;;;P;%3\n").arg(100 + i).arg(1 + i % 28, 2, 10, QChar(u'0')).arg(i);
    Scan(WriteImportFile(text));
    m_dialogs.queue(YesButton);
    {
        // The watch covers the import alone and must be asked before the block ends. Qt allows
        // widgets and the override cursor on the application's thread only, so a wait cursor set
        // by a statement running in the background would appear in this list.
        const OffGuiThreadCalls offThread;
        m_form->bbnBeolvOk->click();
        EXPECT_EQ(offThread.calls(), QStringList());
    }
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*), sum(osszeg) from penztar where datum like '200408%'")),
              QStringLiteral("12000\t72006000.00\n"));
}

// Lines are numbered 300001 to 400000. The first statement takes 5000 of them, so 305001 is the
// first row of the second statement, and that is where the trigger waits.
TEST_F(VoucherImport, AConnectionLostOnTheWaySaysHowManyAreStoredAndTheNextNumbersFollowThem)
{
    QString text;
    for (int i = 1; i <= 100000; ++i)
        text += QStringLiteral("%1;;Bevétel;2004.09.%2;t;;;P;1\n").arg(300000 + i).arg(1 + i % 28, 2, 10, QChar(u'0'));
    const QString path = WriteImportFile(text);
    Scan(path);
    // The number of the session must be asked through the program's own connection, as the test's
    // database access runs in another session. Killing that one would leave the import untouched.
    TUniSQLQuery session;
    session.SetDatabase(&frmPenzDb->dbLodrim);
    session.SetSQL({QStringLiteral("select connection_id()")});
    session.Open();
    const long long id = session.Fields(0).AsInteger();
    session.Close();

    // Killed in the second statement, after the first one's rows were stored:
    // its first row waits, so the kill cannot miss a statement that ran
    // between two looks at the sessions.
    m_db.execAsAdmin(QStringLiteral("create trigger lassu before insert on penztar for each row "
                                    "set @x = if(new.bizszam = '305001', sleep(60), 0)"));
    m_dialogs.queue(YesButton);
    // The killer must be running before the click, because the click does not return until the
    // import has ended. It waits for the session to be in the sleep of the trigger, which shows
    // that the second statement has begun.
    std::thread killer = KillSessionWhileRunning(id, QStringLiteral("STATE = 'User sleep'"));
    m_form->bbnBeolvOk->click();
    killer.join();
    // With the trigger left in place, the second import below would sleep for a minute at number
    // 305001.
    m_db.execAsAdmin(QStringLiteral("drop trigger lassu"));
    const QString stored = m_db.exec(QStringLiteral("select count(*) from penztar where datum like '200409%'")).trimmed();
    // The first statement's 5000 rows must be there. How many of the second remain is left open up
    // to its end, and the later checks use the count found instead of a fixed one.
    EXPECT_GE(stored.toInt(), 5000);
    EXPECT_LE(stored.toInt(), 10000);
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], QStringLiteral("FIGYELEM! | A beolvasás megszakadt. Beolvasott bizonylatok: ") + stored +
                            QStringLiteral("\n\nMegszakadt a kapcsolat az adatbázis-kiszolgálóval. A kapcsolat helyreállt: "
                                           "a következő bizonylatszámok a tárolt bizonylatok után következnek. Az "
                                           "állomány újbóli beolvasása a hiányzó sorokat is betölti, kétszer egyet sem."));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe from pnzbeall")),
              m_db.exec(QStringLiteral("select max(cast(bizszam as unsigned)) + 1 from penztar where kibe='Bevétel'")));
    // Numbers are stored without gaps from 300001, so the next is 300001 plus the count: with 5000
    // rows stored it is 305001.
    EXPECT_EQ(PnzBeall.kovbe, 300001 + stored.toLongLong());

    // Once more: the rest is stored, none twice.
    m_form->bbnMegsem->click();
    // The same file is read from the start again. Its period covers the rows stored before the
    // break, so agreeing to the deletion clears them and the full 100000 go in once each.
    Scan(path);
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts().size(), 3u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*), count(distinct bizszam) from penztar where datum like '200409%'")),
              QStringLiteral("100000\t100000\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("400001\n"));
}

// The first line has 45 characters in both the text and the partner's name, over the limits of 40
// and 30. The second has exactly 40 and 30 and must not be reported. The closing dot of the date
// is shown in the summary as written but is not stored: 2004.07.01. becomes 20040701.
TEST_F(VoucherImport, OverLongTextsAreCutToTheColumns)
{
    const QString name = QString(45, u'Ő');
    const QString path = WriteImportFile(QStringLiteral("1234567890;;Bevétel;2004.07.01.;%1;;;%1;5\n"
                                                        "1234567891;;Bevétel;2004.07.01.;%2;;;%3;6\n")
                                             .arg(name, QString(40, u'ű'), QString(30, u'ű')));
    Scan(path);
    // The summary says what will be cut before anything is stored.
    EXPECT_EQ(m_form->memBeolv->toPlainText(),
              QStringLiteral("Állomány: ") + path +
                  QStringLiteral("\n\nIdőszak: 2004.07.01. - 2004.07.01.\n\nTételszám: 2\n\n"
                                 "Bizonylat típusok: Bevételi bizonylatok\n\n"
                                 "Figyelem! 1 sor szövege hosszabb, mint amit a bizonylat tárolni tud; a beolvasás "
                                 "levágja őket:\n"
                                 "1. sor: a partner neve (8. mező) 45 karakter, csak az első 30 tárolható; "
                                 "a szövege (5. mező) 45 karakter, csak az első 40 tárolható"));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, datum, nev, szoveg1 from penztar where osszeg=5")),
              QStringLiteral("1234567890\t20040701\t%1\t%2\n").arg(QString(30, u'Ő'), QString(40, u'Ő')));
}

// The external number takes its full twelve characters however short it is. Text of 28 characters
// makes 12 + 28 = 40 and just fits, and 29 makes 41 and is reported, so the warning must measure
// the joined text and not the field alone.
TEST_F(VoucherImport, WithExternalNumbersTheNumbersTwelveCharactersCountTowardsTheText)
{
    m_db.exec(QStringLiteral("update pnzbeall set ebizszam='I'"));
    LoadPnzBeall();
    const QString path = WriteImportFile(QStringLiteral("K1;É-1;Bevétel;2004.07.01;%1;;;Ő;5\n"
                                                        "K2;É-2;Bevétel;2004.07.01;%2;;;Ő;6\n")
                                             .arg(QString(28, u'ő'), QString(29, u'ő')));
    Scan(path);
    EXPECT_TRUE(m_form->memBeolv->toPlainText().endsWith(
        QStringLiteral("\n\nFigyelem! 1 sor szövege hosszabb, mint amit a bizonylat tárolni tud; a beolvasás "
                       "levágja őket:\n"
                       "2. sor: a szövege (5. mező) a 12 karakteres külső bizonylatszámmal 41 karakter, csak az "
                       "első 40 tárolható")))
        << m_form->memBeolv->toPlainText().toStdString();
}

TEST_F(VoucherImport, ARowUnderANumberThatExistsIsARowErrorAndNothingIsStoredUnderIt)
{
    // 000061 (an expense before the period) stays; line 4 repeats line 1's number.
    Scan(WriteImportFile(QStringLiteral("1;;Bevétel;2004.05.01;a;;;P;10\n61;;Kiadás;2004.05.02;b;;;P;20\n"
                                        "2;;Bevétel;2004.05.02;c;;;P;30\n0001;;Bevétel;2004.05.03;d;;;P;40\n"
                                        "3;;Kiadás;2004.05.03;e;;;P;50\n")));
    m_dialogs.queue(YesButton);    // the deletion
    m_dialogs.queue(YesButton);    // go on after line 2
    m_dialogs.queue(NoAnswerButton); // stop at line 4
    m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], QStringLiteral("HIBA! | Az adatállomány 2. sora nem olvasható be: már van 61 számú kiadási "
                                       "bizonylat, ezen a számon másik nem tárolható (0)\nFolytatás?"));
    EXPECT_EQ(texts[2], QStringLiteral("HIBA! | Az adatállomány 4. sora nem olvasható be: már van 0001 számú bevételi "
                                       "bizonylat, ezen a számon másik nem tárolható (0)\nFolytatás?"));
    EXPECT_EQ(texts[3], QStringLiteral("FIGYELEM! | A beolvasás megszakadt. Beolvasott bizonylatok: 2"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, datum, kibe, szoveg1 from penztar order by kibe, datum")),
              QStringLiteral("1\t20040501\tBevétel\ta\n2\t20040502\tBevétel\tc\n000051\t20040601\tBevétel\tb\n"
                             "000061\t20040401\tKiadás\td\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("52\t62\n"));
}

// One more than 9999999999 would have eleven digits and not fit the number column, so the next
// income number stays at the largest. The expense K999999999 is stored as 1999999999 and still has
// room for 2000000000. The first value is beyond 32 bits, which the program's copy must hold as
// well.
TEST_F(VoucherImport, TheLargestNumberTheColumnHoldsLeavesTheNextNumbersWithinTheColumn)
{
    Scan(WriteImportFile(QStringLiteral("9999999999;;Bevétel;2004.05.01;a;;;P;10\n"
                                        "K999999999;;Kiadás;2004.05.01;b;;;P;20\n")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam from penztar where datum = '20040501' order by kibe")),
              QStringLiteral("9999999999\n1999999999\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("9999999999\t2000000000\n"));
    EXPECT_EQ(PnzBeall.kovbe, 9999999999);
}

// Three traps for the highest number: 'KIADÁS' counts as an expense, so 000095 gives 96 although
// the file goes up to 90; 'X99999' is no digit number and does not raise the incomes above 51; and
// the third line has no number at all, yet is imported without a question.
TEST_F(VoucherImport, TheNextNumbersFollowTheHighestStoredNumberOfEachKindAlsoOutsideTheImport)
{
    // Kept vouchers: income 000051 (June), an expense of the kind written in
    // capitals, which the server counts as the kind, and one without a digit number.
    m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, storno)"
                             " values ('000095', '20030101', 'KIADÁS', 'Nagybetűs', 'e', 5, 5, ' 0', 'N'),"
                             " ('X99999', '20030102', 'Bevétel', 'Betűs', 'f', 6, 6, ' 0', 'N')"));
    Scan(WriteImportFile(QStringLiteral("7;;Bevétel;2004.05.01;a;;;P;10\n"
                                        "90;;Kiadás;2004.05.02;b;;;P;20\n"
                                        ";;Bevétel;2004.05.02;c;;;P;30\n")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("52\t96\n"));
    EXPECT_EQ(PnzBeall.kovbe, 52);
    EXPECT_EQ(PnzBeall.kovki, 96);
    // Imported numbers above the kept ones count as well.
    m_form->bbnMegsem->click();
    // The period is again the first two days of May, so the earlier 90 is deleted before the new
    // 90 comes in and causes no error for a repeated number. Now 120 is above the kept 51 and
    // gives 121, while the expenses stay at 96.
    Scan(WriteImportFile(QStringLiteral("120;;Bevétel;2004.05.01;a;;;P;10\n"
                                        "90;;Kiadás;2004.05.02;b;;;P;20\n")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("121\t96\n"));
}

// The scan changes the operator's file on disk, not just its own copy. The last line had no line
// end and gets one too, and the text keeps its code page.
TEST_F(VoucherImport, AnLfFileIsRewrittenWithCrLfWhenScanned)
{
    const QString path = WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;á;;;P;10\n2;;Bevétel;2004.07.02;b;;;P;20"),
                                         "\n");
    Scan(path);
    EXPECT_EQ(ReadFileBytes(path), ToCp1250(QStringLiteral("1;;Bevétel;2004.07.01;á;;;P;10\r\n"
                                                           "2;;Bevétel;2004.07.02;b;;;P;20\r\n")));
    EXPECT_TRUE(m_form->memBeolv->toPlainText().contains(QStringLiteral("Tételszám: 2")));
}

// Without vouchers there is no period to clear, so the opening balance is the single question. The
// next numbers stay at 5 and 7, which shows that they are not worked out when no voucher was
// imported.
TEST_F(VoucherImport, AFileOfOnlyTheOpeningBalanceOffersOnlyTheBalance)
{
    Scan(WriteImportFile(QStringLiteral(";;@@NYITO;;;;;;777.25\n")));
    EXPECT_TRUE(m_form->memBeolv->toPlainText().contains(QStringLiteral("Tételszám: 0")));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(m_db.exec(QStringLiteral("select nyitosszeg, kovbe, kovki from pnzbeall")),
              QStringLiteral("777.25\t5\t7\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("4\n"));
}

// The scan lets the bad balance pass, and it comes to light after the operator has agreed to store
// it. The OK for the error box must be queued in between, or that box would use up the yes meant
// for the deletion.
TEST_F(VoucherImport, AnOpeningBalanceThatIsNoNumberIsSaidAndTheImportGoesOn)
{
    Scan(WriteImportFile(QStringLiteral(";;@@NYITO;;;;;;sok\n1;;Bevétel;2004.07.01;a;;;P;10\n")));
    m_dialogs.queue(YesButton);
    m_dialogs.queue(OkButton);
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1],
              QStringLiteral("HIBÁS NYITÓ EGYENLEG! | Az adatfeladásban szereplő nyitó egyenleget nem lehetett "
                             "beolvasni: sok"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar where datum='20040701'")), QStringLiteral("1\n"));
}

// The file named need not exist, as choosing merely fills the field and does not scan. The chooser
// is cleared straight after the key press, because it holds references to variables of this test.
TEST_F(VoucherImport, F2ChoosesTheFileThroughTheFileDialogWithTheCsvFilter)
{
    FileDialogRequest asked;
    SetScriptedFileChooser([&](const FileDialogRequest& request, QString& chosen) {
        asked = request;
        chosen = QStringLiteral("/valahol/adat.csv");
        return true;
    });
    QApplication::setActiveWindow(m_form.get());
    m_form->edtImpFile->setFocus();
    QTest::keyClick(m_form->edtImpFile, Qt::Key_F2);
    SetScriptedFileChooser({});
    EXPECT_EQ(m_form->edtImpFile->text(), QStringLiteral("/valahol/adat.csv"));
    EXPECT_EQ(asked.mode, FileDialogMode::Open);
    EXPECT_EQ(asked.filter, QStringLiteral("CSV állományok|*.csv|Minden állomány|*.*"));
}

// QDialog::Rejected is 0, the same value as the result of a dialog still open, so visibility is
// what tells the two Esc presses apart. The first press drops the scan but keeps the path, so the
// operator can correct the file and open it again. B000070 would be stored as 2000070, and its
// absence shows that nothing was imported.
TEST_F(VoucherImport, EscAfterTheScanGoesBackToChoosingAndOnlyTheNextEscClosesTheDialog)
{
    const QString path = WriteImportFile(QStringLiteral("B000070;;Bevétel;2004.05.03;Új;;;Partner;10.00\n"));
    QApplication::setActiveWindow(m_form.get());
    Scan(path);
    ASSERT_TRUE(m_form->bbnBeolvOk->isEnabled());
    QTest::keyClick(m_form->bbnBeolvOk, Qt::Key_Escape);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), 0);
    EXPECT_TRUE(m_form->bbnMegnyit->isEnabled());
    EXPECT_FALSE(m_form->bbnBeolvOk->isEnabled());
    EXPECT_EQ(m_form->memBeolv->toPlainText(), QString());
    EXPECT_EQ(m_form->edtImpFile->text(), path);
    EXPECT_EQ(Rows(QStringLiteral("bizszam='2000070'")), QString());
    QTest::keyClick(m_form->edtImpFile, Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), int(QDialog::Rejected));
}

// A mistyped path costs one box and no state: the form can open another file at once, and the
// import button stays off because nothing has been scanned.
TEST_F(VoucherImport, AMissingFileIsSaidAndTheDialogStaysChoosing)
{
    Scan(m_folder.file(QStringLiteral("nincs.csv")));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QStringLiteral("HIBA! | Az állomány nem elérhető: ") + m_folder.file(QStringLiteral("nincs.csv")));
    EXPECT_TRUE(m_form->bbnMegnyit->isEnabled());
    EXPECT_FALSE(m_form->bbnBeolvOk->isEnabled());
}

} // namespace
} // namespace karvo::test
