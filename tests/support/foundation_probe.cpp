// A small program the foundation tests start as a real child process.
//   foundation_probe justone MODE HOLDFILE
//     runs the single-instance guard as the main window would (MODE
//     "terminate": Terminate true with a handler; "stay": Terminate false
//     with a handler; "bare": Terminate false, no handler), prints what
//     happened ("owner", "second", "handler", "terminated") one word a line,
//     then runs its main loop until HOLDFILE exists (exit 0), or, when
//     the guard ended it, ends at once (exit 3; 4 when the loop never ended).
#include "foundation/justone.h"
#include "platform/application.h"
#include "platform/exitservice.h"

#include <QFileInfo>
#include <QTimer>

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
        // The main loop runs as in the programs: until the hold file appears,
        // or at once no longer when the guard asked the program to end.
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
            Say("terminated");
            return 3;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: foundation_probe justone MODE HOLDFILE\n");
    return 2;
}
