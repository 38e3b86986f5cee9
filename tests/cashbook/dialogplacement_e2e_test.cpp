// Where the cash book's dialogs open, read back from a real X server.
//
// How it is checked: the test runs the real lodrim on an Xvfb server of its
// own on which no window manager runs, so nothing moves, places or decorates
// a window; the position the X server reports for a dialog (xwininfo) is the
// position the program itself gave it. The operator's keys are typed with
// xdotool.

#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>

using namespace karvo;
using namespace karvo::test;

namespace {

QPoint CentredOver(const QRect& main, const QRect& dialog)
{
    return {main.x() + (main.width() - dialog.width()) / 2, main.y() + (main.height() - dialog.height()) / 2};
}

class DialogPlacement : public ::testing::Test {
protected:
    Installation inst;
    std::unique_ptr<QProcess> program;
    QString mainWindow;

    // A first run creates the company tables; the second one finds a voucher
    // and the company's name, so no box comes in between.
    void SetUp() override
    {
        ASSERT_FALSE(inst.x.display().isEmpty());
        auto first = inst.start({});
        ASSERT_TRUE(inst.windowShown()) << first->readAll().toStdString() << inst.trace();
        Installation::end(*first);
        inst.database.exec(QStringLiteral(
            "update pnzbeall set cegnev = 'Minta Kft.';"
            "insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, tartalek, storno) "
            "values ('200000', '20261201', 'Bevétel', 'Kovács János', 'Feltöltés', 151234.5, 151234.5, ' 0', 'N');"
            "insert into partner (PAZON, PNEV1) values ('00000100', 'Kovács János'), ('00000200', 'Zala Kft.');"));
        inst.folder.setAnswers({});
        program = inst.start({});
        ASSERT_TRUE(inst.windowShown()) << program->readAll().toStdString() << inst.trace();
        mainWindow = inst.x.windows(inst.title()).value(0);
    }
    void TearDown() override
    {
        if (program)
            Installation::end(*program);
    }

    // The keyboard goes to the main window (nothing gives it the focus back
    // when a window closes on a server without a window manager).
    void Focus(const QString& window) const
    {
        inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    void FocusMain() const { Focus(mainWindow); }
    // Opens the "Bizonylat" menu and types `keys` into it.
    void InVoucherMenu(const QStringList& keys) const
    {
        FocusMain();
        const qsizetype before = inst.x.visibleWindowsOf(program->processId()).size();
        inst.x.keys({QStringLiteral("alt+b")});
        ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(program->processId()).size() > before; }));
        inst.x.keys(keys);
    }
    // The shown window of that title, once it is there.
    QString Shown(const QString& title) const
    {
        QString window;
        WaitFor([&] {
            window = inst.x.windows(title, true).value(0);
            return !window.isEmpty();
        });
        return window;
    }
    void ExpectCentred(const QString& title) const
    {
        const QString dialog = Shown(title);
        ASSERT_FALSE(dialog.isEmpty()) << title.toStdString() << '\n' << inst.trace();
        const QRect main = inst.x.geometry(mainWindow);
        const QRect placed = inst.x.geometry(dialog);
        EXPECT_EQ(placed.topLeft(), CentredOver(main, placed))
            << title.toStdString() << ": main window at " << main.x() << ',' << main.y() << ' ' << main.width()
            << 'x' << main.height() << ", dialog " << placed.width() << 'x' << placed.height();
        // The keys that follow are meant for it.
        EXPECT_TRUE(inst.folder.waitForKeyboardIn(title)) << title.toStdString() << '\n' << inst.trace();
    }
    // A period that starts in an earlier year, typed over the first date
    // once it has the keyboard.
    void TypeYearIntoTheFirstDate() const
    {
        ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("dateEditTol"))) << inst.trace();
        inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("2003.01.01")});
        ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("dateEditTol"),
                                                [](const QString& text) { return text == u"2003.01.01"; }))
            << inst.folder.keyboardState().text.toStdString();
    }
    // The work form of that caption is open (the main window's caption names it).
    bool WorkForm(const QString& caption) const
    {
        return WaitFor([&] {
            return !inst.x
                        .tool(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("\\[") + caption +
                                                                                      QStringLiteral("\\]$")})
                        .isEmpty();
        });
    }
    void Closed(const QString& title) const
    {
        EXPECT_TRUE(WaitFor([&] { return inst.x.windows(title, true).isEmpty(); })) << title.toStdString();
    }
};

TEST_F(DialogPlacement, TheSearchDialogOfTheReversalOpensOverTheMiddleOfTheMainWindow)
{
    InVoucherMenu({QStringLiteral("s")});
    ExpectCentred(QStringLiteral("Keresés"));
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Keresés"));
}

