// The service's configuration and stored state, without a network.

#include "analytics/Analytics.h"
#include "analytics/AnalyticsSelfTest.h"
#include "analytics/AnalyticsTransport.h"
#include "analytics/DeviceFacts.h"
#include "analytics/MemoryAnalyticsStore.h"
#include "platform/Bundle.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>

namespace {

// Counts sends and never completes them: nothing here may reach a service.
class CountingTransport : public AnalyticsTransport {
public:
    // The callback is dropped without being called, so no send ever completes.
    void send(const QByteArray&, const QUrl&, std::function<void(bool)>) override { ++sends; }
    int sends = 0;
};

// Key, host and details are passed straight through; nullopt makes the service take the build's
// value, as the next tests show. No clock is given.
std::unique_ptr<Analytics> make(std::shared_ptr<AnalyticsStore> store, std::optional<QString> key,
                                std::optional<QString> host, std::shared_ptr<CountingTransport> t,
                                std::optional<bool> details = std::nullopt) {
    return std::make_unique<Analytics>(std::move(store), std::move(key), std::move(host), details,
                                       std::move(t));
}

} // namespace

TEST(AnalyticsSelfTest, PrintsItsThirtyNineCasesAllPassing) {
    testing::internal::CaptureStdout();
    // run prints one line per case to stdout, captured here.
    const bool passed = AnalyticsSelfTest::run();
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout())
                                  .split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(passed);
    ASSERT_EQ(lines.size(), 39);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("PASS analytics: ")) << line.toStdString();
    // These two cases are checked by position, so their order in the output is fixed.
    EXPECT_EQ(lines[10], "PASS analytics: macOS is the major version only");
    EXPECT_EQ(lines[14], "PASS analytics: count off: what was queued is dropped (2 -> 0)");
}

TEST(Analytics, OnlyHttpsOrLoopbackHttpHostsAreConfigured) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"https://ingest.invalid", "https://ingest.invalid/batch/"},
        {"https://eu.example.com:8443", "https://eu.example.com:8443/batch/"},
        {"HTTPS://ingest.invalid", "https://ingest.invalid/batch/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/batch/"},
        {"http://127.0.0.9:1", "http://127.0.0.9:1/batch/"},
        {"http://localhost:9", "http://localhost:9/batch/"},
        {"http://[::1]:9", "http://[::1]:9/batch/"},
        {"http://ingest.example.com", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"http://127.0.0.1.example.com", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"ingest.example.com", std::nullopt},
        {"not a url", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [host, endpoint] : cases) {
        SCOPED_TRACE(host.toStdString());
        // endpointFor appends "/batch/" to an accepted host.
        const auto url = Analytics::endpointFor(host);
        EXPECT_EQ(url.has_value(), endpoint.has_value());
        // The text is compared only when both exist; a difference in presence was already
        // reported.
        if (url && endpoint) {
            EXPECT_EQ(url->toString(), *endpoint);
        }
    }

    // A plain-http host elsewhere leaves the service silent, whatever the person does.
    auto transport = std::make_shared<CountingTransport>();
    auto store = std::make_shared<MemoryAnalyticsStore>();
    // Even with details on and consent granted, the unusable host leaves isConfigured false.
    auto a = make(store, "k", "http://ingest.example.com", transport, true);
    EXPECT_FALSE(a->isConfigured());
    a->markNoticeShown();
    a->setConsent(true);
    a->start();
    // An unconfigured service does not even offer the notice.
    EXPECT_FALSE(a->showsNotice());
    EXPECT_EQ(transport->sends, 0);
    // Not even an empty queue is stored.
    EXPECT_FALSE(store->object("analytics.queue"));
    EXPECT_FALSE(a->timerArmed());
}

