/*
 * Starts the first program of a list of names that is found on PATH and, when that fails, tells
 * the operator in one warning box. The starters for calculator, calendar and terminal supply a
 * list and the opening words of the box; StartFirstDesktopProgram does the search, the start and
 * the message.
 */
#include "platform/desktopprograms.h"

#include "platform/dialogs.h"
#include "platform/process.h"

namespace karvo {

bool StartFirstDesktopProgram(const QString& failure, const QStringList& names, const QStringList& arguments)
{
    const QString program = FindFirstOnPath(names);
    // Still empty after the tests below when a program was found and started. One that is found
    // but does not start ends the attempt: later names are not tried.
    QString refusal;
    if (program.isEmpty())
        refusal = QStringLiteral("%1: nem található a keresett %2 (%3).")
                      .arg(failure, names.size() == 1 ? QStringLiteral("program") : QStringLiteral("programok egyike sem"),
                           names.join(QStringLiteral(", ")));
    else if (!StartProgram(program, arguments))
        refusal = QStringLiteral("%1: a(z) %2 program nem indult el.").arg(failure, program);
    if (refusal.isEmpty())
        return true;
    ShowMessageBox({QStringLiteral("FIGYELEM!"), refusal, DialogIcon::Warning, OkButton, OkButton});
    return false;
}

bool StartCalculator()
{
    return StartFirstDesktopProgram(QStringLiteral("A számológép nem indítható"),
                                    {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                     QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"),
                                     QStringLiteral("xcalc")});
}

bool StartCalendar()
{
    return StartFirstDesktopProgram(QStringLiteral("A naptár nem indítható"),
                                    {QStringLiteral("gnome-calendar"), QStringLiteral("korganizer")});
}

bool StartTerminal()
{
    return StartFirstDesktopProgram(QStringLiteral("A parancssor nem indítható"),
                                    {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")});
}

} // namespace karvo
