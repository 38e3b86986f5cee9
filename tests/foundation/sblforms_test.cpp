/*
 * Drives the form base classes with real key presses and checks which button, control or shortcut
 * answers. Most tests build a form with the same set of controls, run it modally through ExecWith,
 * send keys from the callback and then compare the modal result with the click counters. A result
 * of -5 means the keys closed nothing. The later tests attach the key hook to plain widgets, MDI
 * children and a main window with a menu bar. Settings and handlers that the hook picks up have to
 * be in place before it is attached.
 */
#include "foundation/atmeretez.h"
#include "foundation/kezstilus.h"
#include "foundation/sbldialog.h"
#include "foundation/sblmdichild.h"
#include "foundation/sblnormal.h"
#include "foundation/stilus.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// An edit that records the keys that reach it.
class KeySpyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Holds only the keys delivered to the edit itself; a key taken earlier by the hook or a
    // shortcut leaves no entry.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Recorded before the base class handles it, so keys the line edit ignores are listed too.
        keys << event->key();
        QLineEdit::keyPressEvent(event);
    }
};

// Puts the same controls on whichever base form is given, so that hooked and unhooked forms can be
// compared under identical conditions. The controls are children of the form, which deletes them.
template <class Base>
class TestForm : public Base {
public:
    KeySpyEdit* edtElso;
    QPlainTextEdit* memMegj;
    QTableView* grdSorok;
    QLineEdit* edtMasodik;
    QPushButton* bbnOk;
    QPushButton* bbnMegsem;
    int okClicks = 0;
    int cancelClicks = 0;

    // The creation order is also the tab order: edtElso, memMegj, grdSorok, edtMasodik and then
    // the two buttons. The Enter-as-Tab test depends on it, and the object names are used for
    // lookups and focus checks.
    TestForm()
    {
        this->setObjectName(QStringLiteral("frmTeszt"));
        edtElso = new KeySpyEdit(this);
        edtElso->setObjectName(QStringLiteral("edtElso"));
        edtElso->setGeometry(8, 8, 120, 21);
        memMegj = new QPlainTextEdit(QStringLiteral("sor"), this);
        memMegj->setObjectName(QStringLiteral("memMegj"));
        memMegj->setGeometry(8, 36, 200, 60);
        // Fifty rows are more than the 150 pixel high grid can show, so a Page Down that reached
        // the grid would visibly move its current row.
        auto* model = new QStandardItemModel(50, 2, this);
        grdSorok = new QTableView(this);
        grdSorok->setObjectName(QStringLiteral("grdSorok"));
        grdSorok->setModel(model);
        grdSorok->setGeometry(8, 100, 300, 150);
        edtMasodik = new QLineEdit(this);
        edtMasodik->setObjectName(QStringLiteral("edtMasodik"));
        edtMasodik->setGeometry(8, 260, 120, 21);
        bbnOk = new QPushButton(QStringLiteral("&Rendben"), this);
        bbnOk->setObjectName(QStringLiteral("bbnOk"));
        bbnOk->setGeometry(8, 300, 75, 25);
        bbnOk->setDefault(true);
        // With auto-default on, a focused button would take over the default role in a dialog;
        // off, bbnOk remains the default wherever the focus is.
        bbnOk->setAutoDefault(false);
        SetButtonModalResult(bbnOk, mrOk);
        // The counter shows that the button was really clicked, which the modal result alone would
        // not prove.
        QObject::connect(bbnOk, &QPushButton::clicked, this, [this] { ++okClicks; });
        bbnMegsem = new QPushButton(QStringLiteral("&Mégsem"), this);
        bbnMegsem->setObjectName(QStringLiteral("bbnMegsem"));
        bbnMegsem->setGeometry(90, 300, 75, 25);
        bbnMegsem->setAutoDefault(false);
        SetCancelButton(bbnMegsem, true);
        SetButtonModalResult(bbnMegsem, mrCancel);
        QObject::connect(bbnMegsem, &QPushButton::clicked, this, [this] { ++cancelClicks; });
    }
};

class NormalForm : public TestForm<TfrmSblNormal> {};

