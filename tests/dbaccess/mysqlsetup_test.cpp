/*
 * Drives the MySQL set-up dialogs, the advice form for an unreachable server and the installer
 * script, and judges them by the files, global settings and message boxes they leave behind. The
 * fixtures first save the process-wide state, then point it to temporary folders, so a test writes
 * its KARVO.INI and utility settings file in a folder of its own. The start-up dialog stores
 * straight into StartupSettings and KARVO.INI, while the cash book's dialog works through pointers
 * and a save callback handed over by the test. Answers to modal windows must be set up before the
 * click that opens them, because the click returns only after the window has closed.
 */
#include "dbaccess/mysqlsetup.h"

#include "foundation/bigini.h"
#include "foundation/formuzeno.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "foundation/txtiorutin.h"
#include "platform/codec1250.h"
#include "platform/formprops.h"
#include "platform/process.h"
#include "tests/foundation/modal_helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// The current folder and the start-up settings as a test found them.
class CurrentFolder {
public:
    // The old folder is read in the initialiser list, before the body changes it. The switch
    // matters because UpdateUtilitySettingsHost is given no folder, yet its file is expected in
    // the temporary one.
    explicit CurrentFolder(const QString& folder) : m_saved(QDir::currentPath()) { QDir::setCurrent(folder); }
    // Declare a CurrentFolder after the TempFolder it enters: destruction runs in reverse order,
    // so the process steps out of the folder before the TempFolder object is destroyed.
    ~CurrentFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// Puts the changed globals back even when a failed ASSERT leaves the test early. As the first
// member of a fixture it is built before SetUp changes anything and destroyed after the other
// members.
class SavedStartupSettings {
public:
    // Of StyleSettings only CrTab is kept, so a test that changes another style setting has to
    // restore it itself.
    SavedStartupSettings() : m_saved(StartupSettings), m_crTab(StyleSettings.CrTab), m_path(qgetenv("PATH")) {}
    ~SavedStartupSettings()
    {
        StartupSettings = m_saved;
        StyleSettings.CrTab = m_crTab;
        qputenv("PATH", m_path);
    }

private:
    TStartupSettings m_saved;
    std::uint8_t m_crTab;
    QByteArray m_path;
};

// A file that ends in CR LF yields one more, empty, item at the end: "a\r\nb\r\n" gives "a", "b"
// and "". A line feed alone does not split. Latin-1 maps each byte to one character, so no byte is
// lost in the decoding.
QStringList FileLines(const QString& path)
{
    return QString::fromLatin1(ReadFileBytes(path)).split(QStringLiteral("\r\n"));
}

// --- The utility settings file ------------------------------------------------------

TEST(UtilitySettingsFile, TheHostGoesOnTheSeventhLine)
{
    const struct {
        const char* name;
        QByteArray before; // empty: no file
        bool createMissing;
        QByteArray after;  // empty: still no file
    } cases[] = {
        {"created with its defaults", {}, true, "0\r\n0\r\n512\r\n400\r\nlodrim\r\n\r\n192.168.1.10\r\n"},
        {"left missing", {}, false, {}},
        {"line 7 replaced, the rest kept", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nold\r\nh\r\ni\r\n", false,
         "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n192.168.1.10\r\nh\r\ni\r\n"},
        {"a short file padded", "a\r\nb\r\nc\r\n", true, "a\r\nb\r\nc\r\n\r\n\r\n\r\n192.168.1.10\r\n"},
        {"bare line feeds read", "1\n2\n3\n4\n5\n6\n7\n", false, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n192.168.1.10\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that "left missing" cannot find the file the case before
        // it created.
        TempFolder folder;
        CurrentFolder here(folder.path());
        const QString file = folder.file(QString::fromLatin1(kUtilitySettingsFile));
        // No file is written for an empty text, since an existing empty file would be another case
        // than a missing one.
        if (!c.before.isEmpty())
            WriteFileBytes(file, c.before);
        UpdateUtilitySettingsHost(QStringLiteral("192.168.1.10"), c.createMissing);
        if (c.after.isEmpty())
            EXPECT_FALSE(QFile::exists(file));
        else
            EXPECT_EQ(ReadFileBytes(file), c.after);
    }
}

// --- The unreachable-server text ---------------------------------------------------

TEST(ServerAdvice, TheMemoNamesTheServerTriedWordForWord)
{
    const QString expected = QStringLiteral(
        "A program használatához szükséges Mysql adatbázis szerver (localhost, 3306, root) jelenleg nem elérhető! "
        "\r\n\r\nEnnek a következő okai lehetnek:\r\n\r\n"
        "1. A Mysql szervert futtató gép átmeneti hibája miatt nem elérhető az adatbázis. Megoldás: indítsuk újra "
        "azt a gépet anelyikre a Mysql szerver telepítve van. Ha nem hálozati környzetben használjuk a programot, "
        "akkor azt a gépet kell újraindítani, amelyiken ezt a programot futtatjuk.\r\n\r\n"
        "2. Tűzfal beállítás miatt nem elérhető a Mysql szerver. Megoldás: állítsuk be a tűzfalat úgy, hogy a "
        "Mysql szerver által használt kommunikációs port (ez alapesetben: 3306) használata engedélyezve "
        "legyen.\r\n\r\n"
        "3. Hibásan lett megadva vagy megváltozott a Mysql szerver  elérhetősége. A megfelelő paraméterek "
        "megadásához használjuk a \"Mysql szerver beállítások\" gombot!\r\n\r\n"
        "4. A Mysql szerver még nem lett telepítve a gépre, vagy el lett távolítva.A \"Mysql szerver telepítése\" "
        "gomb használatával telepítheti a programhoz mellékelt adatbázis kezelő rendszert.");
    // An access that names no settings is enough here: the test only reads the form's texts and
    // presses no button.
    TServerSettingsAccess none;
    TFormMySQLSetup3 form(QStringLiteral("localhost"), QStringLiteral("3306"), QStringLiteral("root"), none);
    // toPlainText separates lines with a bare line feed while the expected text has CR LF, so the
    // breaks are converted before the comparison.
    EXPECT_EQ(form.memUzenet->toPlainText().replace(u'\n', QStringLiteral("\r\n")), expected);
    EXPECT_TRUE(form.memUzenet->isReadOnly());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ADATBÁZIS KEZELŐ"));
    EXPECT_EQ(form.bbnTelepit->text(), QStringLiteral("Mysql Szerver &Telepítése"));
    EXPECT_EQ(form.bbnSetup->text(), QStringLiteral("Mysql Szerver &beállítások"));
    EXPECT_TRUE(IsCancelButton(form.bbnExit));

    // The suite's wording differs in causes 1 and 4 only.
    const QString suite = ServerUnreachableText(QStringLiteral("localhost"), QStringLiteral("3306"),
                                                QStringLiteral("root"), QStringLiteral("a könyvelőprogramot"),
                                                QStringLiteral("a könyvelő programhoz"));
    // The suite's text is made from the one above with two replacements, so a difference anywhere
    // else fails the test. The fourth argument of ServerUnreachableText shows up in cause 1, the
    // fifth in cause 4.
    QString mine = expected;
    mine.replace(QStringLiteral("ezt a programot futtatjuk"), QStringLiteral("a könyvelőprogramot futtatjuk"));
    mine.replace(QStringLiteral("telepítheti a programhoz"), QStringLiteral("telepítheti a könyvelő programhoz"));
    EXPECT_EQ(suite, mine);
}

// --- The start-up settings dialog ----------------------------------------------------

class StartupServerDialog : public ::testing::Test {
protected:
    // The credentials in force are "root" with an empty password, so a test unlocks the dialog by
    // filling in the user alone. CrTab 2 gives the OK button its "&Rendben" text; the F9 test
    // overrides it before it builds the dialog.
    void SetUp() override
    {
        StartupSettings.ProgramDir = program.path();
        StartupSettings.SuiteServerHost = QStringLiteral("localhost");
        StartupSettings.SuiteServerPort = QStringLiteral("3306");
        StartupSettings.SuiteServerUser = QStringLiteral("root");
        StartupSettings.SuiteServerPassword.clear();
        StartupSettings.ServerType = 0;
        StartupSettings.SqlUtilProgram = QStringLiteral("mysql");
        StyleSettings.CrTab = 2;
    }
    // The order of these members matters: the settings are saved first, and the current folder can
    // only be entered once the program folder exists.
    SavedStartupSettings saved;
    TempFolder program;
    CurrentFolder here{program.path()};
};

// Follows both roles of the dialog: first the typed user and password are compared with those in
// force, then, once unlocked, the same fields hold the new values and the OK button stores them.
TEST_F(StartupServerDialog, TheCallersCredentialsUnlockItOnActivationAndASaveWritesKarvoIni)
{
    WriteFileBytes(program.file(QString::fromLatin1(kUtilitySettingsFile)),
                   "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nlocalhost\r\n8\r\n");
    TFormMySQLsetup dialog;
    EXPECT_FALSE(dialog.EditHost->isEnabled());
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Adja meg a jelenleg beállított nevet és jeszót!"));
    EXPECT_EQ(dialog.EditPsw->echoMode(), QLineEdit::Password);
    // Filled in before show(), because activation itself tries the credentials. Nothing is clicked
    // until the dialog is unlocked.
    dialog.EditUser->setText(QStringLiteral("root"));
    dialog.EditPsw->clear();
    dialog.show();
    // Activation arrives through the event loop, so the test has to wait for it. ASSERT stops here
    // if it never comes, since the later steps need enabled fields.
    ASSERT_TRUE(WaitFor([&] { return dialog.Unlocked(); }));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Módosithatja az adatokat!"));
    EXPECT_TRUE(dialog.EditHost->isEnabled());
    EXPECT_TRUE(dialog.EditPort->isEnabled());
    EXPECT_EQ(dialog.BtnOK->text(), QStringLiteral("&Rendben"));

    // Only the host and the password change. The port and the user are left as they were, and must
    // still be written as 3306 and root.
    dialog.EditHost->setText(QStringLiteral("192.168.1.10"));
    dialog.EditPsw->setText(QStringLiteral("titok"));
    dialog.BtnOK->click();
    EXPECT_EQ(dialog.result(), int(mrOk));
    TBigIniFile ini(program.file(QStringLiteral("KARVO.INI")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVHOST"), {}), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVPORT"), {}), QStringLiteral("3306"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVTYPE"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SQLUTIL"), {}), QStringLiteral("mysql"));
    const QString storedPassword = ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVPSW"), {});
    // The password is stored scrambled: the raw value must differ from "titok" and
    // UnscrambleSetting must give it back. The user is stored the same way, while host, port, type
    // and utility are readable as they stand.
    EXPECT_NE(storedPassword, QStringLiteral("titok"));
    EXPECT_EQ(UnscrambleSetting(storedPassword), QStringLiteral("titok"));
    EXPECT_EQ(UnscrambleSetting(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVUSER"), {})),
              QStringLiteral("root"));
    // Searches the whole file, so the password may not turn up in clear under another key either.
    EXPECT_FALSE(ReadFileBytes(program.file(QStringLiteral("KARVO.INI"))).contains("titok"));
    EXPECT_EQ(StartupSettings.SuiteServerHost, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(FileLines(program.file(QString::fromLatin1(kUtilitySettingsFile))),
              (QStringList{"1", "2", "3", "4", "5", "6", "192.168.1.10", "8", ""}));
}

TEST_F(StartupServerDialog, WrongCredentialsOnlyKeepTheFocusOnTheUser)
{
    TFormMySQLsetup dialog;
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.EditUser->hasFocus() || QApplication::focusWidget(); }));
    dialog.EditUser->setText(QStringLiteral("root"));
    dialog.EditPsw->setText(QStringLiteral("rossz"));
    // This dialog refuses wrong credentials without a message, unlike the cash book's dialog,
    // which tells the operator. The empty list of boxes proves the silence.
    ScriptedDialogs boxes;
    dialog.BtnOK->click();
    EXPECT_FALSE(dialog.Unlocked());
    EXPECT_FALSE(dialog.EditHost->isEnabled());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("KARVO.INI"))));
}

