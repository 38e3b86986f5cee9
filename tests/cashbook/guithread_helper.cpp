/*
 * Notes override cursor calls and Qt messages that come from a thread other than the application
 * object's. The QGuiApplication functions defined here and the message handler report to Note,
 * then hand on to Qt's own function or the earlier handler. Notes are taken only while an
 * OffGuiThreadCalls object is alive, and its calls() returns them.
 */
#include "tests/cashbook/guithread_helper.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace karvo::test {
namespace {

std::atomic<bool> g_watching{false};
std::mutex g_mutex;
QStringList g_calls;
QtMessageHandler g_previousHandler = nullptr;

bool OffGuiThread()
{
    // Without an application object there is no GUI thread to compare with, so nothing is noted.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

void Note(const QString& call)
{
    if (!g_watching || !OffGuiThread())
        return;
    // Other threads add to the list while the test may be reading it.
    const std::lock_guard lock(g_mutex);
    g_calls << call;
}

void NoteMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Note(QStringLiteral("Qt message: ") + message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

template <typename Function>
Function Real(const char* symbol)
{
    // RTLD_NEXT searches behind the program itself; a plain lookup could find the definitions
    // below, which would then call themselves without end. The symbol with version Qt_6 is tried
    // first, then the default one.
    void* found = dlvsym(RTLD_NEXT, symbol, "Qt_6");
    if (!found)
        found = dlsym(RTLD_NEXT, symbol);
    if (!found)
        qFatal("no %s in Qt", symbol);
    return reinterpret_cast<Function>(found);
}

} // namespace

OffGuiThreadCalls::OffGuiThreadCalls()
{
    {
        const std::lock_guard lock(g_mutex);
        g_calls.clear();
    }
    // Only one object may live at a time: a second would save NoteMessage as the earlier handler,
    // and it would call itself.
    g_previousHandler = qInstallMessageHandler(NoteMessage);
    g_watching = true;
}

OffGuiThreadCalls::~OffGuiThreadCalls()
{
    g_watching = false;
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

QStringList OffGuiThreadCalls::calls() const
{
    const std::lock_guard lock(g_mutex);
    return g_calls;
}

} // namespace karvo::test

// The program's calls reach these first (a definition in the program comes
// before the one in the library); each is noted and handed on to Qt's own.
void QGuiApplication::setOverrideCursor(const QCursor& cursor)
{
    karvo::test::Note(QStringLiteral("QGuiApplication::setOverrideCursor"));
    // The static keeps the address, so the lookup runs once.
    static const auto real =
        karvo::test::Real<void (*)(const QCursor&)>("_ZN15QGuiApplication17setOverrideCursorERK7QCursor");
    real(cursor);
}

void QGuiApplication::changeOverrideCursor(const QCursor& cursor)
{
    karvo::test::Note(QStringLiteral("QGuiApplication::changeOverrideCursor"));
    static const auto real =
        karvo::test::Real<void (*)(const QCursor&)>("_ZN15QGuiApplication20changeOverrideCursorERK7QCursor");
    real(cursor);
}

void QGuiApplication::restoreOverrideCursor()
{
    karvo::test::Note(QStringLiteral("QGuiApplication::restoreOverrideCursor"));
    static const auto real = karvo::test::Real<void (*)()>("_ZN15QGuiApplication21restoreOverrideCursorEv");
    real();
}
