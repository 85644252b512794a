/*
 * Tests the notification backend against a fake notification server on a private session bus. The
 * capabilities the server advertises decide whether bodies are HTML-escaped, while summaries are
 * sent as written. Further cases cover availability without a bus or a server, and a watched owner
 * change that makes the backend probe the service again.
 */
#include "platform/linux/LinuxLocalNotifications.h"

#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using platform::LinuxLocalNotifications;

TEST(LinuxLocalNotifications, PostsOneNotifyEachAndEscapesBodiesOnlyForMarkupServers) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();

    const QString title = QStringLiteral("build <main> & tests");
    const QString body = QStringLiteral("node <b>x</b> & \"y\" finished");
    struct Case {
        QStringList capabilities;
        QString shownBody;
    };
    // With "body-markup" advertised, the body has <, >, & and " escaped; without it, the body is
    // sent unchanged.
    const std::vector<Case> cases = {
        {{"body", "actions"}, body},
        {{"body", "body-markup"},
         QStringLiteral("node &lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot; finished")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities.join(",").toStdString());
        DesktopServices::Options options;
        options.capabilities = c.capabilities;
        // Each case starts its own server and a new backend on the same bus, so the capability
        // query count belongs to that case alone.
        DesktopServices services(session.address(), QString(), options);
        ASSERT_TRUE(services.ready());
        LinuxLocalNotifications local(session.address());

        EXPECT_TRUE(local.available());
        local.requestAuthorization();
        // Both posts must arrive, in the order they were made.
        local.post(title, body);
        local.post(title, QStringLiteral("second"));
        ASSERT_TRUE(waitUntil([&] { return services.notifications().size() == 2; }));
        const auto shown = services.notifications();
        EXPECT_EQ(shown[0].app, QStringLiteral("Tolvenor"));
        EXPECT_EQ(shown[0].summary, title); // a summary is plain text on every server
        EXPECT_EQ(shown[0].body, c.shownBody);
        EXPECT_EQ(shown[1].body, QStringLiteral("second"));
        // Two posts cause one capability query, so the first answer is reused.
        EXPECT_EQ(services.capabilityQueries(), 1); // asked once, then remembered
    }
}

TEST(LinuxLocalNotifications, NotAvailableWithoutAServiceOrWithoutABus) {
    PrivateBus notStarted(/*startNow=*/false);
    LinuxLocalNotifications noBus(notStarted.address());
    EXPECT_FALSE(noBus.available());
    // Posting with no bus must simply return.
    noBus.post("t", "b"); // nothing to post to, nothing breaks

    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    DesktopServices::Options options;
    // The fake runs with its notification service turned off, so the bus is there but nothing
    // answers.
    options.notifications = false;
    DesktopServices services(session.address(), QString(), options);
    LinuxLocalNotifications noService(session.address());
    EXPECT_FALSE(noService.available());
}

// A notification daemon that starts after the program, or goes away, is noticed: the owner
// change is watched and the service asked again, without waiting on the caller's thread.
TEST(LinuxLocalNotifications, AsksAgainWhenTheServiceStartsOrGoes) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    LinuxLocalNotifications local(session.address());
    std::optional<bool> last;
    // probe answers through a callback; storing the answer lets waitUntil poll for it.
    auto ask = [&] { local.probe([&](bool answers) { last = answers; }); };
    // The returned object carries the watch, and holding it keeps the watch alive for the whole
    // test.
    const std::unique_ptr<QObject> watch = local.watchService(ask);
    ASSERT_NE(watch, nullptr);
    // With no server the first answer is false. Starting the server in the block must turn it true
    // through the watch alone, and destroying the server at the block's end must turn it false
    // again.
    ask();
    ASSERT_TRUE(waitUntil([&] { return last.has_value(); }));
    EXPECT_EQ(last, false);
    {
        DesktopServices services(session.address(), QString(), DesktopServices::Options{});
        ASSERT_TRUE(services.ready());
        ASSERT_TRUE(waitUntil([&] { return last == true; }));
    }
    ASSERT_TRUE(waitUntil([&] { return last == false; }));
}
