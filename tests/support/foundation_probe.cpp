// A small program the foundation tests start as a real child process.
//   foundation_probe justone MODE HOLDFILE
//     runs the single-instance guard as the main window would (MODE
//     "terminate": Terminate true with a handler; "stay": Terminate false
//     with a handler; "bare": Terminate false, no handler), prints what
//     happened ("owner", "second", "handler", "terminated") one word a line,
//     then, unless terminated, keeps running until HOLDFILE exists.
#include "foundation/justone.h"
#include "platform/application.h"
#include "platform/exitservice.h"

#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

void Say(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "justone") == 0) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString holdFile = QString::fromLocal8Bit(argv[3]);
        karvo::PrepareProcessForApplication();
        karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                    QStringLiteral("PROBE"));
        karvo::TXJustOne guard;
        guard.Terminate = mode == u"terminate";
        if (mode != u"bare")
            guard.AlreadyExist = [](karvo::TXJustOne* sender) {
                Say(sender && sender->objectName() == u"XJustOne1" ? "handler" : "handler?");
            };
        guard.Loaded();
        Say(guard.IsOwner() ? "owner" : "second");
        if (karvo::TerminateRequested()) {
            Say("terminated");
            return 3;
        }
        for (int i = 0; i < 3000 && !QFileInfo::exists(holdFile); ++i)
            QThread::msleep(10);
        return 0;
    }
    std::fprintf(stderr, "usage: foundation_probe justone MODE HOLDFILE\n");
    return 2;
}
