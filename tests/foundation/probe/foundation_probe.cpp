// A small program the foundation tests start as a second process that shares
// files with the test.
//   foundation_probe hold PATH read|write MS   locks PATH, prints "locked", holds it MS ms
//   foundation_probe hold PATH read|write UNTIL [TEXT]
//     locks PATH, prints "locked" and holds it until an event:
//       line         a line (or the end) on stdin
//       tried-show   another opener gave up on the file (opened and closed it
//                    while the lock was held); prints "content <hex>" of the
//                    file as it is then and releases it
//       tried-write  the same; rewrites the file with TEXT through the held
//                    handle, then releases it
//       tried-replace the same; puts a new file holding TEXT in PATH's place,
//                    prints "replaced" and holds the old one until a line on stdin
//     A wait for another opener ends after 60 s with "no attempt" (exit 5).
//   foundation_probe readlines PATH            prints the lines read through the driver
//   foundation_probe writelines PATH N         writes N lines; after each prints "wrote I"
//                                              and waits for a line on stdin
//   foundation_probe inisave PATH SECTION KEY VALUE [FSIZE]
//                                              saves one key; prints the file's new content
//                                              and then "done <start> <end>", the steady
//                                              clock (ns) around the save; FSIZE limits file sizes
//   foundation_probe iniread PATH SECTION KEY  prints the value
// A failing text-file operation prints "error <code>" and exits with 3.
//   foundation_probe justone MODE HOLDFILE
//     runs the single-instance guard as the main window would (MODE
//     "terminate": Terminate true with a handler; "stay": Terminate false
//     with a handler; "bare": Terminate false, no handler), prints what
//     happened ("owner", "second", "handler", "terminated") one word a line,
//     then runs its main loop until HOLDFILE exists (exit 0), or, when
//     the guard ended it, ends at once (exit 3; 4 when the loop never ended).
#include "foundation/bigini.h"
#include "foundation/justone.h"
#include "foundation/txtiorutin.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/exitservice.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void WaitForStdinLine()
{
    std::string line;
    std::getline(std::cin, line);
}

// Waits until some other handle of the file is closed: every attempt of
// another opener that finds the lock held ends that way.
bool WaitForAnotherOpener(const QString& path)
{
    const karvo::UniqueFd watcher(::inotify_init1(IN_CLOEXEC));
    if (!watcher.valid() ||
        ::inotify_add_watch(watcher.get(), QFile::encodeName(path).constData(), IN_CLOSE) < 0)
        return false;
    pollfd ready{watcher.get(), POLLIN, 0};
    if (::poll(&ready, 1, 60000) != 1)
        return false;
    return true;
}

bool Overwrite(karvo::LockedFile& file, const QByteArray& bytes)
{
    return ::ftruncate(file.fd(), 0) == 0 && ::lseek(file.fd(), 0, SEEK_SET) == 0 &&
           file.WriteAll(bytes.constData(), bytes.size());
}

int Hold(const QString& path, bool write, const QString& until, const QByteArray& text)
{
    karvo::LockedFile file = karvo::LockedFile::TryOpen(
        path, write ? karvo::FileAccess::WriteExisting : karvo::FileAccess::Read);
    if (!file.valid())
        return 4;
    Print(QStringLiteral("locked"));
    if (until == u"line") {
        WaitForStdinLine();
        return 0;
    }
    if (!until.startsWith(u"tried-")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(until.toInt()));
        return 0;
    }
    if (!WaitForAnotherOpener(path)) {
        Print(QStringLiteral("no attempt"));
        return 5;
    }
    if (until == u"tried-show") {
        QByteArray content;
        char chunk[4096];
        ssize_t got;
        while ((got = file.Read(chunk, sizeof chunk)) > 0)
            content.append(chunk, got);
        if (got < 0)
            return 4;
        Print(QStringLiteral("content ") + QString::fromLatin1(content.toHex()));
        return 0;
    }
    if (until == u"tried-write")
        return Overwrite(file, text) ? 0 : 4;
    if (until == u"tried-replace") {
        const QString fresh = path + QStringLiteral(".new");
        karvo::LockedFile replacement = karvo::LockedFile::TryOpen(fresh, karvo::FileAccess::CreateOrTruncate);
        if (!replacement.valid() || !replacement.WriteAll(text.constData(), text.size()) || !replacement.Close())
            return 4;
        if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
            return 4;
        Print(QStringLiteral("replaced"));
        WaitForStdinLine();
        return 0;
    }
    return 2;
}

