/*
 * Builds the dialogs in which the database server's address and account are entered, and the form
 * that explains an unreachable server. Both settings dialogs follow the base class: they open
 * locked, an OK with the name and password in force unlocks the fields, and the next OK checks the
 * values, saves and closes. Each Save also puts the host into the utility's settings file. The
 * advice form leads either to the cash book's dialog or to the server installer, and ends with a
 * result its caller can act on.
 */
#include "dbaccess/mysqlsetup.h"

#include "foundation/atmeretez.h"
#include "foundation/bigini.h"
#include "foundation/formcontrols.h"
#include "foundation/formuzeno.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/dialogs.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace karvo {

namespace {

const QString kIniSection = QStringLiteral("INI");
const QString kLockedHint = QStringLiteral("Adja meg a jelenleg beállított nevet és jeszót!");
const QString kUnlockedHint = QStringLiteral("Módosithatja az adatokat!");
constexpr int kSettingsHelpContext = 36000;
constexpr int kSetupFormHelpContext = 5400;

// The engine items of the start-up dialog and their stored numbers.
constexpr int kEngineNumbers[] = {0, 8, 1, 3};

QString CrLf(int count = 1)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\r\n");
    return text;
}

QLineEdit* PlaceEdit(QWidget* parent, const char* name, int top, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(150, top, 160, 21);
    // The limit also cuts text put in by the program, not just typing. The Save methods cut to the
    // same lengths, so the two have to change together.
    edit->setMaxLength(maxLength);
    return edit;
}

// The caption in front of a settings row.
QLabel* RowLabel(QWidget* parent, const QString& text, int top)
{
    return PlaceLabel(parent, {}, text, 12, top + 3, 136, 16);
}

} // namespace

// --- Helpers ---------------------------------------------------------------------

void UpdateUtilitySettingsHost(const QString& host, bool createMissing)
{
    const QString name = ResolvePath(QString::fromLatin1(kUtilitySettingsFile));
    QStringList lines;
    if (QFileInfo::exists(name)) {
        LoadStringsFromFile(lines, name);
    } else {
        if (!createMissing)
            return;
        lines = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("512"), QStringLiteral("400"),
                 QStringLiteral("lodrim"), QString()};
    }
    // A file of fewer lines gets empty ones up to the host's line.
    while (lines.size() < kUtilityHostLine)
        lines << QString();
    // The line number counts from 1, the list from 0. The six default lines get one empty line and
    // the host goes to index 6; a file of 3 lines gets 4 more, and lines after the seventh stay as
    // they were.
    lines[kUtilityHostLine - 1] = host;
    SaveStringsToFile(lines, name);
}

bool ServerProgramInstalled()
{
    // Looks for either name, as MariaDB's server program is mariadbd and MySQL's is mysqld. A
    // server outside PATH, or one on another machine, does not count.
    return !FindFirstOnPath({QStringLiteral("mariadbd"), QStringLiteral("mysqld")}).isEmpty();
}

QString ServerInstallerPath()
{
    // ProgramDir is joined as it is, so it has to end with a separator.
    return ResolvePath(StartupSettings.ProgramDir + QStringLiteral("mysqlins/setup-mysql"));
}

bool RunServerInstaller()
{
    const QString installer = ServerInstallerPath();
    if (!QFileInfo(installer).isFile()) {
        MessageBoxKind(QStringLiteral("A szerver telepítője nem található: ") + installer, kMsgError);
        return false;
    }
    if (!RunProgramMinimised(installer, {})) {
        MessageBoxKind(QStringLiteral("A szerver telepítője nem indítható: ") + installer, kMsgError);
        return false;
    }
    return true;
}

