// The real cash book typed at by the keyboard alone: more than a hundred
// vouchers of alternating kinds in one session, each printed at once, then
// the first one looked up for a reversal.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// xdotool key names typing `text`.
QStringList Typing(const QString& text)
{
    QStringList keys;
    for (const QChar c : text)
        keys << (c == u' ' ? QStringLiteral("space") : QString(c));
    return keys;
}

// Types `number` into the reversal's search dialog, which has the keyboard,
// and asks for the reversal of the voucher found: whether the question came.
bool SearchAndAskForTheReversal(const Installation& inst, const QString& number)
{
    QStringList search = Typing(number);
    search << QStringLiteral("Return");
    inst.x.keys(search);
    if (!WaitFor([&] { return inst.x.windows(QStringLiteral("Keresés"), true).isEmpty(); }))
        return false;
    inst.x.keys({QStringLiteral("Next")});
    return WaitFor([&] { return inst.folder.traceLines().join(u'\n').contains(QStringLiteral("stornírozza")); });
}

TEST(VoucherStoreEndToEnd, VouchersTypedInOneSessionKeepTheirNumbersPrintoutsAndAreFoundForAReversal)
{
    Installation inst;
    // A designer that keeps each data file it is given, in the order of the prints.
    const QString printed = inst.folder.file(QStringLiteral("printed/"));
    QDir().mkpath(printed);
    const QString designer = inst.folder.lapterv();
    QFile::remove(designer);
    WriteFileBytes(designer, QStringLiteral("#!/bin/sh\nn=$(ls %1 | wc -l)\ncp \"$1\" %1/$(printf %03d $((n+1))).xml\n")
                                 .arg(printed)
                                 .toUtf8());
    QFile::setPermissions(designer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    inst.folder.setAnswers({QStringLiteral("no")}); // the reversal question
    auto sql = [&](const QString& statement) { return inst.sql(statement); };
    auto app = inst.startPrintingAtOnce();
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto shown = [&](const QString& title) {
        return WaitFor([&] {
            return !inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), title})
                        .trimmed()
                        .isEmpty();
        });
    };
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("b"), QStringLiteral("b"))) << inst.trace();
    ASSERT_TRUE(shown(QStringLiteral("\\[Bizonylat bevitel\\]"))) << inst.trace();

    constexpr int kVouchers = 101;
    for (int i = 1; i <= kVouchers; ++i) {
        const bool income = i % 2 == 1;
        // Each voucher is typed once the form stands on a new one, at its kind.
        ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("cmbTipus"))) << "voucher " << i << inst.trace();
        // Kind, date, partner, external number, text, amount, PgDn.
        QStringList keys{income ? QStringLiteral("b") : QStringLiteral("k"), QStringLiteral("Tab"),
                         QStringLiteral("Tab"), QStringLiteral("Tab")};
        keys << Typing(QStringLiteral("tetel %1").arg(i)) << QStringLiteral("Tab")
             << Typing(income ? QStringLiteral("1000") : QStringLiteral("1")) << QStringLiteral("Next");
        inst.x.keys(keys);
        ASSERT_TRUE(WaitFor([&] {
            return sql(QStringLiteral("select count(*) from penztar")) == QString::number(i)
                   && QDir(printed).entryList(QDir::Files).size() == i;
        })) << "voucher " << i << inst.trace();
    }
    // Every voucher under its own number, the next numbers right after them.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from penztar where trim(szoveg1) = concat('tetel ', "
                                 "if(kibe='Bevétel', (bizszam - 200000) * 2 + 1, (bizszam - 100000) * 2 + 2))")),
              QString::number(kVouchers));
    EXPECT_EQ(sql(QStringLiteral("select kovbe, kovki from pnzbeall")), QStringLiteral("200051\t100050"));
    // The hundredth printout is the hundredth voucher's, the expense 100049.
    const QString hundredth = QString::fromLatin1(ReadFileBytes(printed + QStringLiteral("100.xml")));
    EXPECT_TRUE(hundredth.contains(QStringLiteral("100049"))) << hundredth.toStdString();
    EXPECT_TRUE(hundredth.contains(QStringLiteral("tetel 100"))) << hundredth.toStdString();
    EXPECT_FALSE(hundredth.contains(QStringLiteral("200049"))) << hundredth.toStdString();

    // Stornó: the first voucher found by its number in the same session.
    inst.x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("b"), QStringLiteral("s"))) << inst.trace();
    ASSERT_TRUE(WaitFor([&] { return !inst.x.windows(QStringLiteral("Keresés"), true).isEmpty(); })) << inst.trace();
    // The number is typed once the dialog has the keyboard.
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Keresés"))) << inst.trace();
    ASSERT_TRUE(SearchAndAskForTheReversal(inst, QStringLiteral("200000"))) << inst.trace();
    EXPECT_TRUE(inst.folder.traceLines().join(u'\n').contains(
        QStringLiteral("Biztos hogy stornírozza a \"200000\" számú bizonylatot?")))
        << inst.trace();
    EXPECT_EQ(sql(QStringLiteral("select count(*) from penztar")), QString::number(kVouchers));
    Installation::end(*app);
}

TEST(VoucherStoreEndToEnd, TheReversalFindsAVoucherAnotherStationStoredWhileItsSearchWasUp)
{
    Installation inst;
    inst.makeCompany();
    ASSERT_FALSE(::testing::Test::HasFailure());
    inst.sql(QStringLiteral("update pnzbeall set cegnev='Proba Kft'"));
    const QString voucher = QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, "
                                           "tartalek, storno) values ('%1', '20270103', 'Bevétel', 'Más állomás', "
                                           "'tétel', 5, 5, ' 0', 'N')");
    inst.sql(voucher.arg(QStringLiteral("200000")));
    inst.folder.setAnswers({QStringLiteral("no")}); // the reversal question
    const qsizetype before = inst.folder.traceLines().size(); // the first start's
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("b"), QStringLiteral("s"))) << inst.trace();
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Keresés"))) << inst.trace();
    // Another station stores the next voucher while the number is being typed.
    inst.sql(voucher.arg(QStringLiteral("200001")));
    ASSERT_TRUE(SearchAndAskForTheReversal(inst, QStringLiteral("200001"))) << inst.trace();
    EXPECT_EQ(inst.folder.traceLines().mid(before).join(u'\n').toStdString(),
              "FIGYELEM! | Biztos hogy stornírozza a \"200001\" számú bizonylatot? | no");
    Installation::end(*app);
}

} // namespace
} // namespace karvo::test
