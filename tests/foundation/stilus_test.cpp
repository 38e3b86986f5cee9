/*
 * Follows the style settings between three places: the global StyleSettings, a settings object in
 * memory and the file on disk. StilusUnitStart reads the file into the first two,
 * LoadStyleSettings and WriteStyleSettings copy between the global and the object, and the exit
 * hooks bring changed keys to the file. The designer profile uses Stilus.ini instead, reads it
 * once and leaves it alone. StyleSettings outlives each test, so a test has to start the unit or
 * assign the fields it depends on first.
 */
#include "foundation/stilus.h"

#include "foundation/bigini.h"
#include "platform/exitservice.h"
#include "tests/foundation/foundation_testing.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utime.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Sets both file times to one fixed second in the past, so any later write is visible as a
// different MTime without waiting for the clock to move on.
void AgeFile(const QString& path)
{
    const utimbuf old{1000000000, 1000000000};
    ::utime(QFile::encodeName(path).constData(), &old);
}

// Whole seconds, the same unit that AgeFile sets, so the two can be compared for equality.
qint64 MTime(const QString& path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

} // namespace

TEST(Stilus, LoadsTheStyleFromTheMainSettingsFile)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("KARVO.INI")),
                   "[STILUS]\r\nCR_TAB=257\r\nNormalSzin=0x00FF00\r\nHibaSzin=255\r\nGrSzorzo=0\r\nFontSzorzo=abc\r\n"
                   "[PRINTER]\r\nPRINTERNO=3\r\n");
    StilusUnitStart(folder.path());
    // 257 comes back as 1, which is 257 mod 256, so an oversized number is cut down and not
    // rejected.
    EXPECT_EQ(StyleSettings.CrTab, 1);
    EXPECT_EQ(StyleSettings.NormalColor, 0x00FF00);
    // The file has no key for this colour, so the default applies. The literal does not fit a
    // signed 32-bit integer, hence the cast to the negative value that is stored.
    EXPECT_EQ(StyleSettings.WindowColor, static_cast<std::int32_t>(0x8000000B));
    EXPECT_EQ(StyleSettings.ErrorColor, 255);
    EXPECT_EQ(StyleSettings.NormalTextColor, static_cast<std::int32_t>(0x80000008));
    // Zero is accepted as a real value, while the text "abc" on the next line cannot be read as a
    // number and falls back to 1.0.
    EXPECT_DOUBLE_EQ(StyleSettings.ScreenFactor, 0.0);
    EXPECT_DOUBLE_EQ(StyleSettings.FontFactor, 1.0);
    EXPECT_EQ(StyleSettings.PrinterIndex, 3);
    StilusUnitEnd();
}

TEST(Stilus, FactorsAreWrittenAsWholePercents)
{
    TempFolder folder;
    TBigIniFile ini(folder.file(QStringLiteral("s.ini")));
    // In double arithmetic 0.29 * 100 is 28.999999999999996, so plain truncation would write 28;
    // 29 is expected. The factor 0.125 gives 12.5 and must be written as 12, so halves are not
    // simply rounded up.
    StyleSettings.ScreenFactor = 29 / 100.0;
    StyleSettings.FontFactor = 0.125;
    StyleSettings.NormalColor = static_cast<std::int32_t>(0x8000000B);
    WriteStyleKeys(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("STILUS"), QStringLiteral("GrSzorzo"), {}), QStringLiteral("29"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STILUS"), QStringLiteral("FontSzorzo"), {}), QStringLiteral("12"));
    // Colours are written as signed decimals: 0x8000000B is -2147483648 + 11 = -2147483637.
    EXPECT_EQ(ini.ReadString(QStringLiteral("STILUS"), QStringLiteral("NormalSzin"), {}), QStringLiteral("-2147483637"));
}

TEST(Stilus, LoadReadsTheObjectInMemoryNotTheFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("KARVO.INI"));
    WriteFileBytes(path, "[STILUS]\r\nCR_TAB=1\r\n");
    StilusUnitStart(folder.path());
    // Changes the file behind the back of the object in memory. The load that follows still gives
    // 1, not 3.
    WriteFileBytes(path, "[STILUS]\r\nCR_TAB=3\r\n");
    LoadStyleSettings();
    EXPECT_EQ(StyleSettings.CrTab, 1);
    StyleSettings.CrTab = 2;
    StyleSettings.NormalColor = 0x00FF00;
    WriteStyleSettings();
    // Puts the global back to its defaults, so the values found after the next load must have come
    // from the object.
    StyleSettings = TStyleSettings();
    LoadStyleSettings();
    EXPECT_EQ(StyleSettings.CrTab, 2);
    EXPECT_EQ(StyleSettings.NormalColor, 0x00FF00);
    StilusUnitEnd();
}

