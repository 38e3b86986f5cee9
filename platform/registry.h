#pragma once

#include <QString>
#include <QStringList>

namespace karvo {

// Read-only stand-in for the registry: an INI file "registry.ini" in
// $XDG_CONFIG_HOME/karvo/ (else ~/.config/karvo/), one section per key path
// ("HKEY_CURRENT_USER\Software\..."), values as name=value. Key paths and value
// names compare ignoring case.
QString RegistryFilePath();
bool RegistryKeyExists(const QString& keyPath);
QString RegistryReadString(const QString& keyPath, const QString& valueName,
                           const QString& defaultValue = {}, bool* found = nullptr);
// The direct subkeys of a key, in file order (names only).
QStringList RegistrySubkeys(const QString& keyPath);

} // namespace karvo
