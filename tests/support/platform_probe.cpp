// A small program the platform tests start as a real child process.
//   platform_probe exit N        ends with exit code N
//   platform_probe fds PATH      exit 1 when an inherited descriptor refers to PATH, else 0
//   platform_probe box           shows a yes/no question; exit code is the answer's value
//   platform_probe tool PATH     runs a watched tool that writes its process id to PATH and sleeps
//   platform_probe replace PATH TEXT  replaces PATH's content with TEXT (exit 3 on an error)
//   platform_probe newfiles FOLDER    prepares the process as the programs do, then makes
//                                     FOLDER/replaced, FOLDER/plain and FOLDER/sub there
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/oserror.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "fds") == 0) {
        const QString wanted = QFileInfo(QString::fromLocal8Bit(argv[2])).canonicalFilePath();
        const QDir fdDir(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fdDir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fdDir.filePath(fd)).symLinkTarget() == wanted)
                return 1;
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "tool") == 0) {
        const QString script = QStringLiteral("echo $$ > '%1.tmp' && mv '%1.tmp' '%1' && exec sleep 120")
                                   .arg(QString::fromLocal8Bit(argv[2]));
        return karvo::RunToolWatched(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {}).exitCode;
    }
    if (argc >= 2 && std::strcmp(argv[1], "box") == 0) {
        karvo::PrepareProcessForApplication();
        karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                    QStringLiteral("PROBE"));
        return karvo::ShowMessageBox({QStringLiteral("Kérdés"), QStringLiteral("Folytatja?\nIgen/Nem"),
                                      karvo::DialogIcon::Question,
                                      karvo::YesButton | karvo::NoAnswerButton, karvo::NoAnswerButton});
    }
    if (argc >= 3 && std::strcmp(argv[1], "newfiles") == 0) {
        karvo::PrepareProcessForApplication();
        const QString folder = QString::fromLocal8Bit(argv[2]) + u'/';
        karvo::WriteWholeFile(folder + QStringLiteral("replaced"), "a");
        QFile plain(folder + QStringLiteral("plain"));
        if (!plain.open(QIODevice::WriteOnly) || !QDir().mkdir(folder + QStringLiteral("sub")))
            return 3;
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "replace") == 0) {
        try {
            karvo::WriteWholeFile(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
            return 0;
        } catch (const karvo::InOutError&) {
            return 3;
        }
    }
    std::fprintf(stderr, "usage: platform_probe exit N | fds PATH | box | replace PATH TEXT\n");
    return 2;
}