// Calls FormCreate itself once the controls exist; NormalForm needs no such call here.
class DialogForm : public TestForm<TfrmSblDialog> {
public:
    DialogForm() { FormCreate(); }
};

// Shows the form modally; `keys` runs once it is up. The form gets closed
// after a while if the keys did not close it.
template <class Form>
int ExecWith(Form& form, std::function<void(Form&)> keys)
{
    // Has to be arranged before exec(), which blocks until the form closes.
    WhenModal([&form, keys](QWidget*) {
        // Focus changes take effect only in the active window, so the form is activated before the
        // keys are sent.
        QApplication::setActiveWindow(&form);
        keys(form);
        // The form is the timer's context object, so the callback is dropped if the form is
        // destroyed within the 300 ms. A form already closed by a key is no longer visible and
        // keeps its own result.
        QTimer::singleShot(300, &form, [&form] {
            if (form.isVisible())
                form.done(-5);
        });
    });
    return form.exec();
}

} // namespace

struct DefaultKeyCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    int key;
    const char* control; // the control that has the focus
};

class DefaultButtonKeys : public ::testing::TestWithParam<DefaultKeyCase> {};

// Each case presses one key in one control and expects the default button to get it instead of
// that control.
TEST_P(DefaultButtonKeys, PressTheDefaultButtonAndCloseWithItsResult)
{
    FormPrepScope scope;
    NormalForm form;
    const DefaultKeyCase c = GetParam();
    const QString memoBefore = form.memMegj->toPlainText();
    const int result = ExecWith<NormalForm>(form, [&c](NormalForm& f) {
        // Looks the control up by object name; a name in the table that matches no control would
        // give a null pointer here.
        auto* target = f.findChild<QWidget*>(QString::fromLatin1(c.control));
        target->setFocus();
        QTest::keyClick(target, Qt::Key(c.key));
    });
    EXPECT_EQ(result, mrOk);
    // Exactly one click: the key must not be answered both by the hook and by the form's own
    // default button handling.
    EXPECT_EQ(form.okClicks, 1);
    EXPECT_EQ(form.memMegj->toPlainText(), memoBefore);
    // The row is -1 while the grid has no current cell and 0 on its first row; both mean it did
    // not move.
    EXPECT_LE(form.grdSorok->currentIndex().row(), 0); // the grid did not page down
    // Says something only for the cases that focus edtElso; for the memo and the grid the two
    // checks above do the work.
    EXPECT_TRUE(form.edtElso->keys.isEmpty());
}

// The lambda turns the case name into the suffix, as in
// Kezstilus/DefaultButtonKeys.PressTheDefaultButtonAndCloseWithItsResult/F9InEdit.
INSTANTIATE_TEST_SUITE_P(Kezstilus, DefaultButtonKeys,
                         ::testing::Values(DefaultKeyCase{"F9InEdit", Qt::Key_F9, "edtElso"},
                                           DefaultKeyCase{"PageDownInEdit", Qt::Key_PageDown, "edtElso"},
                                           DefaultKeyCase{"PageDownInMemo", Qt::Key_PageDown, "memMegj"},
                                           DefaultKeyCase{"PageDownInGrid", Qt::Key_PageDown, "grdSorok"},
                                           DefaultKeyCase{"F9InMemo", Qt::Key_F9, "memMegj"}),
                         [](const auto& info) { return std::string(info.param.name); });

// F9 is swallowed even when there is nothing to press, so it does not fall through to the focused
// control.
TEST(Kezstilus, F9WithoutAnEnabledDefaultButtonIsConsumed)
{
    FormPrepScope scope;
    NormalForm form;
    form.bbnOk->setEnabled(false);
    const int result = ExecWith<NormalForm>(form, [](NormalForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_F9);
        // The A is a control sample: it proves that the form is still open and that the edit does
        // record keys, so the missing F9 means something.
        QTest::keyClick(f.edtElso, Qt::Key_A);
    });
    EXPECT_EQ(result, -5);
    EXPECT_EQ(form.okClicks, 0);
    EXPECT_EQ(form.edtElso->keys, QList<int>{Qt::Key_A});
}

