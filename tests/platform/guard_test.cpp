/*
 * Exceptions thrown in slots, event handlers and exit hooks are checked here not to escape to the
 * caller. Guarded wraps a callable for later use, RunGuarded runs one at once, and the application
 * object catches what neither has wrapped. ScriptedDialogs has to exist before the throw, as it
 * records the resulting box. Exit hooks are tested apart from the boxes, by the order in which
 * they append to a list.
 */
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/guard.h"

#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace karvo;

TEST(Guard, AnExceptionInASlotIsShownAndTheProgramGoesOn)
{
    karvo::test::ScriptedDialogs dialogs;
    QTimer failing;
    failing.setSingleShot(true);
    QObject::connect(&failing, &QTimer::timeout,
                     Guarded([] { throw DatabaseError(QStringLiteral("MySQL Error Table 'x' doesn't exist")); }));
    bool laterRan = false;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { laterRan = true; });
    failing.start(0);
    later.start(20);
    // Returns as soon as the later timer has run; the minute is only an upper limit. That timer
    // firing after the failing one shows the event loop survived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 60000));

    ASSERT_EQ(dialogs.shown().size(), 1u);
    // The thrown text has no full stop at its end; the box adds one.
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("MySQL Error Table 'x' doesn't exist."));
    EXPECT_EQ(dialogs.shown()[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Error);
    EXPECT_TRUE(laterRan);
}

namespace {
// Throws from event() itself, with no guard of its own, for the User type only; other events get
// normal handling.
class ThrowingObject : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw InOutError(32);
        return QObject::event(e);
    }
};
} // namespace

TEST(Guard, TheApplicationBackstopCatchesWhatAHandlerLetsThrough)
{
    karvo::test::ScriptedDialogs dialogs;
    ThrowingObject object;
    QEvent event(QEvent::User);
    // An event whose handler threw counts as not handled, hence false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("I/O error 32."));
}

TEST(Guard, TextEndingInAFullStopIsShownAsItIs)
{
    karvo::test::ScriptedDialogs dialogs;
    RunGuarded([] { throw ConversionError(QStringLiteral("Hibás dátum.")); });
    RunGuarded([] { throw std::runtime_error("plain"); });
    // A callable that does not throw shows nothing, so three calls give two boxes.
    RunGuarded([] {});
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Hibás dátum."));
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("plain."));
}

TEST(ExitService, HooksRunOnceInOrder)
{
    QStringList ran;
    AddExitHook(ExitOrder::SettingsSave, [&] { ran << "save-a"; });
    AddExitHook(ExitOrder::StartupFlush, [&] { ran << "flush"; });
    const int removed = AddExitHook(ExitOrder::StartupFlush, [&] { ran << "removed"; });
    // A throwing hook must not keep the later ones from running: "last" is still expected.
    AddExitHook(ExitOrder::SettingsSave, [&] {
        ran << "save-b";
        throw std::runtime_error("a failing save");
    });
    AddExitHook(ExitOrder::SettingsSave + 1, [&] { ran << "last"; });
    RemoveExitHook(removed);
    RunExitHooks();
    RunExitHooks();
    // StartupFlush comes before SettingsSave although it was added later; within one order value,
    // hooks keep the order they were added. The second run adds nothing.
    EXPECT_EQ(ran, (QStringList{"flush", "save-a", "save-b", "last"}));
}
