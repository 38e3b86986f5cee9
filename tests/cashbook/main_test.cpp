/*
 * Drives the real main window and its work forms with key presses, menu triggers and button
 * clicks, then checks widgets, message boxes, files and database rows. Two fixtures serve it: one
 * window without a company database, and one started on a test database through its Open().
 * Commands that open a form return only when that form has closed, so a test first posts a timer
 * or modal callback that inspects and closes the form, and then triggers the command. Settings
 * live both in the pnzbeall table and in the global PnzBeall, so tests that change the table
 * directly call LoadPnzBeall() where the window must know.
 */
#include "cashbook/atsz.h"
#include "foundation/formuzeno.h"
#include "cashbook/ujfloppy.h"
#include "cashbook/txtsetup.h"
#include "cashbook/provancs.h"
#include "cashbook/pnapi.h"
#include "cashbook/pjelento.h"
#include "cashbook/nyomtat.h"
#include "cashbook/import.h"
#include "cashbook/companyreport.h"
#include "cashbook/autopartner.h"
#include "cashbook/beallkep.h"
#include "cashbook/bizbe.h"
#include "cashbook/cegvaltas.h"
#include "cashbook/codelists.h"
#include "cashbook/kereses.h"
#include "cashbook/main.h"
#include "cashbook/partnerek.h"

#include "cashbook/penzdb.h"
#include "tests/cashbook/cashbook_testing.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "foundation/curredit.h"
#include "foundation/formuzeno.h"
#include "platform/formprops.h"
#include "platform/help.h"
#include "foundation/sblmdichild.h"
#include "platform/dbgrid.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Types a text as key presses on the main window, one key a character.
void Type(QWidget* window, const QString& keys)
{
    for (const QChar c : keys) {
        // Only ASCII letters and digits have a meaning here: both branches count from the first
        // key of their run, so 'b' becomes 'B' and then Key_A + 1, which is Key_B. The click
        // carries no Shift, so upper and lower case in the text send the same key.
        const int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - u'0') : Qt::Key_A + (c.toUpper().unicode() - u'A');
        QTest::keyClick(window, Qt::Key(key));
    }
}

// A main window of this process: its single-instance guard in a runtime
// folder of its own (and let in by "RESTART" anyway), no company database.
struct MainWindowFixture {
    TempFolder runtime;
    ScriptedDialogs dialogs;
    // Declared last and so destroyed first: the window goes while its scripted dialogs and its
    // runtime folder still exist.
    std::unique_ptr<TfrmMain> window;

    MainWindowFixture()
    {
        // Has to be set before the window is constructed, because the guard takes its place from
        // this variable. It stays set for the process, and both fixtures overwrite it before they
        // make a window.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // A global that outlives a window: left on by an earlier test, it would spoil the tests
        // that expect the service panel hidden at first.
        ServiceMode = false;
        window = std::make_unique<TfrmMain>(QStringList{QStringLiteral("lodrim"), QStringLiteral("RESTART")});
        // Must come before show() and activateWindow(), as the activation they bring about would
        // otherwise be taken for the first one.
        window->FirstActivation = false; // no data module in these tests
        // With an empty company name an activation shows the reminder box, as the caption test
        // below demonstrates; a name keeps these tests free of it.
        PnzBeall.cegnev = QStringLiteral("Teszt Kft.");
        window->show();
        window->activateWindow();
        // A non-fatal check, since GoogleTest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

} // namespace

// Feeds the matcher directly, without a window. The caller owns the buffer between calls, and the
// return value is true at the key that completes the sequence. The table covers upper and lower
// case, repeated keys, a wrong key before and inside the sequence, and a surplus key after it.
TEST(MainWindow, ServiceSequenceCountsARepeatedKeyOnceAndResetsOnAWrongKey)
{
    const QString sequence = QStringLiteral("71BOTREN");
    struct Case {
        const char* typed;
        bool completes;
    };
    const Case cases[] = {
        {"71BOTREN", true},   {"71botren", true},  {"771BBOTTREEN", true}, {"71BOTRE", false},
        {"71XBOTREN", false}, {"7X71BOTREN", true}, {"171BOTREN", true},    {"71BOTRENN", true},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each case, otherwise the unfinished "71BOTRE" would leak into the
        // case after it.
        QString buffer;
        bool completed = false;
        // The call stands left of the "||" so that it runs for each key even after a completion.
        // "71BOTRENN" depends on this: the first N completes, the second N is still fed, and the
        // result stays true.
        for (const QChar ch : QString::fromLatin1(c.typed))
            completed = FeedServiceSequence(buffer, ch, sequence) || completed;
        EXPECT_EQ(completed, c.completes) << c.typed;
    }
    // A wrong key loses what was typed: the rest of the sequence no longer completes it.
    QString buffer;
    // The X breaks off "71BO"; the T, R, E and N after it cannot begin a sequence that starts with
    // 7, so no key of this text may report completion.
    for (const QChar ch : QStringLiteral("71BOXTREN"))
        EXPECT_FALSE(FeedServiceSequence(buffer, ch, sequence));
    // Leaves the matcher free to keep a partial match: what remains must be nothing at all or a
    // proper beginning of the sequence, so that the next key can continue from it.
    EXPECT_TRUE(buffer.isEmpty() || sequence.startsWith(buffer));
}

// The character is what the sequence matcher is fed with. A null character means the key press is
// to be passed over, which is different from a wrong key: that one loses what was typed.
TEST(MainWindow, KeysBecomeWindowsKeyCodesAndBareModifiersAreIgnored)
{
    EXPECT_EQ(ServiceKeyCharacter(Qt::Key_7, Qt::NoModifier), QChar(u'7'));
    EXPECT_EQ(ServiceKeyCharacter(Qt::Key_B, Qt::ShiftModifier), QChar(u'B'));
    // Windows gives the keypad digits codes of their own (0x67 for the keypad 7, 0x37 for the 7
    // above the letters), so a keypad 7 must not pass for the sequence's first key.
    EXPECT_NE(ServiceKeyCharacter(Qt::Key_7, Qt::KeypadModifier), QChar(u'7'));
    // Shift pressed on its own has to vanish, otherwise holding it to type a capital B would break
    // the sequence before the B arrives.
    EXPECT_TRUE(ServiceKeyCharacter(Qt::Key_Shift, Qt::ShiftModifier).isNull());
    EXPECT_TRUE(ServiceKeyCharacter(Qt::Key_Control, Qt::ControlModifier).isNull());
    // A function key does yield a character, so it counts as a key press in its own right and is
    // not passed over like a bare modifier.
    EXPECT_FALSE(ServiceKeyCharacter(Qt::Key_F5, Qt::NoModifier).isNull());
}

// The first argument is the parameter this copy was started with, the second the database chosen
// since then, empty when none was. The result ends with RESTART in each case, which is what lets
// the new copy past the single-instance guard.
TEST(MainWindow, RestartArgumentsCarryTheFirstParameterAndTheChosenDatabase)
{
    struct Case {
        QString first;
        QString chosen;
        QStringList expected;
    };
    // CEGVALTAS is dropped whatever its case or leading blank, so the new copy does not begin with
    // it again. A "DB=" parameter is carried over, and a chosen name replaces the one in it:
    // "db=regi" with "Uj_Ceg" gives "DB=Uj_Ceg". The last row shows that a chosen name alone adds
    // no "DB=" parameter when the first parameter was CEGVALTAS.
    const Case cases[] = {
        {{}, {}, {QStringLiteral("RESTART")}},
        {QStringLiteral("CEGVALTAS"), {}, {QStringLiteral("RESTART")}},
        {QStringLiteral(" cegvaltas"), {}, {QStringLiteral("RESTART")}},
        {QStringLiteral("DB=regi"), {}, {QStringLiteral("DB=regi"), QStringLiteral("RESTART")}},
        {QStringLiteral("db=regi"), QStringLiteral("Uj_Ceg"), {QStringLiteral("DB=Uj_Ceg"), QStringLiteral("RESTART")}},
        {QStringLiteral("CEGVALTAS"), QStringLiteral("Uj_Ceg"), {QStringLiteral("RESTART")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestartArguments(c.first, c.chosen), c.expected) << c.first.toStdString();
}

// Index 0 is the program's own name, so the parameters that count are those at indexes 1 to 4.
TEST(MainWindow, OnlyAnExactRestartAmongTheFirstFourParametersLetsASecondCopyIn)
{
    const QString p = QStringLiteral("lodrim");
    const QString r = QStringLiteral("RESTART");
    const QString x = QStringLiteral("x");
    EXPECT_TRUE(RestartRequested({p, r}));
    EXPECT_TRUE(RestartRequested({p, x, r}));
    // RESTART stands at index 4 here and is the last place accepted; one more "x" in the next
    // check moves it to index 5, where it is ignored.
    EXPECT_TRUE(RestartRequested({p, x, x, x, r}));
    EXPECT_FALSE(RestartRequested({p, x, x, x, x, r}));
    // The comparison is exact, without folding case or trimming blanks, in contrast to the way
    // CEGVALTAS is recognised above.
    EXPECT_FALSE(RestartRequested({p, QStringLiteral("restart")}));
    EXPECT_FALSE(RestartRequested({p, QStringLiteral(" RESTART")}));
    EXPECT_FALSE(RestartRequested({p}));
}

// The check returns the reason for refusal as text, and an empty text means the package is
// accepted. Two things are tested by permission bits: nobody but the owner may write to the file,
// and the owner must be able to execute it.
TEST(MainWindow, AnUpdatePackageOthersCanChangeIsRefused)
{
    TempFolder folder;
    const QString package = folder.file(QStringLiteral("newver"));
    WriteFileBytes(package, "#!/bin/sh\n");
    struct Case {
        mode_t mode;
        bool refused;
    };
    // 0775 fails by the group's write bit, 0757 by the write bit of others, 0722 by both. 0644 and
    // 0600 have neither of those bits, but they lack the owner's execute bit. 0755 passes, since
    // reading and running by others does no harm to the content.
    for (const Case c : {Case{0700, false}, Case{0755, false}, Case{0775, true}, Case{0757, true}, Case{0722, true},
                         Case{0644, true}, Case{0600, true}}) {
        // One file is used for all modes, so a failed chmod must stop the test: the check after it
        // would otherwise judge the mode of the previous case.
        ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), c.mode), 0);
        EXPECT_EQ(!UpdatePackageRefusal(package).isEmpty(), c.refused) << std::oct << c.mode;
    }
    // A file that does not exist gives a reason as well, so the caller needs no separate test for
    // existence.
    EXPECT_FALSE(UpdatePackageRefusal(folder.file(QStringLiteral("missing"))).isEmpty());
}

