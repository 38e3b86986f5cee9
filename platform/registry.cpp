/*
 * Answers registry-style queries from an INI text file. Nothing is cached: each query has
 * LoadRegistry read and parse the file again, so an edit shows at the next call and several
 * queries in a row cost several reads. A file that cannot be opened counts as an empty registry.
 * Paths from the file and from the caller both go through NormalizeKey, so they can be compared
 * directly.
 */
#include "platform/registry.h"

#include "platform/codec1250.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

namespace karvo {

namespace {

struct RegistryKey {
    QString path;
    std::vector<std::pair<QString, QString>> values;
};

// "HKEY_CURRENT_USER/Software/" becomes "HKEY_CURRENT_USER\Software".
QString NormalizeKey(QString key)
{
    key.replace(u'/', u'\\');
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

std::vector<RegistryKey> LoadRegistry()
{
    std::vector<RegistryKey> keys;
    QFile file(RegistryFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    const QString text = FromCp1250(file.readAll());
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            keys.push_back({NormalizeKey(trimmed.mid(1, trimmed.size() - 2).trimmed()), {}});
            continue;
        }
        // Only the first "=" splits, and only the name is trimmed: "a = b=c" gives the name "a"
        // and the value " b=c". Values before the first section are dropped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || keys.empty())
            continue;
        keys.back().values.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

QString RegistryFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return AddTrailingSeparator(base) + QStringLiteral("karvo/registry.ini");
}

bool RegistryKeyExists(const QString& keyPath)
{
    const QString wanted = NormalizeKey(keyPath);
    for (const RegistryKey& key : LoadRegistry()) {
        // A key also exists when only a deeper one has a section: [A\B\C] makes A\B exist. The
        // added backslash keeps A\B from matching A\BC.
        if (key.path.compare(wanted, Qt::CaseInsensitive) == 0 ||
            key.path.startsWith(wanted + u'\\', Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString RegistryReadString(const QString& keyPath, const QString& valueName,
                           const QString& defaultValue, bool* found)
{
    const QString wanted = NormalizeKey(keyPath);
    // A path may have several sections; the search goes on through them and the first matching
    // name wins.
    for (const RegistryKey& key : LoadRegistry()) {
        if (key.path.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& [name, value] : key.values) {
            if (name.compare(valueName, Qt::CaseInsensitive) == 0) {
                if (found)
                    *found = true;
                return value;
            }
        }
    }
    if (found)
        *found = false;
    return defaultValue;
}

QStringList RegistrySubkeys(const QString& keyPath)
{
    const QString prefix = NormalizeKey(keyPath) + u'\\';
    QStringList names;
    for (const RegistryKey& key : LoadRegistry()) {
        if (!key.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // For the key A, the section A\B\C leaves B\C, of which B is the direct child. Deeper
        // sections repeat it, hence the check for duplicates.
        const QString child = key.path.mid(prefix.size()).section(u'\\', 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

} // namespace karvo
