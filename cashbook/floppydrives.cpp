/*
 * Turns names on drive A: or B: into paths in the folders set for these drives, and tells which
 * drive a path belongs to. A drive letter is tested first, and the settings are read only when a
 * folder is needed. A drive without a folder is skipped in the search but is an error when a name
 * must be mapped.
 */
#include "cashbook/floppydrives.h"

#include "cashbook/penzdb.h"
#include "foundation/bigini.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace karvo {

namespace {

int DriveOfLetter(const QString& path)
{
    const QString text = path.trimmed();
    if (text.size() < 2 || text[1] != u':')
        return 0;
    const QChar letter = text[0].toUpper();
    return letter == u'A' ? 1 : letter == u'B' ? 2 : 0;
}

QString KeyOf(int drive)
{
    return QStringLiteral("FLOPPY") + FloppyDriveLetter(drive);
}

} // namespace

QChar FloppyDriveLetter(int drive)
{
    return drive == 2 ? u'B' : u'A';
}

QString FloppyFolder(int drive)
{
    if (drive != 1 && drive != 2)
        return {};
    TBigIniFile ini(MainIniName);
    const QString folder = ini.ReadString(QStringLiteral("LODRIM"), KeyOf(drive), QString()).trimmed();
    return folder.isEmpty() ? QString() : AddTrailingSeparator(QDir::cleanPath(folder));
}

int FloppyDriveOf(const QString& path)
{
    if (const int drive = DriveOfLetter(path))
        return drive;
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    for (const int drive : {1, 2}) {
        const QString floppy = FloppyFolder(drive);
        // The closing slash on both sides keeps "/mnt/fa2/" from matching the folder "/mnt/fa".
        if (!floppy.isEmpty() && folder.startsWith(QDir(floppy).absolutePath() + u'/'))
            return drive;
    }
    return 0;
}

QString MapFloppyPath(const QString& path)
{
    const int drive = DriveOfLetter(path);
    if (!drive)
        return path;
    const QString folder = FloppyFolder(drive);
    if (folder.isEmpty())
        throw KarvoError(QStringLiteral("A floppy meghajtó (%1:) nincs beállítva (KARVO.INI [LODRIM] %2).")
                             .arg(FloppyDriveLetter(drive))
                             .arg(KeyOf(drive)));
    // "A:\dir\x.zip" becomes "dir/x.zip". Leading slashes go because the folder already ends with
    // one.
    QString rest = path.trimmed().mid(2);
    rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return folder + rest;
}

qint64 FreeSpaceOf(const QString& folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    // f_bavail leaves out the blocks reserved for the superuser.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace karvo