// The trail notes the focused control after each Return: first from the edit to the memo, then
// from the memo to the grid.
TEST(Kezstilus, EnterWithCrTab1MovesToTheNextControlEvenInAMemo)
{
    FormPrepScope scope;
    StyleSettings.CrTab = 1; // the key hook reads the style settings when it is attached
    NormalForm form;
    QStringList focusTrail;
    const int result = ExecWith<NormalForm>(form, [&focusTrail](NormalForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_Return);
        focusTrail << QApplication::focusWidget()->objectName();
        QTest::keyClick(f.memMegj, Qt::Key_Return);
        focusTrail << QApplication::focusWidget()->objectName();
    });
    EXPECT_EQ(result, -5);
    EXPECT_EQ(focusTrail, (QStringList{QStringLiteral("memMegj"), QStringLiteral("grdSorok")}));
    // Unchanged text shows that the memo did not insert a line break before the focus moved on.
    EXPECT_EQ(form.memMegj->toPlainText(), QStringLiteral("sor"));
    EXPECT_EQ(form.okClicks, 0);
}

// The same key as in the previous test, but with setting 2 it acts as a press of bbnOk and closes
// the form.
TEST(Kezstilus, EnterWithCrTab2PressesTheDefaultButton)
{
    FormPrepScope scope;
    StyleSettings.CrTab = 2;
    NormalForm form;
    const int result = ExecWith<NormalForm>(form, [](NormalForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.okClicks, 1);
}

// Enter on a button that has the keyboard presses that button, as Space
// does; the default button answers Enter only from the other controls.
TEST(Kezstilus, EnterOnAFocusedButtonPressesThatButton)
{
    // The setting 2 is the critical one, since there Enter presses the default button from an
    // edit; 0 shows the same outcome without that rule. The form is built after the setting,
    // inside the loop.
    for (const int crTab : {0, 2}) {
        FormPrepScope scope;
        StyleSettings.CrTab = crTab;
        NormalForm normal;
        EXPECT_EQ(ExecWith<NormalForm>(normal, [](NormalForm& f) {
                      f.bbnMegsem->setFocus();
                      QTest::keyClick(f.bbnMegsem, Qt::Key_Return);
                  }),
                  mrCancel)
            << "CR_TAB " << crTab;
        EXPECT_EQ(normal.cancelClicks, 1);
        EXPECT_EQ(normal.okClicks, 0);
        // The dialog has no key hook, yet must give the same answer.
        DialogForm dialog;
        EXPECT_EQ(ExecWith<DialogForm>(dialog, [](DialogForm& f) {
                      f.bbnMegsem->setFocus();
                      // Key_Enter with the keypad modifier is the Enter of the numeric keypad, a
                      // different key code from the Key_Return used above.
                      QTest::keyClick(f.bbnMegsem, Qt::Key_Enter, Qt::KeypadModifier);
                  }),
                  mrCancel)
            << "CR_TAB " << crTab;
        EXPECT_EQ(dialog.cancelClicks, 1);
        EXPECT_EQ(dialog.okClicks, 0);
    }
}

TEST(Kezstilus, EscapePressesTheCancelButton)
{
    FormPrepScope scope;
    NormalForm form;
    const int result = ExecWith<NormalForm>(form, [](NormalForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_Escape);
    });
    EXPECT_EQ(result, mrCancel);
    // A plain reject of the form would leave this counter at 0, so the 1 shows that Escape went
    // through the button.
    EXPECT_EQ(form.cancelClicks, 1);
}

// The counterpart of the F9 tests above: here the key reaches the edit and the default button
// stays untouched, so only the timeout closes the form.
TEST(Kezstilus, DialogsHaveNoKeyHook)
{
    FormPrepScope scope;
    DialogForm form;
    // The title is expected to be frmSblDialog although the constructor named the object frmTeszt.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("frmSblDialog"));
    const int result = ExecWith<DialogForm>(form, [](DialogForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_F9);
    });
    EXPECT_EQ(result, -5);
    EXPECT_EQ(form.okClicks, 0);
    EXPECT_EQ(form.edtElso->keys, QList<int>{Qt::Key_F9});
}