// The same matcher as above, now reached through key events on the window. The completed sequence
// flips the state: the first run switches service mode on, the next complete one switches it off,
// and the broken one between them changes nothing.
TEST(MainWindow, TheServiceSequenceTogglesTheServicePanel)
{
    MainWindowFixture f;
    TfrmMain& w = *f.window;
    EXPECT_FALSE(w.pnlGodMode->isVisible());
    Type(&w, QStringLiteral("71BOTREN"));
    EXPECT_TRUE(w.pnlGodMode->isVisible());
    EXPECT_TRUE(ServiceMode);
    // A wrong key in the middle: typing on from there does nothing.
    Type(&w, QStringLiteral("71BOXTREN"));
    EXPECT_TRUE(w.pnlGodMode->isVisible());
    // The doubled 7 counts once, and the remains of the broken sequence typed just before must not
    // get in the way of this one.
    Type(&w, QStringLiteral("771BOTREN"));
    EXPECT_FALSE(w.pnlGodMode->isVisible());
    EXPECT_FALSE(ServiceMode);
    // The panel's own button leaves service mode.
    w.SetServiceMode(true);
    w.btnSzervizKilep->click();
    EXPECT_FALSE(w.pnlGodMode->isVisible());
}

// While a work form is open the menu bar keeps two usable entries, and the exit entry turns from
// "&Kilépés" into "&Vissza". Both must be undone when the form ends, without touching service
// mode, which the form only hides.
TEST(MainWindow, AWorkFormLeavesOnlyHelpAndBackAndEscClosesItThenTheProgram)
{
    MainWindowFixture f;
    TfrmMain& w = *f.window;
    w.SetServiceMode(true);
    auto* form = w.OpenMdiChild<TfrmSblMdiChild>();
    // Turns null when the form is destroyed, which lets the test tell a deleted form from one that
    // is merely hidden, without reading a dangling pointer.
    QPointer<TfrmSblMdiChild> alive(form);
    ASSERT_TRUE(w.HasMdiChild());

    for (QAction* item : w.mnuMain->actions()) {
        const bool usable = item == w.smHelp->menuAction() || item == w.smExit;
        EXPECT_EQ(item->isEnabled(), usable) << item->text().toStdString();
    }
    EXPECT_EQ(w.smExit->text(), QStringLiteral("&Vissza"));
    EXPECT_FALSE(w.pnlMain->isVisible());
    EXPECT_FALSE(w.pnlGodMode->isVisible());

    // The service sequence does nothing while a work form is open.
    form->setFocus();
    bool escSent = false;
    // Posted before WaitForMdiChildren(), which blocks until the work form has gone: the keys have
    // to arrive from inside its event loop. Esc is the last of them, because it ends the form and
    // with it the wait.
    QTimer::singleShot(0, [&] {
        Type(form, QStringLiteral("71BOTREN"));
        QTest::keyClick(form, Qt::Key_Escape);
        escSent = true;
    });
    w.WaitForMdiChildren();
    // Shows that the form was ended by the keys above and not by something else before the timer
    // had its turn.
    EXPECT_TRUE(escSent);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.smExit->text(), QStringLiteral("&Kilépés"));
    for (QAction* item : w.mnuMain->actions())
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(w.pnlMain->isVisible());
    // Also proves that the sequence typed into the work form was ignored: had it been counted, it
    // would have toggled service mode off.
    EXPECT_TRUE(w.pnlGodMode->isVisible()); // service mode stayed on

    // Without a work form, Esc on the main window closes the program's window itself.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// One menu entry has two effects depending on the state: with a work form open it closes that form
// and leaves the window, and only when triggered again does it close the window.
TEST(MainWindow, ExitClosesTheWorkFormFirst)
{
    MainWindowFixture f;
    TfrmMain& w = *f.window;
    QPointer<TfrmSblMdiChild> form(w.OpenMdiChild<TfrmSblMdiChild>());
    QTimer::singleShot(0, [&] {
        w.smExit->trigger();
        EXPECT_TRUE(w.isVisible());
    });
    w.WaitForMdiChildren();
    EXPECT_TRUE(form.isNull());
    w.smExit->trigger();
    EXPECT_FALSE(w.isVisible());
}

// Help requests end in a replaceable opener, so the test puts a recorder there and starts no
// browser. The three expected calls, in order, are F1 in the dialog, the dialog's help button, and
// the main window's help entry.
TEST(MainWindow, F1AndTheHelpButtonInADialogOpenItsTopicInTheProgramsHelpPage)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("lodrim.html")), "<html></html>");
    const QString savedProgramDir = ProgramDir;
    // The help page is looked for in the program folder, so this global is pointed at the folder
    // with the test page for the length of the test, and put back at its end.
    ProgramDir = folder.path();
    QList<QUrl> opened;
    // Returning true tells the caller that the page was opened, so the request counts as served.
    SetHelpOpener([&](const QUrl& page, int) {
        opened << page;
        return true;
    });
    {
        MainWindowFixture f;
        // The message form has no help file of its own: the program's serves it.
        TFormUzeno message;
        message.show();
        message.activateWindow();
        // F1 reaches the dialog only when it is the active window, and the topic must be in place
        // too. Sending the key earlier would open nothing or another topic.
        ASSERT_TRUE(WaitFor([&] { return message.isActiveWindow() && HelpContext(&message) == 1; }));
        QTest::keyClick(message.Memo1, Qt::Key_F1);
        message.BtnSugo->click();
        // The main window's own help opens its context too.
        f.window->Sg1->trigger();
    }
    // Has to follow the inner block: the recorder refers to the local list, so it must be gone
    // before that list is, while the window and the dialog may need it until they are destroyed.
    SetHelpOpener({});
    ProgramDir = savedProgramDir;
    // The topic number travels as the fragment of the page's address, so help context 1 gives
    // "lodrim.html#1".
    QUrl topic = QUrl::fromLocalFile(folder.file(QStringLiteral("lodrim.html")));
    topic.setFragment(QStringLiteral("1"));
    // Fatal, as the checks below index the list and would read past its end if a call were
    // missing.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], topic);
    EXPECT_EQ(opened[1], topic);
    EXPECT_EQ(opened[2].fragment(), QStringLiteral("100"));
}

// --- With the company database -------------------------------------------------------

namespace {

class MainWindowWithCompany : public CashbookStart {
protected:
    // Members are destroyed in reverse order, so the window and the sessions it holds end before
    // the database object and the runtime folder.
    TestDatabase database;
    TempFolder runtime;
    std::unique_ptr<TfrmMain> window;

    // Runs before the test body, and so before Open() constructs a window that needs the variable
    // for its guard.
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()); }

    // The program started with "DB=<database>" and let past the guard; the
    // window shown and activated, so the data module is up.
    void Open(const QString& extraIni = {}, const QString& firstParameter = {}, bool staysOpen = true)
    {
        const DbServerAccount& a = TestDbServer();
        WriteMainIni(a.user, a.password, {}, extraIni);
        // An empty first parameter stands for the usual start on this test's database. Tests of
        // other starts pass their own, for example COMMANDFILE, and then the database name has to
        // come from the settings file.
        const QString first =
            firstParameter.isEmpty() ? QStringLiteral("DB=") + database.name() : firstParameter;
        Start(first);
        // A data module still held by the fixture is released first, since the window brings up
        // one of its own when it is activated, the one DataModule() returns.
        module.reset();
        ServiceMode = false;
        // RESTART stands at index 2, within the four parameters that are searched for it.
        window = std::make_unique<TfrmMain>(QStringList{QStringLiteral("lodrim"), first, QStringLiteral("RESTART")});
        window->show();
        window->activateWindow();
        // For starts where the window closes by itself or has no company to open: the checks below
        // would fail there, so the caller waits for its own condition.
        if (!staysOpen)
            return;
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->DataModule() != nullptr; }, 10000));
        // A start that has decided to end would make the later steps meaningless, so the boxes
        // shown until then are printed as the explanation.
        ASSERT_FALSE(window->DataModule()->EndRequested()) << Shown().join(u'\n').toStdString();
        // The company has exactly one settings row. The tests depend on it: their "update
        // pnzbeall" statements have no condition, and their selects expect one line.
        ASSERT_EQ(Count(QStringLiteral("pnzbeall")), QStringLiteral("1")) << Shown().join(u'\n').toStdString();
    }
    // Shown() gives each box as "caption|text", and filter() keeps the entries that contain the
    // reminder, so the result counts how often it has appeared since the test began.
    int Reminders() const { return Shown().filter(kReminder).size(); }
    // The count comes back as text with the client's line end cut off, which is why the callers
    // compare it with "2" and not with a number.
    QString Count(const QString& table) const
    {
        return database.exec(QStringLiteral("select count(*) from ") + table).trimmed();
    }

    static inline const QString kReminder = QStringLiteral(
        "LODRIM házipénztár|Kérem, hogy a Szerviz/Beállitások menüpontban adja meg a cég nevét és az egyéb "
        "beállításokat!");
};

} // namespace

