#pragma once

#include "platform/textfile.h"

#include <QString>
#include <QStringList>

namespace karvo {

// The settings and report files of both programs may be held open by other
// copies of the programs. This device waits for a locked file instead of
// failing at once and pushes every write statement to disk.

// Installs the device on `file`; call after Assign and before opening. In the
// cash book a file "noredeftxtfile.ini" in the current folder keeps the
// standard device.
void RedefTxtFile(TextFile& file);

int TxtStreamOpen(TextFile& file);
int TxtStreamInOut(TextFile& file);
int TxtStreamFlush(TextFile& file);
int TxtStreamClose(TextFile& file);

// Opens `path` with the waiting rule of the running program: the cash book
// tries 601 times 10 ms apart; the designer 10,001 times, processing window
// messages between attempts. Invalid when every attempt failed.
LockedFile OpenWaitingForLock(const QString& path, FileAccess access, LockFailure* failure = nullptr);

// Writes every line followed by CR LF to a newly created file, without
// waiting for a locked one (raises InOutError).
void SaveStringsToFile(const QStringList& lines, const QString& fileName);
inline void SaveStringListToFile(const QStringList& lines, const QString& fileName)
{
    SaveStringsToFile(lines, fileName);
}
// Empties `lines` and fills it with the lines of the file; a missing file
// leaves the list empty and creates nothing.
void LoadStringsFromFile(QStringList& lines, const QString& fileName);

} // namespace karvo
