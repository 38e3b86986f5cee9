// The real cash book on a server of the test's own that stops under the
// voucher form: typed at by the keyboard alone, a failure shows one box,
// the form and the program still close, and the form works again once the
// server is back.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

const QString kLost = QStringLiteral("Megszakadt a kapcsolat");

class VoucherFormServerLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunSqlClient(QStringLiteral("create database ceg"), {}, m_server.account()).exitCode, 0);
        WriteServerSettings(m_folder, QStringLiteral("ceg"), m_server.account());
        // No answers: every box is a real window, answered by the keyboard.
        m_folder.setAnswers({});
    }

    QString Sql(const QString& statement)
    {
        return RunSqlClient(statement, QStringLiteral("ceg"), m_server.account()).output.trimmed();
    }
    std::unique_ptr<QProcess> Start() { return StartOnDisplay(m_x, m_folder, {}); }
    std::string Trace(QProcess& process)
    {
        const TempProgramFolder::KeyboardState state = m_folder.keyboardState();
        return (m_folder.traceLines().join(u'\n') + QStringLiteral("\nkeyboard: ") + state.control + QStringLiteral(" in ") +
                state.window + QStringLiteral("\noutput: ") + QString::fromUtf8(process.readAll()))
            .toStdString();
    }
    // Boxes closed so far that told of the lost connection.
    qsizetype LostBoxes() const { return m_folder.traceLines().filter(kLost).size(); }
    bool KeyboardInWindow(const QString& caption)
    {
        return WaitFor([&] {
            const TempProgramFolder::KeyboardState state = m_folder.keyboardState();
            return state.window == caption;
        });
    }
    // The keyboard has left the windows the program had before: a box is up.
    bool KeyboardInABox()
    {
        return WaitFor([&] {
            const TempProgramFolder::KeyboardState state = m_folder.keyboardState();
            return !state.window.isEmpty() && state.window != kForm && state.window != kMain;
        });
    }

    const QString kMain = QStringLiteral("LODRIM (ceg)");
    const QString kForm = kMain + QStringLiteral(" – [Bizonylat bevitel]");
    PrivateDbServer m_server;
    TempProgramFolder m_folder;
    XServer m_x;
};

TEST_F(VoucherFormServerLoss, AFailureShowsOneBoxAndTheFormAndTheProgramStillClose)
{
    // The first start makes the company; the second has its name.
    auto app = Start();
    ASSERT_TRUE(WaitFor([&] { return Sql(QStringLiteral("select count(*) from pnzbeall")) == u"1"; })) << Trace(*app);
    Installation::end(*app);
    Sql(QStringLiteral("update pnzbeall set cegnev='Proba Kft'"));
    app = Start();
    ASSERT_TRUE(WaitFor([&] { return !m_x.windows(kMain, true).isEmpty(); })) << Trace(*app);
    const qsizetype windows = m_x.visibleWindowsOf(app->processId()).size();
    m_x.keys({QStringLiteral("alt+b")});
    ASSERT_TRUE(WaitFor([&] { return m_x.visibleWindowsOf(app->processId()).size() > windows; })) << Trace(*app);
    m_x.keys({QStringLiteral("b")});
    ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("cmbTipus"))) << Trace(*app);
    // Kind, date, partner: the cursor stands past the partner field.
    m_x.keys({QStringLiteral("b"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("edtSzoveg1"))) << Trace(*app);

    m_x.keys({QStringLiteral("shift+Tab")});
    ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("edtBizszam1"))) << Trace(*app);

    ASSERT_TRUE(m_server.Stop());
    // Back to the partner field, whose list comes from the server.
    m_x.keys({QStringLiteral("shift+Tab")});
    ASSERT_TRUE(KeyboardInABox()) << Trace(*app);
    m_x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(KeyboardInWindow(kForm)) << Trace(*app);
    EXPECT_EQ(LostBoxes(), 1) << Trace(*app);
    // What the cashier reads is Hungarian to its end, naming the server tried.
    EXPECT_EQ(m_folder.traceLines().filter(kLost).value(0),
              QStringLiteral("LODRIM házipénztár | MySQL Error Megszakadt a kapcsolat az adatbázis-kiszolgálóval, és az "
                             "újrakapcsolódás sem sikerült: Az adatbázis-kiszolgáló (%1, port %2) nem érhető el: nem "
                             "fut, vagy nem ezen a címen figyel. | ok")
                  .arg(m_server.account().host)
                  .arg(m_server.account().port))
        << Trace(*app);
    const QString at = m_folder.keyboardState().control;
    EXPECT_TRUE(at == u"edtPartner" || at == u"edtBizszam1") << Trace(*app);

    // The server back: the voucher typed is stored, with no box in between
    // (a box come back would take the keys).
    ASSERT_TRUE(m_server.Start());
    if (at == u"edtPartner") {
        m_x.keys({QStringLiteral("Tab")});
        ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("edtBizszam1"))) << Trace(*app);
    }
    m_x.keys({QStringLiteral("Tab")});
    ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("edtSzoveg1"))) << Trace(*app);
    m_x.keys({QStringLiteral("v"), QStringLiteral("Tab"), QStringLiteral("5"), QStringLiteral("Next")});
    ASSERT_TRUE(WaitFor([&] { return Sql(QStringLiteral("select trim(szoveg1), osszeg from penztar")) == u"v\t5.00"; }))
        << Trace(*app);
    ASSERT_TRUE(m_folder.waitForKeyboard(QStringLiteral("cmbTipus"))) << Trace(*app);
    EXPECT_EQ(LostBoxes(), 1) << Trace(*app);

    // Down again: the form and then the program close by the keyboard.
    ASSERT_TRUE(m_server.Stop());
    const qsizetype before = m_folder.traceLines().size();
    m_x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(WaitFor([&] { return m_folder.keyboardState().window != kForm; })) << Trace(*app);
    m_x.keys({QStringLiteral("alt+k")});
    ASSERT_TRUE(app->waitForFinished(60000)) << Trace(*app);
    EXPECT_EQ(m_folder.traceLines().size(), before) << Trace(*app);
    Installation::end(*app);
}

} // namespace
} // namespace karvo::test