// The caption and the name label are filled at activation, the label from PnzBeall in memory. The
// caption must get the database name once, although activation happens many times.
TEST_F(MainWindowWithCompany, TheCaptionNamesTheDatabaseAndTheStatusLineTheCompany)
{
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LODRIM (") + database.name() + u')');
    EXPECT_EQ(window->lblDatabase->text(), database.name());
    // A new company has no name yet: the reminder, at every activation.
    EXPECT_TRUE(window->LabelCegnev->text().isEmpty());
    EXPECT_EQ(Reminders(), 1);
    // Called directly in place of leaving the window and coming back, which gives one activation,
    // no more and no fewer.
    window->FormActivate();
    EXPECT_EQ(Reminders(), 2);

    // Changes only the table. Without the LoadPnzBeall() after it the window would still see the
    // empty name in memory and show a third reminder.
    database.exec(QStringLiteral("update pnzbeall set cegnev='Próba Bt.'"));
    LoadPnzBeall();
    window->FormActivate();
    EXPECT_EQ(window->LabelCegnev->text(), QStringLiteral("Próba Bt."));
    EXPECT_EQ(Reminders(), 2);
    // The caption grows only at the first activation.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LODRIM (") + database.name() + u')');
}

// A sequence in the settings replaces the built-in one, so the usual keys have to fail. It is
// written "ab12" in the file and matched by the keys A, B, 1, 2, so case in the settings does not
// matter.
TEST_F(MainWindowWithCompany, TheServiceSequenceComesFromTheSettings)
{
    Open(QStringLiteral("[LODRIM]\r\nSZERVIZKOD=ab12\r\n"));
    Type(window.get(), QStringLiteral("71BOTREN"));
    EXPECT_FALSE(window->pnlGodMode->isVisible());
    Type(window.get(), QStringLiteral("AB12"));
    EXPECT_TRUE(window->pnlGodMode->isVisible());
}

// Runs twice in one window, first with the company's own partners and then in suite mode, where
// the partner table has to survive the delete. In both runs the vouchers go, the company name
// stays, and the voucher numbers start again.
TEST_F(MainWindowWithCompany, FullDeleteEmptiesTheTablesKeepsTheSettingsAndReleasesTheLocks)
{
    for (const bool suite : {false, true}) {
        SCOPED_TRACE(suite ? "suite mode" : "own partners");
        // The second pass goes on with the window of the first, which also shows that a full
        // delete leaves the program fit for another.
        if (!window)
            Open();
        SuiteMode = suite;
        // The next numbers (200008, 100004) differ from the first ones (200001, 100001), so a
        // reset can be told from a value left alone. The partner can be inserted again in the
        // second pass because the first pass has deleted it.
        database.exec(QStringLiteral(
            "insert into penztar (bizszam, kibe, osszeg) values ('200007', 'Bevétel', 10), ('100003', 'Kiadás', 5);"
            "insert into partner (PAZON, PNEV1) values ('00000101', 'Szabó');"
            "update pnzbeall set cegnev='Kis Kft', kovbe=200008, kovki=100004, elsobe=200001, elsoki=100001"));
        LoadPnzBeall();

        // No leaves everything.
        dialogs.queue(NoAnswerButton);
        window->Teljestrls1->trigger();
        EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("2"));

        dialogs.queue(YesButton);
        window->Teljestrls1->trigger();
        EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("0"));
        // The one difference between the passes: suite mode leaves the partner, the other mode
        // deletes it.
        EXPECT_EQ(Count(QStringLiteral("partner")), suite ? QStringLiteral("1") : QStringLiteral("0"));
        // The next numbers are taken back to elsobe and elsoki of the same row: 200008 becomes
        // 200001 and 100004 becomes 100001.
        EXPECT_EQ(database.exec(QStringLiteral("select cegnev, kovbe, kovki from pnzbeall")).trimmed(),
                  QStringLiteral("Kis Kft\t200001\t100001"));
        // The copy in memory must follow the table, otherwise the next voucher would be numbered
        // from the old count.
        EXPECT_EQ(PnzBeall.kovbe, 200001);
        EXPECT_EQ(PnzBeall.kovki, 100001);
        // Another connection gets at the tables at once.
        const ClientResult r = RunSqlClient(
            QStringLiteral("set lock_wait_timeout=3; insert into penztar (bizszam) values ('1'); delete from penztar;"
                           "insert into partner (PAZON) values ('2'); delete from partner"),
            database.name());
        // The client's lock wait is cut to three seconds, so a table still locked by the program
        // ends in an error code instead of a long wait. Exit code 0 therefore means that both
        // tables could be written from outside.
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
}

// Each of the five commands must stop at one box and open no form. The commands run one after the
// other, so a command that did open a form would hold up the test at that point.
TEST_F(MainWindowWithCompany, CommandsThatNeedAVoucherWarnOnAnEmptyCashBook)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft'"));
    // Skips the boxes that opening the company has already shown, such as the reminder for the
    // missing name.
    const size_t before = dialogs.shown().size();
    window->Keress1->trigger();
    window->Storn1->trigger();
    window->Nyomtats1->trigger();
    window->Pnztrjelent1->trigger();
    window->bbnDel->click();
    QStringList warnings;
    for (size_t i = before; i < dialogs.shown().size(); ++i)
        warnings << dialogs.shown()[i].caption + u'|' + dialogs.shown()[i].text;
    // Compares the whole list, so the order of the commands above matters, and an additional box
    // fails the test just as a missing one does.
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("FIGYELEM!|Nincs megjeleníthető bizonylat!"),
                                     QStringLiteral("FIGYELEM!|Nincs bizonylat a pénztárban!"),
                                     QStringLiteral("FIGYELEM!|Nincs kinyomtatható bizonylat!"),
                                     QStringLiteral("FIGYELEM!|Nincs nyomtatható bizonylat!"),
                                     QStringLiteral("FIGYELEM!|Nincs bizonylat a pénztárban!")}));
}

// The repair has to give up the table and the session and open both again. The test checks first
// that the reopened table holds the current rows, then that storing a voucher works through the
// new session.
TEST_F(MainWindowWithCompany, TableRepairReadsTheTablesAgainAndAVoucherStoresAfterIt)
{
    Open();
    // Stored by another copy while this one had the tables open.
    database.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, szoveg1, osszeg1, osszeg, storno) "
                                 "values ('200000', '20260101', 'Bevétel', 'másik', 5, 5, 'N')"));
    const size_t before = dialogs.shown().size();
    window->jraszervezs1->trigger();
    // One box: what the repair found, and that it is done.
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_TRUE(dialogs.shown().back().text.endsWith(QStringLiteral("befejeződött.")))
        << dialogs.shown().back().text.toStdString();
    // Reconnecting is part of the repair: the forms use this connection and do not open one
    // themselves.
    EXPECT_TRUE(window->DataModule()->dbLodrim.Connected());
    ASSERT_TRUE(VoucherTable->Active());
    // The row was inserted behind the program's back, so the count of 1 shows that the table was
    // read afresh and not merely reopened with its old rows.
    EXPECT_EQ(VoucherTable->RecordCount(), 1);

    // A voucher stored after the repair goes through the new session.
    database.exec(QStringLiteral("update pnzbeall set ebizszam='N'"));
    LoadPnzBeall();
    TfrmBizbe form;
    form.show();
    // Keeps the OK button from going on to print the voucher.
    form.chbNyomtat->setChecked(false);
    form.StartNew();
    form.cmbTipus->setCurrentIndex(0);
    form.edtSzoveg[0]->setText(QStringLiteral("javítás után"));
    form.ceOsszeg[0]->SetValue(12);
    form.bbnOk->click();
    // No box beyond the repair's own: a refused or failed store would have reported itself here.
    EXPECT_EQ(dialogs.shown().size(), before + 1) << dialogs.shown().back().text.toStdString();
    EXPECT_EQ(database.exec(QStringLiteral("select bizszam, szoveg1, osszeg from penztar order by bizszam")),
              QStringLiteral("200000\tmásik\t5.00\n200001\tjavítás után\t12.00\n"));
    // The new voucher got 200001, and the next number in the settings has moved one past it, so
    // the voucher and the counter were stored together.
    EXPECT_EQ(database.exec(QStringLiteral("select kovbe from pnzbeall")), QStringLiteral("200002\n"));
}

namespace {

// Overwrites the head of a MyISAM index file, as a crash in the middle of a
// write may leave it; the server must have closed the table first.
void DamageIndexFile(const QString& database, const QString& table)
{
    // MyISAM keeps a table's indexes in a .MYI file in the folder named after the database, so the
    // path is built from the server's data folder and the two names.
    QFile index(TestDbDataFolder() + database + u'/' + table + QStringLiteral(".MYI"));
    ASSERT_TRUE(index.open(QIODevice::ReadWrite)) << index.fileName().toStdString();
    // The file was opened for reading and writing without truncation, so only the first 16 bytes
    // change and the rest of the index keeps its content and length.
    ASSERT_EQ(index.write(QByteArray(16, '\0')), 16);
}

} // namespace

