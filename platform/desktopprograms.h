#pragma once

#include <QString>
#include <QStringList>

namespace karvo {

// The desktop programs the forms' function keys start, without waiting:
// the first of a short list found on PATH. When none is found, or the one
// found does not start, a box says which programs were looked for; the
// result is then false.
bool StartCalculator(); // gnome-calculator, kcalc, galculator, qalculate-gtk, xcalc
bool StartCalendar();   // gnome-calendar, korganizer
bool StartTerminal();   // x-terminal-emulator, xterm

// The rule behind them; `failure` opens the box's text ("A számológép nem
// indítható").
bool StartFirstDesktopProgram(const QString& failure, const QStringList& names, const QStringList& arguments = {});

} // namespace karvo