TEST_F(DialogPlacement, ReportDialogsAndTheMessageFormOpenOverTheMiddleOfTheMainWindow)
{
    FocusMain();
    inst.x.keys({QStringLiteral("alt+p")});
    ExpectCentred(QStringLiteral("Pénztárjelentő"));
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Pénztárjelentő"));

    // "Napi átlag" and "Rovancs" have no letter: the arrows reach them.
    InVoucherMenu({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    ExpectCentred(QStringLiteral("Pénztár napi záróegyenleg"));
    // A period that starts in the year before: the message form says so.
    TypeYearIntoTheFirstDate();
    inst.x.keys({QStringLiteral("Return")});
    ExpectCentred(QStringLiteral("Üzenet"));
    inst.x.keys({QStringLiteral("Return")});
    Closed(QStringLiteral("Üzenet"));
    EXPECT_TRUE(inst.folder.traceLines().contains(QStringLiteral("Üzenet | Az Időszak nem nyúlhat át éven! | ok")))
        << inst.trace();
    Focus(Shown(QStringLiteral("Pénztár napi záróegyenleg")));
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Pénztár napi záróegyenleg"));

    InVoucherMenu({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    ExpectCentred(QStringLiteral("Pénztár rovancs"));
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Pénztár rovancs"));
}

TEST_F(DialogPlacement, TheMessageFormTakesItsAnswerFromTheAnswersFile)
{
    // The program reads the answers at its first box, which comes only now.
    inst.folder.setAnswers({QStringLiteral("ok")});
    InVoucherMenu({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    const QString daily = Shown(QStringLiteral("Pénztár napi záróegyenleg"));
    ASSERT_FALSE(daily.isEmpty()) << inst.trace();
    TypeYearIntoTheFirstDate();
    inst.x.keys({QStringLiteral("Return")});
    const QString answered = QStringLiteral("Üzenet | Az Időszak nem nyúlhat át éven! | ok");
    EXPECT_TRUE(WaitFor([&] { return inst.folder.traceLines().contains(answered); })) << inst.trace();
    EXPECT_TRUE(inst.x.windows(QStringLiteral("Üzenet"), true).isEmpty());
    // The dialog goes on as after a shown message.
    EXPECT_EQ(inst.x.windows(QStringLiteral("Pénztár napi záróegyenleg"), true).value(0), daily);
}

TEST_F(DialogPlacement, ThePartnersSearchDialogOpensOverTheMiddleOfTheMainWindow)
{
    FocusMain();
    const qsizetype before = inst.x.visibleWindowsOf(program->processId()).size();
    inst.x.keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(program->processId()).size() > before; }));
    // "Partnerek" has no letter: the seventh item of "Szerviz".
    inst.x.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(WorkForm(QStringLiteral("Partnerek"))) << inst.trace();
    inst.x.keys({QStringLiteral("F7")});
    ExpectCentred(QStringLiteral("Keresés"));
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Keresés"));
}

TEST_F(DialogPlacement, AMessageBoxOpensCentredOverTheWindowItSpeaksFor)
{
    // Browsing the one voucher, "Fel Előző" finds no earlier one.
    InVoucherMenu({QStringLiteral("k")});
    ASSERT_TRUE(WorkForm(QStringLiteral("BIZONYLAT BÖNGÉSZÉS"))) << inst.trace();
    inst.x.keys({QStringLiteral("Up")});
    ExpectCentred(QStringLiteral("FIGYELEM!"));
    inst.x.keys({QStringLiteral("Return")});
    Closed(QStringLiteral("FIGYELEM!"));
}

TEST_F(DialogPlacement, AfterThePrintPreviewTheCashCountHasTheKeyboardAgain)
{
    InVoucherMenu({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    ExpectCentred(QStringLiteral("Pénztár rovancs"));
    inst.x.keys({QStringLiteral("alt+n")});
    const QString preview = QStringLiteral("Report megjelenítő");
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(preview)) << inst.trace();
    inst.x.keys({QStringLiteral("alt+b")});
    EXPECT_TRUE(WaitFor([&] { return inst.x.windows(preview, true).isEmpty(); })) << inst.trace();
    // The designer had the keyboard last; the cash count takes it back at
    // its print button, so the operator's next key closes it.
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("bbnNyomtat")))
        << inst.folder.keyboardState().window.toStdString() << '\n' << inst.trace();
    EXPECT_EQ(inst.folder.keyboardState().window, QStringLiteral("Pénztár rovancs"));
    // The X server sends the keys to it, not merely to what lies under the mouse.
    const QString count = Shown(QStringLiteral("Pénztár rovancs"));
    const auto focused = [&] { return inst.x.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}); };
    EXPECT_TRUE(WaitFor([&] { return focused() == count; })) << focused().toStdString() << " not " << count.toStdString();
    inst.x.keys({QStringLiteral("alt+v")});
    Closed(QStringLiteral("Pénztár rovancs"));
}

TEST_F(DialogPlacement, TheBackupsFileDialogOpensCentredOverTheMainWindowLikeItsBoxes)
{
    FocusMain();
    const qsizetype before = inst.x.visibleWindowsOf(program->processId()).size();
    inst.x.keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(program->processId()).size() > before; }));
    inst.x.keys({QStringLiteral("Down"), QStringLiteral("Return")});
    // The file dialog comes up as the backup dialog opens, over the window
    // that was active then; the screen's middle (Qt's place for it) lets it
    // stick out past the main window's edge.
    const QString files = Shown(QStringLiteral("Mentés"));
    ASSERT_FALSE(files.isEmpty()) << inst.trace();
    const QRect main = inst.x.geometry(mainWindow);
    const QRect placed = inst.x.geometry(files);
    const QPoint centred = CentredOver(main, placed);
    const QPoint expected(std::clamp(centred.x(), 0, 1024 - placed.width()),
                          std::clamp(centred.y(), 0, 768 - placed.height()));
    EXPECT_EQ(placed.topLeft(), expected) << "main window at " << main.x() << ',' << main.y() << ' ' << main.width()
                                          << 'x' << main.height() << ", file dialog " << placed.width() << 'x'
                                          << placed.height();
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(QStringLiteral("Mentés"))) << inst.trace();
    inst.x.keys({QStringLiteral("Escape")});
    Closed(QStringLiteral("Mentés"));
}

} // namespace