TEST_F(StartupServerDialog, UnusableValuesAreRefusedAndNothingIsStored)
{
    // Each row spoils one field only, so the message and the focus show which check refused it. 0
    // and 65536 lie just outside the port range, "33o6" has a letter in it, and a host of two
    // spaces counts as empty.
    const struct {
        const char* host;
        const char* port;
        const char* user;
        const char* message;
        const char* focus;
    } cases[] = {
        {"", "3306", "root", "Adja meg az SQL szerver gépet!", "EditHost"},
        {"  ", "3306", "root", "Adja meg az SQL szerver gépet!", "EditHost"},
        {"db", "0", "root", "A port csak 1 és 65535 közötti szám lehet!", "EditPort"},
        {"db", "65536", "root", "A port csak 1 és 65535 közötti szám lehet!", "EditPort"},
        {"db", "33o6", "root", "A port csak 1 és 65535 közötti szám lehet!", "EditPort"},
        {"db", "", "root", "A port csak 1 és 65535 közötti szám lehet!", "EditPort"},
        {"db", "3306", "", "Adja meg a felhasználói nevet!", "EditUser"},
    };
    // One dialog serves all the rows. A refusal must therefore leave it open and unlocked, or the
    // next row's click would not reach the checks.
    TFormMySQLsetup dialog;
    dialog.EditUser->setText(QStringLiteral("root"));
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.Unlocked(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // New for each row, so the count of boxes starts from zero again.
        ScriptedDialogs boxes;
        dialog.EditHost->setText(QString::fromUtf8(c.host));
        dialog.EditPort->setText(QString::fromUtf8(c.port));
        dialog.EditUser->setText(QString::fromUtf8(c.user));
        dialog.BtnOK->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("FIGYELEM!"));
        // The widget is recognised by its object name, so the edits must carry their member names
        // as object names. The null check covers the case where no widget has the focus.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  QString::fromLatin1(c.focus));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("KARVO.INI"))));
        EXPECT_EQ(StartupSettings.SuiteServerHost, QStringLiteral("localhost"));
    }
}

