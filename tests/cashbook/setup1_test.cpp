/*
 * Drives the style dialog as a user would and checks three places that may differ: the widgets,
 * the StyleSettings in memory and the ini file. SetUp writes the ini and starts the style unit
 * before a test opens the dialog. Ending the unit is what saves, so a test that looks at the file
 * ends the unit first and starts it again for TearDown.
 */
#include "cashbook/setup1.h"
#include "foundation/bigini.h"
#include "foundation/stilus.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// The style dialog over a main settings file of its own; the style unit
// started for it and ended (saving) by the test.
class StyleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(IniPath(), m_ini);
        StilusUnitStart(m_folder.path());
    }
    void TearDown() override
    {
        // A dialog that closed during the test has already cleared this QPointer, and deleting
        // null does nothing. One left open goes before the unit ends.
        delete m_dialog.data();
        StilusUnitEnd();
    }
    QString IniPath() const { return m_folder.file(QStringLiteral("KARVO.INI")); }
    TSetup1& Open()
    {
        m_dialog = new TSetup1;
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog.data()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog->focusWidget() != nullptr; }, 60000));
        return *m_dialog;
    }
    // The colour dialog of `button` answered with `color` (accepted) or
    // cancelled; the button's caption while the dialog was up.
    QString ChooseColour(QPushButton* button, const QColor& color, bool accept)
    {
        QString during;
        // The answer is set up before the click, because the click does not return until the
        // colour dialog is closed. The ASSERT leaves just this lambda, not the test.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            during = button->text();
            dialog->setCurrentColor(color);
            accept ? dialog->accept() : dialog->reject();
        });
        button->click();
        return during;
    }
    // The pointer turns null when the dialog object is destroyed, not when it is hidden. After
    // that a TSetup1 reference from Open() must not be used.
    bool Closed() { return QTest::qWaitFor([&] { return m_dialog.isNull(); }, 60000); }
    QString Stored(const char* key)
    {
        // Ends the unit so that its values reach the file, then reads them through a separate ini
        // object. The default "?" tells a missing key from an empty one.
        StilusUnitEnd();
        TBigIniFile ini(IniPath());
        const QString value = ini.ReadString(QStringLiteral("STILUS"), QString::fromLatin1(key), QStringLiteral("?"));
        StilusUnitStart(m_folder.path());
        return value;
    }

    FormPrepScope m_prep;
    TempFolder m_folder;
    // -2147483637 is 0x8000000B read as a signed 32-bit number: -2147483648 + 11.
    QByteArray m_ini = QByteArrayLiteral("[STILUS]\r\nCR_TAB=2\r\nNormalSzin=-2147483637\r\nABetuSzin=0\r\n");
    QPointer<TSetup1> m_dialog;
};

TEST_F(StyleDialog, AColourChosenAndConfirmedIsShownAtOnceAndWrittenAsItsDecimalValue)
{
    TSetup1& d = Open();
    EXPECT_EQ(d.focusWidget(), d.ButtonNormal);
    const QColor chosen(0x12, 0x34, 0x56);
    // The first character of the caption gives way to a star while the colour dialog is up: here a
    // blank, in "Betű szine" the B.
    EXPECT_EQ(ChooseColour(d.ButtonNormal, chosen, true), u"* Háttér szine");
    EXPECT_EQ(d.ButtonNormal->text(), u"  Háttér szine");
    EXPECT_EQ(d.focusWidget(), d.ButtonNormal);
    // Red is kept in the lowest byte: 0x12, 0x34, 0x56 become 0x563412, which the file holds as
    // decimal 5649426.
    EXPECT_EQ(StyleSettings.NormalColor, 0x563412);
    EXPECT_EQ(d.PanelNormal->palette().color(QPalette::Window), chosen);
    d.BtnOK->click();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Stored("NormalSzin"), u"5649426");
}

