/*
 * Turns errno values into the numeric codes the programs report and into Hungarian reasons for the
 * operator, and writes whole files through ReplacementFile. The code for ENOENT also depends on
 * the disk at the time of the call, so it should be asked for soon after the failure.
 */
#include "platform/oserror.h"

#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace karvo {

int RunTimeFileErrorCode(int errnoValue, const QString& path)
{
    switch (errnoValue) {
    case ENOENT: {
        // A missing folder on the way is "path not found", as on the
        // system the codes come from.
        const QString folder = ExtractFilePath(path);
        // A bare name has no folder part and gives 2; "a/b.txt" gives 2 when "a" is a folder, else
        // 3.
        return folder.isEmpty() || QFileInfo(folder).isDir() ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return 5;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
        return 32;
    case ENOSPC:
        return 112;
    default:
        return 31; // general failure
    }
}

QString SystemErrorReason(int errnoValue)
{
    switch (errnoValue) {
    case EROFS: return QStringLiteral("a mappa csak olvasható");
    case EACCES:
    case EPERM: return QStringLiteral("nincs írási jog");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("betelt a lemez");
    case EFBIG: return QStringLiteral("a fájl nagyobb, mint amekkorát a rendszer megenged");
    case ENOENT: return QStringLiteral("a fájl vagy a mappa nem található");
    case EIO: return QStringLiteral("a lemez olvasása vagy írása nem sikerült");
    default: return QString::fromLocal8Bit(std::strerror(errnoValue));
    }
}

InOutError RunTimeFileError(int errnoValue, const QString& path)
{
    return InOutError(RunTimeFileErrorCode(errnoValue, path));
}

// The path is resolved first, so an existing file spelled in another case is replaced instead of
// gaining a twin.
void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    ReplacementFile(ResolvePath(path)).CommitBytes(bytes);
}

} // namespace karvo
