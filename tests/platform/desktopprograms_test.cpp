// The desktop programs and the help viewer: what starts, and what the
// operator is told when nothing can.
#include "platform/desktopprograms.h"
#include "platform/help.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// One row of the table: name becomes the last part of the test's name, start is the function under
// test, and text is the UTF-8 message without its caption.
struct MissingProgramCase {
    const char* name;
    bool (*start)();
    const char* text;
};

class MissingDesktopProgram : public ::testing::TestWithParam<MissingProgramCase> {};

} // namespace

TEST_P(MissingDesktopProgram, SaysWhichProgramsWereLookedFor)
{
    const MissingProgramCase c = GetParam();
    // With only this stub to be found, a machine that has one of the listed programs installed
    // gives the same result as one without.
    ProgramOnPath unrelated(QStringLiteral("unrelated")); // the whole PATH
    ScriptedDialogs dialogs;
    EXPECT_FALSE(c.start());
    // A shown line is the caption, a bar and the text; comparing the whole list also proves that
    // there was exactly one box.
    EXPECT_EQ(dialogs.shownLines(), QStringList{QStringLiteral("FIGYELEM!|") + QString::fromUtf8(c.text)});
    // The marker appears when the stub runs, so its absence shows that no other program was
    // started as a substitute.
    EXPECT_FALSE(QFile::exists(unrelated.marker()));
}

// The lambda turns each row's name into the test's suffix, such as /Calculator. GoogleTest wants
// these unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DesktopPrograms, MissingDesktopProgram,
    ::testing::Values(
        MissingProgramCase{"Calculator", &StartCalculator,
                           "A számológép nem indítható: nem található a keresett programok egyike sem "
                           "(gnome-calculator, kcalc, galculator, qalculate-gtk, xcalc)."},
        MissingProgramCase{"Calendar", &StartCalendar,
                           "A naptár nem indítható: nem található a keresett programok egyike sem "
                           "(gnome-calendar, korganizer)."},
        MissingProgramCase{"Terminal", &StartTerminal,
                           "A parancssor nem indítható: nem található a keresett programok egyike sem "
                           "(x-terminal-emulator, xterm)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopPrograms, AFoundProgramStartsWithoutABox)
{
    // xcalc is the last of the five names in the calculator's message, so the search has to pass
    // four absent programs before it finds this one.
    ProgramOnPath calculator(QStringLiteral("xcalc"));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(StartCalculator());
    // The program runs in a process of its own, so its marker can come after StartCalculator has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(calculator.marker()); }));
    EXPECT_TRUE(dialogs.shownLines().isEmpty());
}

TEST(Help, ThePageOpensAtTheTopicOfTheContextThroughXdgOpen)
{
    TempFolder folder;
    // The page is lower case while the call below passes LODRIM.HLP: both the case and the
    // extension have to be converted to find it.
    WriteFileBytes(folder.file(QStringLiteral("lodrim.html")), "<html></html>");
    // The stand-in viewer keeps the address it was given.
    const QString args = folder.file(QStringLiteral("args"));
    TempFolder bin;
    // The script needs nothing from PATH itself: its shell has an absolute path and echo is built
    // in.
    WriteFileBytes(bin.file(QStringLiteral("xdg-open")),
                   QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(args).toUtf8());
    // Set after writing, since these permissions leave the owner no write access. The shell needs
    // the read right to load the script.
    QFile::setPermissions(bin.file(QStringLiteral("xdg-open")), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    // With an empty opener, ShowHelp turns to xdg-open on the PATH.
    SetHelpOpener({});
    ScriptedDialogs dialogs;
    const bool opened = ShowHelp(folder.file(QStringLiteral("LODRIM.HLP")), 3500);
    // The shell creates the file empty before echo fills it, so waiting for mere existence could
    // read too early.
    const bool written = WaitFor([&] { return QFileInfo(args).size() > 0; });
    // Restored before the checks, because a failing ASSERT leaves the test at once and would pass
    // the changed PATH on to later tests.
    qputenv("PATH", savedPath);
    EXPECT_TRUE(opened);
    ASSERT_TRUE(written);
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(args)).trimmed(),
              QUrl::fromLocalFile(folder.file(QStringLiteral("lodrim.html"))).toString() + QStringLiteral("#3500"));
    EXPECT_TRUE(dialogs.shownLines().isEmpty());
}

TEST(Help, WithoutXdgOpenABoxSaysSo)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("lodrim.html")), "<html></html>");
    ProgramOnPath unrelated(QStringLiteral("unrelated"));
    SetHelpOpener({});
    ScriptedDialogs dialogs;
    EXPECT_FALSE(ShowHelp(folder.file(QStringLiteral("lodrim.hlp")), 100));
    EXPECT_EQ(dialogs.shownLines(),
              QStringList{QStringLiteral(
                  "FIGYELEM!|A súgó nem nyitható meg: nem található a keresett program (xdg-open).")});
    // No page, no box: nothing to open.
    EXPECT_FALSE(ShowHelp(folder.file(QStringLiteral("nincs.hlp")), 100));
    // Still the box of the first call; the second added none.
    EXPECT_EQ(dialogs.shownLines().size(), 1);
}
