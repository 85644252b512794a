// The software updater: when it has a controller, and what each finished cycle leaves behind.

#include "app/Updater.h"
#include "platform/Bundle.h"
#include "platform/fake/FakeSoftwareUpdate.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

using platform::SoftwareUpdate;

namespace {

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() { SoftwareUpdate::install(&update); }
    ~UpdaterTest() override {
        Runtime::inert = false;
        SoftwareUpdate::install(nullptr);
        Bundle::setOverridesForTesting(std::nullopt);
    }
    static void feed(const QVariant& value) {
        Bundle::setOverridesForTesting(QVariantMap{{"SUFeedURL", value}});
    }
    // Ends one cycle through the delegate the updater handed over, then lets the answer
    // reach the main thread.
    void endCycle(const std::optional<SoftwareUpdate::Error>& error) {
        ASSERT_FALSE(update.delegates.empty());
        update.delegates.back()->didFinishUpdateCycle(error);
        QCoreApplication::processEvents();
    }

    platform::FakeSoftwareUpdate update;
};

SoftwareUpdate::Error framework(qint64 code) {
    return {SoftwareUpdate::errorDomain(), code, QStringLiteral("code %1").arg(code)};
}

} // namespace

TEST_F(UpdaterTest, OnlyAnHttpsFeedMakesAController) {
    struct Case {
        const char* name;
        std::optional<QVariant> value;
        bool enabled;
    } cases[] = {
        {"no key", std::nullopt, false},
        {"plain http", QVariant("http://example.com/appcast.xml"), false},
        {"a number", QVariant(3), false},
        {"https", QVariant("https://example.com/appcast.xml"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bundle::setOverridesForTesting(c.value ? QVariantMap{{"SUFeedURL", *c.value}}
                                               : QVariantMap{});
        const size_t before = update.delegates.size();
        Updater updater;
        EXPECT_EQ(updater.enabled(), c.enabled);
        EXPECT_EQ(updater.controller() != nullptr, c.enabled);
        EXPECT_EQ(update.delegates.size() - before, c.enabled ? 1u : 0u);
        EXPECT_FALSE(updater.feedError());
    }
    // The delegate names the feed as the rule gives it.
    ASSERT_FALSE(update.delegates.empty());
    EXPECT_EQ(update.delegates.back()->feedURLString(),
              std::optional<QString>("https://example.com/appcast.xml"));
}

TEST_F(UpdaterTest, InertUpdaterIsEnabledWithoutAController) {
    feed("https://example.com/appcast.xml");
    Runtime::inert = true;
    Updater updater;
    EXPECT_TRUE(updater.enabled());
    EXPECT_EQ(updater.controller(), nullptr);
    EXPECT_TRUE(update.delegates.empty());
}

TEST_F(UpdaterTest, FeedErrorFollowsTheLastFinishedCycle) {
    feed("https://example.com/appcast.xml");
    Updater updater;
    int changes = 0;
    QObject::connect(&updater, &Updater::feedErrorChanged, [&] { ++changes; });

    endCycle(SoftwareUpdate::Error{"NSURLErrorDomain", -1004, "Could not connect"});
    EXPECT_EQ(updater.feedError(), std::optional<QString>("Could not connect"));
    endCycle(std::nullopt);
    EXPECT_FALSE(updater.feedError()); // a success clears an earlier failure

    // The facility's benign codes count as success and clear an earlier error.
    for (qint64 code : {SoftwareUpdate::noUpdateError, SoftwareUpdate::installationCanceledError,
                        SoftwareUpdate::installationAuthorizeLaterError}) {
        SCOPED_TRACE(code);
        endCycle(framework(SoftwareUpdate::appcastError));
        ASSERT_TRUE(updater.feedError());
        endCycle(framework(code));
        EXPECT_FALSE(updater.feedError());
    }
    // The same code from another domain is a real failure.
    endCycle(SoftwareUpdate::Error{"NSCocoaErrorDomain", 1001, "Something else"});
    EXPECT_EQ(updater.feedError(), std::optional<QString>("Something else"));
    endCycle(framework(SoftwareUpdate::appcastParseError));
    EXPECT_EQ(updater.feedError(), std::optional<QString>("code 1000"));
    EXPECT_EQ(changes, 10);
}

TEST_F(UpdaterTest, ACycleEndingAfterTheUpdaterIsGoneIsDropped) {
    feed("https://example.com/appcast.xml");
    auto updater = std::make_unique<Updater>();
    int changes = 0;
    QObject::connect(updater.get(), &Updater::feedErrorChanged, [&] { ++changes; });
    auto delegate = update.delegates.back();
    // Reported before the updater goes, delivered after: nothing is left to set.
    delegate->didFinishUpdateCycle(framework(SoftwareUpdate::appcastError));
    updater.reset();
    QCoreApplication::processEvents();
    // Reported after it has gone: nothing is even queued.
    delegate->didFinishUpdateCycle(framework(SoftwareUpdate::appcastError));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    // The facility may still hold the delegate and ask it for the feed.
    EXPECT_EQ(delegate->feedURLString(), std::optional<QString>("https://example.com/appcast.xml"));
}

TEST_F(UpdaterTest, BundleFacts) {
    EXPECT_FALSE(Updater::isBeta(QVariant("YES")));
    EXPECT_FALSE(Updater::isBeta(std::nullopt));
    EXPECT_FALSE(Updater::isBeta(QVariant(1)));
    EXPECT_TRUE(Updater::isBeta(QVariant(true)));

    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleShortVersionString", "1.4.2"}});
    EXPECT_EQ(Updater::currentVersion(), "1.4.2");
    EXPECT_EQ(Updater::buildNumber(), "?");
    Bundle::setOverridesForTesting(
        QVariantMap{{"CFBundleShortVersionString", 14}, {"CFBundleVersion", "812"}});
    EXPECT_EQ(Updater::currentVersion(), "?");
    EXPECT_EQ(Updater::buildNumber(), "812");
}