TEST(Analytics, KeyHostAndDetailsComeFromTheBuildUnlessGivenAndAnInertProcessHasNone) {
    // These overrides act as the build's settings until they are cleared at the end.
    Bundle::setOverridesForTesting(QVariantMap{{"TolvenorAnalyticsKey", "build-key"},
                                               {"TolvenorAnalyticsHost", "https://ingest.invalid"},
                                               {"TolvenorAnalyticsDetails", true}});
    auto transport = std::make_shared<CountingTransport>();
    auto store = std::make_shared<MemoryAnalyticsStore>();

    // nullopt for key and host takes both from the build.
    auto fromBuild = make(store, std::nullopt, std::nullopt, transport);
    EXPECT_TRUE(fromBuild->isConfigured());
    EXPECT_TRUE(fromBuild->detailsEnabled());
    EXPECT_EQ(fromBuild->endpoint()->toString(), "https://ingest.invalid/batch/");

    // An explicitly empty key or host is not replaced by the build's value: the service stays
    // unconfigured. Likewise an explicit false for details wins over the build's true.
    EXPECT_FALSE(make(store, QString(), std::nullopt, transport)->isConfigured());
    EXPECT_FALSE(make(store, "k", QString(), transport)->isConfigured());
    EXPECT_FALSE(make(store, std::nullopt, std::nullopt, transport, false)->detailsEnabled());

    // inert is read at construction: the flag is reset straight afterwards, yet this service stays
    // off.
    Runtime::inert = true;
    auto inert = make(store, "k", "https://ingest.invalid", transport, true);
    Runtime::inert = false;
    EXPECT_FALSE(inert->isConfigured());
    EXPECT_FALSE(inert->detailsEnabled());
    inert->markNoticeShown();
    // Without configuration, showing the notice arms no timer.
    EXPECT_FALSE(inert->timerArmed());

    // A build without a host has nowhere to send to.
    Bundle::setOverridesForTesting(QVariantMap{{"TolvenorAnalyticsKey", "build-key"}});
    EXPECT_FALSE(make(store, std::nullopt, std::nullopt, transport)->isConfigured());
    // Clears the overrides so later tests see the real build settings.
    Bundle::setOverridesForTesting(std::nullopt);
    // None of the services built here sent anything.
    EXPECT_EQ(transport->sends, 0);
}

