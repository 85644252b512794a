/*
 * Drives Notifier with a fixture clock, a fake local-notification service and a sink that records
 * what would be forwarded to the phone. The tests check several behaviours. Refused ordinary
 * updates are held back, and their count is appended to the next notification that goes out.
 * Notifications of kind "test" bypass the budget and never use it. Nothing is posted locally when
 * the service is absent or the process is inert, though the sink still hears. The finished,
 * guardrail and thermal texts are checked word for word, including number formatting under a
 * German default locale.
 */
#include "awake/Notifier.h"

#include "platform/fake/FakeLocalNotifications.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>

namespace {

// One forwarded notification. The defaulted equality lets whole vectors of sends be compared in
// one assertion.
struct Sent {
    QString title, body, kind;
    bool operator==(const Sent&) const = default;
};

// A notifier over a fake notification service, with a clock the test moves and a sink that
// records what would go to the phone.
struct NotifierFixture {
    // serviceAnswers goes to the fake and decides whether it reports itself available. The fake is
    // installed before the Notifier is built, so the notifier finds it from its first call.
    explicit NotifierFixture(bool serviceAnswers = true) : local(serviceAnswers) {
        platform::LocalNotifications::install(&local);
        // The clock lambda reads now on each call, so moving now with at() changes the time the
        // notifier sees.
        notifier = std::make_unique<Notifier>([this] { return now; });
        notifier->setCloudEventSink([this](const QString& t, const QString& b, const QString& k) {
            sink.push_back({t, b, k});
        });
    }
    // Uninstalls before the member local is destroyed, so no later test reaches a destroyed fake
    // through the global registration.
    ~NotifierFixture() { platform::LocalNotifications::install(nullptr); }
    // Sets an absolute offset from t0, not a step from the last time.
    void at(int seconds) { now = t0.addSecs(seconds); }

    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    QDateTime now = t0;
    platform::FakeLocalNotifications local;
    std::unique_ptr<Notifier> notifier;
    std::vector<Sent> sink;
};

// Sets the global Runtime::inert for one test's scope and clears it in the destructor, which also
// runs when an ASSERT leaves the test early.
struct InertGuard {
    InertGuard() { Runtime::inert = true; }
    ~InertGuard() { Runtime::inert = false; }
};

} // namespace

// Trace: "a" at 0 goes, while 10 and 20 fall inside the 300 s gap and are held. The critical one
// at 30 goes with "+2 more updates". "d" at 40 is refused because the critical send counts for the
// gap. The first test notification carries "+1 more update" in the singular. The count is then
// zero, so the second has no suffix.
TEST(Notifier, HeldBackUpdatesAreCountedInTheNextOneThatGoesOut) {
    NotifierFixture f;
    f.notifier->send("a", "first", "finished", false);
    f.at(10);
    f.notifier->send("b", "second", "stalled", false); // too soon
    f.at(20);
    f.notifier->send("c", "third", "finished", false); // too soon
    f.at(30);
    f.notifier->send("hot", "cooling", "thermal", true); // critical: goes, carries the count
    f.at(40);
    f.notifier->send("d", "fourth", "finished", false); // refused again
    f.notifier->send("Tolvenor test", "Your computer can reach this phone.", "test", false);
    f.notifier->send("Tolvenor test", "again", "test", false);

    const std::vector<Sent> expected = {
        {"a", "first", "finished"},
        {"hot", "cooling (+2 more updates in the app)", "thermal"},
        {"Tolvenor test", "Your computer can reach this phone. (+1 more update in the app)",
         "test"},
        {"Tolvenor test", "again", "test"},
    };
    EXPECT_EQ(f.sink, expected);
    ASSERT_EQ(f.local.posted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(f.local.posted[i].first, expected[i].title);
        EXPECT_EQ(f.local.posted[i].second, expected[i].body);
    }
    EXPECT_EQ(f.local.authorizationRequests, 1); // asked once per run, on the first post
}

// Four ordinary sends at 0, 400, 800 and 1200 fill the hour, so the one at 2000 is refused. At
// 3601 the send from 0 has aged out, leaving room for "late".
TEST(Notifier, TestNotificationsNeitherNeedNorUseTheBudget) {
    NotifierFixture f;
    for (int k = 0; k < 4; ++k) {
        f.at(k * 400);
        f.notifier->send("n", "b", "finished", false);
    }
    f.at(2000);
    f.notifier->send("n", "b", "finished", false); // the hour is full
    f.notifier->send("t", "b", "test", false);     // still goes
    f.at(3601);
    // The test notification did not count: the first of the hour has aged out, so one more
    // ordinary notification fits.
    f.notifier->send("late", "b", "finished", false);
    ASSERT_EQ(f.sink.size(), 6u);
    // Index 4 is the test notification, which carries the one refusal. "late" at index 5 is plain
    // because that count was reset.
    EXPECT_EQ(f.sink[4].body, QStringLiteral("b (+1 more update in the app)"));
    EXPECT_EQ(f.sink[5].title, QStringLiteral("late"));
    EXPECT_EQ(f.sink[5].body, QStringLiteral("b"));
}

