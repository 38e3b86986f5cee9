#include "cashbook/import.h"
#include "cashbook/penzdb.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/guithread_helper.h"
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

namespace karvo::test {
namespace {

TEST(ImportVoucherNumber, KeepsDigitsAndTurnsKAndBIntoDigits)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"K123456", "1123456"}, {"B12/A", "212"}, {"000045", "000045"}, {" 7-8 ", "78"}, {"k12", "12"}, {"", ""}};
    for (const auto& [exported, stored] : cases)
        EXPECT_EQ(ImportVoucherNumber(QString::fromLatin1(exported)), QString::fromLatin1(stored)) << exported;
}

// A company of its own with an import file beside it; the dialog is driven
// as the operator would, its boxes answered in order.
class VoucherImport : public ::testing::Test {
public:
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
        LoadPnzBeall();
        VoucherTable->Close();
        VoucherTable->Open();
        m_form = std::make_unique<TfrmImport>();
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset();
        m_company.reset();
    }

    QString WriteImportFile(const QString& text, const char* lineEnd = "\r\n")
    {
        QByteArray bytes = ToCp1250(text);
        bytes.replace("\n", lineEnd);
        const QString path = m_folder.file(QStringLiteral("adat.csv"));
        WriteFileBytes(path, bytes);
        return path;
    }
    void Scan(const QString& path)
    {
        m_form->edtImpFile->setText(path);
        m_form->bbnMegnyit->click();
    }
    QString Rows(const QString& where = QStringLiteral("1=1"))
    {
        return m_db.exec(QStringLiteral("select bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, szoveg2, osszeg2, "
                                        "tartalek, storno, foglalt from penztar where %1 order by kibe, bizszam")
                             .arg(where));
    }
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const MessageBoxRequest& box : m_dialogs.shown())
            texts.push_back(box.caption + QStringLiteral(" | ") + box.text);
        return texts;
    }

    FormPrepScope m_prep;
    TestDatabase m_db;
    TempFolder m_folder;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TfrmImport> m_form;
};

TEST_F(VoucherImport, FullExampleShowsTheSummaryAndImportsRowsNumbersAndTheOpeningBalance)
{
    m_db.exec(QStringLiteral("update pnzbeall set ebizszam='I'"));
    LoadPnzBeall();
    const QString path = WriteImportFile(QStringLiteral(";;@@NYITO;;;;;;12345.50\n"
                                                        "K000123;ABC;Bevétel;2004.05.01;Payment;x;y;Vevő Kft;1000.00\n"
                                                        "B12/A;;Kiadás;2004.05.03;Posta;;;Posta Zrt;250.5\n"
                                                        "K000124;E-2;Bevétel;2004.04.30;Szolgáltatás;;;Ügyfél;300\n"));
    Scan(path);
    EXPECT_EQ(m_form->memBeolv->toPlainText(),
              QStringLiteral("Állomány: ") + path +
                  QStringLiteral("\n\nIdőszak: 2004.04.30 - 2004.05.03\n\nTételszám: 3\n\n"
                                 "Bizonylat típusok: Bevételi és Kiadási bizonylatok\n\nNyitó egyenleg: 12345.50"));
    EXPECT_TRUE(m_form->bbnBeolvOk->isEnabled());
    EXPECT_FALSE(m_form->bbnMegnyit->isEnabled());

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
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki, nyitosszeg from pnzbeall")),
              QStringLiteral("1000125\t213\t12345.50\n"));
    EXPECT_EQ(PnzBeall.kovbe, 1000125);
    EXPECT_EQ(PnzBeall.kovki, 213);
    EXPECT_DOUBLE_EQ(PnzBeall.nyitosszeg, 12345.5);
    EXPECT_FALSE(m_form->bbnBeolvOk->isEnabled());
    EXPECT_EQ(m_form->pbBeolv->value(), m_form->pbBeolv->maximum());
    EXPECT_EQ(VoucherTable->RecordCount(), 5) << "the voucher table is refreshed";
    m_form->bbnMegsem->click();
    EXPECT_TRUE(m_form->bbnMegnyit->isEnabled());
    EXPECT_TRUE(m_form->memBeolv->toPlainText().isEmpty());
}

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