TEST_F(StartupServerDialog, TheEngineComesFromTheStoredNumber)
{
    // The stored number is not the position in the list: 8 selects item 1 and 1 selects item 2.
    // The number 7, which selects no item of its own, falls back to item 0.
    const struct {
        int stored;
        int item;
    } cases[] = {{0, 0}, {8, 1}, {1, 2}, {3, 3}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StartupSettings.ServerType = c.stored;
        TFormMySQLsetup dialog;
        EXPECT_EQ(dialog.EngineItemIndex(), c.item);
        // The dialog is never shown here, so isVisible() would be false in each case.
        // isVisibleTo() tells whether the edit would appear along with the dialog. The folder is
        // offered for the items other than 0.
        EXPECT_EQ(dialog.EditDBDir->isVisibleTo(&dialog), c.item != 0);
    }
}

TEST_F(StartupServerDialog, CrTabOneNamesF9OnTheOkButtonAndEscapeIgnores)
{
    StyleSettings.CrTab = 1;
    TFormMySQLsetup dialog;
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow() || dialog.isVisible(); }));
    EXPECT_EQ(dialog.BtnOK->text(), QStringLiteral("F9 Rendben"));
    // Escape closes with mrIgnore, which a caller can tell from the mrOk of a save.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), int(mrIgnore));
    EXPECT_FALSE(dialog.isVisible());
}

