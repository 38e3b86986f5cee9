#pragma once

#include <QString>

#include <functional>

namespace karvo {

// The program-wide start-up configuration of the cash book, read from
// KARVO.INI beside the program and KarvoUser.ini in the work folder.
struct TStartupSettings {
    QString ProgramDir;     // ends with "/"
    QString WorkDir;        // ends with "/"
    QString WorkFolderName;
    QString WorkFolderKey;  // INI GEPNEVKEY
    bool SuiteHelp = false; // "karvo.hlp" in the current folder: a suite installation
    QString Version;

    QString DataAlias;      // at most 80 characters
    QString CompanyName;    // 80
    QString CompanyTaxNumber; // 20
    bool CompanyHufOnly = false;

    QString SuiteServerHost;     // 60
    QString SuiteServerPort;     // 20
    QString SuiteServerUser;     // 32, unscrambled
    QString SuiteServerPassword; // 32, unscrambled
    QString ServerDbFolder;      // 128
    int ServerType = 0;          // 0 = MySQL
    QString SqlUtilProgram;
    QString ServerStartCommand;
    QString ServerStopCommand;
    QString ServerReachable;     // upper case
    QString ErrorMsgHalt;
    QString BackupProcFlag;      // 1
    int LimitValue = -1;
    int LoginMode = 125;
    QString ProgramAlias;        // 80
    bool LogEnabled = false;
    bool Translate = false;      // the translation switch of the form translation
    QString LanguageFolder;
};

extern TStartupSettings StartupSettings;

// The name of the MySQL database utility program, the SQLUTIL default.
inline constexpr char kMySqlUtilityProgram[] = "mysql";

// A shared installation: the suite's marker "tovixx" (or "tovixx.exe") in the
// program folder. Every user and computer then shares the work folder and the
// per-machine folder "lst00".
bool IsSharedInstallation(const QString& programFolder);

// The unit start: once per run, for the folder of the program file.
void KarvoDirUnitStart();
// The same steps for a given program folder (ends with "/").
void RunStartupConfiguration(const QString& programFolder);
// Steps 6 to 9: the per-user and the main settings file, the server start.
void LoadSettings();

class TBigIniFile;
// INI SRVHOST, SRVPORT, SRVUSER and SRVPSW (scrambled) and SRVTYPE.
void WriteServerAddress(TBigIniFile& ini, const TStartupSettings& settings);

// Reversible scrambling of the stored server user and password; works on the
// code page 1250 bytes of the text.
QString ScrambleSetting(const QString& value);
QString UnscrambleSetting(const QString& stored);

// Keeps A-Z, a-z, 0-9 and "_" of `name`; "LST" in front when fewer than 3
// remain or when it starts with a digit.
QString SanitizeFolderName(const QString& name);
// The same on StartupSettings.WorkFolderName.
void SanitizeUserFolder();
// VERZIO VER of "verzio.ini" in the program folder, created with "1.01".
QString ReadVersion();
void SpaceString(int count, QString& text);
// The exit procedure: leaves the suite connections clean.
void FlushOnExit();

// The suite connection form lives in the database layer, which registers
// these at its unit start; the start-up calls them in a suite installation.
struct TSuiteConnectionHooks {
    std::function<void()> createForm;                          // connects the master database
    std::function<void(const QString& dataAlias)> connectCompany; // tests the company database
    std::function<void()> flush;                               // flushes and closes both
};
void SetSuiteConnectionHooks(TSuiteConnectionHooks hooks);

} // namespace karvo