// With neither flag set there is nothing to warn about, and the result is true without a question.
// A server found on PATH is reported first, even if one was reached as well. An answer other than
// yes counts as no.
bool ConfirmServerInstallation(bool installedBefore, bool reachedBefore)
{
    // arg() fills both places of %1 with the same text: "újra" turns "telepítése" into
    // "újratelepítése", and "(újra)" gives "(újra)telepítése".
    const QString risk = QStringLiteral(
        "A Mysql szerver nem körültekintő módon végzett %1telepítése ADATOK ELVESZTÉSÉT VAGY ELÉRHETETLENSÉGÉT "
        "okozhatja. Ha nem biztos benne, hogy szükség van az adatbázis kezelő rendszer %1telepítésére, akkor "
        "elöbb konzutáljon a rendszergazdával, vagy forduljon a könyvelőprogram forgalmazójának "
        "ügyfélszolgálatához.");
    QString text;
    if (installedBefore) {
        text = QStringLiteral("A keresési útvonalon (PATH) már található egy előzöleg telepített Mysql adatbázis "
                              "kezelő rendszer!") +
               CrLf(2) + risk.arg(QStringLiteral("újra"));
    } else if (reachedBefore) {
        text = risk.arg(QStringLiteral("(újra)"));
    } else {
        return true;
    }
    text += CrLf(2) + QStringLiteral("Indulhat a telepítés?");
    return MessageBoxKind(text, kMsgQuestion) == kAnswerYes;
}

QString ServerUnreachableText(const QString& host, const QString& port, const QString& user,
                              const QString& programWords, const QString& bundledWords)
{
    // Joined piece by piece, so a percent sign in the host or user is shown as it is, where a
    // later arg() could take it for a place to fill. Causes 3 and 4 name the advice form's
    // buttons, so their captions and this text have to agree.
    return QStringLiteral("A program használatához szükséges Mysql adatbázis szerver (") + host +
           QStringLiteral(", ") + port + QStringLiteral(", ") + user +
           QStringLiteral(") jelenleg nem elérhető! ") + CrLf(2) +
           QStringLiteral("Ennek a következő okai lehetnek:") + CrLf(2) +
           QStringLiteral("1. A Mysql szervert futtató gép átmeneti hibája miatt nem ") +
           QStringLiteral("elérhető az ") +
           QStringLiteral("adatbázis. Megoldás: indítsuk újra azt a gépet anelyikre a ") +
           QStringLiteral("Mysql szerver telepítve van. Ha nem hálozati környzetben ") +
           QStringLiteral("használjuk a programot, akkor azt a gépet kell újraindítani, ") +
           QStringLiteral("amelyiken ") + programWords + QStringLiteral(" futtatjuk.") + CrLf(2) +
           QStringLiteral("2. Tűzfal beállítás miatt nem elérhető a Mysql szerver. ") +
           QStringLiteral("Megoldás: állítsuk be a tűzfalat úgy, hogy a Mysql szerver ") +
           QStringLiteral("által használt kommunikációs port (ez alapesetben: 3306) ") +
           QStringLiteral("használata engedélyezve legyen.") + CrLf(2) +
           QStringLiteral("3. Hibásan lett megadva vagy megváltozott a Mysql szerver ") +
           QStringLiteral(" elérhetősége. A megfelelő paraméterek ") +
           QStringLiteral("megadásához használjuk a \"Mysql szerver beállítások\" gombot!") + CrLf(2) +
           QStringLiteral("4. A Mysql szerver még nem lett telepítve a gépre, vagy el ") +
           QStringLiteral("lett távolítva.") + QStringLiteral("A \"Mysql szerver telepítése\" gomb használatával ") +
           QStringLiteral("telepítheti ") + bundledWords + QStringLiteral(" mellékelt adatbázis kezelő ") +
           QStringLiteral("rendszert.");
}

// --- The settings dialogs' common part --------------------------------------------

