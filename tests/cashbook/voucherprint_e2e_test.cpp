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
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTest>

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

TEST(VoucherPrintEndToEnd, StoringWithAzonnalNyomtatPrintsTheVoucherToTheFilePrinter)
{
    TestDatabase db;
    FormPrepScope forms;
    ScriptedDialogs dialogs;
    TempProgramFolder programs;
    CompanyScope company(db.name());
    db.exec(QStringLiteral("update pnzbeall set ebizszam='N', peldany=1, cegnev='Próba Kft.', penznem='HUF'"));
    LoadPnzBeall();
    // The real designer beside the cash book, as an installation has it.
    ASSERT_EQ(::link(QFile::encodeName(programs.lapterv()).constData(),
                     QFile::encodeName(ProgramDir + QStringLiteral("lapterv")).constData()),
              0);
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    programs.setAnswers(QStringList(10, QStringLiteral("ok")));
    EnvironmentScope environment(programs.environment());

    QPointer<TfrmBizbe> form = new TfrmBizbe;
    form->resize(800, 560);
    form->show();
    QApplication::setActiveWindow(form);
    form->StartNew();
    form->chbNyomtat->setChecked(true);
    form->cmbTipus->setFocus();
    QTest::keyClicks(form->cmbTipus, QStringLiteral("b"));
    form->edtSzoveg[0]->setFocus();
    QTest::keyClicks(form->edtSzoveg[0], QStringLiteral("Arubevetel"));
    form->ceOsszeg[0]->setFocus();
    QTest::keyClicks(form->ceOsszeg[0], QStringLiteral("12345"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);

    const QString number = db.exec(QStringLiteral("select bizszam from penztar")).trimmed();
    ASSERT_FALSE(number.isEmpty());
    const QStringList pdfs = PdfFilesUnder(WorkDir);
    ASSERT_EQ(pdfs.size(), 1) << WorkDir.toStdString() << " " << programs.traceLines().join(u'\n').toStdString();
    const QString text = PdfText(pdfs[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tizenkettőezer-háromszáznegyvenöt"))) << text.toStdString();
    EXPECT_TRUE(dialogs.shown().empty());

    // The print dialog is kept for the next voucher, owned by the form's window.
    EXPECT_EQ(VoucherPrintDialog()->parent(), form.data());
    delete form.data();
    EXPECT_EQ(VoucherPrintDialog(), nullptr);
    delete frmKeres;
}

} // namespace
} // namespace karvo::test
