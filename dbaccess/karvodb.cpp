/*
 * Connects a suite installation to its database server at start-up and closes the connections at
 * the end. RegisterSuiteConnection hands over three steps: the first builds the form and connects
 * DB0 to the master database, creating it when missing; the second tests a company database
 * through DB1; the third flushes and closes both. StartupSettings supplies the server and login,
 * so it must be filled before the form is created. When no connection can be made and ServerType
 * is 0, the form is shown modally with an explanation, and its button handlers lead to
 * OnEndProgram.
 */
#include "dbaccess/karvodb.h"

#include "dbaccess/mysqlsetup.h"
#include "dbaccess/sqltext.h"
#include "foundation/atmeretez.h"
#include "foundation/bigini.h"
#include "foundation/debuglog.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace karvo {

namespace {

// The server's answer for a database that does not exist.
constexpr int kUnknownDatabase = 1049;

// Owns the form; FormDB is a plain pointer to it, set in FormCreate and cleared in FormDestroy.
std::unique_ptr<TFormDB> g_form;

QString FirstUseText()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("ÜDVÖZÖLJÜK A KARVO KETTŐSKÖNYVITELI PROGRAM FELHASZNÁLÓI KÖZÖTT!") + crlf + crlf +
           QStringLiteral("A Karvo könyvelőprogram használatához el kell végezni a  Mysql adatbázis szerver üzembe "
                          "helyezését, az alábbiak szerint:") +
           crlf + crlf + QStringLiteral("SZOKÁSOS TELEPÍTÉS (JAVASOLT):") + crlf +
           QStringLiteral("A \"Mysql szerver telepítése\" gomb használatával telepítheti a könyvelő programhoz "
                          "mellékelt adatbázis kezelő rendszert erre a gépre.") +
           crlf + crlf + crlf + QStringLiteral("MEGLÉVŐ MYSQL SZERVER HASZNÁLATA (SZAKÉRTŐ FELHASZNÁLÓKNAK):") + crlf +
           QStringLiteral("Amennyiben egy már meglévő és üzemelő Mysql szervert szeretne használni a könyvelési "
                          "adatainak kezelésére, akkor a \"Mysql szerver beállítások\" gombot használhatja a "
                          "szerver eléréséhez szükséges adatok megadásához.");
}

QStringList ReadScriptLines(const QString& path)
{
    // A missing path, or one that is not a regular file, raises InOutError here, before the loader
    // is tried.
    if (!QFileInfo(path).isFile())
        throw InOutError(2, QStringLiteral("A fájl nem olvasható: ") + path);
    QStringList lines;
    LoadStringsFromFile(lines, path);
    return lines;
}

} // namespace

TFormDB* FormDB = nullptr;
bool FormDBCreated = false;