// --- The cash book's server settings dialog ------------------------------------------

class CashbookServerDialog : public ::testing::Test {
protected:
    // Hands out pointers to the fixture's own members, so a dialog must not outlive the fixture;
    // the tests keep theirs as locals. The callback takes no values: the dialog writes through the
    // pointers, and the callback only counts the saves.
    TServerSettingsAccess Access()
    {
        return {&host, &port, &user, &password, &type, &utility, [this] { ++saves; }};
    }
    SavedStartupSettings saved;
    TempFolder work;
    CurrentFolder here{work.path()};
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("3306");
    QString user = QStringLiteral("root");
    QString password = QStringLiteral("titok");
    int type = 0;
    QString utility = QStringLiteral("mysql");
    int saves = 0;
};

TEST_F(CashbookServerDialog, AWrongPasswordIsToldAndTheFieldsStayLocked)
{
    TFormMySQLsetup2 dialog(Access());
    dialog.EditUser->setText(QStringLiteral("root"));
    dialog.show();
    dialog.EditPsw->setText(QStringLiteral("rossz"));
    QString told;
    // Registered before the click, which does not return until the message is closed. done(0)
    // closes it; if the message never appears, "told" stays empty and the comparison below fails.
    WhenModal<TFormUzeno>([&](TFormUzeno* form) {
        told = form->Memo1->toPlainText().trimmed();
        form->done(0);
    });
    dialog.BtnOK->click();
    EXPECT_EQ(told, QStringLiteral("Hibásak a megadott adatok!"));
    EXPECT_FALSE(dialog.Unlocked());
    EXPECT_FALSE(dialog.EditHost->isEnabled());
    EXPECT_FALSE(dialog.RbMySQL->isEnabled());
    EXPECT_EQ(saves, 0);
}

