/*
 * Runs the program's start-up against real folders and compares what it leaves behind. A test
 * builds a StartupFolder, writes the main settings file, a user file, registry sections or a
 * marker file into it, and calls run(). Then it checks the files byte by byte and the global
 * StartupSettings and StyleSettings, which must be read while the StartupFolder is alive because
 * its destructor puts the old values back. The chosen printer is not among the restored values, so
 * the two printer tests end with a SelectProgramPrinter call. The text helpers for scrambling,
 * folder names and blanks are tested directly, without a start.
 */
#include "foundation/karvodir.h"

#include "foundation/bigini.h"
#include "foundation/formprepsettings.h"
#include "foundation/stilus.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/sysinfo.h"
#include "tests/foundation/foundation_testing.h"
#include "tests/support/privatecups.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// A program folder and a registry of its own, with the computer name "PC-01".
// The start-up settings, the style settings and XDG_CONFIG_HOME come back as
// they were, so later tests of the run see none of this start.
class StartupFolder {
public:
    // The old values are copied in the initialiser list, before the body redirects XDG_CONFIG_HOME
    // to the temporary folder and writes a registry there.
    StartupFolder()
        : m_savedStartup(StartupSettings), m_savedStyle(StyleSettings),
          m_savedConfigHome(qgetenv("XDG_CONFIG_HOME")), m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        setRegistry({});
    }
    // The body runs before the members are destroyed, so XDG_CONFIG_HOME no longer names m_config
    // when that folder object goes.
    ~StartupFolder()
    {
        StartupSettings = m_savedStartup;
        StyleSettings = m_savedStyle;
        // qgetenv gives an empty array both for an unset variable and for one set to nothing; the
        // flag keeps the two apart, so an unset variable is removed again.
        if (m_hadConfigHome)
            qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // A copy would put the saved settings back a second time, at a moment of its own.
    StartupFolder(const StartupFolder&) = delete;
    StartupFolder& operator=(const StartupFolder&) = delete;
    // Rewrites the whole registry file. The computer name is written again on each call, so
    // sections given here are added to it and do not replace it; they do replace those of an
    // earlier call.
    void setRegistry(const QByteArray& moreSections) const
    {
        QDir().mkpath(m_config.file(QStringLiteral("karvo")));
        WriteFileBytes(m_config.file(QStringLiteral("karvo/registry.ini")),
                       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
                       "ComputerName=PC-01\r\n" +
                           moreSections);
    }
    QString path() const { return m_program.path(); }
    QString file(const QString& name) const { return m_program.file(name); }
    QString mainFile() const { return file(QStringLiteral("KARVO.INI")); }
    // The current folder is the program folder just for the duration of the start, and it is put
    // back even when the start throws.
    void run() const
    {
        ScopedCurrentFolder here(path());
        RunStartupConfiguration(path());
    }

private:
    TStartupSettings m_savedStartup;
    TStyleSettings m_savedStyle;
    QByteArray m_savedConfigHome;
    bool m_hadConfigHome;
    TempFolder m_program;
    TempFolder m_config;
};

// The mask drops the file type and keeps the permission bits: a regular file's 0100640 becomes
// 0640. For a path that does not exist the zeroed structure gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Finds the first line that starts with the key and "=", with case respected and sections ignored.
// Splitting at the line feed leaves the carriage return, which chopped(1) removes: "KLIMIT=0\r"
// gives "0". A key without a value gives an empty text, so an absent key needs the distinct
// "<missing>".
QString Line(const QByteArray& content, const QByteArray& key)
{
    for (const QByteArray& line : content.split('\n')) {
        if (line.startsWith(key + "="))
            return FromCp1250(line.mid(key.size() + 1).chopped(1));
    }
    return QStringLiteral("<missing>");
}

} // namespace

// The byte under test follows position - 1 filler letters, so it is tried at places 1 to 32, the
// length that is kept. That makes 32 * 256 = 8192 values, and the assertions stop at the first
// failure instead of reporting thousands.
TEST(KarvoDir, ScrambleRoundTripsEveryByteAtEveryPosition)
{
    for (int position = 1; position <= 32; ++position) {
        for (int byte = 0; byte < 256; ++byte) {
            const QString value = QString(position - 1, u'k') + FromCp1250Char(static_cast<unsigned char>(byte));
            const QString stored = ScrambleSetting(value);
            // The one value that would scramble into the empty marker stays plain.
            ASSERT_TRUE(stored.startsWith(u'"') || (position == 1 && stored == value)) << byte;
            ASSERT_EQ(UnscrambleSetting(stored), value) << position << " " << byte;
        }
    }
}