TEST(Kezstilus, HookChainsThePreviousHandlersAndPutsThemBack)
{
    FormPrepScope scope;
    QList<QPair<int, bool>> previousKeys;
    int previousDestroys = 0;
    // Declared after the list and the counter that its handlers capture by reference, so it is
    // destroyed before them.
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("frmHooked"));
    auto* edit = new QLineEdit(form.get());
    edit->setObjectName(QStringLiteral("edtA"));
    FormEvents* events = FormEvents::Of(form.get());
    // Both handlers are set before InstallKeyHook, which is what makes them the previous ones that
    // the hook has to call and later restore.
    events->onShortCut = [&](FormKey& key) { previousKeys.append({key.key, key.handled}); };
    events->onDestroy = [&](QWidget*) { ++previousDestroys; };
    InstallKeyHook(form.get());
    form->show();
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_F9);
    // The previous handler sees both keys. F9 arrives already marked as handled, so the hook acts
    // first and then passes the key on, even on a form with no default button.
    EXPECT_EQ(previousKeys, (QList<QPair<int, bool>>{{Qt::Key_F5, false}, {Qt::Key_F9, true}}));
    // Fired by hand while the form is still alive, so that the edit can be used afterwards to see
    // what the detached hook left behind.
    FormEvents::FireDestroy(form.get());
    EXPECT_EQ(previousDestroys, 1);
    // The hook is gone: the previous shortcut handler is the form's own again.
    previousKeys.clear();
    QTest::keyClick(edit, Qt::Key_F9);
    // F9 now arrives unhandled, unlike before: nothing ran ahead of the previous handler.
    EXPECT_EQ(previousKeys, (QList<QPair<int, bool>>{{Qt::Key_F9, false}}));
}

// The form is created with new and never deleted here; closing it must free both the form and its
// subwindow. The QPointers turn null when their objects are destroyed, which makes that
// observable.
TEST(SblMdiChild, AClosedWorkFormFreesItself)
{
    FormPrepScope scope;
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    QPointer<TfrmSblMdiChild> child = new TfrmSblMdiChild;
    QPointer<QMdiSubWindow> window = child->ShowInMdiArea(area);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_TRUE(child->close());
    QTest::qWait(20);
    // Delivers the pending deleteLater requests at once, so the checks below do not depend on when
    // an event loop would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // Opening it again makes a new one.
    QPointer<TfrmSblMdiChild> again = new TfrmSblMdiChild;
    again->ShowInMdiArea(area);
    EXPECT_EQ(area->subWindowList().size(), 1);
    // Its key hook works inside the MDI area as well.
    auto* ok = new QPushButton(again);
    ok->setObjectName(QStringLiteral("bbnOk"));
    ok->setDefault(true);
    // A child added to a form that is already visible stays hidden until shown, and a hidden
    // button cannot take the focus.
    ok->show();
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The MDI child is not a top-level window, so the main window is the one to activate.
    QApplication::setActiveWindow(&main);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_F9);
    EXPECT_EQ(clicks, 1);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
}

// Both windows are shown before the main form is registered; the short waits let the window state
// changes and the reactions to them be processed.
TEST(SblNormal, MinimisingOneFormHidesTheOthersAndRestoringBringsThemBack)
{
    FormPrepScope scope;
    QWidget main;
    main.setObjectName(QStringLiteral("frmMainMin"));
    main.show();
    QApplication::setActiveWindow(&main);
    QTest::qWait(10);
    TfrmSblNormal form;
    form.setObjectName(QStringLiteral("frmMin"));
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::qWait(10);
    SetMainForm(&main);
    form.showMinimized();
    QTest::qWait(10);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(form.isMinimized());
    form.showNormal();
    QTest::qWait(10);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(form.isMinimized());
    // main is a local object, so the registration is withdrawn before it goes out of scope. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    SetMainForm(nullptr);
}