// OK is pressed twice: the first press only checks the credentials and unlocks the fields, the
// second stores the new values. The count of one save shows that unlocking alone saves nothing.
TEST_F(CashbookServerDialog, TheCredentialsInForceUnlockItAndASaveGoesThroughTheCaller)
{
    TFormMySQLsetup2 dialog(Access());
    dialog.show();
    // No press on activation: the operator types the credentials.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.Unlocked());
    EXPECT_TRUE(dialog.RbMySQL->isChecked());
    dialog.EditUser->setText(QStringLiteral("root"));
    dialog.EditPsw->setText(QStringLiteral("titok"));
    dialog.BtnOK->click();
    ASSERT_TRUE(dialog.Unlocked());
    EXPECT_TRUE(dialog.EditHost->isEnabled());
    dialog.EditHost->setText(QStringLiteral("192.168.1.10"));
    dialog.EditPort->setText(QStringLiteral("3307"));
    dialog.EditUser->setText(QStringLiteral("penztar"));
    dialog.EditPsw->setText(QStringLiteral("uj"));
    dialog.BtnOK->click();
    EXPECT_EQ(dialog.result(), int(mrOk));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(host, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(port, QStringLiteral("3307"));
    EXPECT_EQ(user, QStringLiteral("penztar"));
    EXPECT_EQ(password, QStringLiteral("uj"));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(utility, QStringLiteral("mysql"));
    // The utility settings file did not exist: it is created whole.
    EXPECT_EQ(FileLines(work.file(QString::fromLatin1(kUtilitySettingsFile))),
              (QStringList{"0", "0", "512", "400", "lodrim", "", "192.168.1.10", ""}));
}

// --- The advice form's buttons ------------------------------------------------------

class AdviceButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartupSettings.ProgramDir = program.path();
        QDir().mkpath(program.file(QStringLiteral("mysqlins")));
        QDir().mkpath(bin.path());
        // The folder for server programs comes first, and the two system folders follow because
        // the scripts need tools such as dirname. The fixture's saved settings put the old PATH
        // back.
        qputenv("PATH", QFile::encodeName(bin.path() + QStringLiteral(":/bin:/usr/bin")));
    }
    void WriteScript(const QString& path, const QByteArray& body)
    {
        WriteFileBytes(path, "#!/bin/sh\n" + body);
        // Without the execute permission the system would refuse to start the script.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The mark goes beside the script whatever the current folder is. It is appended, so a second
    // run would leave "ran\nran\n", and a comparison with "ran\n" proves exactly one run.
    void WriteInstaller() { WriteScript(installer(), "echo ran >> \"$(dirname \"$0\")/ran.txt\"\n"); }
    QString installer() const { return program.file(QStringLiteral("mysqlins/setup-mysql")); }
    QString ranMarker() const { return program.file(QStringLiteral("mysqlins/ran.txt")); }
    TServerSettingsAccess Access()
    {
        return {&host, &port, &user, &password, &type, &utility, [this] { ++saves; }};
    }
    SavedStartupSettings saved;
    TempFolder program;
    TempFolder bin;
    CurrentFolder here{program.path()};
    QString host = QStringLiteral("127.0.0.1"), port = QStringLiteral("1"), user = QStringLiteral("root"),
            password, utility;
    int type = 0;
    int saves = 0;
};