// Checks the text alone, without a server. A broken table adds the server's message in brackets
// and changes the closing sentence, so a single failure among several tables cannot be overlooked
// at the end of the report.
TEST(TableRepair, TheReportNamesEachTablesOutcomeAndSaysWhenItIsDone)
{
    using State = TableRepairOutcome::State;
    EXPECT_EQ(TableRepairReport({{QStringLiteral("penztar"), State::Repaired, {}},
                                 {QStringLiteral("partner"), State::Broken, QStringLiteral("Incorrect file format 'partner'")},
                                 {QStringLiteral("pnzbeall"), State::Sound, {}}}),
              QStringLiteral("penztar: kijavítva\npartner: nem sikerült kijavítani (Incorrect file format 'partner')\n"
                             "pnzbeall: ép, nem kellett javítani\nAz adatbázistáblák ellenőrzése, javítása "
                             "befejeződött, de nem minden tábla javult meg."));
}

// Goes through the whole course of a damaged company: a start that cannot open the vouchers, a
// repair offered all the same, the data compared with its state before the damage, and a second
// repair that finds nothing to do.
TEST_F(MainWindowWithCompany, DamagedMyIsamTablesKeepTheRepairWhichMendsThemAndSaysSoTableByTable)
{
    Open();
    // The tables are turned into MyISAM because the damage is done to a .MYI file. The 300
    // partners come from the server's sequence table, with lpad making eight-digit numbers such as
    // 00000001.
    database.exec(QStringLiteral(
        "alter table partner engine=MyISAM; alter table penztar engine=MyISAM;"
        "insert into partner (PAZON, PNEV1, VAROS) select lpad(seq, 8, '0'), concat('Partner ', seq), 'Győr' "
        "from seq_1_to_300;"
        "insert into penztar (bizszam, datum, kibe, osszeg, storno) values ('200001', '20260105', 'Bevétel', 10, 'N')"));
    // Taken while the table is whole: the comparison after the repair then covers the content of
    // the rows, which the row count alone would not.
    const QString partners = database.exec(QStringLiteral("checksum table partner"));
    window.reset(); // its sessions end
    // Makes the server close its table files. With the tables still open, it could go on working
    // from what it holds in memory or write the index head back over the damage.
    database.exec(QStringLiteral("flush tables"));
    DamageIndexFile(database.name(), QStringLiteral("partner"));
    DamageIndexFile(database.name(), QStringLiteral("penztar"));

    // The start cannot open the vouchers: the company is not open, but its
    // repair is on offer.
    Open();
    // The settings table was left undamaged, which is why Open() still passes its own check for
    // one settings row although the company is not open.
    EXPECT_FALSE(window->CompanyOpen());
    EXPECT_FALSE(window->Bizonylat1->menuAction()->isEnabled());
    // The repair must not depend on an open company, as it is the way out of exactly this state.
    EXPECT_TRUE(window->jraszervezs1->isEnabled());
    EXPECT_TRUE(Shown().join(u'\n').contains(QStringLiteral("Szerviz/Újraszervezés"))) << Shown().join(u'\n').toStdString();

    window->jraszervezs1->trigger();
    EXPECT_EQ(Shown().constLast(),
              QStringLiteral("LODRIM házipénztár|penztar: kijavítva\npartner: kijavítva\npnzbeall: ép, nem kellett "
                             "javítani\nAz adatbázistáblák ellenőrzése, javítása befejeződött."));
    EXPECT_EQ(database.exec(QStringLiteral("select count(*) from partner")), QStringLiteral("300\n"));
    // An equal checksum means that the repair rebuilt the index without losing or altering a row.
    EXPECT_EQ(database.exec(QStringLiteral("checksum table partner")), partners);
    // The company opens without a restart.
    EXPECT_TRUE(window->CompanyOpen());
    EXPECT_TRUE(window->Bizonylat1->menuAction()->isEnabled());
    ASSERT_TRUE(VoucherTable && VoucherTable->Active());
    EXPECT_EQ(VoucherTable->RecordCount(), 1);

    // Sound tables: said so, nothing else changes.
    window->jraszervezs1->trigger();
    // Shows that the outcome is reported from the state found at this run: the two tables just
    // repaired now count as sound.
    EXPECT_EQ(Shown().constLast(),
              QStringLiteral("LODRIM házipénztár|penztar: ép, nem kellett javítani\npartner: ép, nem kellett "
                             "javítani\npnzbeall: ép, nem kellett javítani\nAz adatbázistáblák ellenőrzése, javítása "
                             "befejeződött."));
    EXPECT_TRUE(VoucherTable->Active());
}

// Takes one package through the three outcomes in turn: refused for its permissions, declined by
// the operator, and run. The window may close only in the last.
TEST_F(MainWindowWithCompany, TheUpdatePackageRunsOnlyWhenSafeAndConfirmed)
{
    Open();
    const QString package = program.file(QStringLiteral("newver"));
    const QString marker = program.file(QStringLiteral("updated"));
    // The script writes the path it was started by into the marker file. From this the test learns
    // both that it ran and which file was run, the package itself or its copy.
    WriteFileBytes(package, QStringLiteral("#!/bin/sh\necho \"$0\" > '%1'\n").arg(marker).toUtf8());
    const QByteArray path = QFile::encodeName(package);

    // Writable by the group: refused before any question.
    ASSERT_EQ(::chmod(path.constData(), 0775), 0);
    size_t before = dialogs.shown().size();
    window->Programfrissits1->trigger();
    // One box only, the error. A question here would mean that the operator was asked about a
    // package that is refused anyway.
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_EQ(dialogs.shown().back().caption, QStringLiteral("HIBA!"));
    EXPECT_TRUE(dialogs.shown().back().text.contains(package));
    EXPECT_TRUE(window->isVisible());

    // Safe, but the operator says No.
    ASSERT_EQ(::chmod(path.constData(), 0755), 0);
    dialogs.queue(NoAnswerButton);
    window->Programfrissits1->trigger();
    EXPECT_TRUE(dialogs.shown().back().text.contains(package));
    EXPECT_TRUE(window->isVisible());

    // Yes: the copy "_newver" runs and the window closes.
    dialogs.queue(YesButton);
    window->Programfrissits1->trigger();
    EXPECT_FALSE(window->isVisible());
    // The started copy writes its path into the marker: wait for the whole line.
    const QByteArray started = QFile::encodeName(program.file(QStringLiteral("_newver")));
    QByteArray written;
    // The shell creates the marker empty before echo fills it, so the existence of the file is not
    // enough. It is opened and read again at each try until the expected path is in it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(marker);
            written = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            return written == started;
        },
        60000))
        << written.toStdString();
}

// The permissions are in order, so the package gets past the check and the question; it fails only
// when the system looks for the interpreter named in its first line.
TEST_F(MainWindowWithCompany, AnUpdatePackageThatDoesNotStartIsToldAndTheProgramStaysOpen)
{
    Open();
    const QString package = program.file(QStringLiteral("newver"));
    WriteFileBytes(package, "#!/nincs/ilyen/parancsertelmezo\n");
    ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 0700), 0);
    dialogs.queue(YesButton);
    window->Programfrissits1->trigger();
    // The message names "_newver", since the copy is what the program tried to start. The window
    // must stay, as closing it would leave the operator with neither the old program nor the new.
    EXPECT_EQ(Shown().constLast(), QStringLiteral("HIBA!|A frissítő csomag nem indítható el, a program nem frissült: ") +
                                       program.file(QStringLiteral("_newver")));
    EXPECT_TRUE(window->isVisible());
}

// With COMMANDFILE as the first parameter the window works through lodrim.cmd and closes by
// itself. Without that file it stays open as in a usual start.
TEST_F(MainWindowWithCompany, CommandFileStartRunsTheFileAndEndsOnlyWhenTheFileIsThere)
{
    // The first parameter is taken by COMMANDFILE here, so the database is named in the settings
    // file instead of by "DB=".
    const QString dbName = QStringLiteral("DBNAME=") + database.name() + QStringLiteral("\r\n");
    // Blanks around the word and small letters are accepted, in contrast to RESTART, which has to
    // match exactly.
    Open(dbName, QStringLiteral(" commandfile "));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LODRIM (") + database.name() + u')');
    EXPECT_TRUE(window->isVisible()) << "no lodrim.cmd: the program runs on";
    window.reset();

    // An empty file is enough: its presence decides that the program ends, not the work found in
    // it.
    WriteFileBytes(program.file(QStringLiteral("lodrim.cmd")), "");
    Open(dbName, QStringLiteral("COMMANDFILE"), false);
    // A window that is not visible could also be one that has not come up yet, so the wait asks
    // for the data module as well, which exists only after the start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->DataModule() != nullptr && !window->isVisible(); }, 60000));
}

TEST_F(MainWindowWithCompany, ACommandFileThatAnErrorStopsIsRenamedAndTheProgramStaysOpen)
{
    const QString dbName = QStringLiteral("DBNAME=") + database.name() + QStringLiteral("\r\n");
    // The fields are separated by commas and counted from 1: "SZLA" with the database name is the
    // first, the date the third, and "tíz" the eighth, where an amount is expected.
    const QString line = QStringLiteral("SZLA %1,,2004.05.01,A,,,a,tíz,,,0,,,0,10\r\n").arg(database.name());
    WriteFileBytes(program.file(QStringLiteral("lodrim.cmd")), line.toUtf8());
    Open(dbName, QStringLiteral("COMMANDFILE"));
    EXPECT_TRUE(window->isVisible()) << "an import stopped by an error leaves the program open";
    // The compared text stops after the first letter of the rejected value, so the check does not
    // depend on how the accented letter after it is shown.
    EXPECT_TRUE(Shown().join(u'\n').contains(
        QStringLiteral("A parancsfájl 1. sora nem dolgozható fel: a(z) 8. mező (összeg) nem tizedespontos szám: \"t")))
        << Shown().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("lodrim.cmd"))));
    // Renaming takes the file out of the way but keeps it for the operator to look at. Left under
    // its old name, it would be run again at each start with COMMANDFILE.
    EXPECT_TRUE(QFile::exists(program.file(QStringLiteral("lodrim.cm_"))));
    EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("0"));
    window.reset();

    // The next start finds no command file: nothing is imported, the program runs on.
    Open(dbName, QStringLiteral("COMMANDFILE"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("0"));
}