TEST(KarvoDir, NoPrintableCharacterScramblesIntoAControlByte)
{
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable += QChar(c);
    printable += QStringLiteral("áéíóöőúüűÁÉÍÓÖŐÚÜŰ");
    for (int position = 1; position <= 32; ++position) {
        for (const QChar c : printable) {
            const QByteArray stored = ToCp1250(ScrambleSetting(QString(position - 1, u'x') + c));
            // Index 0 holds the leading quotation mark, so the character at the 1-based position
            // is found at that same index.
            const unsigned char b = static_cast<unsigned char>(stored.at(position));
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << position << " U+" << std::hex << int(c.unicode());
        }
    }
}

// A leading quotation mark tells a scrambled value from a plain one, and a quotation mark followed
// by "!" stands for the empty value whatever comes after it. Text without the mark, such as
// "root", is returned unchanged.
TEST(KarvoDir, UnscrambleRules)
{
    const QString empty = ScrambleSetting(QString());
    EXPECT_TRUE(empty.startsWith(QStringLiteral("\"!\"")));
    EXPECT_EQ(UnscrambleSetting(empty), QString());
    EXPECT_EQ(UnscrambleSetting(QStringLiteral("\"!akármi")), QString());
    EXPECT_EQ(UnscrambleSetting(QString()), QString());
    EXPECT_EQ(UnscrambleSetting(QStringLiteral("root")), QStringLiteral("root"));
    const QString longValue = QStringLiteral("0123456789012345678901234567890123456789");
    // The value has 40 characters; the first 32 survive the round trip and the last eight are cut.
    EXPECT_EQ(UnscrambleSetting(ScrambleSetting(longValue)), longValue.left(32));
    EXPECT_NE(ScrambleSetting(QStringLiteral("titok")).mid(1), QStringLiteral("titok"));
    // Scrambled, this value would begin like the empty marker and be read back as nothing. It is
    // therefore stored plain, and without the leading mark it reads back as it is.
    EXPECT_EQ(ScrambleSetting(QStringLiteral("¶x")), QStringLiteral("¶x"));
    EXPECT_EQ(UnscrambleSetting(ScrambleSetting(QStringLiteral("¶x"))), QStringLiteral("¶x"));
}

// Accented letters, blanks and hyphens are dropped, then "LST" is put in front of names that are
// too short or made of digits. "ab" becomes "LSTab" while the three characters of "_x1" pass, and
// "12345" is long enough but still gets the prefix.
TEST(KarvoDir, SanitizedFolderNames)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Pénztár 2"), QStringLiteral("Pnztr2")}, {QStringLiteral("12"), QStringLiteral("LST12")},
        {QStringLiteral("12345"), QStringLiteral("LST12345")},   {QString(), QStringLiteral("LST")},
        {QStringLiteral("PC-01"), QStringLiteral("PC01")},       {QStringLiteral("pénztáros"), QStringLiteral("pnztros")},
        {QStringLiteral("ab"), QStringLiteral("LSTab")},         {QStringLiteral("_x1"), QStringLiteral("_x1")},
        {QStringLiteral("1"), QStringLiteral("LST1")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitizeFolderName(name), expected) << name.toStdString();
}

TEST(KarvoDir, FirstStartCreatesOnlyTheImmediateKeysAndANewWorkFolder)
{
    StartupFolder folder;
    folder.run();
    // The whole file is compared, so the test also fails if start-up writes further defaults. The
    // server host, port and user checked below exist in memory but not in this file.
    EXPECT_EQ(ReadFileBytes(folder.mainFile()), QByteArray("[INI]\r\nKLIMIT=300\r\nERRORMSGHALT=I\r\nBACKPROC=N\r\n\r\n"));
    EXPECT_EQ(ModeOf(folder.mainFile()), 0640u);
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("verzio.ini"))), QByteArray("[VERZIO]\r\nVER=1.01\r\n\r\n"));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("PC01/KarvoUser.ini"))),
              QByteArray("[USERINI]\r\nDATALIAS=KARVODAT001\r\nCEGNEV=\r\nCEGCSAKHUF=0\r\nCEGADOSZ=\r\n\r\n"));
    const TStartupSettings& s = StartupSettings;
    // The work folder ends with a slash, while the program and language folders do not; code that
    // joins paths depends on this difference. PC01 is the computer name PC-01 without its hyphen.
    EXPECT_EQ(s.WorkDir, folder.file(QStringLiteral("PC01/")));
    EXPECT_EQ(s.ProgramDir, folder.path());
    EXPECT_EQ(s.SuiteServerHost, QStringLiteral("Localhost"));
    EXPECT_EQ(s.SuiteServerPort, QStringLiteral("3306"));
    EXPECT_EQ(s.SuiteServerUser, QStringLiteral("root"));
    EXPECT_EQ(s.SuiteServerPassword, QString());
    EXPECT_EQ(s.ServerDbFolder, folder.path());
    EXPECT_EQ(s.DataAlias, QStringLiteral("KARVODAT001"));
    EXPECT_EQ(s.LimitValue, 300);
    EXPECT_EQ(s.ErrorMsgHalt, QStringLiteral("I"));
    EXPECT_EQ(s.Version, QStringLiteral("1.01"));
    EXPECT_EQ(s.LanguageFolder, folder.file(QStringLiteral("Language")));
    EXPECT_FALSE(s.SuiteHelp);
}