TEST_F(StyleDialog, CancelKeepsTheColourInMemoryAndLeavesTheFileAlone)
{
    TSetup1& d = Open();
    const QString before = d.ButtonAblakBetu->text();
    EXPECT_EQ(before, u"Betű szine");
    EXPECT_EQ(ChooseColour(d.ButtonAblakBetu, QColor(255, 0, 0), true), u"*etű szine");
    EXPECT_EQ(d.ButtonAblakBetu->text(), before);
    EXPECT_EQ(d.PanelSeged->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    d.BtnCancel->click();
    ASSERT_TRUE(Closed());
    // Cancel does not roll back the colour; pure red is 0x0000FF because red is the low byte.
    EXPECT_EQ(StyleSettings.WindowTextColor, 0x0000FF);
    // The file is compared after the unit has ended, so a save made at that point would show up as
    // a difference.
    StilusUnitEnd();
    EXPECT_EQ(ReadFileBytes(IniPath()), m_ini);
    StilusUnitStart(m_folder.path());
}

TEST_F(StyleDialog, ACancelledColourDialogChangesNothing)
{
    TSetup1& d = Open();
    ChooseColour(d.ButtonHiba, QColor(0, 255, 0), false);
    EXPECT_EQ(StyleSettings.ErrorColor, static_cast<std::int32_t>(0x8000000B));
    EXPECT_EQ(d.ButtonHiba->text(), u"  Háttér szine");
}

TEST_F(StyleDialog, WithEnterAsTabTheOkCaptionNamesF9AndEnterWalksTheControlsRoundTheTabOrder)
{
    // SetUp has already started the unit with CR_TAB=2, so the new file needs a restart of the
    // unit before the dialog is opened.
    m_ini = QByteArrayLiteral("[STILUS]\r\nCR_TAB=1\r\n");
    WriteFileBytes(IniPath(), m_ini);
    StilusUnitEnd();
    StilusUnitStart(m_folder.path());
    TSetup1& d = Open();
    EXPECT_EQ(d.BtnOK->text(), u" F9 &Rendben");
    EXPECT_TRUE(d.RbNext->isChecked());
    QTest::keyClick(d.ButtonNormal, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.ButtonNormalbetu);
    // Cancel is where the tab order wraps: Enter there goes on to the first button and does not
    // press Cancel.
    d.BtnCancel->setFocus();
    QTest::keyClick(d.BtnCancel, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.ButtonNormal);
    EXPECT_FALSE(m_dialog.isNull());
    // F9 confirms whatever Enter means.
    QTest::keyClick(d.ButtonNormal, Qt::Key_F9);
    EXPECT_TRUE(Closed());
}

TEST_F(StyleDialog, TheEnterChoiceTakesEffectAtOnceAndEnterConfirmsUnderOk)
{
    TSetup1& d = Open();
    EXPECT_TRUE(d.RbOK->isChecked());
    EXPECT_EQ(d.BtnOK->text(), u"&Rendben");
    d.RbNext->click();
    EXPECT_EQ(StyleSettings.CrTab, 1);
    d.RbOK->click();
    EXPECT_EQ(StyleSettings.CrTab, 2);
    d.RbNext->click();
    // Giving the button focus does not check it, so CrTab stays 1 and Enter still moves on.
    d.RbOK->setFocus();
    QTest::keyClick(d.RbOK, Qt::Key_Return); // now Enter moves on, past the radio group
    EXPECT_EQ(QApplication::focusWidget(), d.ButtonNyomtBeall);
    // A click() from code leaves the focus alone, so the next Enter is sent to the printer button,
    // not to RbOK.
    d.RbOK->click();
    // Enter goes where the keyboard is (the printer button): the form sees it
    // first and confirms, whatever control has the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Stored("CR_TAB"), u"2");
}

TEST_F(StyleDialog, F10AndF11StartTheCalculatorAndTheCalendarAndLeaveTheDialogOpen)
{
    struct Case {
        Qt::Key key;
        const char* program; // the first of its list, put on PATH by the test
    };
    TSetup1& d = Open();
    for (const Case c : {Case{Qt::Key_F10, "gnome-calculator"}, Case{Qt::Key_F11, "gnome-calendar"}}) {
        ProgramOnPath onPath(QString::fromLatin1(c.program));
        QTest::keyClick(d.ButtonNormal, c.key);
        onPath.RestorePath();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(onPath.marker()); }, 60000)) << c.program;
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(onPath.marker())).trimmed(), onPath.program());
        EXPECT_FALSE(m_dialog.isNull());
    }
}

} // namespace
} // namespace karvo::test
