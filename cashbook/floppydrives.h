#pragma once

#include <QString>

namespace karvo {

// The floppy drives A: and B: are folders named in KARVO.INI, section
// LODRIM, keys FLOPPYA and FLOPPYB; without a key the drive is missing.
QString FloppyFolder(int drive); // 1 = A:, 2 = B:; ends with "/" or is empty

// 1 or 2 when `path` names drive A: or B: ("A:\x.zip", "b:x.zip") or lies in
// the folder of that drive; 0 otherwise.
int FloppyDriveOf(const QString& path);
QChar FloppyDriveLetter(int drive);

// A name on a drive letter in its drive's folder; other names unchanged.
// Raises KarvoError when the drive has no folder.
QString MapFloppyPath(const QString& path);

// Free bytes where `folder` lies; -1 when it cannot be told.
qint64 FreeSpaceOf(const QString& folder);

} // namespace karvo
