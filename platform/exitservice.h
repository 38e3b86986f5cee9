#pragma once

#include <functional>

namespace karvo {

// Ordered hooks run once when the program ends, lowest order first: the
// start-up unit's flush, then the settings objects' saves.
namespace ExitOrder {
inline constexpr int StartupFlush = 0;
inline constexpr int SettingsSave = 100;
} // namespace ExitOrder

// Returns an id for RemoveExitHook.
int AddExitHook(int order, std::function<void()> hook);
void RemoveExitHook(int id);
// Runs the hooks not yet run, in order; safe to call more than once.
void RunExitHooks();

// "End at once": runs the hooks and ends the process with `exitCode`.
[[noreturn]] void EndProgramNow(int exitCode = 0);

// The terminate request: ends every modal loop and then the main loop; modal
// shows after it return at once. The hooks run when main() returns.
void RequestTerminate();
bool TerminateRequested();

} // namespace karvo
