#include "platform/application.h"

#include "platform/dialogs.h"
#include "platform/keyboard.h"
#include "platform/exitservice.h"
#include "platform/formevents.h"
#include "platform/guard.h"
#include "platform/mutex.h"

#include <QSocketNotifier>

#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

void PrepareProcessForApplication()
{
    // Every file and folder the programs create is their owner's and
    // group's only (KARVO.INI holds the server password, merely obscured).
    const mode_t mask = ::umask(0);
    ::umask(mask | 027);
    // Qt wants a runtime folder of the user's and says so on the terminal
    // when none is given: the single-instance guard's private folder serves.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = NamedMutex::LockFolder();
        if (!folder.isEmpty())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.chopped(1)));
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_FONT_DPI", "96");
}

namespace {

// The signal handler writes to the first end and the notifier watches the second; both are -1
// until the pair exists.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and allocation are not allowed, so it just calls write(),
// which is async-signal-safe.
void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

void InstallTerminationSignals(QObject* owner)
{
    // The session ending (SIGTERM, SIGHUP) is a terminate request: modal loops
    // end, the main loop ends and the exit hooks save the settings.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        // Takes the byte out again; left in the socket, it would keep the notifier firing.
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
        RequestTerminate();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void RegisterFontSubstitutions()
{
    const QString sans = QStringLiteral("Liberation Sans");
    for (const char* name : {"MS Sans Serif", "Arial", "Tahoma"})
        QFont::insertSubstitution(QString::fromLatin1(name), sans);
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    for (const char* name : {"Courier", "Courier New"})
        QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("Liberation Mono"));
}

void SetupApplication(QApplication& app)
{
    // Conversions never follow the user's locale.
    QLocale::setDefault(QLocale::c());
    auto* translator = new QTranslator(&app);
    // If the file cannot be loaded, Qt's built-in English texts stay in use.
    if (translator->load(QStringLiteral("qtbase_hu"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    RegisterFontSubstitutions();
    InstallFormKeyFilter();
    // The name resolves through the substitution registered above, to Liberation Sans.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    QApplication::setFont(font);
}

KarvoApplication::KarvoApplication(int& argc, char** argv, ProgramProfile profile,
                                   const QString& name)
    : QApplication(argc, argv)
{
    SetProgramProfile(profile);
    setApplicationName(name);
    SetupApplication(*this);
    InstallTerminationSignals(this);
}

bool KarvoApplication::notify(QObject* receiver, QEvent* event)
{
    FollowDialogKeyboard(receiver, event);
    TakeKeyboardWhenShown(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!AlreadyReported(std::current_exception()))
            ShowDefaultError(ExceptionText(std::current_exception()));
        return false;
    }
}

} // namespace karvo
