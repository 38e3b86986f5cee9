// A button whose caption names a key answers that key, on every form.

#include "platform/formevents.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

using namespace karvo;

namespace {

// A form with an edit at its top.
class EditForm : public QDialog {
public:
    EditForm()
    {
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setGeometry(10, 10, 200, 21);
    }
    // Shown, active, the focus in the edit.
    bool showWithTheEditFocused()
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        edit->setFocus();
        return QApplication::focusWidget() == edit;
    }
    QLineEdit* edit;
};

// A form of its own key handling: F8 is its key, whatever a caption says.
class KeyForm : public EditForm {
public:
    KeyForm()
    {
        setObjectName(QStringLiteral("frmKeys"));
        resize(500, 200);
        int left = 10;
        for (const char* caption : {"PgDn &Rendben", "F7 &Keresés", "Fel &Előző", "Home &Első", "F9 &Rejtett",
                                    "F9 &Tiltott", "F8 &Saját", "F2", "ESC &Mégsem"}) {
            auto* button = new QPushButton(QString::fromUtf8(caption), this);
            button->setObjectName(QString::fromUtf8(caption).remove(u'&'));
            button->setAutoDefault(false);
            button->setGeometry(left, 60, 50, 25);
            left += 52;
            connect(button, &QPushButton::clicked, this, [this, button] { clicked << button->objectName(); });
        }
        findChild<QPushButton*>(QStringLiteral("F9 Rejtett"))->hide();
        findChild<QPushButton*>(QStringLiteral("F9 Tiltott"))->setEnabled(false);
    }
    QStringList clicked;
    int ownF8 = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F8) {
            ++ownF8;
            return;
        }
        EditForm::keyPressEvent(event);
    }
};

struct KeyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* clicked; // "" when no button answers
};

class KeyCaption : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCaption, TheNamedButtonAnswersAKeyTheFocusedControlLeaves)
{
    const KeyCase& c = GetParam();
    KeyForm form;
    ASSERT_TRUE(form.showWithTheEditFocused());

