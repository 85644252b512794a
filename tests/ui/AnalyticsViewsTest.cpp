// The analytics cards, toggle and log in the panel of a model whose analytics has a key and a
// loopback host, over a transport that holds each batch until the test lets it through: a
// fresh installation shows the notice and queues its first counts once, when the card first
// appears; "Turn off" hands over to the question in a details build; the log lists what waits
// and, once sent, the events' own times.

#include "../app/ServiceJournal.h"
#include "analytics/Analytics.h"
#include "analytics/AnalyticsTransport.h"
#include "analytics/MemoryAnalyticsStore.h"
#include "AppRig.h"
#include "support/WaitUntil.h"
#include "ui/panel/AnalyticsAskCard.h"
#include "ui/panel/AnalyticsLogSheet.h"
#include "ui/panel/AnalyticsNoticeCard.h"
#include "ui/panel/AnalyticsToggle.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelController.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/SwitchControl.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

// Keeps every batch in flight until `deliver` is called.
class HeldTransport : public AnalyticsTransport {
public:
    void send(const QByteArray&, const QUrl&, std::function<void(bool)> done) override {
        pending.push_back(std::move(done));
    }
    void deliver() {
        auto all = std::move(pending);
        pending.clear();
        for (auto& done : all)
            done(true);
    }
    std::vector<std::function<void(bool)>> pending;
};

// A model whose analytics is configured (and, when asked, allows the details).
struct AnalyticsJournal : ServiceJournal {
    explicit AnalyticsJournal(bool details) : details(details) {}
    std::unique_ptr<Analytics> makeAnalytics() override {
        return std::make_unique<Analytics>(store, QStringLiteral("test-key"),
                                           QStringLiteral("http://127.0.0.1:9"), details,
                                           transport);
    }
    bool details;
    std::shared_ptr<MemoryAnalyticsStore> store = std::make_shared<MemoryAnalyticsStore>();
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
};

QStringList names(const std::vector<Analytics::Entry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    out.sort();
    return out;
}

} // namespace

TEST(AnalyticsViews, FreshInstallNoticeQueuesTheFirstCountsOnceThenTurnOffAsks) {
    AnalyticsJournal journal(/*details=*/true);
    AppRig rig(true, &journal);
    Analytics& analytics = rig.model->analytics();
    PanelController panel(*rig.model);
    MenuView* menu = panel.menu();
    menu->setSnapshotProvider([] { return MachineStatus{}; });

    ASSERT_TRUE(analytics.showsNotice());
    EXPECT_TRUE(analytics.recent().empty()) << "nothing is counted before the notice is seen";

    panel.open();
    EXPECT_TRUE(menu->noticeCard()->isVisible());
    EXPECT_FALSE(menu->askCard()->isVisible());
    EXPECT_TRUE(analytics.noticeShown());
    EXPECT_EQ(names(analytics.recent()), (QStringList{"daily_ping", "first_run"}));

    panel.close();
    panel.open();
    EXPECT_EQ(analytics.recent().size(), 2u) << "reopening queues nothing again";

    if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        WidgetImage::render(menu, 2).save(dir + "/panel-notice.png");
    }
    menu->noticeCard()->turnOffButton()->click();
    EXPECT_FALSE(analytics.counting());
    EXPECT_TRUE(analytics.noticeAcknowledged());
    EXPECT_FALSE(menu->noticeCard()->isVisible());
    EXPECT_TRUE(menu->askCard()->isVisible()) << "the question follows in a details build";

    menu->askCard()->notNowButton()->click();
    EXPECT_EQ(analytics.consent(), Analytics::Consent::declined);
    EXPECT_FALSE(menu->askCard()->isVisible());
    EXPECT_FALSE(menu->noticeCard()->isVisible());
    panel.close();
}

TEST(AnalyticsViews, WithoutDetailsOkLeavesNoCardAndTheToggleHasOneSwitch) {
    AnalyticsJournal journal(/*details=*/false);
    AppRig rig(true, &journal);
    Analytics& analytics = rig.model->analytics();
    MenuView menu(*rig.model);
    menu.setSnapshotProvider([] { return MachineStatus{}; });
    menu.show();
    menu.noticeCard()->okButton()->click();
    EXPECT_TRUE(analytics.counting());
    EXPECT_FALSE(menu.noticeCard()->isVisible());
    EXPECT_FALSE(menu.askCard()->isVisible());

    AnalyticsToggle toggle(analytics);

    toggle.show(); // the toggle follows the service while it is on screen
    EXPECT_FALSE(toggle.isEmpty());
    EXPECT_EQ(toggle.detailsSwitch(), nullptr);
    EXPECT_TRUE(toggle.countSwitch()->isOn());
    toggle.countSwitch()->click();
    EXPECT_FALSE(analytics.counting());
    EXPECT_FALSE(toggle.countSwitch()->isOn());
    menu.hide();
}