// Provokes a failure in the middle of a full delete and follows it on both kinds of table. InnoDB
// can take back what was done, MyISAM cannot, so there the settings row has to be handled without
// a moment in which it is missing.
TEST_F(MainWindowWithCompany, AFullDeleteIsOneStepAndNeverLeavesTheCompanyWithoutItsSettingsRow)
{
    Open();
    for (const QString engine : {QStringLiteral("InnoDB"), QStringLiteral("MyISAM")}) {
        SCOPED_TRACE(engine.toStdString());
        const bool transactional = engine == u"InnoDB";
        // Empties the vouchers and partners before filling them, so that both passes start from
        // the same rows. The settings row is only updated, and so it is the same row throughout.
        database.exec(QStringLiteral("alter table penztar engine=%1; alter table pnzbeall engine=%1; "
                                     "alter table partner engine=%1; delete from penztar; delete from partner;"
                                     "insert into penztar (bizszam, kibe, osszeg) values ('200007', 'Bevétel', 10), "
                                     "('100003', 'Kiadás', 5);"
                                     "insert into partner (PAZON, PNEV1) values ('00000101', 'Szabó');"
                                     "update pnzbeall set cegnev='Kis Kft', kovbe=200008, kovki=100004, elsobe=200001, "
                                     "elsoki=100001")
                          .arg(engine));
        LoadPnzBeall();
        // No new settings row can be stored.
        database.execAsAdmin(QStringLiteral("create trigger refuse_settings before insert on pnzbeall for each row "
                                     "signal sqlstate '45000' set message_text = 'no'"));
        const size_t before = dialogs.shown().size();
        dialogs.queue(YesButton);
        window->Teljestrls1->trigger();
        // With transactions the refused insert undoes the whole delete. The two boxes are the
        // question and the error, and the numbers in memory keep the old 200008 like the table.
        if (transactional) {
            // Nothing happened, and the box says so once the tables are free.
            EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("2"));
            EXPECT_EQ(Count(QStringLiteral("partner")), QStringLiteral("1"));
            EXPECT_EQ(database.exec(QStringLiteral("select cegnev, kovbe, kovki from pnzbeall")).trimmed(),
                      QStringLiteral("Kis Kft\t200008\t100004"));
            ASSERT_EQ(dialogs.shown().size(), before + 2);
            EXPECT_EQ(Shown().constLast(),
                      QStringLiteral("HIBA!|Nem lehet írni a \"%1: pnzbeall\" táblába. A teljes törlés nem történt "
                                     "meg, minden adat megmaradt.")
                          .arg(database.name()));
            EXPECT_EQ(PnzBeall.kovbe, 200008);
        } else {
            // The one settings row is rewritten in place: no row was needed.
            EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("0"));
            EXPECT_EQ(Count(QStringLiteral("partner")), QStringLiteral("0"));
            EXPECT_EQ(database.exec(QStringLiteral("select cegnev, kovbe, kovki from pnzbeall")).trimmed(),
                      QStringLiteral("Kis Kft\t200001\t100001"));
            EXPECT_EQ(dialogs.shown().size(), before + 1);
            EXPECT_EQ(PnzBeall.kovbe, 200001);
        }
        // Dropping the trigger needs the settings table for itself, so the short lock wait makes a
        // lock left by the program show up as an error here.
        database.execAsAdmin(QStringLiteral("set lock_wait_timeout=3; drop trigger refuse_settings"));
        // Without the trigger the delete goes through, and the tables are free after it.
        dialogs.queue(YesButton);
        // On MyISAM the tables are already empty by now, so this run also covers a full delete
        // with nothing left to delete.
        window->Teljestrls1->trigger();
        EXPECT_EQ(Count(QStringLiteral("penztar")), QStringLiteral("0"));
        EXPECT_EQ(database.exec(QStringLiteral("select cegnev, kovbe, kovki from pnzbeall")).trimmed(),
                  QStringLiteral("Kis Kft\t200001\t100001"));
        const ClientResult r = RunSqlClient(
            QStringLiteral("set lock_wait_timeout=3; insert into penztar (bizszam) values ('1'); delete from penztar"),
            database.name());
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
}

// Concerns the moment of the error box. While a box waits for the operator the tables must not
// stay locked, or other copies of the program would stand still for as long.
TEST_F(MainWindowWithCompany, AFailedSaveAfterFullDeleteIsToldOnceTheTablesAreUnlocked)
{
    Open();
    database.execAsAdmin(QStringLiteral("create trigger refuse_settings before insert on pnzbeall for each row "
                                 "signal sqlstate '45000' set message_text = 'no'"));
    BoxesWithTablesReadable boxes(database.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")},
                                  {YesButton});
    window->Teljestrls1->trigger();
    // The question, answered with Yes, and the error. Fatal, because the next check reads the
    // second entry.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(1).startsWith(
        QStringLiteral("HIBA!|Nem lehet írni a \"%1: pnzbeall\" táblába.").arg(database.name())))
        << boxes.shown().at(1).toStdString();
}

// One form class serves entry, browse, correction and deletion. The test pins down by which mode,
// title and button each command sets it up.
TEST_F(MainWindowWithCompany, VoucherCommandsOpenTheVoucherFormForTheirWork)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft';"
                                 "insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno)"
                                 " values ('200000', '20240105', 'Bevétel', 10, 10, 'N')"));
    LoadPnzBeall();
    VoucherTable->RefreshKeepPosition();

    struct Seen {
        // Starts with a value that none of the commands gives, so a form that was not looked at
        // cannot pass for one with the right mode.
        int mode = -1;
        bool deleteMode = false;
        QString title;
        QString action; // the browse panel's action button when shown
    };
    // Looks at the work form once it is up, then closes it.
    auto seeAndClose = [&](Seen& seen) {
        // The inner step outlives the call that posts it and writes into the caller's record, so
        // that record has to live until the command has returned, as the ones below do.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->mdiArea()->subWindowList().isEmpty(); }, 60000));
            auto* form = window->findChild<TfrmBizbe*>();
            ASSERT_NE(form, nullptr);
            seen.mode = form->Mode;
            seen.deleteMode = form->DeleteMode;
            seen.title = form->lblKerTitle->text();
            // The caption is taken only from a button that is shown, so an empty text stands for
            // "no action offered", which is what the browse must give.
            if (form->bbnKerOk->isVisibleTo(form))
                seen.action = form->bbnKerOk->text();
            // Has to be the last step: closing the form lets the waiting command return, and the
            // form's widgets may be gone after it.
            form->close();
        });
    };

    Seen entry;
    seeAndClose(entry);
    window->Bevitel1->trigger();
    // The modes as the commands set them: 3 for entry, 1 for browse, 2 for correction. Deletion is
    // a browse, again mode 1, with DeleteMode set in addition.
    EXPECT_EQ(entry.mode, 3);

    Seen browse;
    seeAndClose(browse);
    window->Keress1->trigger();
    EXPECT_EQ(browse.mode, 1);
    EXPECT_EQ(browse.title, QStringLiteral("BIZONYLAT BÖNGÉSZÉS"));
    EXPECT_TRUE(browse.action.isEmpty());

    Seen correction;
    seeAndClose(correction);
    window->bbnJav->click();
    EXPECT_EQ(correction.mode, 2);
    EXPECT_EQ(correction.title, QStringLiteral("BIZONYLAT JAVÍTÁS"));

    Seen deletion;
    seeAndClose(deletion);
    window->bbnDel->click();
    EXPECT_EQ(deletion.mode, 1);
    EXPECT_TRUE(deletion.deleteMode);
    EXPECT_EQ(deletion.title, QStringLiteral("BIZONYLAT TÖRLÉS"));
    EXPECT_EQ(deletion.action, QStringLiteral("PgDn &Törlés"));
    // The form is not kept for the next command: once the command has returned, no voucher form is
    // left under the window.
    EXPECT_EQ(window->findChild<TfrmBizbe*>(), nullptr);
}

// A reopen that came while the server was away (a renumbering or a sort
// that failed then) leaves the voucher table closed; the server back, the
// next command works on the vouchers as they are.
TEST_F(MainWindowWithCompany, AVoucherTableAFailureLeftClosedOpensAgainForTheNextCommand)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft';"
                                 "insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno)"
                                 " values ('200000', '20240105', 'Bevétel', 10, 10, 'N')"));
    LoadPnzBeall();
    const qsizetype boxes = Shown().size();
    // Browse and entry need the table in different ways, one to show a stored voucher and the
    // other to add a new one, so each is tried on a table closed just before.
    for (QAction* command : {window->Keress1, window->Bevitel1}) {
        VoucherTable->Close();
        int mode = -1;
        QString number;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->mdiArea()->subWindowList().isEmpty(); }, 60000));
            auto* form = window->findChild<TfrmBizbe*>();
            ASSERT_NE(form, nullptr);
            mode = form->Mode;
            number = form->lblBizszam->text().trimmed();
            form->close();
        });
        command->trigger();
        EXPECT_EQ(mode, command == window->Keress1 ? 1 : 3) << command->text().toStdString();
        // The browse shows the stored voucher.
        if (command == window->Keress1)
            EXPECT_EQ(number, u"200000");
        // The command has opened the table for good, so the commands after it find it ready.
        EXPECT_TRUE(VoucherTable->Active());
    }
    // The reopening goes unnoticed: no box has been added since the count was taken.
    EXPECT_EQ(Shown().mid(boxes), QStringList{});
}