TEST_F(AdviceButtons, TheSettingsButtonAlwaysEndsInTheRestartMessageAndOk)
{
    TFormMySQLSetup3 form(host, port, user, Access());
    form.show();
    bool dialogSeen = false;
    WhenModal<TFormMySQLsetup2>(
        [&](TFormMySQLsetup2* dialog) {
            EXPECT_EQ(dialog->EditUser->text(), QStringLiteral("root"));
            EXPECT_TRUE(dialog->EditPsw->text().isEmpty());
            dialog->BtnCANCEL->click();
        },
        &dialogSeen);
    // Catches the message box that follows; the settings dialog itself is answered by the
    // WhenModal handler above. The form ends with mrOk although the dialog was cancelled and
    // nothing was saved.
    ScriptedDialogs boxes;
    form.bbnSetup->click();
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kRestartNeededText);
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_EQ(saves, 0);
}

TEST_F(AdviceButtons, WithoutAServerProgramTheInstallerRunsWithoutAQuestion)
{
    WriteInstaller();
    TFormMySQLSetup3 form(host, port, user, Access());
    form.show();
    ScriptedDialogs boxes;
    form.bbnTelepit->click();
    // Read straight after the click, so the button has to wait for the installer to finish. The
    // single box is the restart message, which leaves no room for a question.
    EXPECT_EQ(ReadFileBytes(ranMarker()), "ran\n");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kRestartNeededText);
    EXPECT_EQ(form.result(), int(mrCancel));
}

TEST_F(AdviceButtons, AServerProgramOnPathAsksFirstAndNoLeavesTheFormUp)
{
    WriteInstaller();
    // A program of this name on the PATH is enough to count as an installed server.
    WriteScript(bin.file(QStringLiteral("mariadbd")), "exit 0\n");
    TFormMySQLSetup3 form(host, port, user, Access());
    form.show();
    ScriptedDialogs boxes({NoAnswerButton});
    form.bbnTelepit->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("FIGYELEM!"));
    // No is the default, so pressing Enter without reading does not start the installation.
    EXPECT_EQ(boxes.shown()[0].defaultButton, NoAnswerButton);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral(
        "A keresési útvonalon (PATH) már található egy előzöleg telepített Mysql adatbázis kezelő rendszer!")));
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral("\r\n\r\nIndulhat a telepítés?")));
    EXPECT_FALSE(QFile::exists(ranMarker()));
    EXPECT_TRUE(form.isVisible());

    // The first No is used up and the form is still open, so the second click asks again and needs
    // an answer of its own.
    boxes.queue(YesButton);
    form.bbnTelepit->click();
    EXPECT_EQ(ReadFileBytes(ranMarker()), "ran\n");
    EXPECT_EQ(form.result(), int(mrCancel));
}

TEST_F(AdviceButtons, AMissingInstallerIsToldByName)
{
    TFormMySQLSetup3 form(host, port, user, Access());
    form.show();
    ScriptedDialogs boxes;
    form.bbnTelepit->click();
    // The mysqlins folder exists but holds no installer. The box naming the full path comes first,
    // and the restart message follows even though nothing was run.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("A szerver telepítője nem található: ") + installer());
    EXPECT_EQ(boxes.shown()[1].text, kRestartNeededText);
}