// The first start turns the plain user and the empty password into their scrambled forms and adds
// keys such as LOGINMOD and CR_TAB. The second start must recognise the scrambled values and not
// scramble them again.
TEST(KarvoDir, PlainCredentialsAreScrambledOnceAndLeftAloneAfterwards)
{
    StartupFolder folder;
    WriteFileBytes(folder.mainFile(), "[INI]\r\nSRVUSER=root\r\nSRVPSW=\r\nLOGENABLED=I\r\nSRVHOST=db.local\r\n"
                                      "KLIMIT=0\r\nERRORMSGHALT=N\r\nBACKPROC=I\r\n");
    folder.run();
    const QByteArray first = ReadFileBytes(folder.mainFile());
    EXPECT_TRUE(Line(first, "SRVUSER").startsWith(u'"'));
    EXPECT_TRUE(Line(first, "SRVPSW").startsWith(QStringLiteral("\"!")));
    EXPECT_EQ(UnscrambleSetting(Line(first, "SRVUSER")), QStringLiteral("root"));
    EXPECT_EQ(Line(first, "SRVHOST"), QStringLiteral("db.local"));
    EXPECT_EQ(Line(first, "LOGENABLED"), QStringLiteral("N")); // off in login mode 125
    EXPECT_EQ(Line(first, "LOGINMOD"), QStringLiteral("125"));
    EXPECT_EQ(Line(first, "KLIMIT"), QStringLiteral("0"));
    EXPECT_EQ(Line(first, "ERRORMSGHALT"), QStringLiteral("N"));
    EXPECT_EQ(Line(first, "CR_TAB"), QStringLiteral("2"));
    EXPECT_EQ(Line(first, "GrSzorzo"), QStringLiteral("100"));
    // SRVDBDIR was not in the file and, unlike the added keys above, is not written.
    EXPECT_EQ(Line(first, "SRVDBDIR"), QStringLiteral("<missing>"));
    // The file is given an old time before the second start. Equal bytes alone would not reveal a
    // rewrite with the same content, but a changed time does.
    const utimbuf old{1000000000, 1000000000};
    ::utime(QFile::encodeName(folder.mainFile()).constData(), &old);
    folder.run();
    EXPECT_EQ(ReadFileBytes(folder.mainFile()), first);
    EXPECT_EQ(QFileInfo(folder.mainFile()).lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_EQ(StartupSettings.SuiteServerUser, QStringLiteral("root"));
    EXPECT_EQ(StartupSettings.SuiteServerPassword, QString());
}

// A limit of -5 is replaced by 300 in memory and in its place in the file, while 0 is a valid
// limit and stays. The missing ERRORMSGHALT is added after the existing keys with the value I.
TEST(KarvoDir, ImmediateWriteBacks)
{
    struct Case {
        QByteArray stored;
        int limit;
        const char* halt;
        QByteArray expectedFile;
    };
    const std::vector<Case> cases = {
        {"[INI]\r\nKLIMIT=-5\r\nERRORMSGHALT=N\r\nBACKPROC=I\r\n", 300, "N",
         "[INI]\r\nKLIMIT=300\r\nERRORMSGHALT=N\r\nBACKPROC=I\r\n\r\n"},
        {"[INI]\r\nKLIMIT=0\r\nBACKPROC=I\r\n", 0, "I", "[INI]\r\nKLIMIT=0\r\nBACKPROC=I\r\nERRORMSGHALT=I\r\n\r\n"},
    };
    for (const Case& c : cases) {
        StartupFolder folder;
        WriteFileBytes(folder.mainFile(), c.stored);
        folder.run();
        EXPECT_EQ(StartupSettings.LimitValue, c.limit);
        EXPECT_EQ(StartupSettings.ErrorMsgHalt, QString::fromLatin1(c.halt));
        EXPECT_EQ(ReadFileBytes(folder.mainFile()), c.expectedFile);
    }
}

// GEPNEVKEY chooses where the folder name comes from. Empty means the computer name and WINLOGIN
// the login name; other texts are a path below HKEY_CURRENT_USER whose last part is the value
// name. If that value is absent, as in the third case, the computer name is used again.
TEST(KarvoDir, WorkFolderNames)
{
    struct Case {
        QByteArray key;
        QByteArray registry;
        QString folder;
    };
    const std::vector<Case> cases = {
        {"", "", QStringLiteral("PC01")},
        {"WINLOGIN", "", SanitizeFolderName(LoginUserName())},
        {"Software\\Karvo\\Gepnev", "", QStringLiteral("PC01")},
        {"Software\\Karvo\\Gepnev", "[HKEY_CURRENT_USER\\Software\\Karvo]\r\nGepnev=12\r\n", QStringLiteral("LST12")},
        {"Gepnev", "[HKEY_CURRENT_USER]\r\nGepnev=Pénztár 2\r\n", QStringLiteral("Pnztr2")},
    };
    for (const Case& c : cases) {
        StartupFolder folder;
        // Must come before the start, which looks the name up in this registry.
        folder.setRegistry(c.registry);
        WriteFileBytes(folder.mainFile(), "[INI]\r\nGEPNEVKEY=" + c.key + "\r\n");
        folder.run();
        EXPECT_EQ(StartupSettings.WorkDir, folder.file(c.folder + u'/')) << c.key.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder.file(c.folder + QStringLiteral("/KarvoUser.ini"))));
    }
}

