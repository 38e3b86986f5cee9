/*
 * Turns operating-system error numbers into the run time's file codes and replaces whole files.
 * RunTimeFileError wraps the code that RunTimeFileErrorCode picks, while WriteWholeFile reports
 * code 5 whichever of its steps failed.
 */
#include "platform/oserror.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace karvo {

int RunTimeFileErrorCode(int errnoValue, const QString& path)
{
    switch (errnoValue) {
    case ENOENT: {
        // A missing folder on the way is "path not found", as on the
        // system the codes come from.
        const QString folder = ExtractFilePath(path);
        // A bare file name has no folder part, so it counts as a missing file and gives 2.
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

InOutError RunTimeFileError(int errnoValue, const QString& path)
{
    return InOutError(RunTimeFileErrorCode(errnoValue, path));
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(ResolvePath(path));
    // The order matters: commit runs only after a complete write, and without it QSaveFile
    // discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw InOutError(5, CannotWriteText(path));
}

} // namespace karvo