TEST(ServerInstallQuestion, AskedOnlyWhenAServerWasThereBefore)
{
    {
        ScriptedDialogs boxes;
        // With neither flag set the answer is yes without a box. The blocks end the life of one
        // ScriptedDialogs before the next begins.
        EXPECT_TRUE(ConfirmServerInstallation(false, false));
        EXPECT_TRUE(boxes.shown().empty());
    }
    {
        ScriptedDialogs boxes({YesButton});
        EXPECT_TRUE(ConfirmServerInstallation(false, true));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(
            QStringLiteral("A Mysql szerver nem körültekintő módon végzett (újra)telepítése ADATOK")));
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("rendszer (újra)telepítésére, akkor")));
    }
}

} // namespace

namespace {

// A program folder with the installation's installer and a stand-in of the
// server script that reports an account of its own.
struct InstallerFolder {
    // The members below are initialised in the order of declaration, each path from "folder" and
    // "folder" from "program", so they must not be reordered. "folder" has to end in a slash,
    // since the names are appended to it directly.
    TempFolder program;
    QString folder;
    QString installer = folder + QStringLiteral("mysqlins/setup-mysql");
    QString dbserver = folder + QStringLiteral("dbserver");
    QString dbdir = folder + QStringLiteral("dbdata");
    // The program folder is `name` inside a temporary folder.
    explicit InstallerFolder(const QString& name = {}) : folder(program.file(name.isEmpty() ? name : name + u'/'))
    {
        // Creates the named program folder as well, since mkpath makes the missing parents too.
        QDir().mkpath(folder + QStringLiteral("mysqlins"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(KARVO_SOURCE_DIR "/scripts/setup-mysql"), installer));
        QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Accepts only "start" and exits with 2 on another command. It creates the data folder
        // given as the second argument and leaves the account there in account.env, from where the
        // values the tests expect in KARVO.INI come.
        WriteFileBytes(dbserver, "#!/bin/sh\n[ \"$1\" = start ] || exit 2\nmkdir -p \"$2\"\n"
                                 "printf 'KARVO_DB_HOST=127.0.0.1\\nKARVO_DB_PORT=4406\\nKARVO_DB_USER=karvo\\n"
                                 "KARVO_DB_PASSWORD=s3cr\\n' > \"$2/account.env\"\n");
        QFile::setPermissions(dbserver, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The SRVSTART and SRVSTOP lines the installer writes, CR LF ended, in
    // the file's code page 1250.
    QByteArray serverCommands() const
    {
        // Both paths are filled in by one arg() call, so a "%2" inside the first path would not be
        // replaced by the second. The quotes keep a path with spaces in one piece.
        return ToCp1250(QStringLiteral("SRVSTART=\"%1\" start \"%2\"\r\nSRVSTOP=\"%1\" stop \"%2\"\r\n")
                            .arg(dbserver, dbdir));
    }
};

// The installation's installer against a stand-in of the server script: the
// account it reports lands in KARVO.INI and every other line stays.
TEST(ServerInstaller, WritesTheNewServersAccountIntoKarvoIniKeepingTheRest)
{
    const InstallerFolder folder;
    const TempFolder& program = folder.program;
    const QString& installer = folder.installer;
    // The name is in lower case and so is the key srvport, to show that the installer finds both
    // whatever their case.
    WriteFileBytes(program.file(QStringLiteral("karvo.ini")),
                   "[INI]\r\nSRVHOST=regi\r\nGEPNEVKEY=x\r\nsrvport=3306\r\n[STILUS]\r\nCR_TAB=1\r\n");

    EXPECT_EQ(RunProgramAndWait(installer, {}), 0);
    // Keys already present are rewritten in their place, srvport now in capitals. The missing ones
    // are added at the end of the [INI] section, before [STILUS], and GEPNEVKEY stays where it
    // was.
    const QByteArray expected = "[INI]\r\nSRVHOST=127.0.0.1\r\nGEPNEVKEY=x\r\nSRVPORT=4406\r\nSRVUSER=karvo\r\n"
                                "SRVPSW=s3cr\r\nSRVTYPE=0\r\n" + folder.serverCommands() + "[STILUS]\r\nCR_TAB=1\r\n";
    EXPECT_EQ(ReadFileBytes(program.file(QStringLiteral("karvo.ini"))), expected);
    // The file keeps its spelling: no second "KARVO.INI" beside it.
    EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("karvo.ini")}, QDir::Files).size(), 1);
    // The file now holds the account's password, so other users of the machine get no right to
    // read it.
    EXPECT_EQ(QFile::permissions(program.file(QStringLiteral("karvo.ini"))) & QFileDevice::ReadOther,
              QFileDevice::Permissions{});
}


