// The real cash book under an X server of its own, driven by the keyboard,
// prints a voucher at once, a period report and a cash count through the
// real designer on a print system of the test's own, and chooses the queue
// in its settings' printer set-up.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/cashbook/printouts_helper.h"
#include "tests/support/privatecups.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace karvo::test {
namespace {

// Queues "Alfa" (the print system's default) and "Beta", and the cash book
// started with every voucher printed at once.
class QueuePrintEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.SkipReason().isEmpty())
            GTEST_SKIP() << cups.SkipReason().toStdString();
        cups.AddQueue(QStringLiteral("Alfa"));
        cups.AddQueue(QStringLiteral("Beta"));
        cups.SetDefault(QStringLiteral("Alfa"));
        app = inst.startPrintingAtOnce();
    }
    void TearDown() override
    {
        if (app)
            Installation::end(*app);
    }
    // Waits for the keyboard at `control`, with `text` when one is given.
    bool keyboardAt(const QString& control, const QString& text = {}) const
    {
        return inst.folder.waitForKeyboard(control, [&](const QString& t) { return text.isEmpty() || t == text; });
    }

    // An income voucher typed on the open voucher form and stored, up to the
    // print panel of its print at once.
    bool storeAVoucherUpToItsPrintPanel() const
    {
        if (!keyboardAt(QStringLiteral("cmbTipus")))
            return false;
        inst.x.keys({QStringLiteral("b"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                     QStringLiteral("t"), QStringLiteral("Tab"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Next")});
        return keyboardAt(QStringLiteral("BtnPrnOK"));
    }
    // `count` jobs have come and the print system holds none still pending.
    bool jobsArrived(int count) const
    {
        return WaitFor([&] { return cups.Jobs().size() == count; }) && cups.WaitUntilIdle();
    }

    PrivateCups cups;
    Installation inst;
    std::unique_ptr<QProcess> app;
};

TEST_F(QueuePrintEndToEnd, AVoucherAPeriodReportAndACashCountGoOnceEachToThePrinterChosenLastAndARefusalIsTold)
{
    const QString mainWindow = inst.x.windows(inst.title()).value(0);
    const auto xFocus = [&] { return inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}); };
    // From an open preview: its panel offers the printer chosen last.
    const auto printFromThePreview = [&] {
        inst.x.keys({QStringLiteral("alt+n")});
        if (!keyboardAt(QStringLiteral("BtnPrnOK")))
            return false;
        inst.x.keys({QStringLiteral("alt+t")});
        if (!keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Beta")))
            return false;
        inst.x.keys({QStringLiteral("alt+n")});
        return true;
    };
    // A voucher at once; Beta chosen on its panel.
    inst.x.keys({QStringLiteral("alt+b")});
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(app->processId()).size() > 1; })) << inst.trace();
    inst.x.keys({QStringLiteral("b")});
    ASSERT_TRUE(storeAVoucherUpToItsPrintPanel()) << inst.trace();
    inst.x.keys({QStringLiteral("alt+t")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Alfa"))) << inst.trace();
    inst.x.keys({QStringLiteral("Down")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Beta"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+n")});
    ASSERT_TRUE(jobsArrived(1)) << inst.trace();
    // The cash book has the keyboard again, on the X server too.
    ASSERT_TRUE(keyboardAt(QStringLiteral("cmbTipus"))) << inst.trace();
    EXPECT_TRUE(WaitFor([&] { return xFocus() == mainWindow; })) << xFocus().toStdString() << inst.trace();

    // The period report, by its Alt letter once the voucher form is closed.
    inst.x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(WaitFor([&] { return inst.folder.keyboardState().control.isEmpty(); })) << inst.trace();
    inst.x.keys({QStringLiteral("alt+p")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Pénztárjelentő"))) << inst.trace();
    EXPECT_EQ(cups.Jobs().size(), 1);
    EXPECT_EQ(cups.Jobs().value(0).queue, u"Beta");
    inst.x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Report megjelenítő"))) << inst.trace();
    ASSERT_TRUE(printFromThePreview()) << inst.trace();
    ASSERT_TRUE(jobsArrived(2)) << inst.trace();
    EXPECT_EQ(cups.Jobs().value(1).queue, u"Beta");
    EXPECT_TRUE(PdfText(cups.Jobs().value(1).file).contains(QStringLiteral("Időszaki pénztárjelentő")));
    // Back in the cash book, the cash count (its menu item has no letter).
    inst.x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(inst.title())) << inst.trace();
    inst.x.keys({QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
                 QStringLiteral("Return")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Pénztár rovancs"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+n")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Report megjelenítő"))) << inst.trace();
    ASSERT_TRUE(printFromThePreview()) << inst.trace();
    ASSERT_TRUE(jobsArrived(3)) << inst.trace();
    EXPECT_EQ(cups.Jobs().value(2).queue, u"Beta");
    EXPECT_TRUE(PdfText(cups.Jobs().value(2).file).contains(QStringLiteral("PÉNZTÁR LELTÁR")));

    // A queue that refuses jobs: the cash count's print is told, not lost.
    cups.RejectJobs(QStringLiteral("Beta"));
    ASSERT_TRUE(printFromThePreview()) << inst.trace();
    EXPECT_TRUE(WaitFor([&] {
        return inst.folder.traceLines().join(u'\n').contains(QStringLiteral("Hiba a nyomtatás közben(1), probálja meg késöbb!"));
    })) << inst.trace();
    EXPECT_TRUE(cups.WaitUntilIdle());
    EXPECT_EQ(cups.Jobs().size(), 3);
}

TEST_F(QueuePrintEndToEnd, ThePrinterChosenInTheSettingsPrinterSetUpTakesTheNextVoucherAlsoAfterAQueueIsAdded)
{
    // The settings ("Beállítások", sixth in "Szerviz"), then Tab on to the
    // printer set-up's button.
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("z"), QStringLiteral("Down"))) << inst.trace();
    inst.x.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Return")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("medCegnev"))) << inst.trace();
    for (int tab = 0; tab < 30 && inst.folder.keyboardState().control != u"BitBtn1"; ++tab) {
        const QString before = inst.folder.keyboardState().control;
        inst.x.keys({QStringLiteral("Tab")});
        ASSERT_TRUE(WaitFor([&] { return inst.folder.keyboardState().control != before; })) << inst.trace();
    }
    ASSERT_EQ(inst.folder.keyboardState().control, u"BitBtn1") << inst.trace();
    inst.x.keys({QStringLiteral("space")});
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Report megjelenítő"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+t")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Alfa"))) << inst.trace();
    inst.x.keys({QStringLiteral("Down")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Beta"))) << inst.trace();
    // "Tárolás" stores it; the settings form has the keyboard again.
    inst.x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(keyboardAt(QStringLiteral("BitBtn1"))) << inst.trace();
    EXPECT_TRUE(cups.Jobs().isEmpty());

    // A queue that sorts first comes in meanwhile.
    cups.AddQueue(QStringLiteral("AAA"));
    inst.x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(WaitFor([&] { return inst.folder.keyboardState().control.isEmpty(); })) << inst.trace();
    ASSERT_TRUE(inst.chooseMenuItem(*app, QStringLiteral("b"), QStringLiteral("b"))) << inst.trace();
    ASSERT_TRUE(storeAVoucherUpToItsPrintPanel()) << inst.trace();
    inst.x.keys({QStringLiteral("alt+t")});
    EXPECT_TRUE(keyboardAt(QStringLiteral("cbPrinters"), QStringLiteral("Beta"))) << inst.trace();
    inst.x.keys({QStringLiteral("alt+n")});
    ASSERT_TRUE(jobsArrived(1)) << inst.trace();
    EXPECT_EQ(cups.Jobs().value(0).queue, u"Beta");
    EXPECT_TRUE(PdfText(cups.Jobs().value(0).file).contains(QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT")));
    ASSERT_TRUE(keyboardAt(QStringLiteral("cmbTipus"))) << inst.trace();
}

} // namespace
} // namespace karvo::test
