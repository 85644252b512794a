// The application model's analytics service: over the user defaults with the build's key and
// host, given the model's feature switches, and silent in an inert model.

#include "analytics/Analytics.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/Runtime.h"

#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Installs fake power and login-item services and build-setting overrides that point analytics at
// the local server; members are built before this body runs, so server.baseUrl() is ready here.
class AnalyticsInAppModel : public ::testing::Test {
protected:
    AnalyticsInAppModel() {
        platform::PowerControl::install(&power);
        platform::LoginItem::install(&login);
        Bundle::setOverridesForTesting(QVariantMap{{"TolvenorAnalyticsKey", "build-key"},
                                                   {"TolvenorAnalyticsHost", server.baseUrl()},
                                                   {"TolvenorAnalyticsDetails", true}});
    }
    // Undoes everything a test may change, inert included, and removes every "analytics." key from
    // the standard defaults so stored notice and queue state cannot leak into the next test.
    ~AnalyticsInAppModel() override {
        Runtime::inert = false;
        Bundle::setOverridesForTesting(std::nullopt);
        platform::LoginItem::install(nullptr);
        platform::PowerControl::install(nullptr);
        platform::Defaults& defaults = platform::Defaults::standard();
        for (const QString& key : defaults.dictionary().keys())
            if (key.startsWith("analytics.")) defaults.remove(key);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TempHome home;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    LocalHttpServer server;
};

} // namespace

TEST_F(AnalyticsInAppModel, CountsWithTheBuildsKeyAndHostOverTheUserDefaults) {
    ServiceJournal journal;
    AppModel model(journal);
    Analytics& analytics = model.analytics();
    // Configured from the build overrides alone; the model is given no key or host directly.
    EXPECT_TRUE(analytics.isConfigured());
    EXPECT_TRUE(analytics.showsNotice());

    analytics.markNoticeShown();
    // Two requests: first_run and daily_ping.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2 && !analytics.sending(); }));
    const QJsonObject body = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(body.value("api_key").toString(), "build-key");
    // The service writes to the process-wide standard defaults, which the fixture's destructor
    // clears.
    EXPECT_EQ(platform::Defaults::standard().boolValue("analytics.noticeShown"), true);
    EXPECT_EQ(platform::Defaults::standard().boolValue("analytics.counted"), true);
}

TEST_F(AnalyticsInAppModel, TheDailyDetailsCarryTheModelsSixSwitchesWhileTheModelLives) {
    ServiceJournal journal;
    auto model = std::make_unique<AppModel>(journal);
    // A copy of the flags function, taken while the model still lives.
    const auto flags = model->analytics().flags;
    const QVariantMap switches = flags();
    EXPECT_EQ(switches.keys(),
              (QStringList{"agents_watch", "has_battery", "iphone_sync", "keep_screen_on",
                           "launch_at_login", "lid_closed_mode"}));
    // Every switch must be a bool.
    for (const QVariant& v : switches)
        EXPECT_EQ(v.typeId(), QMetaType::Bool);
    // Once the model is gone, the copied function returns an empty map.
    model.reset();
    EXPECT_TRUE(flags().isEmpty());
}

TEST_F(AnalyticsInAppModel, AnInertModelHasNoKeyAndNoSwitches) {
    // Set before the model is built; the fixture's destructor resets it.
    Runtime::inert = true;
    ServiceJournal journal;
    AppModel model(journal);
    Analytics& analytics = model.analytics();
    EXPECT_FALSE(analytics.isConfigured());
    EXPECT_FALSE(analytics.detailsEnabled());
    EXPECT_TRUE(analytics.flags().isEmpty());
    // Even after the notice and start, no timer is armed and nothing reaches the server.
    analytics.markNoticeShown();
    analytics.start();
    EXPECT_FALSE(analytics.timerArmed());
    // A predicate that never holds just waits out the 100 limit, giving any stray request time to
    // arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().empty());
}
