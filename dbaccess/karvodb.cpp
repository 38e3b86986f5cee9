#include "dbaccess/karvodb.h"

#include "foundation/debuglog.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace karvo {

void KarvoDbUnitStart()
{
    QString folder = ProgramFolder();
    if (folder.size() > 1 && folder.endsWith(kPathSeparator))
        folder.chop(1);
    if (::chdir(QFile::encodeName(folder).constData()) != 0) {
        const int error = errno;
        throw InOutError(error == ENOENT ? 3 : 5,
                         QStringLiteral("A program könyvtára nem érhető el: %1 (%2)")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    }
    SetDebugLogEnabled(FileExistsResolved(ProgramFolder() + QStringLiteral("DBG.INI")));
    DebugLog(QStringLiteral("KARVODB initialization"));
}

} // namespace karvo