int ReadLines(const QString& path)
{
    karvo::TextFile file(path);
    karvo::RedefTxtFile(file);
    file.Reset();
    while (!file.Eof())
        Print(file.ReadLine());
    file.Close();
    return 0;
}

int WriteLines(const QString& path, int count)
{
    karvo::TextFile file(path);
    karvo::RedefTxtFile(file);
    file.Rewrite();
    for (int i = 1; i <= count; ++i) {
        file.WriteLine(QStringLiteral("sor %1 árvíztűrő").arg(i));
        Print(QStringLiteral("wrote %1").arg(i));
        std::string go;
        std::getline(std::cin, go);
    }
    file.Close();
    return 0;
}

int IniSave(const QString& path, const QString& section, const QString& key, const QString& value,
            long sizeLimit)
{
    karvo::TBigIniFile ini(path);
    ini.WriteString(section, key, value);
    if (sizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    const auto nanoseconds = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const auto start = nanoseconds();
    ini.UpdateFile();
    const auto end = nanoseconds();
    QStringList lines;
    ini.GetStrings(lines);
    for (const QString& line : lines)
        Print(line);
    Print(QStringLiteral("done %1 %2").arg(start).arg(end));
    return 0;
}

int IniRead(const QString& path, const QString& section, const QString& key)
{
    karvo::TBigIniFile ini(path);
    Print(ini.ReadString(section, key, QStringLiteral("<none>")));
    return 0;
}

// The single-instance guard run as the main window runs it.
int JustOne(int argc, char* argv[])
{
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString holdFile = QString::fromLocal8Bit(argv[3]);
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("PROBE"));
    karvo::TXJustOne guard;
    guard.Terminate = mode == u"terminate";
    if (mode != u"bare") {
        guard.AlreadyExist = [](karvo::TXJustOne* sender) {
            Print(sender && sender->objectName() == u"XJustOne1" ? QStringLiteral("handler")
                                                                  : QStringLiteral("handler?"));
        };
    }
    guard.Loaded();
    Print(guard.IsOwner() ? QStringLiteral("owner") : QStringLiteral("second"));
    // The main loop runs as in the programs: until the hold file appears, or
    // not at all when the guard asked the program to end.
    QTimer hold;
    QObject::connect(&hold, &QTimer::timeout, [&] {
        if (QFileInfo::exists(holdFile))
            QCoreApplication::quit();
    });
    if (!karvo::TerminateRequested())
        hold.start(10);
    bool hung = false;
    QTimer::singleShot(20000, [&] {
        hung = true;
        QCoreApplication::quit();
    });
    app.exec();
    if (hung)
        return 4;
    if (karvo::TerminateRequested()) {
        Print(QStringLiteral("terminated"));
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "justone") == 0)
        return JustOne(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString command = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("PROBE"));
    try {
        if (command == u"hold" && (args.size() == 3 || args.size() == 4))
            return Hold(args[0], args[1] == u"write", args[2], args.size() == 4 ? args[3].toUtf8() : QByteArray());
        if (command == u"readlines" && args.size() == 1)
            return ReadLines(args[0]);
        if (command == u"writelines" && args.size() == 2)
            return WriteLines(args[0], args[1].toInt());
        if (command == u"inisave" && (args.size() == 4 || args.size() == 5))
            return IniSave(args[0], args[1], args[2], args[3], args.size() == 5 ? args[4].toLong() : 0);
        if (command == u"iniread" && args.size() == 3)
            return IniRead(args[0], args[1], args[2]);
    } catch (const karvo::InOutError& error) {
        Print(QStringLiteral("error %1").arg(error.code()));
        return 3;
    }
    std::fprintf(stderr, "usage: see the head of foundation_probe.cpp\n");
    return 2;
}
