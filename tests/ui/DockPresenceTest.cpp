// The icon among running applications: shown while an ordinary titled window is open.

#include "ui/DockPresence.h"
#include "platform/fake/FakeActivationPolicy.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QWidget>

using DockPresence::Policy;
using DockPresence::Window;

// The case names show the order of a window's fields: visible, titled, is the tray panel, level.
TEST(DockPresence, WhichWindowsCount) {
    struct Case {
        const char* name;
        Window window;
        bool counts;
    } cases[] = {
        {"ordinary window", {true, true, false, DockPresence::normalLevel}, true},
        {"hidden or minimised", {false, true, false, DockPresence::normalLevel}, false},
        {"untitled", {true, false, false, DockPresence::normalLevel}, false},
        {"the tray panel", {true, true, true, DockPresence::normalLevel}, false},
        {"floating", {true, true, false, DockPresence::floatingLevel}, false},
        {"below the others", {true, true, false, DockPresence::belowLevel}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockPresence::counts(c.window), c.counts);
        // One window that counts among any others makes the program regular.
        EXPECT_EQ(DockPresence::wanted({Window{}, c.window}),
                  c.counts ? Policy::regular : Policy::accessory);
    }
    // With no windows at all the program stays accessory, the same as when no window counts.
    EXPECT_EQ(DockPresence::wanted({}), Policy::accessory);
}

TEST(DockPresence, AppliesOnlyChangesAndActivatesWhenTurningRegular) {
    platform::FakeActivationPolicy policy;
    // The fake starts out accessory, so applying accessory records nothing. Only real changes are
    // recorded, and a change to regular is followed by an activate.
    DockPresence::apply(Policy::accessory, policy);
    EXPECT_TRUE(policy.calls.isEmpty());
    DockPresence::apply(Policy::regular, policy);
    DockPresence::apply(Policy::regular, policy);
    DockPresence::apply(Policy::accessory, policy);
    EXPECT_EQ(policy.calls, (QStringList{"regular", "activate", "accessory"}));
}

TEST(DockPresence, FactsOfQtWindows) {
    // A plain top-level widget, once shown, is an ordinary titled window and counts.
    QWidget plain;
    plain.show();
    EXPECT_TRUE(DockPresence::counts(DockPresence::facts(plain)));

    // Each of these window flags on its own is enough for the window not to count.
    QWidget tool(nullptr, Qt::Tool);
    QWidget popup(nullptr, Qt::Popup);
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    QWidget onTop(nullptr, Qt::WindowStaysOnTopHint);
    for (QWidget* w : {&tool, &popup, &frameless, &onTop}) {
        w->show();
        EXPECT_FALSE(DockPresence::counts(DockPresence::facts(*w)));
    }
    // The minimise is read back only after pending events have run.
    plain.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(DockPresence::facts(plain).visible);
}

TEST(DockPresence, FollowsWindowsOpeningAndClosing) {
    platform::FakeActivationPolicy policy;
    platform::ActivationPolicy::install(&policy);
    DockPresence::start();
    DockPresence::start();
    EXPECT_EQ(DockPresence::observerCount(), 3);

    // A floating tool window never brings the icon.
    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    // The floating window is shown, activated and sent an activate event, and then pending events
    // run, so any update it could cause has already happened before the fake is checked.
    floating.show();
    floating.activateWindow();
    QEvent floatingActive(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&floating, &floatingActive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(policy.calls.isEmpty());

    // Deleted on close, so close destroys it; the later wait watches only the fake, never the
    // window.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
    // waitUntil polls until the fake reaches regular; one activation brings exactly one regular
    // call and one activate call.
    ASSERT_TRUE(waitUntil([&] { return policy.policy() == Policy::regular; }));
    EXPECT_EQ(policy.calls, (QStringList{"regular", "activate"}));

    window->close(); // the update runs a turn later, when the window is no longer visible
    // The accessory switch comes a turn after close, so the test polls for it.
    ASSERT_TRUE(waitUntil([&] { return policy.policy() == Policy::accessory; }));
    // The fake is uninstalled before it goes out of scope.
    platform::ActivationPolicy::install(nullptr);
}