TEST_F(VoucherImport, AnsweringNoToTheDeletionChangesNothing)
{
    Scan(WriteImportFile(QStringLiteral("9;;Kiadás;2004.05.01;Bélyeg;;;Posta;12\n")));
    m_dialogs.queue(NoAnswerButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("4\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("5\t7\n"));
}

TEST_F(VoucherImport, AnAmountThatIsNoDecimalIsARowErrorAndNeverReachesTheServer)
{
    Scan(WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n"
                                        "2;;Bevétel;2004.07.01;b;;;P;1 or 1=1) -- drop\n"
                                        "3;;Bevétel;2004.07.01;x' or '1'='1\\';;;P;30\n"
                                        "4;;Bevétel;2004.07.01;d;;;P;1,5\n"
                                        "5;;Bevétel;2004.07.01;:PROWS :PTOL \\' --;;;P;50\n")));
    m_dialogs.queue(YesButton); // deletion
    m_dialogs.queue(YesButton); // go on after row 2
    m_dialogs.queue(YesButton); // go on after row 4
    m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], QStringLiteral("HIBA! | '1 or 1=1) -- drop' is not a valid floating point value (0)\n"
                                       "Folytatás?"));
    EXPECT_EQ(texts[2], QStringLiteral("HIBA! | '1,5' is not a valid floating point value (0)\nFolytatás?"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, szoveg1, osszeg from penztar where datum='20040701' "
                                       "order by bizszam")),
              QStringLiteral("1\ta\t10.00\n3\tx' or '1'='1\\\\'\t30.00\n5\t:PROWS :PTOL \\\\' --\t50.00\n"));
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema=database() "
                                       "and table_name='partner'")),
              QStringLiteral("1\n"));
}

// The third amount is too large for the column: the server refuses it. A
// table without transactions keeps the rows of a statement before a failing
// row, so none may be stored twice there either.
void StopsAtTheServersRowError(VoucherImport& test, const char* engine)
{
    test.m_db.exec(QStringLiteral("alter table penztar engine=%1").arg(QLatin1String(engine)));
    test.Scan(test.WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;a;;;P;10\n"
                                                  "K000070;;Bevétel;2004.07.02;b;;;P;20\n"
                                                  "3;;Bevétel;2004.07.03;c;;;P;123456789012345678.00\n"
                                                  "4;;Bevétel;2004.07.04;d;;;P;40\n")));
    test.m_dialogs.queue(YesButton);
    test.m_dialogs.queue(NoAnswerButton);
    test.m_form->bbnBeolvOk->click();
    const std::vector<QString> texts = test.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("HIBA! | MySQL Error"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral(" (0)\nFolytatás?"))) << texts[1].toStdString();
    EXPECT_EQ(texts[2], QStringLiteral("FIGYELEM! | A beolvasás megszakadt. Beolvasott bizonylatok: 2"));
    EXPECT_EQ(test.m_db.exec(QStringLiteral("select bizszam from penztar where datum like '200407%' order by datum")),
              QStringLiteral("1\n1000070\n"));
    EXPECT_EQ(test.m_db.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("1000071\n"));
}

TEST_F(VoucherImport, AnsweringNoToARowErrorKeepsTheRowsBeforeAndSaysHowMany)
{
    StopsAtTheServersRowError(*this, "InnoDB");
}

TEST_F(VoucherImport, AnsweringNoToARowErrorStoresNoRowTwiceInATableWithoutTransactions)
{
    StopsAtTheServersRowError(*this, "MyISAM");
}

TEST_F(VoucherImport, TheStatementsSentWhileTheFileIsReadMakeNoGuiCallOffTheGuiThread)
{
    // Rows for three statements, each sent while the next rows are read.
    QString text;
    for (int i = 1; i <= 12000; ++i)
        text += QStringLiteral("%1;;Bevétel;2004.08.%2;t;;;P;%3\n").arg(i).arg(1 + i % 28, 2, 10, u'0').arg(i);
    Scan(WriteImportFile(text));
    m_dialogs.queue(YesButton);
    {
        const OffGuiThreadCalls offThread;
        m_form->bbnBeolvOk->click();
        EXPECT_EQ(offThread.calls(), QStringList());
    }
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*), sum(osszeg) from penztar where datum like '200408%'")),
              QStringLiteral("12000\t72006000.00\n"));
}

TEST_F(VoucherImport, OverLongTextsAreCutToTheColumns)
{
    const QString name = QString(45, u'Ő');
    Scan(WriteImportFile(QStringLiteral("12345678901234;;Bevétel;2004.07.01.;%1;;;%1;5\n").arg(name)));
    m_dialogs.queue(YesButton);
    m_form->bbnBeolvOk->click();
    EXPECT_EQ(m_db.exec(QStringLiteral("select bizszam, datum, nev, szoveg1 from penztar where osszeg=5")),
              QStringLiteral("1234567890\t20040701\t%1\t%2\n").arg(QString(30, u'Ő'), QString(40, u'Ő')));
}

TEST_F(VoucherImport, AnLfFileIsRewrittenWithCrLfWhenScanned)
{
    const QString path = WriteImportFile(QStringLiteral("1;;Bevétel;2004.07.01;á;;;P;10\n2;;Bevétel;2004.07.02;b;;;P;20"),
                                         "\n");
    Scan(path);
    EXPECT_EQ(ReadFileBytes(path), ToCp1250(QStringLiteral("1;;Bevétel;2004.07.01;á;;;P;10\r\n"
                                                           "2;;Bevétel;2004.07.02;b;;;P;20\r\n")));
    EXPECT_TRUE(m_form->memBeolv->toPlainText().contains(QStringLiteral("Tételszám: 2")));
}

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