// The two actions add different amounts to one counter: 1 for F9 and 10 for F6. The expected 10
// therefore means F6 ran once and F9 not at all; 11 would mean that both shortcuts fired.
TEST(Kezstilus, HookRunsBeforeTheProgramsShortcuts)
{
    FormPrepScope scope;
    NormalForm form;
    int triggered = 0;
    auto* action = new QAction(&form);
    action->setShortcut(QKeySequence(Qt::Key_F9));
    auto* other = new QAction(&form);
    other->setShortcut(QKeySequence(Qt::Key_F6));
    form.addAction(action);
    form.addAction(other);
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    QObject::connect(other, &QAction::triggered, [&triggered] { triggered += 10; });
    const int result = ExecWith<NormalForm>(form, [](NormalForm& f) {
        f.edtElso->setFocus();
        QTest::keyClick(f.edtElso, Qt::Key_F6); // not the hook's: the shortcut runs
        QTest::keyClick(f.edtElso, Qt::Key_F9); // the hook's: the default button, no shortcut
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.okClicks, 1);
    EXPECT_EQ(triggered, 10);
}

// A main window with the key hook (Esc closes it, as the cash book's does)
// and a menu bar: one drop-down and one item of the bar itself.
struct HookedMainWindow {
    QMainWindow window;
    QAction* report = nullptr;
    int reports = 0;
    // Keys that got as far as the window's own handler; keys kept by the menu bar must not appear
    // here.
    QList<int> shortCutKeys;

    HookedMainWindow()
    {
        window.setObjectName(QStringLiteral("frmMainMenu"));
        QMenu* vouchers = window.menuBar()->addMenu(QStringLiteral("&Bizonylat"));
        vouchers->addAction(QStringLiteral("&Bevitel"));
        // An action placed directly on the bar has no drop-down, so Enter on it triggers it at
        // once.
        report = window.menuBar()->addAction(QStringLiteral("Rovancs"));
        QObject::connect(report, &QAction::triggered, [this] { ++reports; });
        auto* centre = new QWidget(&window);
        window.setCentralWidget(centre);
        // Set before InstallKeyHook, so that the hook chains it. It records each key first and
        // then closes the window on Escape, marking that key as handled.
        FormEvents::Of(&window)->onShortCut = [this](FormKey& key) {
            shortCutKeys << key.key;
            if (key.key == Qt::Key_Escape) {
                window.close();
                key.handled = true;
            }
        };
        InstallKeyHook(&window);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // As the forms do first thing in their destructors.
    ~HookedMainWindow() { FormEvents::FireDestroy(&window); }
    // Sends the key to whatever has the focus at that moment, as a keyboard would, so the same
    // call can reach the menu bar or the window's content. A failed ASSERT leaves only this
    // method, not the calling test.
    void key(int key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key));
    }
};

// While the keyboard walks the menu bar its keys are the menu bar's: Esc
// leaves the bar (only the next Esc reaches the window) and Enter chooses the
// item also when Enter moves to the next field.
TEST(Kezstilus, TheMenuBarKeepsItsKeysWhileTheKeyboardWalksIt)
{
    FormPrepScope scope;
    // With this setting Enter would normally move to the next field, so choosing the menu item
    // shows that the hook stands back while the bar has the keyboard.
    StyleSettings.CrTab = 1;
    HookedMainWindow main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    // Alt+B is the mnemonic of the Bizonylat menu and opens its drop-down.
    QTest::keyClick(&main.window, Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    main.shortCutKeys.clear(); // Alt+B was the window's
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); // the drop-down closes
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    // Closing the drop-down leaves the keyboard on the bar, the state that the next two keys rely
    // on.
    ASSERT_EQ(QApplication::focusWidget(), main.window.menuBar());
    main.key(Qt::Key_Right); // to "Rovancs"
    main.key(Qt::Key_Return);
    EXPECT_EQ(main.reports, 1);
    EXPECT_TRUE(main.shortCutKeys.isEmpty());
    // Choosing the item ended the first walk, so the bar is entered again, this time to be left
    // with Escape.
    QTest::keyClick(&main.window, Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    main.shortCutKeys.clear(); // Alt+B was the window's
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    main.key(Qt::Key_Escape); // leaves the menu bar
    EXPECT_TRUE(main.window.isVisible());
    EXPECT_TRUE(main.shortCutKeys.isEmpty());
    main.key(Qt::Key_Escape); // now the window's
    EXPECT_FALSE(main.window.isVisible());
    // The list was last cleared while the drop-down was open, so a single entry proves that only
    // the final Escape of the three reached the window.
    EXPECT_EQ(main.shortCutKeys, QList<int>{Qt::Key_Escape});
}
