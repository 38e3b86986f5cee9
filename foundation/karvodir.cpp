/*
 * Works out where the program keeps its files and fills the shared StartupSettings from the INI
 * files. KarvoDirUnitStart passes the program folder to RunStartupConfiguration, which first names
 * and creates the work folder, because KarvoUser.ini lies in it. LoadSettings then reads the user
 * file and the main file and runs the database server's start command. The suite's connection
 * hooks come last, so they see finished settings, and its flush hook runs at exit. The order
 * matters, since later steps read StartupSettings fields that earlier ones set. Server credentials
 * are plain in memory and go through ScrambleSetting and UnscrambleSetting to and from KARVO.INI.
 */
#include "foundation/karvodir.h"

#include "platform/oserror.h"

#include "foundation/bigini.h"
#include "foundation/debuglog.h"
#include "foundation/stilus.h"
#include "foundation/uzeno.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/numconv.h"
#include "platform/printer.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace karvo {

TStartupSettings StartupSettings;

namespace {

const QString kIni = QStringLiteral("INI");
const QString kUserIni = QStringLiteral("USERINI");
constexpr int kScrambledLength = 32;

// Raised by each KarvoDirUnitStart call and not lowered again, so only the first call does the
// work.
int g_nesting = 0;
// 0 means that the exit hook has not been added yet.
int g_flushHook = 0;
// Members may stay empty: each place that calls a hook tests it first.
TSuiteConnectionHooks g_suiteHooks;

// Shift of each position 1-32. Every amount lies in 0x60-0x81, so printable
// ASCII scrambles into 0x80-0xFF and the Hungarian letters into 0x21-0x7D:
// no printable character becomes a control byte, CR, LF or Ctrl-Z.
constexpr std::array<unsigned char, 6> kShiftGroups = {0x6B, 0x71, 0x65, 0x7A, 0x63, 0x6E};

// Positions count from 1, not 0. From position 7 on the last entry of the table applies.
unsigned char ShiftOf(int position)
{
    if (position == 1)
        return kShiftGroups[0];
    if (position <= 3)
        return kShiftGroups[1];
    // Positions 4, 5 and 6 take the entries 2, 3 and 4, since positions 2 and 3 share entry 1.
    if (position <= 6)
        return kShiftGroups[static_cast<size_t>(position - 2)];
    return kShiftGroups[5];
}

// Direction +1 scrambles and -1 restores. Bytes after the first 32 pass through unchanged, and the
// length stays the same.
QString ShiftBytes(const QByteArray& bytes, int direction)
{
    QByteArray result = bytes;
    for (int i = 0; i < result.size() && i < kScrambledLength; ++i) {
        // The mask below wraps the sum into one byte, which keeps the shift reversible: at
        // position 1, 0xB6 + 0x6B = 0x121 becomes 0x21, and 0x21 - 0x6B wraps back to 0xB6.
        const int shifted = static_cast<unsigned char>(result[i]) + direction * ShiftOf(i + 1);
        result[i] = static_cast<char>(static_cast<unsigned char>(shifted & 0xFF));
    }
    return FromCp1250(result);
}

// LoadMainSettings takes exactly "I" as true and any other text as false, so these letters must
// match its comparisons.
QString YesNo(bool value)
{
    return value ? QStringLiteral("I") : QStringLiteral("N");
}

// The registry's name wins; the host name serves only when the registry gives an empty text.
QString ComputerName()
{
    const QString name = RegistryReadString(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
        QStringLiteral("ComputerName"));
    return name.isEmpty() ? HostComputerName() : name;
}

// GEPNEVKEY: empty, "WINLOGIN" or a registry value under HKEY_CURRENT_USER.
QString WorkFolderNameFor(const QString& key)
{
    QString name;
    // Without a key the computer's name is used, so each machine gets its own work folder.
    if (key.isEmpty())
        return ComputerName();
    if (key == u"WINLOGIN") {
        name = LoginUserName();
    } else {
        // The part after the last backslash is the value name, the rest the key path:
        // "Software\App\User" reads the value "User" under "Software\App". Without a backslash,
        // lastIndexOf gives -1, so the whole text is the value name, directly under
        // HKEY_CURRENT_USER.
        const qsizetype slash = key.lastIndexOf(u'\\');
        const QString valueName = key.mid(slash + 1).left(100);
        const QString keyPath = slash < 0 ? QString() : key.left(slash);
        const QString fullPath = keyPath.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER")
                                                   : QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
        if (RegistryKeyExists(fullPath))
            name = RegistryReadString(fullPath, valueName);
    }
    // A missing key, an empty value or an empty login name all end at the computer's name.
    return name.isEmpty() ? ComputerName() : name;
}

// Creates only the last level of the path, so the parent folder must exist. A failure throws
// InOutError, which nothing in the start-up steps here catches, so the start does not go on
// without a work folder.
void CreateWorkFolder(const QString& folder)
{
    if (DirectoryExistsResolved(folder))
        return;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        // Kept at once, because the calls that build the message may change errno.
        const int error = errno;
        throw InOutError(RunTimeFileErrorCode(error, folder),
                         QStringLiteral("A munkakönyvtár nem hozható létre: %1 (%2)")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// Needs WorkDir, so the work folder must be settled before this runs.
void LoadUserSettings()
{
    TStartupSettings& s = StartupSettings;
    const QString path = s.WorkDir + QStringLiteral("KarvoUser.ini");
    // Asked before anything is written, so that a first start can be told from a later one.
    const bool existed = FileExistsResolved(path);
    TBigIniFile ini(path);
    s.DataAlias = ini.ReadString(kUserIni, QStringLiteral("DATALIAS"), QStringLiteral("KARVODAT001")).left(80);
    s.CompanyName = ini.ReadString(kUserIni, QStringLiteral("CEGNEV"), QString()).left(80);
    s.CompanyTaxNumber = ini.ReadString(kUserIni, QStringLiteral("CEGADOSZ"), QString()).left(20);
    s.CompanyHufOnly = ini.ReadBool(kUserIni, QStringLiteral("CEGCSAKHUF"), false);
    // On a first start the defaults are saved, which gives the user a file with the four keys to
    // edit. An existing file is left as it is.
    if (!existed) {
        ini.WriteString(kUserIni, QStringLiteral("DATALIAS"), s.DataAlias);
        ini.WriteString(kUserIni, QStringLiteral("CEGNEV"), s.CompanyName);
        ini.WriteBool(kUserIni, QStringLiteral("CEGCSAKHUF"), s.CompanyHufOnly);
        ini.WriteString(kUserIni, QStringLiteral("CEGADOSZ"), s.CompanyTaxNumber);
        ini.UpdateFile();
    }
    // The style and printer values of this file replace what StyleSettings held before.
    ReadStyleKeys(ini);
    StyleSettings.PrinterIndex = ini.ReadInteger(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNO"), -1);
    SelectProgramPrinter(StyleSettings.PrinterIndex, ini.ReadString(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAME"), {}));
}

// Writes the fields as they stand in memory, so they must have been loaded first. The style keys
// come from StyleSettings, which LoadUserSettings fills before this runs.
void RewriteMainSettings(TBigIniFile& ini)
{
    const TStartupSettings& s = StartupSettings;
    ini.WriteInteger(kIni, QStringLiteral("LOGINMOD"), s.LoginMode);
    ini.WriteString(kIni, QStringLiteral("PRGALIAS"), s.ProgramAlias);
    WriteServerAddress(ini, s);
    ini.WriteString(kIni, QStringLiteral("SRVSTART"), s.ServerStartCommand);
    ini.WriteString(kIni, QStringLiteral("SRVSTOP"), s.ServerStopCommand);
    ini.WriteString(kIni, QStringLiteral("SQLUTIL"), s.SqlUtilProgram);
    ini.WriteString(kIni, QStringLiteral("GEPNEVKEY"), s.WorkFolderKey);
    ini.WriteString(kIni, QStringLiteral("SQLSRVELERVE"), s.ServerReachable);
    WriteStyleKeys(ini);
    ini.WriteString(kIni, QStringLiteral("TRANSLATE"), YesNo(s.Translate));
    ini.WriteString(kIni, QStringLiteral("LOGENABLED"), YesNo(s.LogEnabled));
    ini.UpdateFile();
}

void LoadMainSettings()
{
    TStartupSettings& s = StartupSettings;
    TBigIniFile ini(s.ProgramDir + QStringLiteral("KARVO.INI"));
    ini.SetNewFileMode(kMainSettingsFileMode);
    // Read before LOGENABLED, whose result depends on the login mode.
    s.LoginMode = ini.ReadInteger(kIni, QStringLiteral("LOGINMOD"), 125);
    s.ProgramAlias = ini.ReadString(kIni, QStringLiteral("PRGALIAS"), QStringLiteral("TOVI")).left(80);
    // Logging stays off in the login mode 125.
    s.LogEnabled = ini.ReadString(kIni, QStringLiteral("LOGENABLED"), QStringLiteral("N")) == u"I" &&
                   s.LoginMode != 125;
    s.SuiteServerHost = ini.ReadString(kIni, QStringLiteral("SRVHOST"), QStringLiteral("Localhost")).left(60);
    s.SuiteServerPort = ini.ReadString(kIni, QStringLiteral("SRVPORT"), QStringLiteral("3306")).left(20);
    // The default is scrambled too, so a missing key and a stored one take the same way through
    // UnscrambleSetting. The cut to 32 matches the length that is scrambled.
    s.SuiteServerUser =
        UnscrambleSetting(ini.ReadString(kIni, QStringLiteral("SRVUSER"), ScrambleSetting(QStringLiteral("root"))))
            .left(32);
    s.SuiteServerPassword =
        UnscrambleSetting(ini.ReadString(kIni, QStringLiteral("SRVPSW"), ScrambleSetting(QString()))).left(32);
    s.ServerDbFolder = ini.ReadString(kIni, QStringLiteral("SRVDBDIR"), s.ProgramDir).left(128);
    s.ServerStartCommand = ini.ReadString(kIni, QStringLiteral("SRVSTART"), QString());
    s.ServerStopCommand = ini.ReadString(kIni, QStringLiteral("SRVSTOP"), QString());
    s.SqlUtilProgram = ini.ReadString(kIni, QStringLiteral("SQLUTIL"), QString::fromLatin1(kMySqlUtilityProgram));
    s.ServerType = ini.ReadInteger(kIni, QStringLiteral("SRVTYPE"), 0);
    s.Translate = ini.ReadString(kIni, QStringLiteral("TRANSLATE"), QStringLiteral("N")) == u"I";
    s.LimitValue = ini.ReadInteger(kIni, QStringLiteral("KLIMIT"), -1);
    // A missing key reads as -1, so missing and negative limits both become 300, and the file then
    // shows the value in use.
    if (s.LimitValue < 0) {
        s.LimitValue = 300;
        ini.WriteInteger(kIni, QStringLiteral("KLIMIT"), s.LimitValue);
        ini.UpdateFile();
    }
    s.ServerReachable = ini.ReadString(kIni, QStringLiteral("SQLSRVELERVE"), QString()).toUpper();
    // "?" stands for a missing key; it is replaced by the real default, which is stored. BACKPROC
    // below works the same way.
    s.ErrorMsgHalt = ini.ReadString(kIni, QStringLiteral("ERRORMSGHALT"), QStringLiteral("?"));
    if (s.ErrorMsgHalt == u"?") {
        s.ErrorMsgHalt = QStringLiteral("I");
        ini.WriteString(kIni, QStringLiteral("ERRORMSGHALT"), s.ErrorMsgHalt);
        ini.UpdateFile();
    }
    s.BackupProcFlag = ini.ReadString(kIni, QStringLiteral("BACKPROC"), QStringLiteral("?")).left(1);
    if (s.BackupProcFlag == u"?") {
        s.BackupProcFlag = QStringLiteral("N");
        ini.WriteString(kIni, QStringLiteral("BACKPROC"), s.BackupProcFlag);
        ini.UpdateFile();
    }

    // Credentials typed in plain text are stored scrambled from now on.
    const QString missing = QStringLiteral("@");
    // A stored text equal to its unscrambled value was plain. The "@" default keeps a missing key
    // from matching the value in memory: a missing SRVUSER gives "@" here but "root" there.
    if (ini.ReadString(kIni, QStringLiteral("SRVUSER"), missing) == s.SuiteServerUser ||
        ini.ReadString(kIni, QStringLiteral("SRVPSW"), missing) == s.SuiteServerPassword)
        RewriteMainSettings(ini);
}

// Blocks until the command ends, so the steps after LoadSettings begin only then. An empty or
// blank command means that there is no server to start.
void StartDatabaseServer()
{
    const QString command = StartupSettings.ServerStartCommand;
    if (command.trimmed().isEmpty())
        return;
    QStringList arguments = SplitCommandLine(command);
    if (arguments.isEmpty())
        return;
    const QString program = ResolveCommandProgram(arguments.takeFirst());
    // Nothing is shown when it cannot be started; the exit code is not used.
    if (!program.isEmpty())
        RunProgramAndWait(program, arguments, WaitMode::Block);
}

} // namespace

// Expects the credentials unscrambled, since it scrambles them itself. It does not call
// UpdateFile; that is left to the caller.
void WriteServerAddress(TBigIniFile& ini, const TStartupSettings& s)
{
    ini.WriteString(kIni, QStringLiteral("SRVHOST"), s.SuiteServerHost);
    ini.WriteString(kIni, QStringLiteral("SRVPORT"), s.SuiteServerPort);
    ini.WriteString(kIni, QStringLiteral("SRVUSER"), ScrambleSetting(s.SuiteServerUser));
    ini.WriteString(kIni, QStringLiteral("SRVPSW"), ScrambleSetting(s.SuiteServerPassword));
    ini.WriteInteger(kIni, QStringLiteral("SRVTYPE"), s.ServerType);
}

QString ScrambleSetting(const QString& value)
{
    // An empty value is stored as the mark "! followed by a scrambled date text. Only the mark
    // counts when it is read back; the rest is ignored.
    if (value.isEmpty())
        return QStringLiteral("\"!") + ScrambleSetting(CurrentDateTimeText());
    const QString body = ShiftBytes(ToCp1250(value), +1);
    // A body starting with "!" would read back as the empty value: the one
    // first character that scrambles into "!" ("¶") keeps the value plain,
    // which every reader takes unchanged.
    if (body.startsWith(u'!'))
        return value;
    return u'"' + body;
}

QString UnscrambleSetting(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    // Without the leading quote the text was stored plain and is taken as it is.
    if (!stored.startsWith(u'"'))
        return stored;
    if (stored.startsWith(QStringLiteral("\"!")))
        return {};
    // Skips the quote and takes at most 32 characters, one byte each in code page 1250, so every
    // byte read gets its shift undone.
    return ShiftBytes(ToCp1250(stored.mid(1, kScrambledLength)), -1);
}

QString SanitizeFolderName(const QString& name)
{
    QString result;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')
            result += c;
    }
    // "PC-7" becomes "PC7" and stays so, while "7" becomes "LST7" and an empty name "LST". This
    // also guarantees a first character for the test below.
    if (result.size() < 3)
        result.prepend(QStringLiteral("LST"));
    // Of the characters kept, only the digits sort below "A": "12345" becomes "LST12345", while a
    // leading "_" stays.
    if (result[0] < u'A')
        result.prepend(QStringLiteral("LST"));
    return result;
}

void SanitizeUserFolder()
{
    StartupSettings.WorkFolderName = SanitizeFolderName(StartupSettings.WorkFolderName);
}

// ProgramDir must be set and end with a separator, as the file name is simply appended.
QString ReadVersion()
{
    TBigIniFile ini(StartupSettings.ProgramDir + QStringLiteral("verzio.ini"));
    if (!FileExistsResolved(StartupSettings.ProgramDir + QStringLiteral("verzio.ini"))) {
        ini.WriteString(QStringLiteral("VERZIO"), QStringLiteral("VER"), QStringLiteral("1.01"));
        ini.UpdateFile();
    }
    return ini.ReadString(QStringLiteral("VERZIO"), QStringLiteral("VER"), QStringLiteral("1.01")).left(10);
}

void SpaceString(int count, QString& text)
{
    // A negative count gives an empty text.
    text = QString(std::max(count, 0), u' ');
}

void FlushOnExit()
{
    // Outside a suite installation there is nothing to flush.
    if (g_suiteHooks.flush)
        g_suiteHooks.flush();
}

// Replaces the whole set. createForm and connectCompany must be registered before
// RunStartupConfiguration to be called; flush is looked up only at exit.
void SetSuiteConnectionHooks(TSuiteConnectionHooks hooks)
{
    g_suiteHooks = std::move(hooks);
}

void LoadSettings()
{
    LoadUserSettings();
    LoadMainSettings();
    StartupSettings.LanguageFolder = StartupSettings.ProgramDir + QStringLiteral("Language");
    StartDatabaseServer();
}

bool IsSharedInstallation(const QString& programFolder)
{
    return !FindProgramFile(programFolder, QStringLiteral("tovixx")).isEmpty();
}

void RunStartupConfiguration(const QString& programFolder)
{
    TStartupSettings& s = StartupSettings;
    s.ProgramDir = AddTrailingSeparator(programFolder);
    DebugLog(QStringLiteral("KARVODIR initialization start"));
    // The date and number formats are fixed for the whole process by the platform.

    {
        // Only the folder key is read here, because the work folder must be known before
        // LoadSettings. The block closes this copy before LoadMainSettings opens the file again.
        TBigIniFile ini(s.ProgramDir + QStringLiteral("KARVO.INI"));
        s.WorkFolderKey = ini.ReadString(kIni, QStringLiteral("GEPNEVKEY"), QString());
    }
    s.WorkFolderName = WorkFolderNameFor(s.WorkFolderKey);
    SanitizeUserFolder();

    s.SuiteHelp = FileExistsResolved(QStringLiteral("karvo.hlp"));
    // A shared installation uses "lst00" whatever name was worked out above.
    const QString workFolder =
        s.ProgramDir + (IsSharedInstallation(s.ProgramDir) ? QStringLiteral("lst00") : s.WorkFolderName);
    CreateWorkFolder(ResolvePath(workFolder));
    s.WorkDir = AddTrailingSeparator(ResolvePath(workFolder));

    s.Version = ReadVersion();

    // The steps can run again for another folder; the test keeps the flush from being hooked
    // twice.
    if (g_flushHook == 0)
        g_flushHook = AddExitHook(ExitOrder::StartupFlush, [] { FlushOnExit(); });
    // Must come before the hooks: the server's start command has then run, and DataAlias is filled
    // for connectCompany.
    LoadSettings();
    if (s.SuiteHelp && g_suiteHooks.createForm)
        g_suiteHooks.createForm();

    DebugLog(QStringLiteral("KARVODIR initialization prev alias check"));
    if (s.SuiteHelp && g_suiteHooks.connectCompany)
        g_suiteHooks.connectCompany(s.DataAlias);
    DebugLog(QStringLiteral("KARVODIR initialization end"));
}

void KarvoDirUnitStart()
{
    if (g_nesting++ > 0)
        return;
    RunStartupConfiguration(ProgramFolder());
}

} // namespace karvo