// An empty file is enough, as its name alone is the marker. The second expectation makes sure that
// no folder for the computer is created beside the shared one.
TEST(KarvoDir, TheSuiteMarkerSharesOneWorkFolder)
{
    StartupFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("tovixx.exe")), "");
    folder.run();
    EXPECT_EQ(StartupSettings.WorkDir, folder.file(QStringLiteral("lst00/")));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("PC01"))));
}

// The marker's name is matched without regard to case and with or without ".exe", but not with
// another extension.
TEST(KarvoDir, TheSuiteMarkerWithOrWithoutExeSharesTheWorkAndTheMachineFolder)
{
    const struct {
        const char* file; // "" for none
        bool shared;
    } cases[] = {{"tovixx", true}, {"tovixx.exe", true}, {"TOVIXX.EXE", true}, {"tovixx.bak", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        StartupFolder folder;
        if (c.file[0])
            WriteFileBytes(folder.file(QString::fromLatin1(c.file)), "");
        folder.run();
        EXPECT_EQ(IsSharedInstallation(folder.path()), c.shared);
        // Comparing the two truth values covers both directions: an installation without the
        // marker must not end up in lst00.
        EXPECT_EQ(StartupSettings.WorkDir == folder.file(QStringLiteral("lst00/")), c.shared);
        EXPECT_EQ(MachineFolderFor(folder.path()) == folder.file(QStringLiteral("lst00/")), c.shared);
    }
}

// The order of the numbers matters. The first start selects the file printer; the next two give
// numbers outside the list, one too high and one negative, and must leave that choice standing.
TEST(KarvoDir, TheStoredPrinterNumberSelectsTheProgramsPrinter)
{
    // The file printer is always there, the last of the list.
    const int filePrinter = int(ProgramPrinter().Printers().size()) - 1;
    for (const int stored : {filePrinter, filePrinter + 5, -7}) {
        SCOPED_TRACE(stored);
        StartupFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("PC01")));
        WriteFileBytes(folder.file(QStringLiteral("PC01/KarvoUser.ini")),
                       "[PRINTER]\r\nPRINTERNO=" + QByteArray::number(stored) + "\r\n");
        folder.run();
        // The number is kept in the settings as it was stored, even when no printer has it.
        EXPECT_EQ(StyleSettings.PrinterIndex, stored);
        // A number that no printer has leaves the one chosen before.
        EXPECT_EQ(ProgramPrinter().PrinterIndex(), filePrinter);
        EXPECT_TRUE(ProgramPrinter().IsFilePrinter());
    }
    SelectProgramPrinter(-1);
}

