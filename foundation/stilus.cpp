/*
 * Keeps the program's colours, factors and Enter-key setting in the shared StyleSettings and moves
 * them to and from INI files. StilusUnitStart opens the main settings file as g_styleIni, which
 * LoadStyleSettings and WriteStyleSettings then use. Writes stay in that copy until StilusUnitEnd,
 * normally run by the exit hook, puts the changed keys onto the file. In the designer a separate
 * Stilus.ini is read instead, and nothing is saved.
 */
#include "foundation/stilus.h"

#include "foundation/bigini.h"
#include "platform/exitservice.h"
#include "platform/numconv.h"
#include "platform/printer.h"
#include "platform/profile.h"

#include <QSet>

#include <memory>
#include <utility>

namespace karvo {

TStyleSettings StyleSettings;

namespace {

const QString kStyleSection = QStringLiteral("STILUS");

// The style unit's copy of the main settings file. It remembers which keys
// it changed, so its save can put exactly those onto the file's newest
// content instead of bringing back the start-up copy of every other key.
class StyleIniFile final : public TBigIniFile {
public:
    using TBigIniFile::TBigIniFile;
    // Never lets the base class save the stale start-up copy.
    ~StyleIniFile() override { MarkUnmodified(); }
    StyleIniFile(const StyleIniFile&) = delete;
    StyleIniFile& operator=(const StyleIniFile&) = delete;

    // Compares what reads back before and after the write, so writing a value that is already
    // there marks nothing, while adding a missing key does.
    void WriteString(const QString& section, const QString& key, const QString& value) override
    {
        // Longer than any stored value, so it stands for a missing key.
        const QString missing(kMaxShortString + 1, u'-');
        const QString before = ReadString(section, key, missing);
        TBigIniFile::WriteString(section, key, value);
        if (!key.isEmpty() && ReadString(section, key, missing) != before)
            m_changedKeys.insert({section, key});
    }

    // Writes the changed keys onto what is on disk now.
    void SaveChanges()
    {
        // Without changes the file on disk is not touched.
        if (m_changedKeys.isEmpty())
            return;
        // Opened afresh, so keys that others saved during the run survive; only the recorded ones
        // are overlaid.
        TBigIniFile newest(FileName());
        newest.SetNewFileMode(kMainSettingsFileMode);
        for (const auto& [section, key] : std::as_const(m_changedKeys))
            newest.WriteString(section, key, ReadString(section, key, QString()));
        newest.UpdateFile();
        m_changedKeys.clear();
        MarkUnmodified();
    }

private:
    // Section and key pairs; a key changed several times is held once, and its last value is
    // saved.
    QSet<std::pair<QString, QString>> m_changedKeys;
};

// Null before the start, in the designer and after StilusUnitEnd; loading and writing the style
// settings then do nothing.
std::unique_ptr<StyleIniFile> g_styleIni;
int g_exitHook = 0;

QString KeyOf(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Overwrites the shared StyleSettings, so the file read last wins.
void ReadStyleKeys(TBigIniFile& ini)
{
    TStyleSettings& s = StyleSettings;
    // Held in one byte, as the forms expect: 257 counts as 1.
    s.CrTab = static_cast<std::uint8_t>(ini.ReadInteger(kStyleSection, KeyOf("CR_TAB"), 2));
    s.NormalColor = ini.ReadInteger(kStyleSection, KeyOf("NormalSzin"), kInactiveBorderColor);
    s.WindowColor = ini.ReadInteger(kStyleSection, KeyOf("AblakSzin"), kInactiveBorderColor);
    s.ErrorColor = ini.ReadInteger(kStyleSection, KeyOf("HibaSzin"), kInactiveBorderColor);
    s.NormalTextColor = ini.ReadInteger(kStyleSection, KeyOf("NBetuSzin"), kWindowTextColor);
    s.WindowTextColor = ini.ReadInteger(kStyleSection, KeyOf("ABetuSzin"), kWindowTextColor);
    s.ErrorTextColor = ini.ReadInteger(kStyleSection, KeyOf("HBetuSzin"), kWindowTextColor);
    // Factors are stored as whole percent: 125 gives 1.25, and a missing key gives 1.0.
    s.ScreenFactor = ini.ReadInteger(kStyleSection, KeyOf("GrSzorzo"), 100) / 100.0;
    s.FontFactor = ini.ReadInteger(kStyleSection, KeyOf("FontSzorzo"), 100) / 100.0;
}

// Only changes the given INI object; saving is left to its owner.
void WriteStyleKeys(TBigIniFile& ini)
{
    const TStyleSettings& s = StyleSettings;
    ini.WriteInteger(kStyleSection, KeyOf("CR_TAB"), s.CrTab);
    ini.WriteInteger(kStyleSection, KeyOf("NormalSzin"), s.NormalColor);
    ini.WriteInteger(kStyleSection, KeyOf("AblakSzin"), s.WindowColor);
    ini.WriteInteger(kStyleSection, KeyOf("HibaSzin"), s.ErrorColor);
    ini.WriteInteger(kStyleSection, KeyOf("NBetuSzin"), s.NormalTextColor);
    ini.WriteInteger(kStyleSection, KeyOf("ABetuSzin"), s.WindowTextColor);
    ini.WriteInteger(kStyleSection, KeyOf("HBetuSzin"), s.ErrorTextColor);
    // Rounded, since the product can fall just short: 1.15 * 100 is slightly below 115 in binary,
    // and a plain cast would store 114.
    ini.WriteInteger(kStyleSection, KeyOf("GrSzorzo"), static_cast<int>(RoundHalfEven(s.ScreenFactor * 100)));
    ini.WriteInteger(kStyleSection, KeyOf("FontSzorzo"), static_cast<int>(RoundHalfEven(s.FontFactor * 100)));
}

// The folder must end with a separator, as file names are appended directly.
void StilusUnitStart(const QString& programFolder)
{
    if (IsDesigner()) {
        TBigIniFile ini(programFolder + QStringLiteral("Stilus.ini"));
        ReadStyleKeys(ini);
        StyleSettings.DataFolder = ini.ReadString(kStyleSection, KeyOf("DATDIR"), programFolder);
        return;
    }
    // Must be set before LoadStyleSettings, which does nothing without it.
    g_styleIni = std::make_unique<StyleIniFile>(programFolder + QStringLiteral("KARVO.ini"));
    LoadStyleSettings();
    StyleSettings.PrinterIndex = g_styleIni->ReadInteger(QStringLiteral("PRINTER"), KeyOf("PRINTERNO"), -1);
    SelectProgramPrinter(StyleSettings.PrinterIndex,
                         g_styleIni->ReadString(QStringLiteral("PRINTER"), KeyOf("PRINTERNAME"), {}));
    if (g_exitHook == 0)
        g_exitHook = AddExitHook(ExitOrder::SettingsSave, [] { StilusUnitEnd(); });
}

void LoadStyleSettings()
{
    if (g_styleIni)
        ReadStyleKeys(*g_styleIni);
}

void WriteStyleSettings()
{
    if (g_styleIni)
        WriteStyleKeys(*g_styleIni);
}

void StilusUnitEnd()
{
    // Removed first, so that after a direct call the hook does not run again at exit.
    if (g_exitHook != 0) {
        RemoveExitHook(g_exitHook);
        g_exitHook = 0;
    }
    if (!g_styleIni)
        return;
    // Taken out of the global before saving, so a second call finds nothing to save. The copy is
    // freed when this function ends.
    std::unique_ptr<StyleIniFile> ini = std::move(g_styleIni);
    ini->SaveChanges();
}

} // namespace karvo
