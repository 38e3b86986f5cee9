#include "foundation/formprepsettings.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"

#include <QDir>

namespace karvo {

namespace {

StyleReloader& Reloader()
{
    static StyleReloader reloader;
    return reloader;
}

QString ComputerName()
{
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

QString MachineFolderFor(const QString& programFolder)
{
    QString name;
    if (FileExistsResolved(programFolder + QStringLiteral("tovixx.exe"))) {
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

FormPrepSettings LoadFormPrepSettings(const QString& programFolder)
{
    FormPrepSettings settings;
    settings.programFolder = AddTrailingSeparator(programFolder);
    settings.machineFolder = MachineFolderFor(settings.programFolder);
    settings.languageFolder = settings.programFolder + QStringLiteral("Language");
    return settings;
}

void SetStyleReloader(StyleReloader reloader) { Reloader() = std::move(reloader); }

void ReloadStyleSettings()
{
    if (Reloader())
        Reloader()(CurrentFormPrepSettings());
}

} // namespace karvo