TEST(AnalyticsViews, ToggleFollowsBothTiersAndIsAbsentWithoutAKey) {
    {
        AnalyticsJournal journal(/*details=*/true);
        AppRig rig(true, &journal);
        Analytics& analytics = rig.model->analytics();
        AnalyticsToggle toggle(analytics);
        toggle.show(); // the toggle follows the service while it is on screen
        ASSERT_NE(toggle.detailsSwitch(), nullptr);
        EXPECT_FALSE(toggle.detailsSwitch()->isOn());
        analytics.markNoticeShown();
        toggle.detailsSwitch()->click();
        EXPECT_EQ(analytics.consent(), Analytics::Consent::granted);
        EXPECT_TRUE(toggle.detailsSwitch()->isOn());
        toggle.detailsSwitch()->click();
        EXPECT_EQ(analytics.consent(), Analytics::Consent::declined);
        EXPECT_EQ(toggle.logLink()->text(), "See what's sent…");
    }
    {
        AppRig rig; // the test build has no analytics key
        AnalyticsToggle toggle(rig.model->analytics());
        toggle.show(); // the toggle follows the service while it is on screen
        EXPECT_TRUE(toggle.isEmpty());
        MenuView menu(*rig.model);
        EXPECT_FALSE(menu.noticeCard()->isVisibleTo(&menu));
        EXPECT_FALSE(menu.askCard()->isVisibleTo(&menu));
    }
}

TEST(AnalyticsViews, LogSheetShowsWaitingThenSentEntries) {
    AnalyticsJournal journal(/*details=*/false);
    AppRig rig(true, &journal);
    Analytics& analytics = rig.model->analytics();

    {
        AnalyticsLogSheet empty(analytics);
        EXPECT_TRUE(empty.model().rows.empty());
        EXPECT_EQ(empty.model().empty, "Nothing has been sent.");
    }

    MenuView menu(*rig.model);
    menu.setSnapshotProvider([] { return MachineStatus{}; });
    menu.show(); // the notice appears: the first counts are queued and their batch leaves
    ASSERT_FALSE(journal.transport->pending.empty());

    menu.noticeCard()->logLink()->click();
    AnalyticsLogSheet* sheet = menu.noticeCard()->logSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(sheet->model().rows.size(), 2u);
    for (const auto& row : sheet->model().rows) {
        EXPECT_EQ(row.trailing, "waiting");
        EXPECT_FALSE(row.json.isEmpty());
    }
    EXPECT_FALSE(sheet->isExpanded(0));
    sheet->rowButtons()[0]->click();
    EXPECT_TRUE(sheet->isExpanded(0));
    // The person's scheme switching while the sheet is open switches the sheet.
    SchemeFollower& follower = SchemeFollower::shared();
    for (Scheme scheme : {Scheme::dark, Scheme::light}) {
        emit follower.schemeChanged(scheme);
        EXPECT_EQ(Theme::of(sheet->rowButtons()[0]).scheme(), scheme);
        EXPECT_EQ(sheet->palette().color(QPalette::Window), Theme(scheme).windowBackground());
    }
    emit follower.schemeChanged(follower.scheme());
    if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        WidgetImage::render(sheet, 2).save(dir + "/analytics-log.png");
    }
    sheet->doneButton()->click();
    EXPECT_TRUE(waitUntil([&] { return menu.noticeCard()->logSheet() == nullptr; }));

    // The service goes on with whatever queued while a batch was out.
    while (!journal.transport->pending.empty())
        journal.transport->deliver();
    menu.noticeCard()->logLink()->click();
    sheet = menu.noticeCard()->logSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->model().rows.size(), 2u);
    for (const auto& row : sheet->model().rows) {
        EXPECT_NE(row.trailing, "waiting");
        EXPECT_TRUE(row.trailing.contains('T')) << row.trailing.toStdString(); // the event's time
    }
    sheet->reject();
    menu.hide();
}