    QTest::keyClick(form.edit, Qt::Key(c.key), c.modifiers);
    // The whole list is compared, so a second click or a click on another button fails too. An
    // empty name must become an empty list, since a list holding one empty string would not be
    // equal to it.
    EXPECT_EQ(form.clicked, c.clicked[0] ? QStringList{QString::fromUtf8(c.clicked)} : QStringList());
    EXPECT_EQ(form.ownF8, c.key == Qt::Key_F8 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCaption,
    ::testing::Values(KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, "PgDn Rendben"},
                      KeyCase{"F7", Qt::Key_F7, Qt::NoModifier, "F7 Keresés"},
                      KeyCase{"UpIsFel", Qt::Key_Up, Qt::NoModifier, "Fel Előző"},
                      // The edit moves its cursor on Home: it uses the key itself.
                      KeyCase{"HomeStaysInTheEdit", Qt::Key_Home, Qt::NoModifier, ""},
                      KeyCase{"HiddenAndDisabledButtonsDoNotAnswer", Qt::Key_F9, Qt::NoModifier, ""},
                      KeyCase{"TheFormsOwnKeyHandlingGoesFirst", Qt::Key_F8, Qt::NoModifier, ""},
                      KeyCase{"ACaptionThatIsOnlyAKeyNamesNone", Qt::Key_F2, Qt::NoModifier, ""},
                      KeyCase{"WithControlNoButtonAnswers", Qt::Key_PageDown, Qt::ControlModifier, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyCaption, EscapeStaysWithTheDialogKeyHandling)
{
    KeyForm form;
    ASSERT_TRUE(form.showWithTheEditFocused());
    // The key goes to the edit, which has no use for it, and from there up to the form.
    QTest::keyClick(form.edit, Qt::Key_Escape);
    // QDialog's own Escape closes the form; the "ESC" caption adds no click.
    EXPECT_TRUE(form.clicked.isEmpty());
    EXPECT_FALSE(form.isVisible());
}

TEST(KeyCaption, AHeldKeyPressesOnce)
{
    KeyForm form;
    ASSERT_TRUE(form.showWithTheEditFocused());
    QTest::keyPress(form.edit, Qt::Key_F7);
    // The last argument marks the event as auto-repeat, which is what a key held down sends after
    // its first press. QTest::keyPress gives the first press, so the button sees press, repeat and
    // release but may click just once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(form.edit, &repeat);
    QTest::keyRelease(form.edit, Qt::Key_F7);
    EXPECT_EQ(form.clicked, QStringList{QStringLiteral("F7 Keresés")});
}


// A form whose "&Javaslat" button writes a proposal into the edit, as the company
// chooser's new-company button does.
class ProposalForm : public EditForm {
public:
    ProposalForm()
    {
        auto* proposal = new QPushButton(QStringLiteral("&Javaslat"), this);
        proposal->setGeometry(10, 40, 60, 25);
        proposal->setAutoDefault(false);
        connect(proposal, &QPushButton::clicked, this, [this] {
            ++proposals;
            edit->setText(QStringLiteral("ajánlat"));
            edit->selectAll();
        });
        for (const char* caption : {"&Alfa", "&Arany"}) {
            auto* twin = new QPushButton(QString::fromUtf8(caption), this);
            twin->setObjectName(QString::fromUtf8(caption).remove(u'&'));
            twin->setGeometry(80 + 70 * int(std::string_view(caption) == "&Arany"), 40, 60, 25);
            twin->setAutoDefault(false);
            connect(twin, &QPushButton::clicked, this, [this] { ++twins; });
        }
        resize(300, 100);
    }
    int proposals = 0;
    int twins = 0;
};

TEST(KeyCaption, AnAltLetterClicksItsButtonBeforeTheKeysTypedAfterIt)
{
    ProposalForm form;
    ASSERT_TRUE(form.showWithTheEditFocused());
    // No event is processed between the keys: they come as typed ahead.
    QTest::keyClick(form.edit, Qt::Key_J, Qt::AltModifier);
    EXPECT_EQ(form.proposals, 1);
    QTest::keyClicks(form.edit, QStringLiteral("kis"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("kis"));
    QTest::qWait(300); // nothing comes later to write over the typed name
    EXPECT_EQ(form.edit->text(), QStringLiteral("kis"));
    EXPECT_EQ(form.proposals, 1);
}

TEST(KeyCaption, AnAltLetterOfTwoButtonsOnlyMovesTheKeyboard)
{
    ProposalForm form;
    ASSERT_TRUE(form.showWithTheEditFocused());
    QTest::keyClick(form.edit, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(form.twins, 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Alfa"));
}

// A radio button or check box named by its Alt letter is chosen and has the
// keyboard, so Tab goes on from it (a push button leaves the keyboard where
// it is).
TEST(KeyCaption, AnAltLetterOfAChoiceChoosesItAndGivesItTheKeyboard)
{
    EditForm form;
    auto* all = new QRadioButton(QStringLiteral("Minden"), &form);
    all->setGeometry(10, 40, 90, 21);
    all->setChecked(true);
    auto* range = new QRadioButton(QStringLiteral("&Oldalak"), &form);
    range->setObjectName(QStringLiteral("RangeRb"));
    range->setGeometry(10, 64, 90, 21);
    auto* print = new QCheckBox(QStringLiteral("&Nyomtat"), &form);
    print->setObjectName(QStringLiteral("chbNyomtat"));
    print->setGeometry(10, 88, 90, 21);
    auto* after = new QLineEdit(&form);
    after->setObjectName(QStringLiteral("FromEdt"));
    after->setGeometry(110, 64, 60, 21);
    QWidget::setTabOrder(range, after);
    ASSERT_TRUE(form.showWithTheEditFocused());
    QTest::keyClick(form.edit, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(range->isChecked());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RangeRb"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("FromEdt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(print->isChecked());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("chbNyomtat"));
}

// A form's key handler that opens and closes a window of its own (a box)
// can leave no control with the keyboard for a moment; the key it handled
// then travels on to the form, which must not take it a second time.
TEST(KeyCaption, AKeyWhoseHandlerTookTheKeyboardAwayIsHandledOnce)
{
    QDialog form;
    form.setObjectName(QStringLiteral("frmUzenet"));
    auto* memo = new QPlainTextEdit(&form);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setGeometry(10, 10, 200, 60);
    // The box, answered by Enter while the handler waits.
    QDialog box;
    auto* answer = new QLineEdit(&box);
    const auto showBox = [&] {
        box.show();
        answer->setFocus();
        QTest::keyClick(answer, Qt::Key_Return);
        box.hide();
        memo->clearFocus();
    };
    FormEvents* events = FormEvents::Of(&form);
    events->keyPreview = true;
    int downs = 0;
    int ups = 0;
    events->onKeyDown = [&](QWidget*, FormKey& key) {
        if (key.key == Qt::Key_F11) {
            ++downs;
            showBox();
        }
    };
    events->onKeyUp = [&](QWidget*, FormKey& key) {
        if (key.key == Qt::Key_F10) {
            ++ups;
            showBox();
        }
    };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_F10);
    EXPECT_EQ(ups, 1);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F11);
    EXPECT_EQ(downs, 1);
}

} // namespace
