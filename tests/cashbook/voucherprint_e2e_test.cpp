// Storing a voucher with "Azonnal nyomtat" prints it through the real
// designer to its file printer.
#include "cashbook/bizbe.h"
#include "cashbook/companyreport.h"
#include "cashbook/kereses.h"
#include "cashbook/nyomtat.h"
#include "foundation/curredit.h"
#include "tests/cashbook/company_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/cashbook/printouts_helper.h"
#include "tests/support/privatecups.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace karvo::test {
namespace {

// Environment values for the started designer, put back afterwards.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const QProcessEnvironment& env)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "KARVO_DIALOG_TRACE", "KARVO_DIALOG_ANSWERS",
                                 "KARVO_TEST_PRESS"}) {
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, env.value(QString::fromLatin1(name)).toUtf8());
        }
    }
    ~EnvironmentScope()
    {
        for (const Saved& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> m_saved;
};

// A company with the real designer beside the cash book, as an installation
// has it, whose print panel prints at once.
class VoucherPrintEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.exec(QStringLiteral("update pnzbeall set ebizszam='N', peldany=1, cegnev='Próba Kft.', penznem='HUF'"));
        LoadPnzBeall();
        ASSERT_EQ(::link(QFile::encodeName(programs.lapterv()).constData(),
                         QFile::encodeName(ProgramDir + QStringLiteral("lapterv")).constData()),
                  0);
        programs.setPresses({QStringLiteral("BtnPrnOK")});
        programs.setAnswers(QStringList(10, QStringLiteral("ok")));
        environment.emplace(programs.environment());
        form = new TfrmBizbe;
        form->resize(800, 560);
        form->show();
        QApplication::setActiveWindow(form);
    }
    void TearDown() override
    {
        delete form.data();
        delete frmKeres;
    }

    // Types a new voucher of the kind chosen by `kindKey` with "Azonnal
    // nyomtat" ticked and stores it.
    void StoreAtOnce(const QString& kindKey, const QString& text, const QString& amount)
    {
        // Keys reach the active window only (a print at once may have left
        // another one active).
        QApplication::setActiveWindow(form);
        form->StartNew();
        form->chbNyomtat->setChecked(true);
        form->cmbTipus->setFocus();
        QTest::keyClicks(form->cmbTipus, kindKey);
        form->edtSzoveg[0]->setFocus();
        QTest::keyClicks(form->edtSzoveg[0], text);
        form->ceOsszeg[0]->setFocus();
        QTest::keyClicks(form->ceOsszeg[0], amount);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    }
    // The one PDF the print wrote, as text.
    QString PrintedText()
    {
        const QStringList pdfs = PdfFilesUnder(WorkDir);
        EXPECT_EQ(pdfs.size(), 1) << WorkDir.toStdString() << " " << programs.traceLines().join(u'\n').toStdString();
        return pdfs.isEmpty() ? QString() : PdfText(pdfs[0]);
    }

    TestDatabase db;
    FormPrepScope forms;
    ScriptedDialogs dialogs;
    TempProgramFolder programs;
    CompanyScope company{db.name()};
    std::optional<EnvironmentScope> environment;
    QPointer<TfrmBizbe> form;
};

TEST_F(VoucherPrintEndToEnd, StoringWithAzonnalNyomtatPrintsTheVoucherToTheFilePrinter)
{
    StoreAtOnce(QStringLiteral("b"), QStringLiteral("Arubevetel"), QStringLiteral("12345"));

    const QString number = db.exec(QStringLiteral("select bizszam from penztar")).trimmed();
    ASSERT_FALSE(number.isEmpty());
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tizenkettőezer-háromszáznegyvenöt"))) << text.toStdString();
    EXPECT_TRUE(dialogs.shown().empty());

    // The print dialog is kept for the next voucher, owned by the form's window.
    EXPECT_EQ(VoucherPrintDialog()->parent(), form.data());
    delete form.data();
    EXPECT_EQ(VoucherPrintDialog(), nullptr);
}

TEST_F(VoucherPrintEndToEnd, AnExpenseSharingAnIncomesNumberPrintsAlone)
{
    // Incomes and expenses count apart: the new expense gets the income's number.
    db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, storno) values"
                           " ('0000000001', '20270102', 'Kiadás', 'Nagy Béla', 'Posta', 10, 10, 'N'),"
                           " ('0000000002', '20270102', 'Bevétel', 'Kis Anna', 'Befizetes', 900, 900, 'N')"));
    StoreAtOnce(QStringLiteral("k"), QStringLiteral("Irodaszer"), QStringLiteral("55"));

    ASSERT_EQ(db.exec(QStringLiteral("select count(*) from penztar where bizszam='0000000002'")).trimmed(), u"2");
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("KIADÁSI PÉNZTÁRBIZONYLAT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Irodaszer"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("55.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("BEVÉTELI"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Befizetes"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("900.00"))) << text.toStdString();
}

