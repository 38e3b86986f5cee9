#include "platform/exitservice.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace karvo {

namespace {

struct Hook {
    int id;
    int order;
    std::function<void()> run;
};

struct ExitState {
    std::vector<Hook> hooks;
    int nextId = 1;
    bool terminateRequested = false;
};

ExitState& State()
{
    static ExitState state;
    return state;
}

} // namespace

int AddExitHook(int order, std::function<void()> hook)
{
    ExitState& state = State();
    const int id = state.nextId++;
    // Stable: hooks of one order run in the order they were added.
    const auto pos = std::upper_bound(state.hooks.begin(), state.hooks.end(), order,
                                      [](int o, const Hook& h) { return o < h.order; });
    state.hooks.insert(pos, Hook{id, order, std::move(hook)});
    return id;
}

void RemoveExitHook(int id)
{
    auto& hooks = State().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; }),
                hooks.end());
}

void RunExitHooks()
{
    auto& hooks = State().hooks;
    while (!hooks.empty()) {
        Hook hook = std::move(hooks.front());
        hooks.erase(hooks.begin());
        try {
            hook.run();
        } catch (...) {
            // One failing save must not keep the others from running.
        }
    }
}

void EndProgramNow(int exitCode)
{
    RunExitHooks();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void RequestTerminate()
{
    State().terminateRequested = true;
    if (!qApp)
        return;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break; // it refused to close; the main loop's end will take it
    }
    // quit() does nothing before the main loop runs; the queued call ends
    // the loop as soon as it starts.
    QCoreApplication::quit();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TerminateRequested()
{
    return State().terminateRequested;
}

} // namespace karvo