TEST(Analytics, StoredSettingsOfTheWrongTypeReadAsTheirDefaults) {
    struct Case {
        QVariantMap stored;
        Analytics::Consent consent;
        bool counting, shown, acknowledged;
    };
    // Only the exact spellings and types count: "granted" or "declined" strings and true or false
    // bools. "Granted", "no", 1 and "true" all fall back to the defaults: consent unknown,
    // counting on, notice neither shown nor acknowledged.
    const std::vector<Case> cases{
        {{}, Analytics::Consent::unknown, true, false, false},
        {{{"analytics.consent", "granted"},
          {"analytics.counting", false},
          {"analytics.noticeShown", true},
          {"analytics.noticeAck", true}},
         Analytics::Consent::granted,
         false,
         true,
         true},
        {{{"analytics.consent", "declined"}}, Analytics::Consent::declined, true, false, false},
        {{{"analytics.consent", "Granted"},
          {"analytics.counting", "no"},
          {"analytics.noticeShown", 1},
          {"analytics.noticeAck", "true"}},
         Analytics::Consent::unknown,
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<MemoryAnalyticsStore>();
        // Writing the map directly bypasses the service, so the raw types stay exactly as given.
        store->values = c.stored;
        auto a = make(store, "k", "https://ingest.invalid", std::make_shared<CountingTransport>());
        EXPECT_EQ(a->consent(), c.consent);
        EXPECT_EQ(a->counting(), c.counting);
        EXPECT_EQ(a->noticeShown(), c.shown);
        EXPECT_EQ(a->noticeAcknowledged(), c.acknowledged);
    }
}

TEST(Analytics, SwitchesTellObserversOnlyOfChangesAndTheTimerFollowsTheTiers) {
    auto store = std::make_shared<MemoryAnalyticsStore>();
    auto transport = std::make_shared<CountingTransport>();
    auto a = make(store, "k", "https://ingest.invalid", transport, true);
    int counting = 0, consent = 0, shown = 0;
    // Each counter records one emission of its signal.
    QObject::connect(a.get(), &Analytics::countingChanged, [&] { ++counting; });
    QObject::connect(a.get(), &Analytics::consentChanged, [&] { ++consent; });
    QObject::connect(a.get(), &Analytics::noticeShownChanged, [&] { ++shown; });

    a->setCounting(true); // already on: stored, nobody told
    EXPECT_EQ(counting, 0);
    EXPECT_EQ(store->object("analytics.counting"), QVariant(true));
    EXPECT_FALSE(a->timerArmed()); // the notice has not been shown yet

    // Called twice; only the first call changes state and emits.
    a->markNoticeShown();
    a->markNoticeShown();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(a->timerArmed());

    // Declining twice emits once; the second call changes nothing.
    a->setConsent(false);
    a->setConsent(false);
    EXPECT_EQ(consent, 1);
    EXPECT_TRUE(a->timerArmed()); // the count tier goes on

    a->setCounting(false);
    EXPECT_EQ(counting, 1);
    EXPECT_TRUE(a->timerArmed()); // turning counting off leaves the timer alone
    // Consent is already declined, so no signal fires, but the call still rechecks the timer,
    // which setCounting(false) did not.
    a->setConsent(false);
    EXPECT_FALSE(a->timerArmed()); // no tier left
    EXPECT_EQ(consent, 1);
}

TEST(Analytics, TurningATierOffKeepsTheOtherTiersEventsAndEventsWithoutAnId) {
    auto store = std::make_shared<MemoryAnalyticsStore>();
    // A count-tier event carries the anonymous id, a detail event any other id.
    const QVariantMap count{{"event", "daily_ping"}, {"distinct_id", Analytics::anonymousID}};
    const QVariantMap detail{{"event", "app_open"}, {"distinct_id", "ABC"}};
    // An entry with no distinct_id survives turning counting off, but not declining details.
    const QVariantMap noID{{"event", "odd"}};
    const QVariantList both{count, detail, noID};

    // Names of the events stored under `key`; an absent key yields an empty list.
    auto names = [&](const char* key) {
        QStringList out;
        for (const QVariant& e : store->object(key).value_or(QVariant()).toList())
            out << e.toMap().value("event").toString();
        return out;
    };

    store->set("analytics.queue", both);
    store->set("analytics.sentLog", both);
    auto a = make(store, "k", "https://ingest.invalid", std::make_shared<CountingTransport>());
    // Counting off drops the count-tier event from both the queue and the sent log.
    a->setCounting(false);
    EXPECT_EQ(names("analytics.queue"), (QStringList{"app_open", "odd"}));
    EXPECT_EQ(names("analytics.sentLog"), (QStringList{"app_open", "odd"}));

    store->set("analytics.queue", both);
    store->set("analytics.sentLog", both);
    // Both lists are reset first, so declining details starts from the same data: only the
    // count-tier event remains.
    a->setConsent(false);
    EXPECT_EQ(names("analytics.queue"), QStringList{"daily_ping"});
    EXPECT_EQ(names("analytics.sentLog"), QStringList{"daily_ping"});
}

TEST(DeviceFacts, TheSystemNameAndItsCoarseAndFineVersions) {
    // A trailing "Linux" or "GNU/Linux" is dropped, a leading one is kept, and an empty name reads
    // as "Linux".
    const std::vector<std::pair<QString, QString>> names{
        {"Debian GNU/Linux", "Debian"},
        {"Ubuntu", "Ubuntu"},
        {"Fedora Linux", "Fedora"},
        {"Arch Linux", "Arch"},
        {"Linux Mint", "Linux Mint"},
        {"Linux", "Linux"},
        {"", "Linux"},
    };
    for (const auto& [name, shortName] : names)
        EXPECT_EQ(DeviceFacts::osNameFrom(name), shortName) << name.toStdString();

    DeviceFacts facts;
    facts.osName = "Ubuntu";
    // osMajor keeps the first version part and osMajorMinor the first two: "22.04.3" gives 22 and
    // 22.04. A one-part version gives the same for both, and an empty one shows "?".
    for (const auto& [version, major, majorMinor] :
         std::vector<std::tuple<QString, QString, QString>>{
             {"22.04.3", "Ubuntu 22", "Ubuntu 22.04"},
             {"12", "Ubuntu 12", "Ubuntu 12"},
             {"", "Ubuntu ?", "Ubuntu ?"}}) {
        facts.osVersion = version;
        EXPECT_EQ(facts.osMajor(), major);
        EXPECT_EQ(facts.osMajorMinor(), majorMinor);
    }

    // current() reads the running system, so only the shape of its values is checked.
    const DeviceFacts here = DeviceFacts::current();
    EXPECT_FALSE(here.osName.isEmpty());
    EXPECT_FALSE(here.osMajor().contains(u'.'));
    EXPECT_FALSE(here.arch.isEmpty());
}

TEST(DeviceFacts, TakenFromTheHardwareReport) {
    platform::Hardware::Report report;
    report.productFamily = "ThinkPad X1 Carbon Gen 9";
    report.productName = "20XW0026GE";
    report.processor = "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
    report.physicalCores = 4;
    report.memoryBytes = qint64(16) << 30;
    report.osName = "Ubuntu";
    report.osVersion = "22.04";
    // The architecture is passed separately from the report.
    const DeviceFacts facts = DeviceFacts::from(report, "x86_64");
    const QVariantMap p = Analytics::deviceProperties(facts);
    // mac_model comes from productName, not productFamily.
    EXPECT_EQ(p.value("mac_model"), QVariant(QStringLiteral("20XW0026GE")));
    EXPECT_EQ(p.value("chip"), QVariant(*report.processor));
    // cores and memory_gb are qint64 values; 16 << 30 bytes is 16 GiB.
    EXPECT_EQ(p.value("cores"), QVariant(qint64(4)));
    EXPECT_EQ(p.value("memory_gb"), QVariant(qint64(16)));
    EXPECT_EQ(p.value("os"), QVariant(QStringLiteral("Ubuntu 22.04")));
    EXPECT_EQ(p.value("arch"), QVariant(QStringLiteral("x86_64")));
    EXPECT_EQ(facts.osMajor(), "Ubuntu 22");

    // A report that tells nothing.
    const QVariantMap none =
        Analytics::deviceProperties(DeviceFacts::from(platform::Hardware::Report{}, "arm64"));
    // An empty report still yields every key, with "?" for each unknown and "Linux ?" for the
    // system.
    EXPECT_EQ(none.value("os"), QVariant(QStringLiteral("Linux ?")));
    for (const char* key : {"mac_model", "chip", "memory_gb", "cores"})
        EXPECT_EQ(none.value(key), QVariant(QStringLiteral("?"))) << key;
}

TEST(DeviceFacts, MemoryIsWholeGibibytesRoundedHalfAwayFromZero) {
    const qint64 gib = qint64(1) << 30;
    for (const auto& [bytes, gb] : std::vector<std::pair<qint64, qint64>>{
             {16 * gib, 16}, {gib + gib / 2, 2}, {gib + gib / 2 - 1, 1}, {25274568704, 24}}) {
        DeviceFacts facts;
        facts.memoryBytes = bytes;
        facts.cores = 8;
        const QVariantMap p = Analytics::deviceProperties(facts);
        EXPECT_EQ(p.value("memory_gb"), QVariant(gb)) << bytes;
        EXPECT_EQ(p.value("cores"), QVariant(qint64(8)));
    }
    // Facts that could not be read show as "?", as a model or chip would.
    const QVariantMap unknown = Analytics::deviceProperties(DeviceFacts{});
    for (const char* key : {"mac_model", "chip", "memory_gb", "cores"})
        EXPECT_EQ(unknown.value(key), QVariant(QStringLiteral("?"))) << key;
}