// A browse leaves the shared voucher table in the order it was sorted by. The reversal asks for a
// number, so it has to search by number whatever order it finds, and must not hand the number to a
// search by date.
TEST_F(MainWindowWithCompany, AReversalAsksForTheNumberAlsoAfterABrowseSortedByDate)
{
    Open();
    // In date order the numbers run 200001, 200003, 200000, 200002.
    database.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno) values "
                                 "('200000', '20240103', 'Bevétel', 10, 10, 'N'),"
                                 "('200001', '20240101', 'Bevétel', 10, 10, 'N'),"
                                 "('200002', '20240104', 'Bevétel', 10, 10, 'N'),"
                                 "('200003', '20240102', 'Bevétel', 10, 10, 'N')"));
    VoucherTable->RefreshKeepPosition();
    auto whenForm = [&](std::function<void(TfrmBizbe&)> step) {
        // The step is copied into the timer's function, since whenForm returns before the timer
        // fires and its own parameter is gone by then.
        QTimer::singleShot(0, [&, step] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<TfrmBizbe*>() != nullptr; }, 60000));
            step(*window->findChild<TfrmBizbe*>());
        });
    };
    // A browse sorted by date and closed.
    whenForm([](TfrmBizbe& form) {
        // A click on the header of column 2, sent as a signal, sorts by date; the check after the
        // browse confirms that this order outlives the form.
        form.DBGrid1->horizontalHeader()->sectionClicked(2);
        form.close();
    });
    window->Keress1->trigger();
    ASSERT_EQ(VoucherTable->IndexFields(), QStringLiteral("DATUM"));
    // Puts the table on 200001, the earliest date. The number searched for below, 200002, has the
    // latest one, so a search that did nothing could not show it by chance.
    VoucherTable->First();

    QString label;
    QString column;
    bool found = false;
    QString shown;
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmKeres*>(modal);
        ASSERT_NE(dialog, nullptr);
        label = dialog->lblBizszam->text();
        column = dialog->SearchColumn;
        dialog->edtBizszam->setEditText(QStringLiteral("200002"));
        dialog->bbnKerOk->click();
        // OK closes the dialog only when the voucher is found. Otherwise it is cancelled, as a
        // dialog left open would block the command and the test with it.
        found = !dialog->isVisible();
        if (!found)
            dialog->bbnKerMegse->click();
        // The reversal form (the browse form before it may still await its deletion).
        TfrmBizbe* form = frmBizbe;
        ASSERT_NE(form, nullptr);
        shown = form->lblBizszam->text();
        // Only posted, not called: the form can close after the dialog has returned to the command
        // that opened it.
        QTimer::singleShot(0, form, &QWidget::close);
    });
    window->Storn1->trigger();
    EXPECT_EQ(label, QStringLiteral("BIZSZÁM"));
    EXPECT_EQ(column, QStringLiteral("BIZSZAM"));
    EXPECT_TRUE(found) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(shown, QStringLiteral("200002"));
}

// The program's own copy of the table knows 200000 alone, as 200001 was written after the last
// refresh. The search therefore has to look at the database again before it says that there is no
// such voucher.
TEST_F(MainWindowWithCompany, AReversalFindsAVoucherAnotherCopyStoredAfterTheTableWasRead)
{
    Open();
    database.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno) values "
                                 "('200000', '20240101', 'Bevétel', 10, 10, 'N')"));
    VoucherTable->RefreshKeepPosition();
    // Another copy stores one more meanwhile.
    database.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno) values "
                                 "('200001', '20240102', 'Bevétel', 20, 20, 'N')"));
    bool found = false;
    QString shown;
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmKeres*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->edtBizszam->setEditText(QStringLiteral("200001"));
        dialog->bbnKerOk->click();
        found = !dialog->isVisible();
        if (!found)
            dialog->bbnKerMegse->click();
        ASSERT_NE(frmBizbe, nullptr);
        shown = frmBizbe->lblBizszam->text() + u' ' + frmBizbe->ceOsszesen->text();
        QTimer::singleShot(0, frmBizbe, &QWidget::close);
    });
    window->Storn1->trigger();
    EXPECT_TRUE(found) << Shown().join(u'\n').toStdString();
    // The amount is checked along with the number: the second voucher has 20 and the first 10, so
    // the form has really loaded the found record.
    EXPECT_EQ(shown, QStringLiteral("200001 20.00"));
}

TEST_F(MainWindowWithCompany, ANewInstallationGetsItsCodeListsBeforeTheFirstSettings)
{
    Open();
    // These lists are created in the program folder at the first start. Each has to read back
    // exactly as the built-in default of the same name.
    const QStringList files{kCurrencyListFile, kCountryListFile, kPaymentListFile, kLanguageListFile};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(ProgramDir + file));
        EXPECT_EQ(ReadCodeList(file), DefaultCodeList(file));
    }
    // Ten bytes are two entries of three letters with their line ends, which fixes both the order
    // of the list and the "\r\n" after each entry.
    EXPECT_EQ(ReadFileBytes(ProgramDir + kCurrencyListFile).left(10), QByteArray("ATS\r\nBFR\r\n"));
    // The settings form's currency list is there at once, without a word.
    const size_t before = dialogs.shown().size();
    int currencies = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return window->findChild<TfrmBeallKep*>() != nullptr; }));
        auto* form = window->findChild<TfrmBeallKep*>();
        currencies = form->cmbPenznem->count();
        form->bbnMegse->click();
    });
    window->Belltsok1->trigger();
    // The form reads its currencies from the file just created, so the count must equal the
    // default list, and no box may complain of a missing file.
    EXPECT_EQ(currencies, DefaultCodeList(kCurrencyListFile).size());
    EXPECT_EQ(dialogs.shown().size(), before) << Shown().join(u'\n').toStdString();
    // A list the operator changed stays as it is at the next start.
    WriteFileBytes(ProgramDir + kCurrencyListFile, "HUF\r\n");
    window.reset();
    Open();
    // Defaults fill in only for a file that is not there. Writing them at each start would undo
    // what the operator has changed.
    EXPECT_EQ(ReadFileBytes(ProgramDir + kCurrencyListFile), QByteArray("HUF\r\n"));
}

TEST_F(MainWindowWithCompany, SettingsOpenTheSettingsFormAsAWorkFormAndTheMenuComesBack)
{
    Open();
    WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\n"));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<TfrmBeallKep*>() != nullptr; }, 60000));
        auto* form = window->findChild<TfrmBeallKep*>();
        seen = true;
        EXPECT_EQ(window->smExit->text(), u"&Vissza");
        // Checked while the form is open: the voucher menu is blocked and the exit entry has
        // become the way back, as with other work forms.
        EXPECT_FALSE(window->Bizonylat1->menuAction()->isEnabled());
        form->medCegnev->setText(QStringLiteral("Menü Kft"));
        form->bbnOk->click();
    });
    window->Belltsok1->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(window->smExit->text(), u"&Kilépés");
    EXPECT_TRUE(window->Bizonylat1->menuAction()->isEnabled());
    // The name typed in the form has reached the table and not only the copy in memory.
    EXPECT_EQ(database.exec(QStringLiteral("select cegnev from pnzbeall")).trimmed(), u"Menü Kft");
}

TEST_F(MainWindowWithCompany, TheNameGivenInTheSettingsShowsAtOnceAndTheReminderStaysOffTheSettingsForm)
{
    Open();
    WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\n"));
    // The one reminder from opening the new company. The counts below are measured against it.
    ASSERT_EQ(Reminders(), 1);
    int remindersOverTheForm = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<TfrmBeallKep*>() != nullptr; }, 60000));
        auto* form = window->findChild<TfrmBeallKep*>();
        // The main window active again while the form is open (a box closed).
        window->FormActivate();
        remindersOverTheForm = Reminders() - 1;
        form->medCegnev->setText(QStringLiteral("Új Név Kft."));
        form->bbnOk->click();
    });
    window->Belltsok1->trigger();
    EXPECT_EQ(remindersOverTheForm, 0);
    // The label has to follow the saved name when the form ends, without waiting for another
    // activation from outside.
    EXPECT_EQ(window->LabelCegnev->text(), QStringLiteral("Új Név Kft."));
    EXPECT_TRUE(window->LabelCegnev->isVisible());
    EXPECT_EQ(Reminders(), 1);
}

// The form proposes values directly in the global record, here today's date as the opening date.
// Leaving with Esc must therefore restore the record from the table; otherwise the proposal would
// stay in memory and could be stored by a later save.
TEST_F(MainWindowWithCompany, EscLeavesTheSettingsFormUnsavedAndTheRecordAsTheTableHoldsIt)
{
    Open();
    WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\n"));
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<TfrmBeallKep*>() != nullptr; }, 60000));
        auto* form = window->findChild<TfrmBeallKep*>();
        EXPECT_FALSE(PnzBeall.nyitdatum.trimmed().isEmpty()); // today, proposed in memory
        form->medCegnev->setText(QStringLiteral("Nem mentett"));
        form->medCegnev->setFocus();
        QTest::keyClick(form->medCegnev, Qt::Key_Escape);
    });
    window->Belltsok1->trigger();
    // Esc closes the form alone; the same key must not be passed on to the main window, which it
    // would close.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(PnzBeall.nyitdatum.trimmed().isEmpty());
    EXPECT_EQ(database.exec(QStringLiteral("select trim(cegnev) from pnzbeall")).trimmed(), QString());
}