void KarvoDbUnitStart()
{
    // A trailing separator is cut, but the length test keeps a folder of one character, the root,
    // from becoming an empty name.
    QString folder = ProgramFolder();
    if (folder.size() > 1 && folder.endsWith(kPathSeparator))
        folder.chop(1);
    if (::chdir(QFile::encodeName(folder).constData()) != 0) {
        // errno is copied at once, because the calls that build the message may overwrite it.
        // ENOENT is raised as code 3, any other value as 5.
        const int error = errno;
        throw InOutError(error == ENOENT ? 3 : 5,
                         QStringLiteral("A program könyvtára nem érhető el: %1 (%2)")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    }
    SetDebugLogEnabled(FileExistsResolved(ProgramFolder() + QStringLiteral("DBG.INI")));
    DebugLog(QStringLiteral("KARVODB initialization"));
    RegisterSuiteConnection();
}

void RegisterSuiteConnection()
{
    // The steps look up g_form when they are called, so they can be registered before the form
    // exists.
    SetSuiteConnectionHooks({[] { CreateSuiteConnectionForm(); },
                             [](const QString& alias) { ConnectSuiteCompany(alias); },
                             [] { FlushSuiteConnections(); }});
}

// --- The form ------------------------------------------------------------------------

TFormDB::TFormDB(QWidget* parent) : TFormServerAdvice(parent)
{
    setObjectName(QStringLiteral("FormDB"));
    DB0.SetDatabasename(QString::fromLatin1(kSuiteMasterDatabase));
    Qflush.SetSQL({QStringLiteral("flush tables;"), QStringLiteral("unlock tables;")});
    Qdbcreate.SetSQL({QStringLiteral("create database  ") + SqlQuotedIdentifier(QString::fromLatin1(kSuiteMasterDatabase)) +
                      u';'});
    // Called without a test for empty, so whoever replaces it must assign a callable.
    OnEndProgram = [] { EndProgramNow(0); };
    SetupFormOwnColours(this);
}

void TFormDB::bbnExitClick()
{
    // done() only asks the modal loop to end; OnEndProgram is called from within the click, before
    // exec() returns to FormCreate.
    done(mrCancel);
    OnEndProgram();
}

// The body runs while DB0 and DB1 still exist. An exception leaving a destructor would end the
// program, hence the guarded call. After an earlier FormDestroy this one finds both connections
// closed and does nothing more.
TFormDB::~TFormDB()
{
    RunGuarded([this] { FormDestroy(); });
}

void TFormDB::FormCreate()
{
    TStartupSettings& s = StartupSettings;
    FormDB = this;
    DebugLog(QStringLiteral("KARVODB form create start"));
    {
        TBigIniFile userSettings(s.WorkDir + QStringLiteral("KarvoUser.ini"));
    }
    DebugLog(QStringLiteral("KARVODB form create karvouser.ini bigini read end"));
    DebugLog(QStringLiteral("KARVODB form create aliaskrealas end"));
    UseServerSettings();

    DebugLog(QStringLiteral("KARVODB form create  prev DB0 connect"));
    try {
        DB0.SetConnected(true);
        s.ServerReachable = QStringLiteral("I");
    } catch (const KarvoError&) {
        // The failure may mean a missing master database or an unreachable server. Connecting to
        // "mysql", the system database of the server itself, tells the two apart.
        DebugLog(QStringLiteral("KARVODB form create  DB0 connect error"));
        DB0.SetDatabasename(QStringLiteral("mysql"));
        DebugLog(QStringLiteral("KARVODB form create  prev masterdb connect"));
        try {
            DB0.SetConnected(true);
        } catch (const KarvoError&) {
        }
        // An exception from this branch is not caught here: it leaves FormCreate before the ini
        // file is written and before FormDBCreated is set.
        if (DB0.Connected() || s.ServerType != 0) {
            s.ServerReachable = QStringLiteral("I");
            DebugLog(QStringLiteral("KARVODB form create  prev karvo2003 create"));
            Qdbcreate.SetDatabase(&DB0);
            Qdbcreate.ExecSQL();
            // The connection still stands on "mysql", so it is closed, renamed and opened again to
            // work in the new master database.
            DB0.SetConnected(false);
            DB0.SetDatabasename(QString::fromLatin1(kSuiteMasterDatabase));
            DebugLog(QStringLiteral("KARVODB form create  prev karvo2003 connect"));
            DB0.SetConnected(true);
        } else {
            // ServerReachable has not been changed on this path. If it already holds "I", the
            // server counts as known and the text names host, port and user; otherwise the
            // first-use text is shown.
            memUzenet->setPlainText(s.ServerReachable != u"I"
                                        ? FirstUseText()
                                        : ServerUnreachableText(DB0.Host(), DB0.Port(), DB0.User(),
                                                                QStringLiteral("a könyvelőprogramot"),
                                                                QStringLiteral("a könyvelő programhoz")));
            QApplication::setActiveWindow(this);
            exec();
        }
    }
    {
        // Reached after the explanation as well, if exec() returns; ServerReachable is then
        // written back with the value it had.
        TBigIniFile ini(s.ProgramDir + QStringLiteral("KARVO.INI"));
        ini.SetNewFileMode(kMainSettingsFileMode);
        ini.WriteString(QStringLiteral("INI"), QStringLiteral("SQLSRVELERVE"), s.ServerReachable);
        ini.UpdateFile();
    }
    FormDBCreated = true;
    DebugLog(QStringLiteral("KARVODB form create end"));
}

// Only assigns the settings and opens nothing. DB0 is put back on the master database and DB1 on
// the company named by DataAlias.
void TFormDB::UseServerSettings()
{
    const TStartupSettings& s = StartupSettings;
    for (TUniSQLDatabase* db : {&DB0, &DB1}) {
        db->SetHost(s.SuiteServerHost);
        db->SetPort(s.SuiteServerPort);
        db->SetUser(s.SuiteServerUser);
        db->Setpassword(s.SuiteServerPassword);
    }
    DB0.SetDatabasename(QString::fromLatin1(kSuiteMasterDatabase));
    DB1.SetDatabasename(s.DataAlias);
}

void TFormDB::FlushAndClose(TUniSQLDatabase& db)
{
    if (!db.Connected())
        return;
    // Leaving is not stopped by a flush the account may not run.
    try {
        // Qflush serves both connections, so it is bound to the one being closed before each run.
        Qflush.SetDatabase(&db);
        Qflush.ExecSQL();
    } catch (const KarvoError&) {
    }
    db.SetConnected(false);
}

// May run more than once: closed connections are skipped, and FormDB is cleared only while it
// points to this form.
void TFormDB::FormDestroy()
{
    FlushAndClose(DB1);
    FlushAndClose(DB0);
    FormDBCreated = false;
    if (FormDB == this)
        FormDB = nullptr;
}

// Tests by opening and closing, so DB1 is left closed but keeps the name for later use. Errors
// other than DatabaseError pass to the caller.
void TFormDB::ConnectCompanyDb(const QString& name)
{
    if (DB1.Connected())
        DB1.SetConnected(false);
    DB1.SetDatabasename(name);
    try {
        DB1.SetConnected(true);
        DB1.SetConnected(false);
        return;
    } catch (const DatabaseError& error) {
        // Only a database the server does not know is offered for creation;
        // any other failure (a password, a right, the network) is told as
        // it is, and nothing is dropped or created.
        if (error.serverCode() != kUnknownDatabase) {
            MessageBoxKind(QStringLiteral("nem sikerül a ") + name + QStringLiteral("adatbázishoz csatlakozni!") +
                               QStringLiteral("\r\n") + error.message(),
                           kMsgError);
            return;
        }
    }
    const int answer = MessageBoxKind(QStringLiteral("nem sikerül a ") + name +
                                          QStringLiteral("adatbázishoz csatlakozni!\r\nmegprobáljam létrehozni?"),
                                      kMsgQuestion);
    if (answer != kAnswerYes)
        return;
    CreateCompanyDatabase(name);
}

void TFormDB::CreateCompanyDatabase(const QString& name)
{
    // The statement goes through DB0, since DB1 cannot connect to a database that does not exist
    // yet. It stands outside the try block, so a refused create reaches the caller as an
    // exception, while a KarvoError from the script part is shown as a message.
    QcreateDataDB.SetDatabase(&DB0);
    QcreateDataDB.SetSQL({QStringLiteral("create database ") + SqlQuotedIdentifier(name) + u';'});
    QcreateDataDB.ExecSQL();
    try {
        const QString script = ResolvePath(StartupSettings.ProgramDir + QStringLiteral("create/create1.sql"));
        // The script is read before DB1 opens, so an unreadable one fails without a connection.
        // DB1 already carries the new name, set by ConnectCompanyDb; a new caller would have to
        // set it first.
        const QStringList lines = ReadScriptLines(script);
        DB1.SetConnected(true);
        QcreateDataDB.SetDatabase(&DB1);
        QcreateDataDB.SetSQL(lines);
        QcreateDataDB.ExecSQL();
        DB1.SetConnected(false);
    } catch (const KarvoError& error) {
        if (DB1.Connected())
            DB1.SetConnected(false);
        ShowPlainMessage(QStringLiteral("nem sikerült a ") + name + QStringLiteral(" adatbázist létrehozni.") +
                         QStringLiteral("\r\n") + error.message());
    }
}

void TFormDB::StartSuiteProgramAndEnd()
{
    const QString program = FindSiblingProgram(QStringLiteral("karvo2003"));
    // An empty path skips the start and goes straight to the message. OnEndProgram follows whether
    // or not the program started.
    if (program.isEmpty() || !StartProgram(program, {}, StartupSettings.ProgramDir))
        MessageBoxKind(QStringLiteral("A program nem indítható: karvo2003"), kMsgError);
    OnEndProgram();
}

void TFormDB::bbnTelepitClick()
{
    if (!ConfirmServerInstallation(ServerProgramInstalled(), StartupSettings.ServerReachable == u"I"))
        return;
    RunServerInstaller();
    StartSuiteProgramAndEnd();
}

void TFormDB::bbnSetupClick()
{
    {
        TFormMySQLsetup dialog(this);
        dialog.EditUser->setText(QStringLiteral("root"));
        dialog.EditPsw->clear();
        // The dialog's result is not looked at: leaving it in any way closes this form, starts the
        // suite program and ends this one. The block destroys the dialog before that.
        dialog.exec();
    }
    done(mrOk);
    StartSuiteProgramAndEnd();
}

// --- The start-up's steps ------------------------------------------------------------------

void CreateSuiteConnectionForm()
{
    // The form is stored before FormCreate runs, so if that throws, FlushSuiteConnections can
    // still free it and close its connections.
    g_form = std::make_unique<TFormDB>();
    g_form->FormCreate();
}

void ConnectSuiteCompany(const QString& dataAlias)
{
    if (g_form)
        g_form->ConnectCompanyDb(dataAlias);
}

void FlushSuiteConnections()
{
    // A form whose creation did not finish skips this call, but the reset below still closes its
    // connections through the destructor.
    if (FormDBCreated && FormDB)
        FormDB->FormDestroy();
    g_form.reset();
}

} // namespace karvo
