#pragma once

namespace karvo {

// The desktop programs the forms' function keys start, without waiting:
// the first of a short list found on PATH. False when none is found or it
// could not be started.
bool StartCalculator(); // gnome-calculator, kcalc, galculator, qalculate-gtk, xcalc
bool StartCalendar();   // gnome-calendar, korganizer
bool StartTerminal();   // x-terminal-emulator, xterm

} // namespace karvo
