/*
 * Starts a helper program from a fixed list of names in order of preference; one name is picked by
 * looking it up on PATH and that one is started, so a failed start does not fall through to the
 * next.
 */
#include "platform/desktopprograms.h"

#include "platform/process.h"

#include <QStringList>

namespace karvo {

namespace {

bool StartFirstOf(const QStringList& names)
{
    const QString program = FindFirstOnPath(names);
    return !program.isEmpty() && StartProgram(program, {});
}

} // namespace

bool StartCalculator()
{
    return StartFirstOf({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                         QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"),
                         QStringLiteral("xcalc")});
}

bool StartCalendar()
{
    return StartFirstOf({QStringLiteral("gnome-calendar"), QStringLiteral("korganizer")});
}

bool StartTerminal()
{
    return StartFirstOf({QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")});
}

} // namespace karvo
