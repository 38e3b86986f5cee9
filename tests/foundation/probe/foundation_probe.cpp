// A small program the foundation tests start as a second process that shares
// files with the test.
//   foundation_probe hold PATH read|write MS   locks PATH, prints "locked", holds it MS ms
//   foundation_probe readlines PATH            prints the lines read through the driver
//   foundation_probe writelines PATH N         writes N lines; after each prints "wrote I"
//                                              and waits for a line on stdin
//   foundation_probe inisave PATH SECTION KEY VALUE [FSIZE]
//                                              saves one key; prints the file's new content
//                                              and then "done <ns>"; FSIZE limits file sizes
//   foundation_probe iniread PATH SECTION KEY  prints the value
// A failing text-file operation prints "error <code>" and exits with 3.
#include "foundation/bigini.h"
#include "foundation/txtiorutin.h"
#include "platform/application.h"
#include "platform/errors.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace {

void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Hold(const QString& path, bool write, int ms)
{
    karvo::LockedFile file = karvo::LockedFile::TryOpen(
        path, write ? karvo::FileAccess::WriteExisting : karvo::FileAccess::Read);
    if (!file.valid())
        return 4;
    Print(QStringLiteral("locked"));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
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
    ini.UpdateFile();
    QStringList lines;
    ini.GetStrings(lines);
    for (const QString& line : lines)
        Print(line);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    Print(QStringLiteral("done %1").arg(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return 0;
}

int IniRead(const QString& path, const QString& section, const QString& key)
{
    karvo::TBigIniFile ini(path);
    Print(ini.ReadString(section, key, QStringLiteral("<none>")));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString command = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("PROBE"));
    try {
        if (command == u"hold" && args.size() == 3)
            return Hold(args[0], args[1] == u"write", args[2].toInt());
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