TEST_F(VoucherPrintEndToEnd, AnotherCopyChangingTheVoucherAtTheUnlockLeavesItsPrintoutAsStored)
{
    // The store holds the voucher tables a while; another copy waits for them
    // and changes the new voucher the moment they are free.
    db.execAsAdmin(QStringLiteral("create trigger lassu after insert on penztar for each row set @x = sleep(3)"));
    std::thread other([name = db.name()] {
        // Once the store is inside its insert (the trigger's pause), the
        // update waits for the tables; one session that sees every
        // connection watches for it.
        const QString watchThenUpdate = QStringLiteral(
            "DELIMITER //\n"
            "BEGIN NOT ATOMIC\n"
            "  DECLARE tries INT DEFAULT 0;\n"
            "  WHILE tries < 3000 AND (SELECT count(*) FROM information_schema.processlist\n"
            "      WHERE id <> connection_id() AND info LIKE '%sleep(3)%') = 0 DO\n"
            "    DO sleep(0.02);\n"
            "    SET tries = tries + 1;\n"
            "  END WHILE;\n"
            "  UPDATE penztar SET szoveg1 = 'Masik copy';\n"
            "END//\n"
            "DELIMITER ;\n");
        RunSqlAsServerAdmin(watchThenUpdate, name);
    });
    StoreAtOnce(QStringLiteral("b"), QStringLiteral("Arubevetel"), QStringLiteral("12345"));
    other.join();
    db.execAsAdmin(QStringLiteral("drop trigger lassu"));

    ASSERT_EQ(db.exec(QStringLiteral("select trim(szoveg1) from penztar")).trimmed(), u"Masik copy");
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("Arubevetel"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Masik"))) << text.toStdString();
}

TEST_F(VoucherPrintEndToEnd, TheWordsOfTheLargestAmountStayOnThePage)
{
    StoreAtOnce(QStringLiteral("b"), QStringLiteral("Arubevetel"), QStringLiteral("999999999999.99"));
    ASSERT_EQ(db.exec(QStringLiteral("select osszeg from penztar")).trimmed(), u"999999999999.99");
    const QStringList pdfs = PdfFilesUnder(WorkDir);
    ASSERT_EQ(pdfs.size(), 1);
    // Cut to the page: what runs off it is not read.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs[0], QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype first = text.indexOf(QStringLiteral("azaz ***Kilencszázkilencvenkilencmilliárd-"));
    ASSERT_GE(first, 0) << text.toStdString();
    const qsizetype last = text.indexOf(QStringLiteral("kilencszázkilencvenkilenc*** HUF készpénzt"), first);
    EXPECT_GT(last, first) << text.toStdString();
    // The second line stands under the first, above the next line of the voucher.
    const qsizetype next = text.indexOf(QStringLiteral("az alábbiak szerint bevételezni:"), first);
    EXPECT_GT(next, last) << text.toStdString();
    EXPECT_GT(text.mid(first, last - first).count(u'\n'), 0) << text.toStdString();
}

TEST_F(VoucherPrintEndToEnd, AQueueThatRefusesTheVoucherIsToldAndNothingIsStamped)
{
    PrivateCups cups;
    if (!cups.SkipReason().isEmpty())
        GTEST_SKIP() << cups.SkipReason().toStdString();
    cups.AddQueue(QStringLiteral("Penztar"));
    cups.SetDefault(QStringLiteral("Penztar"));
    cups.RejectJobs(QStringLiteral("Penztar"));
    StoreAtOnce(QStringLiteral("b"), QStringLiteral("Arubevetel"), QStringLiteral("12345"));

    EXPECT_TRUE(cups.WaitUntilIdle());
    EXPECT_TRUE(cups.Jobs().isEmpty());
    EXPECT_TRUE(PdfFilesUnder(WorkDir).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WorkDir + QStringLiteral("Nyomtatva.txt")));
    const QStringList trace = programs.traceLines();
    ASSERT_EQ(trace.size(), 1) << trace.join(u'\n').toStdString();
    EXPECT_TRUE(trace[0].contains(QStringLiteral("Hiba a nyomtatás közben(1), probálja meg késöbb!"))) << trace[0].toStdString();
    // The voucher itself is stored.
    EXPECT_EQ(db.exec(QStringLiteral("select count(*) from penztar")).trimmed(), u"1");
}

} // namespace
} // namespace karvo::test