TEST(Stilus, TheSaveAtExitKeepsWhatOtherSettingsObjectsWroteDuringTheRun)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("KARVO.INI"));
    WriteFileBytes(path, "[INI]\r\nSRVHOST=regi\r\n[STILUS]\r\nCR_TAB=2\r\nAblakSzin=5\r\n");
    StilusUnitStart(folder.path());
    {
        // The name differs from the file on disk in case only and must lead to the same file; the
        // directory listing further down would show a second one. The inner blocks end both
        // objects before the save at exit.
        TBigIniFile first(folder.file(QStringLiteral("karvo.ini")));
        first.WriteString(QStringLiteral("INI"), QStringLiteral("SRVHOST"), QStringLiteral("uj"));
        first.WriteString(QStringLiteral("STILUS"), QStringLiteral("AblakSzin"), QStringLiteral("7"));
    }
    {
        TBigIniFile second(folder.file(QStringLiteral("KARVO.ini")));
        second.WriteString(QStringLiteral("LODRIM"), QStringLiteral("TOVIIF"), QStringLiteral("I"));
        second.WriteString(QStringLiteral("INI"), QStringLiteral("SRVPORT"), QStringLiteral("3307"));
    }
    LoadStyleSettings();
    // The object read AblakSzin=5 at the start, and the file has held 7 since. Only CrTab is
    // changed here, so the save has to write that key and must not put the 5 back.
    StyleSettings.CrTab = 1;
    WriteStyleSettings();
    RunExitHooks();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KARVO.INI")});
    TBigIniFile result(path);
    EXPECT_EQ(result.ReadString(QStringLiteral("INI"), QStringLiteral("SRVHOST"), {}), QStringLiteral("uj"));
    EXPECT_EQ(result.ReadString(QStringLiteral("INI"), QStringLiteral("SRVPORT"), {}), QStringLiteral("3307"));
    EXPECT_EQ(result.ReadString(QStringLiteral("LODRIM"), QStringLiteral("TOVIIF"), {}), QStringLiteral("I"));
    EXPECT_EQ(result.ReadString(QStringLiteral("STILUS"), QStringLiteral("AblakSzin"), {}), QStringLiteral("7"));
    EXPECT_EQ(result.ReadString(QStringLiteral("STILUS"), QStringLiteral("CR_TAB"), {}), QStringLiteral("1"));
}

TEST(Stilus, AStyleThatWasOnlyReadNeverTouchesTheFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("KARVO.INI"));
    // Has a second section whose name differs in case only, and one colour in hexadecimal, to show
    // what a save does to both.
    const QByteArray content = "[STILUS]\r\nCR_TAB=1\r\nNormalSzin=0x00FF00\r\nAblakSzin=1\r\nHibaSzin=2\r\n"
                               "NBetuSzin=3\r\nABetuSzin=4\r\nHBetuSzin=5\r\nGrSzorzo=29\r\nFontSzorzo=100\r\n"
                               "[stilus]\r\nCR_TAB=2\r\n";
    WriteFileBytes(path, content);
    AgeFile(path);
    StilusUnitStart(folder.path());
    // Equal values; the colour written in decimal counts as a change of that key only.
    WriteStyleSettings();
    RunExitHooks();
    // 0x00FF00 becomes 65280 (255 * 256), and the second section goes together with its CR_TAB=2,
    // leaving a blank line. The other bytes stay as they were.
    EXPECT_EQ(ReadFileBytes(path), QByteArray(content).replace("0x00FF00", "65280").replace("[stilus]\r\nCR_TAB=2\r\n", "\r\n"));
    AgeFile(path);
    // The second run starts from the tidied file, where each value already has the form in which
    // it would be written, so no write takes place and the old time survives.
    StilusUnitStart(folder.path());
    WriteStyleSettings();
    RunExitHooks();
    EXPECT_EQ(MTime(path), 1000000000);
}

TEST(Stilus, TheDesignerReadsStilusIniOnceAndNeverWritesIt)
{
    // The profile is switched before the unit starts, since it decides which settings file is
    // read.
    ScopedProfile designer(ProgramProfile::Designer);
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Stilus.ini"));
    WriteFileBytes(path, "[STILUS]\r\nCR_TAB=1\r\nABetuSzin=0x0000FF\r\nFontSzorzo=80\r\nDATDIR=/adat/\r\n");
    AgeFile(path);
    StilusUnitStart(folder.path());
    EXPECT_EQ(StyleSettings.CrTab, 1);
    EXPECT_EQ(StyleSettings.WindowTextColor, 0xFF);
    EXPECT_DOUBLE_EQ(StyleSettings.FontFactor, 0.8);
    EXPECT_EQ(StyleSettings.DataFolder, QStringLiteral("/adat/"));
    WriteFileBytes(path, "[STILUS]\r\nCR_TAB=2\r\n");
    // Aged again after the test's own rewrite, so that the time check at the end can only be upset
    // by the code under test.
    AgeFile(path);
    StyleSettings.CrTab = 2;
    WriteStyleSettings();
    LoadStyleSettings();
    RunExitHooks();
    EXPECT_EQ(StyleSettings.CrTab, 2);
    EXPECT_EQ(MTime(path), 1000000000);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Stilus.ini")});
}

TEST(Stilus, TheDesignersDataFolderDefaultsToTheProgramFolder)
{
    ScopedProfile designer(ProgramProfile::Designer);
    TempFolder folder;
    StilusUnitStart(folder.path());
    // The folder is empty, so there is no DATDIR to read and the folder passed to StilusUnitStart
    // takes its place.
    EXPECT_EQ(StyleSettings.DataFolder, folder.path());
    EXPECT_EQ(StyleSettings.CrTab, 2);
}
