// The designer started by itself on an X server without a window manager:
// its window has the keyboard once it shows (nobody else would give it).

#include "tests/cashbook/lodrim_helper.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

TEST(DesignerKeyboard, AFreshInteractiveDesignerTakesTheKeyboard)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty());
    TempProgramFolder program;
    QProcessEnvironment environment = program.environment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess designer;
    designer.setProcessEnvironment(environment);
    designer.setWorkingDirectory(program.path());
    designer.start(program.lapterv(), {});
    ASSERT_TRUE(designer.waitForStarted(20000));
    QString window;
    ASSERT_TRUE(WaitFor([&] {
        const QStringList shown = x.windows(QStringLiteral("XSL Szerkesztő"), true);
        window = shown.isEmpty() ? QString() : shown.first();
        return !window.isEmpty();
    }));
    const auto focused = [&] { return x.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}); };
    EXPECT_TRUE(WaitFor([&] { return focused() == window; }, 20000)) << focused().toStdString();
    designer.terminate();
    if (!designer.waitForFinished(10000))
        designer.kill();
}

} // namespace
} // namespace karvo::test