TEST(Notifier, WithoutANotificationServiceOnlyThePhoneHears) {
    NotifierFixture f(/*serviceAnswers=*/false);
    // With a service that does not answer, the notifier never asks for authorization and posts
    // nothing locally, but the cloud sink still gets the alert.
    EXPECT_FALSE(f.notifier->canUseLocalNotifications());
    f.notifier->guardrailTripped(12);
    EXPECT_TRUE(f.local.posted.empty());
    EXPECT_EQ(f.local.authorizationRequests, 0);
    ASSERT_EQ(f.sink.size(), 1u);

    Notifier noSink([&] { return f.now; });
    // Built on the fixture's clock but never given a sink, so this checks that sending without a
    // forwarding target is harmless.
    noSink.guardrailTripped(12); // no sink set: nothing to forward, nothing breaks
}

TEST(Notifier, AnInertProcessDoesNotLookForANotificationService) {
    InertGuard inert;
    NotifierFixture f;
    EXPECT_FALSE(f.notifier->canUseLocalNotifications());
    // An inert process never even checks availability, so the fake's check counter stays at zero.
    EXPECT_EQ(f.local.availabilityChecks, 0);
    f.notifier->send("t", "b", "finished", false);
    EXPECT_TRUE(f.local.posted.empty());
}

TEST(Notifier, Texts) {
    using Culprit = Notifier::Culprit;
    // Each case runs on a fresh fixture, so the budget from one case cannot hold back the next.
    struct Case {
        const char* label;
        std::function<void(Notifier&)> call;
        std::optional<Sent> expected; // none: nothing is sent
    };
    // The middle dot separates body parts and the degree sign follows temperatures. Both are
    // written as escapes so the expectations match exactly.
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString deg = QStringLiteral("\u00B0");
    const std::vector<Case> cases = {
        {"finished, two names, 65 minutes, both peaks",
         [](Notifier& n) {
             // 65*60 s reads "1h 5m", 23.4 gives "RAM peak 23.4 GB" with one decimal, and 87 gives
             // "peak 87°". Rows below show that 59 s and a negative duration both read "1m", 60.6
             // shows as 61, and 8.04 shows as 8.0.
             n.agentsFinished({QStringLiteral("claude \u00B7 app"), "codex"}, 65 * 60, 23.4, 87);
         },
         Sent{QStringLiteral("claude \u00B7 app, codex finished - 1h 5m"),
              "This computer can sleep again." + dot + "RAM peak 23.4 GB" + dot + "peak 87" + deg,
              "finished"}},
        {"finished with nothing known",
         [](Notifier& n) { n.agentsFinished({}, std::nullopt, std::nullopt, std::nullopt); },
         Sent{"agents finished", "This computer can sleep again.", "finished"}},
        {"59 seconds reads as 1m",
         [](Notifier& n) { n.agentsFinished({"aider"}, 59, std::nullopt, 60.6); },
         Sent{"aider finished - 1m", "This computer can sleep again." + dot + "peak 61" + deg,
              "finished"}},
        {"an hour reads as 1h 0m",
         [](Notifier& n) { n.agentsFinished({"goose"}, 3600, 8.04, std::nullopt); },
         Sent{"goose finished - 1h 0m", "This computer can sleep again." + dot + "RAM peak 8.0 GB",
              "finished"}},
        {"a negative duration reads as 1m",
         [](Notifier& n) { n.agentsFinished({"x"}, -30, std::nullopt, std::nullopt); },
         Sent{"x finished - 1m", "This computer can sleep again.", "finished"}},
        {"guardrail", [](Notifier& n) { n.guardrailTripped(18); },
         Sent{"Battery guardrail: 18%",
              "Released the awake hold. This computer will sleep to save the battery.",
              "guardrail"}},
        {"hot with a culprit",
         [](Notifier& n) {
             // 95.2 appears in the title as 95°, and the culprit's 340 appears as "340% CPU" in
             // the body.
             n.runningHot(true, 95.2, Culprit{"node", 340});
         },
         Sent{"This computer is hot and throttling (95" + deg + ")",
              "The system is slowing the CPU down to cool off. node is using 340% CPU, the most of "
              "any process.",
              "thermal"}},
        {"hot, nothing known", [](Notifier& n) { n.runningHot(true, std::nullopt, std::nullopt); },
         Sent{"This computer is hot and throttling",
              "The system is slowing the CPU down to cool off. No single process stands out.",
              "thermal"}},
        {"not throttling sends nothing",
         [](Notifier& n) {
             // Not throttling sends nothing even with a high temperature and a named culprit.
             n.runningHot(false, 99, Culprit{"node", 100});
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NotifierFixture f;
        c.call(*f.notifier);
        if (c.expected) {
            ASSERT_EQ(f.sink.size(), 1u);
            // Compared as std::string so a mismatch prints readable text.
            EXPECT_EQ(f.sink[0].title.toStdString(), c.expected->title.toStdString());
            EXPECT_EQ(f.sink[0].body.toStdString(), c.expected->body.toStdString());
            EXPECT_EQ(f.sink[0].kind, c.expected->kind);
        } else {
            EXPECT_TRUE(f.sink.empty());
            EXPECT_TRUE(f.local.posted.empty());
        }
    }
}

TEST(Notifier, NumbersUseAPointWhateverTheLocale) {
    // The default locale is saved and restored before any assertion, so a failing ASSERT cannot
    // leave the German default, with its decimal comma, in place for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    NotifierFixture f;
    f.notifier->agentsFinished({"a"}, std::nullopt, 1.5, std::nullopt);
    QLocale::setDefault(saved);
    ASSERT_EQ(f.sink.size(), 1u);
    EXPECT_TRUE(f.sink[0].body.endsWith(QStringLiteral("RAM peak 1.5 GB")));
}