// The failure comes after the form has been created and the menu has been switched over, so both
// have to be undone, and the voucher table must not be left in the middle of an insert.
TEST_F(MainWindowWithCompany, AWorkFormWhoseStartFailsIsClosedAndTheMenuComesBack)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft'"));
    LoadPnzBeall();
    // The new voucher's balance query cannot run.
    database.exec(QStringLiteral("rename table pnzbeall to pnzbeall_el"));
    const size_t before = dialogs.shown().size();
    window->Bevitel1->trigger();
    // One error box, and the command returns without help from a timer: there is no form left open
    // for anyone to close.
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_EQ(dialogs.shown().back().icon, DialogIcon::Error);
    // Waits because the form may be deleted only in a later turn of the event loop, after the
    // command has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->HasMdiChild() && !window->findChild<TfrmBizbe*>(); }, 60000));
    EXPECT_EQ(window->smExit->text(), QStringLiteral("&Kilépés"));
    for (QAction* item : window->mnuMain->actions())
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(window->pnlMain->isVisible());
    // A table left in the insert state would carry the unfinished voucher into the next command.
    EXPECT_NE(VoucherTable->State(), DataSetState::Insert);
}

TEST_F(MainWindowWithCompany, WithoutACompanyDatabaseTheWindowSaysWhyAndOffersOnlyWhatWorks)
{
    // A name for which the server has no database, so the start goes to the question whether a new
    // company is to be created.
    const ScratchDatabaseName missing;
    dialogs.queue(NoAnswerButton); // no new company
    // The refused creation opens the company chooser; the operator leaves it.
    bool chooserSeen = false;
    // A repeating timer, since the chooser comes up at a moment the test cannot name, inside the
    // event loop of one of the waits. It stops itself at the first sight of the form.
    QTimer leave;
    leave.setInterval(20);
    QObject::connect(&leave, &QTimer::timeout, [&] {
        // The timer starts before Open() has made the window, so the pointer may still be null at
        // the first ticks.
        if (auto* chooser = window ? window->findChild<Tfrmcegvaltas*>() : nullptr) {
            chooserSeen = true;
            leave.stop();
            chooser->bbnKilep->click();
        }
    });
    leave.start();
    Open({}, QStringLiteral("DB=") + missing.name(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DataModule() != nullptr && !window->FirstActivation; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooserSeen; }, 10000));
    // The first box is the question answered with No; the second, checked below, tells why most of
    // the menu is unusable and where to choose a company.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() >= 2; }, 10000)) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Shown().at(1), QStringLiteral("LODRIM házipénztár|A(z) \"%1\" cégadatbázis nincs megnyitva, ezért a "
                                            "bizonylatok, a listák és a karbantartás nem használhatók. Válasszon "
                                            "céget a Szerviz/Cégváltás menüpontban!")
                                 .arg(missing.name()));
    EXPECT_FALSE(window->CompanyOpen());
    // The answer No has to be respected on the server too: no empty database may be left behind.
    EXPECT_FALSE(DatabaseOnServer(missing.name()));

    // Collects what the operator can use, in a fixed order: the menu bar, the visible entries of
    // the service menu, then the buttons. An entry with a menu is listed as "name:menu", and as
    // such entries have an empty name of their own, the result is ":Szervz1".
    auto offered = [&] {
        QStringList usable;
        for (QAction* item : window->mnuMain->actions()) {
            if (!item->isEnabled())
                continue;
            usable << item->objectName() + (item->menu() ? QStringLiteral(":") + item->menu()->objectName() : QString());
        }
        for (QAction* item : window->Szervz1->actions())
            if (item->isEnabled() && item->isVisible())
                usable << item->objectName();
        for (QPushButton* button : {window->bbnJav, window->bbnAtsz, window->bbnDel, window->bbnAdatImport})
            if (button->isEnabled())
                usable << button->objectName();
        return usable;
    };
    const QStringList expected{QStringLiteral(":Szervz1"), QStringLiteral(":smHelp"), QStringLiteral("smExit"),
                               QStringLiteral("Cgvlts1"), QStringLiteral("Programfrissits1")};
    EXPECT_EQ(offered(), expected);
    // No reminder for a company name there is no company for.
    EXPECT_EQ(Reminders(), 0);

    // A work form's end gives back the same menu, not the whole one.
    auto* form = window->OpenMdiChild<TfrmSblMdiChild>();
    QTimer::singleShot(0, form, [form] { form->close(); });
    window->WaitForMdiChildren();
    // The work form switches the menu off and on again. Giving back the full menu here would offer
    // commands that have no database to work on.
    EXPECT_EQ(offered(), expected);
}

TEST_F(MainWindowWithCompany, TheVoucherFormAsACashierSeesIt)
{
    Open();
    QString rows = QStringLiteral("('200000', '20240105', 'Bevétel', 151234.5, 151234.5, 'N'),"
                                  "('100000', '20240106', 'Kiadás', 1234, 1234, 'N')");
    // The number is padded to five digits after the leading 2, so the loop makes 200001 to 200030
    // with an amount of 1 each. They fill the grid beyond its height and add 30 to the balance.
    for (int i = 1; i <= 30; ++i)
        rows += QStringLiteral(",('2%1', '20240107', 'Bevétel', 1, 1, 'N')").arg(i, 5, 10, QChar(u'0'));
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft', nyitosszeg=0;"
                                 "insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno) values ") +
                  rows);
    LoadPnzBeall();
    VoucherTable->RefreshKeepPosition();

    struct Seen {
        QRect title;
        int titleNeeds = 0;
        QString amount;
        int topRowOffset = -1;
        double balance = -1;
        bool balanceShown = false;
    };
    auto seeAndClose = [&](Seen& seen) {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->mdiArea()->subWindowList().isEmpty(); }, 60000));
            auto* form = window->findChild<TfrmBizbe*>();
            ASSERT_NE(form, nullptr);
            seen.title = form->lblKerTitle->geometry();
            seen.titleNeeds = form->lblKerTitle->sizeHint().width();
            DBGrid* grid = form->DBGrid1;
            DataGridModel& model = grid->gridModel();
            // Searches for the row by its number in column 0, so the check does not depend on the
            // order in which the grid shows the vouchers. The amount is in column 4.
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.index(row, 0).data().toString() == u"200000")
                    seen.amount = model.index(row, 4).data().toString();
            // A height that is no whole number of rows, scrolled to the end.
            grid->resize(grid->width(), grid->horizontalHeader()->height() + 5 * grid->rowHeight(0) / 2);
            grid->scrollToBottom();
            // The position of the row found at the top edge of the view. It is 0 when that row is
            // whole and negative when its upper part is hidden.
            seen.topRowOffset = grid->rowViewportPosition(grid->rowAt(0));
            seen.balance = form->CEEgyenleg->Value();
            seen.balanceShown = form->Panel1->isVisibleTo(form);
            form->close();
        });
    };

    Seen browse;
    seeAndClose(browse);
    window->Keress1->trigger();
    // The title is shown whole with the substitute font, where it stood.
    EXPECT_EQ(browse.title.topLeft(), QPoint(8, 4));
    EXPECT_GE(browse.title.width(), browse.titleNeeds);
    EXPECT_GT(browse.title.width(), 120);
    // Amounts as the amount fields show them.
    EXPECT_EQ(browse.amount, QStringLiteral("151 234.50"));
    // Whole rows scroll: the top row is never under the titles.
    EXPECT_EQ(browse.topRowOffset, 0);

    Seen correction;
    seeAndClose(correction);
    window->bbnJav->click();
    EXPECT_TRUE(correction.balanceShown);
    // Income less expense, with an opening amount of 0: 151234.5 - 1234 + 30 gives 150030.5.
    EXPECT_DOUBLE_EQ(correction.balance, 151234.5 - 1234 + 30);
}

// Contrasts two lifetimes. The partner form is made for each use, and its global pointer is null
// once it has closed; the renumbering dialog is created once and only hidden between uses.
TEST_F(MainWindowWithCompany, PartnersOpenAsAWorkFormAndRenumberingAsAKeptDialog)
{
    Open();
    database.exec(QStringLiteral("insert into partner (PAZON, PNEV1) values ('00000100', 'Alfa');"
                                 "insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno)"
                                 " values ('200000', '20240105', 'Bevétel', 10, 10, 'N')"));
    VoucherTable->RefreshKeepPosition();
    int rows = -1;
    QString exitCaption;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return FormPartnerek != nullptr; }, 60000));
        rows = FormPartnerek->Table1->RecordCount();
        exitCaption = window->smExit->text();
        FormPartnerek->btnCancel->click();
    });
    window->Partnerek1->trigger();
    EXPECT_EQ(rows, 1);
    // "&Valtozat" has the letter V meanwhile.
    EXPECT_EQ(exitCaption, QStringLiteral("Vissza"));
    EXPECT_EQ(FormPartnerek, nullptr);

    TfrmAtsz* seen = nullptr;
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, [&] {
            seen = frmAtsz;
            ASSERT_NE(frmAtsz, nullptr);
            frmAtsz->bbnMegse->click();
        });
        window->bbnAtsz->click();
    }
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(frmAtsz, seen) << "created once, kept for the run";
    // Closing does not destroy this dialog, so the test does it itself and does not leave it to
    // the tests that follow.
    delete frmAtsz;
}

// --- Alt letters -----------------------------------------------------------------------

namespace {

// A window as the operator meets it: opened by `command` (which returns when
// it has closed again), looked at once `ready`, then ended by `close`.
struct WindowCase {
    const char* name;
    std::function<void()> command;
    std::function<bool()> ready;
    std::function<void()> close;
};

} // namespace

