/*
 * Gathers style values, start-up options and folders into one shared record. LoadFormPrepSettings
 * builds a fresh record and StartFormPreparation puts it in place of the shared one;
 * ReloadStyleSettings later refreshes just the style part of it. The style and start-up settings
 * must be loaded before StartFormPreparation, since it copies their values as they stand.
 */
#include "foundation/formprepsettings.h"

#include "foundation/karvodir.h"
#include "foundation/stilus.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"

#include <QDir>

namespace karvo {

namespace {

QString ComputerName()
{
    // The flag decides, not the text, so a stored but empty name is still used.
    bool found = false;
    const QString value = RegistryReadString(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
        QStringLiteral("ComputerName"), {}, &found);
    return found ? value : HostComputerName();
}

} // namespace

FormPrepSettings& CurrentFormPrepSettings()
{
    static FormPrepSettings settings;
    return settings;
}

// The name is joined on directly, so programFolder must already end with a separator.
QString MachineFolderFor(const QString& programFolder)
{
    QString name;
    if (IsSharedInstallation(programFolder)) {
        name = QStringLiteral("lst00");
    } else {
        for (const QChar c : ComputerName())
            if (c.unicode() > u'/' && c != u':' && c != u'\\')
                name += c;
    }
    const QString folder = ResolvePath(programFolder + name);
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw InOutError(5, QStringLiteral("A mappa nem hozható létre: %1").arg(folder));
    return AddTrailingSeparator(folder);
}

namespace {

// Leaves folders, translation and help file alone, which lets ReloadStyleSettings apply it to the
// record in use.
void CopyStyle(FormPrepSettings& settings)
{
    settings.crTab = StyleSettings.CrTab;
    settings.normalBack = static_cast<std::uint32_t>(StyleSettings.NormalColor);
    settings.normalText = static_cast<std::uint32_t>(StyleSettings.NormalTextColor);
    settings.windowBack = static_cast<std::uint32_t>(StyleSettings.WindowColor);
    settings.windowText = static_cast<std::uint32_t>(StyleSettings.WindowTextColor);
    settings.errorBack = static_cast<std::uint32_t>(StyleSettings.ErrorColor);
    settings.errorText = static_cast<std::uint32_t>(StyleSettings.ErrorTextColor);
    settings.screenFactor = StyleSettings.ScreenFactor;
    settings.fontFactor = StyleSettings.FontFactor;
}

} // namespace

FormPrepSettings LoadFormPrepSettings(const QString& programFolder)
{
    FormPrepSettings settings;
    settings.programFolder = AddTrailingSeparator(programFolder);
    settings.machineFolder = MachineFolderFor(settings.programFolder);
    settings.languageFolder = settings.programFolder + QStringLiteral("Language");
    CopyStyle(settings);
    // The start-up configuration runs in the cash book only.
    if (!StartupSettings.ProgramDir.isEmpty()) {
        settings.translate = StartupSettings.Translate;
        // An empty setting keeps the default "Language" folder set above.
        if (!StartupSettings.LanguageFolder.isEmpty())
            settings.languageFolder = StartupSettings.LanguageFolder;
        settings.errorMsgHalt = StartupSettings.ErrorMsgHalt;
    }
    return settings;
}

// Replaces the whole record, so an applicationHelpFile set earlier is lost. If loading raises, the
// previous record stays.
void StartFormPreparation() { CurrentFormPrepSettings() = LoadFormPrepSettings(ProgramFolder()); }

void ReloadStyleSettings()
{
    LoadStyleSettings();
    CopyStyle(CurrentFormPrepSettings());
}

} // namespace karvo
