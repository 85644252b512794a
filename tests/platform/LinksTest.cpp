// Built-in links: the feed address rule, the deployment hosts and the settings-pane links.

#include "platform/Links.h"
#include "app/SettingsPane.h"
#include "platform/SiteLinks.h"
#include "platform/Bundle.h"

#include <gtest/gtest.h>

namespace {

class LinksTest : public ::testing::Test {
protected:
    // Each test may install bundle overrides, and clearing them in the destructor keeps one test's
    // values from reaching the next.
    ~LinksTest() override { Bundle::setOverridesForTesting(std::nullopt); }
};

} // namespace

TEST_F(LinksTest, FeedAddressRule) {
    const QString address = QStringLiteral("https://example.com/appcast.xml");
    struct Case {
        const char* name;
        std::optional<QString> value;
        bool accepted;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"empty", QString(), false},
        {"blanks only", QStringLiteral(" \t "), false},
        {"tab and blanks around", QStringLiteral("\t  ") + address + QStringLiteral(" \t"), true},
        {"no-break and ideographic spaces around",
         QStringLiteral("\u00A0") + address + QStringLiteral("\u3000"), true},
        {"line break around", QStringLiteral("\n") + address + QStringLiteral("\n"), false},
        {"upper-case scheme", QStringLiteral("HTTPS://example.com/appcast.xml"), false},
        {"mixed-case scheme", QStringLiteral("Https://example.com/appcast.xml"), false},
        {"plain http", QStringLiteral("http://example.com/appcast.xml"), false},
        {"no host", QStringLiteral("https:///appcast.xml"), false},
        {"no authority", QStringLiteral("https:example.com/appcast.xml"), false},
        {"scheme only", QStringLiteral("https://"), false},
        {"unfilled build setting", QStringLiteral("$(TOLVENOR_FEED_URL)"), false},
        {"build setting in the middle", QStringLiteral("https://example.com/$(CHANNEL)/a.xml"),
         false},
        {"blank inside", QStringLiteral("https://example.com/app cast.xml"), false},
        {"other scheme", QStringLiteral("file:///etc/passwd"), false},
        {"with port and query", QStringLiteral("https://example.com:8443/a.xml?b=1"), true},
    };
    // Surrounding tabs, blanks, no-break and ideographic spaces are trimmed, but a line break
    // refuses the value. The scheme must be lower-case https with a host after "//", and a "$("
    // build-setting marker or an inner blank refuses it anywhere.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = Links::feedURL(c.value);
        EXPECT_EQ(url.has_value(), c.accepted);
        // An accepted address must come back with no blank left in it.
        if (url) {
            EXPECT_FALSE(url->toString().contains(u' '));
        }
    }
    // Trimming gives back exactly the address, with nothing else changed.
    EXPECT_EQ(Links::feedURL(QStringLiteral(" ") + address + QStringLiteral(" "))->toString(),
              address);
}

TEST_F(LinksTest, FeedAddressFromTheBundleMustBeText) {
    struct Case {
        const char* name;
        std::optional<QVariant> value;
        bool enabled;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"number", QVariant(42), false},
        {"Boolean", QVariant(true), false},
        {"https text", QVariant(QStringLiteral(" https://updates.example.com/feed.xml")), true},
    };
    // Only a string under SUFeedURL turns updates on; a number or a Boolean does not. The leading
    // blank in the text case is accepted, so the bundle value goes through the same trimming as
    // feedURL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap bundle;
        // A "missing" case leaves the map empty, so the key is absent rather than empty.
        if (c.value) bundle.insert(QStringLiteral("SUFeedURL"), *c.value);
        Bundle::setOverridesForTesting(bundle);
        EXPECT_EQ(Links::updateFeedURL().has_value(), c.enabled);
    }
}

TEST_F(LinksTest, DeploymentHostsAreConfigurableButOnlyAsPlainHosts) {
    // An empty override map configures no hosts, so the built-in site and relay hosts are
    // expected.
    Bundle::setOverridesForTesting(QVariantMap{});
    EXPECT_EQ(SiteLinks::iPhone().toString(), "https://tolvenor.app/iphone");
    EXPECT_EQ(Links::relayHost(), "relay.tolvenor.app");
    EXPECT_EQ(Links::widgetRelayURL().scheme(), "https");
    EXPECT_EQ(Links::widgetRelayURL().path(), "/push");
    EXPECT_EQ(Links::iPhoneAppURL().path(), "/iphone");

    // Plain host names replace the built-in ones in both the site link and the relay host.
    Bundle::setOverridesForTesting(QVariantMap{{"TolvenorWebHost", "www.example.org"},
                                               {"TolvenorRelayHost", "push.example.org"}});
    EXPECT_EQ(SiteLinks::iPhone().toString(), "https://www.example.org/iphone");
    EXPECT_EQ(Links::relayHost(), "push.example.org");

    // Anything that would change where the address leads falls back to the built-in host.
    for (const char* bad : {"evil.example/steal?", "user@evil.example", "evil.example:81",
                            "https://evil.example", "", "a b"}) {
        // Each bad value adds a path, user info, a port or a scheme, or is empty or holds a blank;
        // both hosts must ignore all of them.
        SCOPED_TRACE(bad);
        Bundle::setOverridesForTesting(
            QVariantMap{{"TolvenorWebHost", QString::fromLatin1(bad)},
                        {"TolvenorRelayHost", QString::fromLatin1(bad)}});
        EXPECT_EQ(SiteLinks::iPhone().toString(), "https://tolvenor.app/iphone");
        EXPECT_EQ(Links::relayHost(), "relay.tolvenor.app");
    }
    // A non-text web host is ignored like a malformed one.
    Bundle::setOverridesForTesting(QVariantMap{{"TolvenorWebHost", 7}});
    EXPECT_EQ(SiteLinks::webHost(), "tolvenor.app");
}

// Each pane link is a fixed string, and an identifier is added only as an "id" query.
TEST_F(LinksTest, SettingsPanes) {
    EXPECT_EQ(SettingsPane::notifications(std::nullopt).toString(),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    EXPECT_EQ(SettingsPane::notifications(QStringLiteral("app.tolvenor.mac")).toString(),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension"
              "?id=app.tolvenor.mac");
    EXPECT_EQ(SettingsPane::appleAccount().toString(),
              "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings");
    EXPECT_EQ(SettingsPane::iCloud().toString(),
              "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings?iCloud");
    EXPECT_EQ(SettingsPane::loginItems().toString(),
              "x-apple.systempreferences:com.apple.LoginItems-Settings.extension");
    // An identifier cannot add a query of its own.
    EXPECT_EQ(SettingsPane::notifications(QStringLiteral("a&b=c")).query(), "id=a%26b%3Dc");
}

// selfTest reports on stdout, and capturing it lets a failure show the whole report. The count
// expects exactly five passed update-feed checks.
TEST_F(LinksTest, SelfTestPasses) {
    testing::internal::CaptureStdout();
    const bool passed = Links::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << out;
    EXPECT_EQ(QString::fromStdString(out).count(QStringLiteral("PASS update feed: ")), 5);
}