// A program folder whose name has accented letters: the commands land in
// KARVO.INI in its code page, so the cash book reads the folder's name back
// and starts the server.
TEST(ServerInstaller, WritesAnAccentedProgramFolderInCodePage1250)
{
    // The letter ő takes two bytes in UTF-8 and one in code page 1250, so a path copied without
    // conversion would fail the comparison. There is no KARVO.INI beforehand; the installer has to
    // create it with its [INI] heading.
    const InstallerFolder folder(QStringLiteral("Pénztár őrző"));
    EXPECT_EQ(RunProgramAndWait(folder.installer, {}), 0);
    EXPECT_EQ(ReadFileBytes(folder.folder + QStringLiteral("KARVO.INI")),
              "[INI]\r\nSRVHOST=127.0.0.1\r\nSRVPORT=4406\r\nSRVUSER=karvo\r\nSRVPSW=s3cr\r\nSRVTYPE=0\r\n" +
                  folder.serverCommands());
    // As the cash book reads it.
    TBigIniFile ini(folder.folder + QStringLiteral("KARVO.INI"));
    // The quotes must come back as well, since the folder's name contains a space.
    EXPECT_EQ(ini.ReadString(QStringLiteral("INI"), QStringLiteral("SRVSTART"), {}),
              QStringLiteral("\"%1\" start \"%2\"").arg(folder.dbserver, folder.dbdir));
}

// KARVO.INI holds code page 1250 texts and scrambled bytes, which are no
// UTF-8: in a UTF-8 locale the installer keeps them byte for byte and says
// nothing about them on the terminal.
TEST(ServerInstaller, KeepsCodePageBytesSilentlyInAUtf8Locale)
{
    const InstallerFolder folder;
    const TempFolder& program = folder.program;
    const QString& installer = folder.installer;
    // The accented bytes stand alone, which is not valid UTF-8. In C++ a \x escape takes in all
    // the hexadecimal digits after it, so a text with a letter from a to f behind such a byte has
    // to be split into two literals.
    WriteFileBytes(program.file(QStringLiteral("KARVO.INI")),
                   "[INI]\r\nSRVPSW=\"\xe9\xf5\xfb\r\nSQLUTIL=\xe1rv\xedzt\xfbr\xf5\r\n[LODRIM]\r\n"
                   "FLOPPYA=/media/pendrive-\xe9\r\n");

    // Run through QProcess directly, because the test sets the environment and reads the error
    // output.
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so the result does not depend on the locale the
    // tests are started in.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    run.setProcessEnvironment(environment);
    run.start(installer, {});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardError(), QByteArray());
    // The old SRVPSW, a quote and three accented bytes, is replaced in its place, while SQLUTIL
    // and the [LODRIM] section keep their bytes. The keys that were missing follow SQLUTIL.
    const QByteArray expected = "[INI]\r\nSRVPSW=s3cr\r\nSQLUTIL=\xe1rv\xedzt\xfbr\xf5\r\nSRVHOST=127.0.0.1\r\n"
                                "SRVPORT=4406\r\nSRVUSER=karvo\r\nSRVTYPE=0\r\n" + folder.serverCommands() +
                                "[LODRIM]\r\nFLOPPYA=/media/pendrive-\xe9\r\n";
    EXPECT_EQ(ReadFileBytes(program.file(QStringLiteral("KARVO.INI"))), expected);
}

} // namespace