// A letter shared by two actions only moves the focus between them instead of acting. The test
// opens each window by its command and checks its letters together with those of the main window
// around it.
TEST_F(MainWindowWithCompany, WithinOneWindowEveryAltLetterNamesOneAction)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft';"
                                 "insert into partner (PAZON, PNEV1) values ('00000100', 'Alfa');"
                                 "insert into penztar (bizszam, datum, kibe, osszeg1, osszeg, storno)"
                                 " values ('200000', '20240105', 'Bevétel', 10, 10, 'N')"));
    LoadPnzBeall();
    VoucherTable->RefreshKeepPosition();
    window->SetServiceMode(true);
    EXPECT_EQ(SharedAltLetters(window.get()), QStringList()) << "the main window in service mode";

    TfrmMain& w = *window;
    // The active work form when it is of the kind `Form` and shown.
    auto workForm = [&w]<typename Form>(Form*) {
        return [&w]() -> Form* {
            QMdiSubWindow* sub = w.mdiArea()->activeSubWindow();
            auto* form = sub ? dynamic_cast<Form*>(sub->widget()) : nullptr;
            return form && form->isVisible() ? form : nullptr;
        };
    };
    // The same form class answers to four of the cases, so the mode and the delete flag tell them
    // apart. For the deletion the button's caption is awaited too, because its marked letter
    // belongs to what is checked.
    auto voucherForm = [workForm](int mode, bool deleting = false) {
        return [bizbe = workForm(static_cast<TfrmBizbe*>(nullptr)), mode, deleting] {
            TfrmBizbe* form = bizbe();
            return form && form->Mode == mode && form->DeleteMode == deleting &&
                   (!deleting || form->bbnKerOk->text() == u"PgDn &Törlés");
        };
    };
    auto isOpen = [workForm]<typename Form>(Form* kind) {
        return [found = workForm(kind)] { return found() != nullptr; };
    };
    // Closing the main window while a work form is open ends the form alone, so the window remains
    // for the next case.
    auto closeWorkForm = [&w] { w.close(); };
    const WindowCase cases[] = {
        {"Bevitel", [&] { w.Bevitel1->trigger(); }, voucherForm(3), closeWorkForm},
        {"Keresés", [&] { w.Keress1->trigger(); }, voucherForm(1), closeWorkForm},
        {"Stornó", [&] { w.Storn1->trigger(); }, [] { return frmKeres && frmKeres->isVisible(); },
         [&] {
             // The reversal has two layers. The search dialog is rejected first, and the close is
             // posted so that it comes after the dialog has returned and can reach the voucher
             // form beneath it.
             frmKeres->reject();
             QTimer::singleShot(0, &w, [&w] { w.close(); });
         }},
        {"Javítás", [&] { w.bbnJav->click(); }, voucherForm(2), closeWorkForm},
        {"Törlés", [&] { w.bbnDel->click(); }, voucherForm(1, true), closeWorkForm},
        {"Partnerek", [&] { w.Partnerek1->trigger(); },
         [] { return FormPartnerek && FormPartnerek->isVisible() && FormPartnerek->Table1->RecordCount() == 1; },
         closeWorkForm},
        {"Cégváltás", [&] { w.Cgvlts1->trigger(); }, isOpen(static_cast<Tfrmcegvaltas*>(nullptr)), closeWorkForm},
        {"Beállítások", [&] { w.Belltsok1->trigger(); }, isOpen(static_cast<TfrmBeallKep*>(nullptr)), closeWorkForm},
    };
    WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\n"));
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        QStringList shared;
        QTimer::singleShot(0, [&] {
            // A window that does not appear is noted and the test goes on to the closing step, so
            // that the command still gets the chance to return.
            seen = QTest::qWaitFor(c.ready, 10000);
            shared = SharedAltLetters(window.get());
            // A modal dialog takes the keyboard for itself, so its letters are checked among
            // themselves and not against those of the main window.
            if (QWidget* dialog = QApplication::activeModalWidget())
                shared += SharedAltLetters(dialog);
            c.close();
        });
        c.command();
        EXPECT_TRUE(seen);
        EXPECT_EQ(shared, QStringList());
        // The next command would meet a blocked menu while the old form is still there, so its end
        // is awaited first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->HasMdiChild(); }, 10000));
    }
    // The menu has its letters back.
    EXPECT_EQ(window->smExit->text(), u"&Kilépés");
    EXPECT_EQ(window->smHelp->menuAction()->text(), u"&Segítség");
}

// Three levels are open at once here: the main window, the voucher form and the partner form
// called from it. Each waits in its own event loop, so a repeating timer plays the operator step
// by step.
TEST_F(MainWindowWithCompany, AnAltLetterOfTheWorkFormActsAtTheFirstPress)
{
    Open();
    database.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft';"
                                 "insert into partner (PAZON, PNEV1) values ('00000100', 'Alfa');"));
    LoadPnzBeall();
    // The partner list from the voucher form's F2: one Alt+V makes a variant
    // ("&Valtozat"); the menu's "Vissza" has given up the letter meanwhile.
    bool variant = false;
    QString exitCaption;
    QString exitCaptionAfter;
    int step = 0;
    QElapsedTimer waited;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Step 0 waits until the partner list is shown with its row, sends Alt+V once and starts
        // the clock; the step counter keeps later ticks from sending it again.
        if (step == 0 && FormPartnerek && FormPartnerek->isVisible() && FormPartnerek->Table1->RecordCount() == 1) {
            step = 1;
            exitCaption = window->smExit->text();
            FormPartnerek->DBGrid1->setFocus();
            waited.start();
            // Posted so that this tick of the driver has returned before the key takes effect and
            // whatever it opens begins.
            QTimer::singleShot(0, [] { QTest::keyClick(FormPartnerek->DBGrid1, Qt::Key_V, Qt::AltModifier); });
        } else if (step == 1 && FormPartnerek && FormPartnerek->BtnCancel2->isEnabled()) {
            step = 2;
            variant = true;
            FormPartnerek->BtnCancel2->click();
        } else if (step == 1 && waited.elapsed() > 10000) {
            step = 2; // only the focus moved
        } else if (step == 2 && FormPartnerek && !FormPartnerek->BtnCancel2->isEnabled()) {
            step = 3;
            FormPartnerek->btnCancel->click();
        }
    });
    driver.start(20);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<TfrmBizbe*>() != nullptr; }, 10000));
        auto* voucher = window->findChild<TfrmBizbe*>();
        // Returns when the partner form has closed, so the caption read after it is the one the
        // menu shows with the voucher form alone: there V is free and marked again.
        voucher->spbPartner->click();
        exitCaptionAfter = window->smExit->text();
        voucher->close();
    });
    window->Bevitel1->trigger();
    driver.stop();
    EXPECT_EQ(exitCaption, u"Vissza");
    EXPECT_TRUE(variant);
    EXPECT_EQ(exitCaptionAfter, u"&Vissza");
    // Still the one partner: the variant was cancelled and must not have been stored.
    EXPECT_EQ(database.exec(QStringLiteral("select count(*) from partner")).trimmed(), u"1");
}

TEST_F(MainWindowWithCompany, WithinEachDialogEveryAltLetterNamesOneAction)
{
    Open();
    const struct {
        const char* name;
        // A factory instead of a finished dialog, so that each is created at its turn and
        // destroyed before the next. The local array hides the fixture's scripted dialogs of the
        // same name within this test.
        std::function<std::unique_ptr<QWidget>()> make;
    } dialogs[] = {
        {"search", [] { return std::make_unique<TfrmKeres>(); }},
        {"renumbering", [] { return std::make_unique<TfrmAtsz>(); }},
        {"new partner", [] { return std::make_unique<TfrmAutopartner>(); }},
        {"partner search", [] { return std::make_unique<TfrmPartnerKeres>(); }},
        {"daily balances", [] { return std::make_unique<TFormPnapi>(&CompanyReportContext); }},
        {"voucher print", [] { return std::make_unique<TfrmNyomtat>(&CompanyReportContext); }},
        {"period report", [] { return std::make_unique<TfrmPjelento>(&CompanyReportContext); }},
        {"cash count", [] { return std::make_unique<TfrmProvancs>(&CompanyReportContext); }},
        {"import", [] { return std::make_unique<TfrmImport>(); }},
        {"floppy", [] { return std::make_unique<TFormUjfloppy>(); }},
        {"code list", [] { return std::make_unique<TFormTXTSetup>(); }},
        {"message", [] { return std::make_unique<TFormUzeno>(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog = d.make();
        // Shown without being run as modal, so the call returns at once and no timer is needed to
        // close the dialog.
        dialog->show();
        EXPECT_EQ(SharedAltLetters(dialog.get()), QStringList());
    }
}

// The name holds a semicolon, which is not allowed in a company name. It has to be refused in the
// first box, and the caption, which otherwise gets "(name)" added at the first activation, stays
// bare.
TEST_F(MainWindowWithCompany, ARefusedDatabaseNameStaysOutOfTheCaption)
{
    // The chooser the refusal opens is left at once.
    QTimer leave;
    leave.setInterval(20);
    QObject::connect(&leave, &QTimer::timeout, [&] {
        if (auto* chooser = window ? window->findChild<Tfrmcegvaltas*>() : nullptr) {
            leave.stop();
            chooser->bbnKilep->click();
        }
    });
    leave.start();
    Open({}, QStringLiteral("DB=lodrim;touch_x"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DataModule() != nullptr && !window->FirstActivation; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown().empty(); }, 10000));
    EXPECT_EQ(dialogs.shown().front().text, kInvalidCompanyNameText);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LODRIM"));
}