TFormMySQLsetupBase::TFormMySQLsetupBase(QWidget* parent) : TfrmSblNormal(parent)
{
    setWindowTitle(QStringLiteral("SQL beállítás"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(340, 300);
    GroupBox1 = new QGroupBox(QStringLiteral("Beállítások"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 324, 242);
    RowLabel(GroupBox1, QStringLiteral("Felhasználói név:"), 24);
    EditUser = PlaceEdit(GroupBox1, "EditUser", 24, 32);
    RowLabel(GroupBox1, QStringLiteral("Jelszó:"), 52);
    EditPsw = PlaceEdit(GroupBox1, "EditPsw", 52, 32);
    EditPsw->setEchoMode(QLineEdit::Password);
    EditHost = PlaceEdit(GroupBox1, "EditHost", 80, 60);
    EditPort = PlaceEdit(GroupBox1, "EditPort", 108, 20);
    Label1 = new QLabel(kLockedHint, GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(12, 214, 300, 16);
    BtnOK = PlaceButton(this, QStringLiteral("BtnOK"), QStringLiteral("&Rendben"), 60, 262, 100);
    BtnOK->setDefault(true);
    BtnCANCEL = PlaceButton(this, QStringLiteral("BtnCANCEL"), QStringLiteral("&Mégsem"), 180, 262, 100);
    SetCancelButton(BtnCANCEL, true);
    SetButtonModalResult(BtnCANCEL, mrIgnore);
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { BtnOKClick(); }));
    connect(BtnCANCEL, &QPushButton::clicked, this, [this] { done(mrIgnore); });
}

// Has to be called at the end of the derived constructor. SetLocked is virtual and its overrides
// touch widgets that the derived class creates; called from the base constructor, the base version
// would run instead.
void TFormMySQLsetupBase::FinishCreate()
{
    SetHelpContext(this, kSetupFormHelpContext);
    SetHelpContext(BtnOK, kSettingsHelpContext);
    SetHelpContext(BtnCANCEL, kSettingsHelpContext);
    SetLocked(true);
    SetupFormOwnColours(this);
}

void TFormMySQLsetupBase::showEvent(QShowEvent* event)
{
    TfrmSblNormal::showEvent(event);
    BtnOK->setText(StyleSettings.CrTab == 1 ? QStringLiteral("F9 Rendben") : QStringLiteral("&Rendben"));
    // After the window is up, as an activation handler runs.
    QTimer::singleShot(0, this, Guarded([this] { FormActivate(); }));
}

// A caller may fill in the name and password before the dialog appears. Where PressOnActivation
// allows it, the OK press here then tests them, and a match opens the dialog already unlocked.
// With an empty name the user starts by typing.
void TFormMySQLsetupBase::FormActivate()
{
    EditUser->setFocus();
    if (PressOnActivation() && !EditUser->text().isEmpty())
        BtnOKClick();
}

// The user name and password stay editable while locked, since they are what unlocks the dialog.
// An override has to call this version, which keeps m_unlocked, the value BtnOKClick goes by.
void TFormMySQLsetupBase::SetLocked(bool locked)
{
    m_unlocked = !locked;
    Label1->setText(locked ? kLockedHint : kUnlockedHint);
    EditHost->setEnabled(!locked);
    EditPort->setEnabled(!locked);
}

// The checks run in the order host, port, user, and the first that fails gives the message and the
// focus. An empty password is accepted.
bool TFormMySQLsetupBase::FieldsUsable()
{
    QString refusal;
    QLineEdit* focus = nullptr;
    bool portOk = false;
    // Text that is no number leaves portOk false, so an empty field and "33o6" are refused, as are
    // 0 and 65536; " 3306 " passes, and Save trims it the same way.
    const int port = EditPort->text().trimmed().toInt(&portOk);
    if (EditHost->text().trimmed().isEmpty()) {
        refusal = QStringLiteral("Adja meg az SQL szerver gépet!");
        focus = EditHost;
    } else if (!portOk || port < 1 || port > 65535) {
        refusal = QStringLiteral("A port csak 1 és 65535 közötti szám lehet!");
        focus = EditPort;
    } else if (EditUser->text().trimmed().isEmpty()) {
        refusal = QStringLiteral("Adja meg a felhasználói nevet!");
        focus = EditUser;
    }
    if (refusal.isEmpty())
        return true;
    MessageBoxKind(refusal, kMsgWarning);
    focus->setFocus();
    return false;
}

void TFormMySQLsetupBase::BtnOKClick()
{
    // The name and password fields have two roles. Locked, they are compared with the credentials
    // in force; after that they hold the new ones, so a user who leaves them alone saves the same
    // account again. The press that unlocks does not save.
    if (!m_unlocked) {
        if (CredentialsMatch())
            SetLocked(false);
        else
            WrongCredentials();
        EditUser->setFocus();
        return;
    }
    if (!FieldsUsable())
        return;
    Save();
    done(mrOk);
}

// --- The start-up settings dialog ----------------------------------------------------

TFormMySQLsetup::TFormMySQLsetup(QWidget* parent) : TFormMySQLsetupBase(parent)
{
    setObjectName(QStringLiteral("FormMySQLsetup"));
    RowLabel(GroupBox1, QStringLiteral("SQL szerver  gép:"), 80);
    RowLabel(GroupBox1, QStringLiteral("Port:"), 108);
    RowLabel(GroupBox1, QStringLiteral("Adatbázis könyvtár:"), 136);
    EditDBDir = PlaceEdit(GroupBox1, "EditDBDir", 136, 128);
    RGSQLmod = new QGroupBox(QStringLiteral("SQL motor"), GroupBox1);
    RGSQLmod->setObjectName(QStringLiteral("RGSQLmod"));
    RGSQLmod->setGeometry(12, 164, 300, 44);
    RGSQLmodItems = new QButtonGroup(RGSQLmod);
    // The order has to match kEngineNumbers, as the button's id is the index into it. The items
    // start at 8, 80, 152 and 224, so the last ends at 294 inside the 300-pixel box.
    const char* items[] = {"MySQL", "TIBSQL", "Interbase 6", "MSSQL"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(items[i]), RGSQLmod);
        item->setGeometry(8 + i * 72, 18, 70, 18);
        RGSQLmodItems->addButton(item, i);
    }
    RGSQLmod->setVisible(false);
    connect(RGSQLmodItems, &QButtonGroup::idClicked, this, Guarded([this](int index) { EngineChosen(index); }));

    // Host, port and folder are filled in at once, but the name and password are not: they have to
    // be supplied to unlock the dialog.
    EditHost->setText(StartupSettings.SuiteServerHost);
    EditPort->setText(StartupSettings.SuiteServerPort);
    EditDBDir->setText(StartupSettings.ServerDbFolder);
    // Turns the stored number into an item: 8 is at index 1, 3 at index 3. A number not in the
    // table leaves item 0, and Save then sets the engine to 0.
    int chosen = 0;
    for (int i = 0; i < 4; ++i)
        if (kEngineNumbers[i] == StartupSettings.ServerType)
            chosen = i;
    SetEngineItemIndex(chosen);
    // Checking an item from code does not emit idClicked, so EngineChosen has not run and the
    // visibility is set here. For item 0 the field is hidden but keeps its text, and Save writes
    // the folder back unchanged.
    EditDBDir->setVisible(chosen != 0);
    FinishCreate();
}

// Gives -1 when no item is checked, which Save turns into item 0.
int TFormMySQLsetup::EngineItemIndex() const { return RGSQLmodItems->checkedId(); }

void TFormMySQLsetup::SetEngineItemIndex(int index)
{
    if (QAbstractButton* item = RGSQLmodItems->button(index))
        item->setChecked(true);
}

void TFormMySQLsetup::EngineChosen(int index)
{
    if (index == 0) {
        EditDBDir->clear();
        EditDBDir->setVisible(false);
    } else {
        EditDBDir->setVisible(true);
        EditDBDir->setEnabled(true);
    }
}

bool TFormMySQLsetup::PressOnActivation() const { return true; }

bool TFormMySQLsetup::CredentialsMatch() const
{
    return EditUser->text() == StartupSettings.SuiteServerUser &&
           EditPsw->text() == StartupSettings.SuiteServerPassword;
}

void TFormMySQLsetup::SetLocked(bool locked)
{
    TFormMySQLsetupBase::SetLocked(locked);
    RGSQLmod->setEnabled(!locked);
    // The folder field sits in GroupBox1, outside the engine box, so disabling that box does not
    // reach it.
    EditDBDir->setEnabled(!locked);
}

void TFormMySQLsetup::Save()
{
    TStartupSettings& s = StartupSettings;
    s.SuiteServerHost = EditHost->text().left(60);
    s.SuiteServerPort = EditPort->text().trimmed().left(20);
    s.SuiteServerUser = EditUser->text().left(32);
    s.SuiteServerPassword = EditPsw->text().left(32);
    s.ServerDbFolder = EditDBDir->text().left(128);
    const int item = EngineItemIndex();
    s.ServerType = kEngineNumbers[item >= 0 && item < 4 ? item : 0];
    {
        TBigIniFile ini(s.ProgramDir + QStringLiteral("KARVO.INI"));
        ini.SetNewFileMode(kMainSettingsFileMode);
        WriteServerAddress(ini, s);
        ini.WriteString(kIniSection, QStringLiteral("SRVDBDIR"), s.ServerDbFolder);
        ini.WriteString(kIniSection, QStringLiteral("SQLUTIL"), s.SqlUtilProgram);
        ini.UpdateFile();
    }
    UpdateUtilitySettingsHost(s.SuiteServerHost, false);
}

// --- The cash book's server settings dialog --------------------------------------------

TFormMySQLsetup2::TFormMySQLsetup2(const TServerSettingsAccess& settings, QWidget* parent)
    : TFormMySQLsetupBase(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("FormMySQLsetup2"));
    auto* hostLabel = RowLabel(GroupBox1, QStringLiteral("BDE bázis könyvtár / SQL szerver :"), 80);
    hostLabel->setWordWrap(true);
    hostLabel->setGeometry(12, 76, 136, 28);
    RowLabel(GroupBox1, QStringLiteral("Port:"), 108);
    GroupBox2 = new QGroupBox(QStringLiteral("SQL motor"), GroupBox1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(12, 140, 300, 44);
    RbMySQL = new QRadioButton(QStringLiteral("MySQL"), GroupBox2);
    RbMySQL->setObjectName(QStringLiteral("RbMySQL"));
    RbMySQL->setGeometry(8, 18, 90, 18);
    RbBDE = new QRadioButton(QStringLiteral("BDE"), GroupBox2);
    RbBDE->setObjectName(QStringLiteral("RbBDE"));
    RbBDE->setGeometry(110, 18, 90, 18);
    RbBDE->setVisible(false);

    // The caller's variables are read and later written through the copied pointers, so these must
    // not be null and what they point to must live as long as the dialog.
    EditHost->setText(*m_settings.host);
    EditPort->setText(*m_settings.port);
    // 1 is BDE and 0 is MySQL. Another number checks neither button, and Save then writes 1 unless
    // MySQL is picked.
    if (*m_settings.type == 1)
        RbBDE->setChecked(true);
    else if (*m_settings.type == 0)
        RbMySQL->setChecked(true);
    FinishCreate();
}

bool TFormMySQLsetup2::CredentialsMatch() const
{
    return EditUser->text() == *m_settings.user && EditPsw->text() == *m_settings.password;
}

void TFormMySQLsetup2::SetLocked(bool locked)
{
    TFormMySQLsetupBase::SetLocked(locked);
    RbMySQL->setEnabled(!locked);
    RbBDE->setEnabled(!locked);
}

void TFormMySQLsetup2::WrongCredentials()
{
    ShowMessageForm(QStringLiteral("Hibásak a megadott adatok!"), QString());
}

void TFormMySQLsetup2::Save()
{
    *m_settings.host = EditHost->text().left(60);
    *m_settings.port = EditPort->text().trimmed().left(20);
    *m_settings.user = EditUser->text().left(32);
    *m_settings.password = EditPsw->text().left(32);
    // Read once, so that the type and the utility program belong together: 0 with MySQL's program,
    // 1 with the BDE's.
    const bool mysql = RbMySQL->isChecked();
    *m_settings.type = mysql ? 0 : 1;
    *m_settings.utilityProgram =
        QString::fromLatin1(mysql ? kMySqlUtilityProgram : kBdeUtilityProgram);
    // The callback is optional, and calling an empty std::function would throw. It runs after the
    // values are in place, so it can store them.
    if (m_settings.save)
        m_settings.save();
    UpdateUtilitySettingsHost(*m_settings.host, true);
}

// --- The advice form --------------------------------------------------------------------

TFormServerAdvice::TFormServerAdvice(QWidget* parent) : TfrmSblNormal(parent)
{
    setWindowTitle(QStringLiteral("ADATBÁZIS KEZELŐ"));
    setFixedSize(560, 420);
    pnlUzenet = new QWidget(this);
    pnlUzenet->setObjectName(QStringLiteral("pnlUzenet"));
    pnlUzenet->setGeometry(8, 8, 544, 360);
    memUzenet = new QPlainTextEdit(pnlUzenet);
    memUzenet->setObjectName(QStringLiteral("memUzenet"));
    memUzenet->setGeometry(0, 0, 544, 360);
    memUzenet->setReadOnly(true);
    bbnTelepit = PlaceButton(this, QStringLiteral("bbnTelepit"), QStringLiteral("Mysql Szerver &Telepítése"), 8, 380, 180);
    bbnSetup = PlaceButton(this, QStringLiteral("bbnSetup"), QStringLiteral("Mysql Szerver &beállítások"), 196, 380, 180);
    bbnExit = PlaceButton(this, QStringLiteral("bbnExit"), QStringLiteral("&Kilépés"), 384, 380, 168);
    SetCancelButton(bbnExit, true);
    SetButtonModalResult(bbnExit, mrCancel);
    connect(bbnTelepit, &QPushButton::clicked, this, Guarded([this] { bbnTelepitClick(); }));
    connect(bbnSetup, &QPushButton::clicked, this, Guarded([this] { bbnSetupClick(); }));
    connect(bbnExit, &QPushButton::clicked, this, Guarded([this] { bbnExitClick(); }));
}

void TFormServerAdvice::bbnExitClick() { done(mrCancel); }

TFormMySQLSetup3::TFormMySQLSetup3(const QString& host, const QString& port, const QString& user,
                                   const TServerSettingsAccess& settings, QWidget* parent)
    : TFormServerAdvice(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("FormMySQLSetup3"));
    memUzenet->setPlainText(ServerUnreachableText(host, port, user, QStringLiteral("ezt a programot"),
                                                  QStringLiteral("a programhoz")));
    SetupFormOwnColours(this);
}

void TFormMySQLSetup3::bbnSetupClick()
{
    {
        // The block ends the dialog before the restart message appears. "root" is a mere
        // suggestion: this dialog does not press OK by itself, so the user completes the account
        // and presses OK to unlock.
        TFormMySQLsetup2 dialog(m_settings, this);
        dialog.EditUser->setText(QStringLiteral("root"));
        dialog.EditPsw->clear();
        dialog.exec();
    }
    ShowPlainMessage(kRestartNeededText);
    done(mrOk);
}

void TFormMySQLSetup3::bbnTelepitClick()
{
    // The second flag is false, so the question appears just when a server program is found on
    // PATH. A refusal leaves the form open for another choice.
    if (!ConfirmServerInstallation(ServerProgramInstalled(), false))
        return;
    RunServerInstaller();
    ShowPlainMessage(kRestartNeededText);
    // Cancel, not OK: the settings dialog was not used on this way, and the caller can tell the
    // two apart.
    done(mrCancel);
}

} // namespace karvo