TEST(KarvoDir, TheStoredPrinterNameWinsOverItsNumber)
{
    // Queues of a print system of the test's own, before the printer list is read.
    PrivateCups cups;
    if (!cups.SkipReason().isEmpty())
        GTEST_SKIP() << cups.SkipReason().toStdString();
    cups.AddQueue(QStringLiteral("Alfa"));
    cups.AddQueue(QStringLiteral("Beta"));
    // The cases below count on these places: Alfa is 0, Beta is 1 and the file printer is 2.
    ASSERT_EQ(ProgramPrinter().Printers(),
              (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), TPrinter::FilePrinterName()}));
    // The cases build on one another. Number 0 selects Alfa, then the name Beta wins over number 0
    // and gives 1. The unknown Gamma keeps that 1, although number 0 would be Alfa.
    struct Case {
        QByteArray keys;
        int chosen;
    };
    // The number of an older file alone; a name that the list holds; a name
    // no printer has keeps the printer chosen before, whatever the number.
    for (const Case& c : {Case{"PRINTERNO=0\r\n", 0}, Case{"PRINTERNO=0\r\nPRINTERNAME=Beta\r\n", 1},
                          Case{"PRINTERNO=0\r\nPRINTERNAME=Gamma\r\n", 1}}) {
        SCOPED_TRACE(c.keys.toStdString());
        StartupFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("PC01")));
        WriteFileBytes(folder.file(QStringLiteral("PC01/KarvoUser.ini")), "[PRINTER]\r\n" + c.keys);
        folder.run();
        EXPECT_EQ(ProgramPrinter().PrinterIndex(), c.chosen);
    }
    SelectProgramPrinter(-1);
}

// The file lacks keys that a newly created one gets, such as CEGCSAKHUF, and must still stay the
// same byte for byte.
TEST(KarvoDir, AnExistingUserFileIsReadAndNotRewritten)
{
    StartupFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("PC01")));
    const QByteArray user = "[USERINI]\r\nDATALIAS=CEG02\r\nCEGNEV=Kft\r\n[STILUS]\r\nCR_TAB=1\r\nGRSZORZO=125\r\n"
                            "[PRINTER]\r\nPRINTERNO=2\r\n";
    WriteFileBytes(folder.file(QStringLiteral("PC01/KarvoUser.ini")), user);
    folder.run();
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("PC01/KarvoUser.ini"))), user);
    EXPECT_EQ(StartupSettings.DataAlias, QStringLiteral("CEG02"));
    EXPECT_EQ(StartupSettings.CompanyName, QStringLiteral("Kft"));
    EXPECT_EQ(StyleSettings.CrTab, 1);
    // GRSZORZO is a percentage: 125 becomes the factor 1.25.
    EXPECT_DOUBLE_EQ(StyleSettings.ScreenFactor, 1.25);
    EXPECT_EQ(StyleSettings.PrinterIndex, 2);
}

// The command sleeps for 0.3 seconds before it writes, so the marker can be read directly after
// run() only if the start waited for the command to end. The leading blanks and the quoted
// argument must be handled too.
TEST(KarvoDir, TheServerStartCommandIsWaitedFor)
{
    StartupFolder folder;
    const QString marker = folder.file(QStringLiteral("started.txt"));
    WriteFileBytes(folder.mainFile(), "[INI]\r\nSRVSTART=  /bin/sh -c \"sleep 0.3; echo ok > " +
                                          QFile::encodeName(marker) + "\"\r\n");
    folder.run();
    EXPECT_EQ(ReadFileBytes(marker), QByteArray("ok\n"));
}

// A server program that cannot be found must not keep the rest of the start from running.
TEST(KarvoDir, AMissingServerStartProgramIsSkipped)
{
    StartupFolder folder;
    WriteFileBytes(folder.mainFile(), "[INI]\r\nSRVSTART=nincs-ilyen-program x\r\n");
    EXPECT_NO_THROW(folder.run());
}

// A plain file already occupies the name PC01, so the folder cannot be made, and the error has to
// reach the caller as InOutError.
TEST(KarvoDir, AWorkFolderThatCannotBeCreatedStopsTheStart)
{
    StartupFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("PC01")), "a file, not a folder");
    EXPECT_THROW(folder.run(), InOutError);
}

// The text is replaced, not extended: "x" is gone after the first call, and a count of 0 gives an
// empty text.
TEST(KarvoDir, SpaceStringSetsBlanks)
{
    QString text = QStringLiteral("x");
    SpaceString(3, text);
    EXPECT_EQ(text, QStringLiteral("   "));
    SpaceString(0, text);
    EXPECT_EQ(text, QString());
}
