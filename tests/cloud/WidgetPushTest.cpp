// Pushes and keep-alive probes from route lookup to answer: a real store for the relay key and
// the phone's tokens, a real HTTP server on 127.0.0.1 for the relay and the push service.
#include "cloud/CloudRig.h"
#include "cloud/LinkFixture.h"
#include "cloud/RelayKey.h"
#include "cloud/TestKeys.h"
#include "cloud/WidgetPusher.h"

#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using WP = WidgetPusher;
using platform::CloudRecord;
using Op = platform::InjectingCloudContainer::Op;

// 40 'k's plus "-_9" make 43 URL-safe characters, so this key passes RelayKey::decode and uses
// both '-' and '_'.
const QString kKey = QString(40, u'k') + QStringLiteral("-_9");
const QString kNoTokens = QString::fromLatin1(WP::noTokensLine);

// A body without a "tokens" array yields an empty array.
QJsonArray tokensSent(const LocalHttpServer::Request& request) {
    return QJsonDocument::fromJson(request.body).object().value("tokens").toArray();
}

class WidgetPush : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        // The pusher's clock option reads this member, so tests move time only with advance.
        clock = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0), Qt::UTC);
        pusher = make();
    }

    // Each endpoint is a path on the one local server, so a request's target shows which route was
    // taken: /push for the default relay, /prod and /sandbox for the direct route. The config file
    // may be absent.
    std::unique_ptr<WP> make() {
        WP::Options options;
        options.configPath = dir.filePath("widget-push.json");
        options.defaultRelay = QUrl(server.baseUrl() + "/push");
        options.apnsProduction = QUrl(server.baseUrl() + "/prod");
        options.apnsSandbox = QUrl(server.baseUrl() + "/sandbox");
        options.relayTimeoutMs = 2000;
        options.apnsTimeoutMs = 2000;
        // The lambda captures the fixture, so a pusher must not outlive it; the pusher member is
        // declared last and is therefore destroyed first.
        options.clock = [this] { return clock; };
        return std::make_unique<WP>(options);
    }

    platform::CloudDatabase* db() { return &rig.cloud->privateDatabase(); }

    // push answers through a callback that waitUntil waits for; on a timeout this returns "(no
    // answer)", which no expected list contains.
    QStringList push() {
        std::optional<QStringList> lines;
        pusher->push(db(), [&](const QStringList& l) { lines = l; });
        EXPECT_TRUE(waitUntil([&] { return lines.has_value(); }));
        return lines.value_or(QStringList{"(no answer)"});
    }

    void keepAlive() {
        bool done = false;
        pusher->keepAlive(db(), [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
    }

    void writeConfig(const QByteArray& json) {
        QFile file(dir.filePath("widget-push.json"));
        // Truncate keeps a shorter config from ending with the tail of a longer one written before
        // it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    void seedKey(const QString& key = kKey) {
        CloudRecord record("MachineStatus", "relay-key");
        // Invalid keys are stored through the same encoder, so only the key text differs from a
        // good record.
        record.set("json", RelayKey::encode(key));
        ASSERT_TRUE(rig.cloud->seed(record));
    }

    void seedTokens(const CloudRecord::Value& tokens) {
        CloudRecord record("WidgetTokens", "widget-tokens");
        // The value may be a list or, as one test uses it, a single string.
        record.set("tokens", tokens);
        ASSERT_TRUE(rig.cloud->seed(record));
    }

    // Counts recorded store calls written as "<operation> <record>", such as "fetch relay-key".
    int calls(const QString& call) const { return int(rig.cloud->calls().count(call)); }
    void advance(int seconds) { clock = clock.addSecs(seconds); }

    CloudRig rig;
    LocalHttpServer server;
    QTemporaryDir dir;
    QDateTime clock;
    std::unique_ptr<WP> pusher;
};

} // namespace

TEST_F(WidgetPush, WithoutARouteItSaysWhyInOneLineAndSendsNothing) {
    // Failing the key fetch with code 4 makes the pusher report "offline", as the next assertion
    // shows.
    rig.cloud->failOperation(Op::fetch, 4, "relay-key");
    EXPECT_EQ(push(), QStringList{"no relay key: offline"});
    EXPECT_EQ(pusher->live(), WP::Live(WP::NoKey{"offline"}));
    EXPECT_EQ(pusher->liveAt(), clock);
    // With no key, the tokens record is never fetched.
    EXPECT_EQ(rig.cloud->calls(), QStringList{"fetch relay-key"}); // no token read
    EXPECT_TRUE(server.requests().empty());

    // While the first key load is still on its way, another push has no route and no reason.
    auto second = make();
    rig.cloud->clearFaults();
    // Holding the store's answers keeps that first load pending while the second push runs.
    rig.cloud->holdAnswers(true);
    std::optional<QStringList> first;
    second->push(db(), [&](const QStringList& l) { first = l; });
    std::optional<QStringList> overlapping;
    second->push(db(), [&](const QStringList& l) { overlapping = l; });
    EXPECT_TRUE(waitUntil([&] { return overlapping.has_value(); }));
    EXPECT_EQ(overlapping, QStringList{"no relay key yet"});
    rig.cloud->holdAnswers(false);
    rig.cloud->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    // Once released, the first push ends with the no-tokens line, because no token record was
    // seeded.
    EXPECT_EQ(first, QStringList{kNoTokens});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WidgetPush, AFailedKeyLoadIsRetriedOnlyAfter300Seconds) {
    rig.cloud->failOperation(Op::fetch, 9, "relay-key");
    // Code 9 is reported as "iCloud not signed in".
    EXPECT_EQ(push(), QStringList{"no relay key: iCloud not signed in"});
    // A retry needs more than 300 s since the failed load, so both 30 s and exactly 300 s reuse
    // the failure.
    for (int seconds : {30, 270}) { // 10:00:30, 10:05:00
        advance(seconds);
        push();
    }
    EXPECT_EQ(calls("fetch relay-key"), 1);
    // At 301 s after the failure the key is fetched again, and liveAt moves to that attempt.
    advance(1); // 10:05:01
    push();
    EXPECT_EQ(calls("fetch relay-key"), 2);
    EXPECT_EQ(pusher->liveAt(), clock);
}

// No relay-key record is seeded, so the first push must create and store one.
TEST_F(WidgetPush, TheDefaultRelayGetsTheAccountKeyMadeOnFirstUse) {
    server.setHandler([](const auto&) { return LocalHttpServer::Response{200, "ok"}; });
    // No phone has published a token: the key is made, but nothing goes out.
    EXPECT_EQ(push(), QStringList{kNoTokens});
    const auto stored = RelayKey::decode(rig.cloud->read("relay-key")->string("json"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(server.requests().empty());
    // Still Connecting, because nothing has been sent and so the relay has not answered.
    EXPECT_EQ(pusher->live(), WP::Live(WP::Connecting{}));

    seedTokens(QStringList{"p|production|aa11"});
    // This is past the 300 s token window, so the seeded record is read.
    advance(301);
    EXPECT_EQ(push(), QStringList{"relay 200: ok"});
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.target, "/push");
    EXPECT_EQ(request.header("x-tolvenor-key"), stored->toUtf8());
    EXPECT_EQ(request.body, "{\"tokens\":[{\"env\":\"production\",\"token\":\"aa11\"}]}");
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
    EXPECT_FALSE(pusher->handConfigured());
    EXPECT_FALSE(pusher->signsLocally());

    // The key stays loaded; the tokens are not read again within 300 s.
    rig.cloud->clearCalls();
    // Exactly 300 s later, both the key and the cached tokens are reused without any store call.
    advance(300);
    push();
    EXPECT_TRUE(rig.cloud->calls().isEmpty()) << rig.cloud->calls().join(", ").toStdString();
    EXPECT_EQ(server.requests().back().header("x-tolvenor-key"), stored->toUtf8());
}

TEST_F(WidgetPush, PhoneTokensAreReadEvery300SecondsAndKeptWhenAReadFails) {
    seedKey();
    // Of these four entries, only aa11 and bb22 are sent, in stored order; the two-field entry and
    // the other four-field entry yield nothing.
    seedTokens(QStringList{"p|production|aa11", "p|b|c|d", "p||development|bb22", "p|cc33"});
    // The default handler answers 200 with an empty body, which is why the line ends in a space.
    EXPECT_EQ(push(), QStringList{"relay 200: "});
    EXPECT_EQ(tokensSent(server.requests().back()),
              (QJsonArray{QJsonObject{{"env", "production"}, {"token", "aa11"}},
                          QJsonObject{{"env", "development"}, {"token", "bb22"}}}));

    seedTokens(QStringList{"p|production|dd44"});
    // At 300 s the old two tokens are still sent; at 301 s the new record replaces them.
    advance(300);
    push();
    EXPECT_EQ(tokensSent(server.requests().back()).size(), 2);
    advance(1);
    push();
    EXPECT_EQ(tokensSent(server.requests().back()),
              QJsonArray{QJsonObject({{"env", "production"}, {"token", "dd44"}})});

    // One failed read of the tokens record keeps the last good list, which holds one token.
    rig.cloud->failOperation(Op::fetch, 4, "widget-tokens", 1);
    advance(301);
    push();
    EXPECT_EQ(tokensSent(server.requests().back()).size(), 1);

    // A "tokens" field that is one string, not a list, is no tokens: nothing is sent.
    seedTokens(QStringLiteral("p|production|dd44"));
    advance(301);
    const size_t sent = server.requests().size();
    EXPECT_EQ(push(), QStringList{kNoTokens});
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(WidgetPush, ARelayKeyRecordWithWhitespaceOrControlCharactersIsNoKey) {
    seedTokens(QStringList{"p|production|aa11"});
    for (const QString& bad : {kKey + "\n", kKey + " ", kKey + QChar(0x1B), "\t" + kKey}) {
        SCOPED_TRACE(bad.toStdString());
        // Each key gets a new pusher, so no key loaded in an earlier round is reused.
        seedKey(bad);
        pusher = make();
        EXPECT_EQ(push(), QStringList{"no relay key: the iCloud record is unreadable"});
        EXPECT_EQ(pusher->live(), WP::Live(WP::NoKey{"the iCloud record is unreadable"}));
    }
    EXPECT_TRUE(server.requests().empty());
    // The broken record is left for its owner to mend.
    EXPECT_EQ(rig.cloud->read("relay-key")->string("json"), RelayKey::encode("\t" + kKey));
}

TEST_F(WidgetPush, AnUnsafeHandWrittenChoiceIsRefusedNotReplaced) {
    seedKey();
    seedTokens(QStringList{"p|production|aa11"});
    const std::vector<std::pair<QByteArray, QString>> configs = {
        {R"({"relayURL":"http://192.168.1.20/push","relaySecret":"s"})",
         "relayURL must be an https address (plain http only to this computer)"},
        {R"({"relayURL":"http://10.0.0.7:8080/push"})",
         "relayURL must be an https address (plain http only to this computer)"},
        {QByteArray(R"({"relayURL":")") + server.baseUrl().toUtf8() +
             R"(/own","relaySecret":"s\r\nx-tolvenor-key: stolen"})",
         "relaySecret holds a control character"},
        {R"({"keyPath":"/k.p8","keyID":"K","teamID":"T","topic":"t\nx: y"})",
         "topic holds a control character"},
    };
    // Each config is refused with its reason, and neither push nor keep-alive sends anything; none
    // of them falls back to the default relay.
    for (const auto& [json, why] : configs) {
        SCOPED_TRACE(json.toStdString());
        writeConfig(json);
        EXPECT_EQ(push(), QStringList{"no push route: " + why});
        EXPECT_EQ(pusher->live(), WP::Live(WP::NoRoute{why}));
        EXPECT_EQ(pusher->liveAt(), clock);
        keepAlive();
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(calls("fetch relay-key"), 0); // no key is loaded for a route it cannot mend

    // Mended: the refusal goes, and the push goes where the person said.
    writeConfig(QByteArray(R"({"relayURL":")") + server.baseUrl().toUtf8() +
                R"(/own","relaySecret":"s"})");
    EXPECT_EQ(push(), QStringList{"relay 200: "});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/own");
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
}

// A relayURL alongside key-file members but with no relaySecret still goes to that relay, carrying
// the account key, and is not signed locally.
TEST_F(WidgetPush, AHandWrittenRelayWithoutASecretWaitsForTheKey) {
    seedKey();
    seedTokens(QStringList{"p|production|aa11"});
    writeConfig(QByteArray(R"({"relayURL":")") + server.baseUrl().toUtf8() +
                R"(/own","keyPath":"/k.p8","keyID":"K","teamID":"T"})");
    push();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/own");
    EXPECT_EQ(server.requests()[0].header("x-tolvenor-key"), kKey.toUtf8());
    EXPECT_TRUE(pusher->handConfigured());
    EXPECT_FALSE(pusher->signsLocally());
}

TEST_F(WidgetPush, BadConfigurationsFallBackToTheDefaultRelay) {
    seedKey();
    seedTokens(QStringList{"p|production|aa11"});
    const std::vector<std::pair<QByteArray, bool>> configs = {
        {"{\"relayURL\":", false},                                     // corrupt
        {"{\"relayURL\":\"https://own.example\",\"keyID\":7}", false}, // a number
        {"{\"relayURL\":\"::not a url\"}", true},                      // does not parse
        {"{}", true},
    };
    // Corrupt JSON and a wrong-typed member leave no hand configuration. An unparsable URL and an
    // empty object count as hand-configured, yet every row goes to the default relay with the
    // account key and no relay secret.
    for (const auto& [json, decodes] : configs) {
        SCOPED_TRACE(json.toStdString());
        writeConfig(json);
        server.clearRequests();
        push();
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].target, "/push");
        EXPECT_EQ(server.requests()[0].header("x-tolvenor-key"), kKey.toUtf8());
        EXPECT_FALSE(server.requests()[0].headers.contains("x-relay-secret"));
        EXPECT_EQ(pusher->handConfigured(), decodes);
    }
}

TEST_F(WidgetPush, TheDirectRouteSendsToEachLiveTokenAndDropsGoneOnes) {
    // Direct route: a fresh P-256 key file plus keyID and teamID, with no relayURL.
    const QByteArray pem = TestKeys::make("P-256");
    QFile key(dir.filePath("AuthKey.p8"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(pem);
    key.close();
    writeConfig(QByteArray(R"({"keyPath":")") + key.fileName().toUtf8() +
                R"(","keyID":"KID","teamID":"TEAM"})");
    server.setHandler([](const LocalHttpServer::Request& request) {
        // Only the first token is answered 410 Unregistered.
        if (request.target.endsWith("/aa11aa11aa"))
            return LocalHttpServer::Response{410, "{\"reason\":\"Unregistered\"}"};
        return LocalHttpServer::Response{200, ""};
    });

    // There are no tokens yet, and this route never fetches the relay key.
    EXPECT_EQ(push(), QStringList{kNoTokens});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(pusher->signsLocally());
    EXPECT_TRUE(pusher->handConfigured());
    EXPECT_EQ(rig.cloud->calls().count("fetch relay-key"), 0);

    seedTokens(QStringList{"p|production|aa11aa11aa", "p|development|bb22bb22bb"});
    advance(301);
    // Each line is the environment, the token's first 8 characters, the status and the body.
    // Production goes to /prod and development to /sandbox, each under /3/device/<token>.
    EXPECT_EQ(push(), (QStringList{"production aa11aa11: 410 {\"reason\":\"Unregistered\"}",
                                   "development bb22bb22: 200 "}));
    // The 410 token is remembered as dead, and live is still On.
    EXPECT_EQ(pusher->dead(), std::set<QString>{"aa11aa11aa"});
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].target, "/prod/3/device/aa11aa11aa");
    EXPECT_EQ(server.requests()[1].target, "/sandbox/3/device/bb22bb22bb");
    // One provider token for both, signed with the key file.
    EXPECT_EQ(server.requests()[0].header("authorization"),
              server.requests()[1].header("authorization"));
    // mid(7) drops the 7-character scheme prefix; what remains must verify as ES256 against the
    // key file written above.
    EXPECT_TRUE(TestKeys::verify(
        QString::fromLatin1(server.requests()[0].header("authorization").mid(7)), pem));

    // The gone token stays dropped when the phone's record is read again.
    advance(301);
    EXPECT_EQ(push(), QStringList{"development bb22bb22: 200 "});

    // A key file that cannot be read: one line per token, nothing sent, `live` kept.
    ASSERT_TRUE(key.remove());
    advance(2400);
    server.clearRequests();
    seedTokens(QStringList{"p|production|cc33", "p|production|dd44"});
    advance(301);
    // Each token gets its own failure line, and no request is made.
    EXPECT_EQ(push(), (QStringList{"can't read the push key", "can't read the push key"}));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
}

TEST_F(WidgetPush, KeepAliveProbesByTheLastAnswersAge) {
    seedKey();
    seedTokens(QStringList{"p|production|aa11"});
    struct Step {
        const char* label;
        WP::Live live;
        int ago; // seconds since the last answer; < 0: never answered
        bool probes;
    };
    // From these rows: On probes at 30 minutes but not at 29, Refused probes at 300 s but not at
    // 299, Unreachable probes at 300 s, and a pusher that has never had an answer probes.
    const std::vector<Step> steps = {
        {"never answered", WP::Connecting{}, -1, true},
        {"on, 29 minutes", WP::On{}, 29 * 60, false},
        {"on, 30 minutes", WP::On{}, 30 * 60, true},
        {"refused, 4:59", WP::Refused{401}, 299, false},
        {"refused, 5:00", WP::Refused{401}, 300, true},
        {"unreachable, 5:00", WP::Unreachable{}, 300, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // setLive sets both the state and the time of the last answer; a negative ago clears the
        // time.
        pusher->setLive(s.live,
                        s.ago < 0 ? std::nullopt : std::optional<QDateTime>(clock.addSecs(-s.ago)));
        server.clearRequests();
        keepAlive();
        EXPECT_EQ(server.requests().size(), s.probes ? 1u : 0u);
        if (s.probes) {
            // A probe is an empty token list; its 200 answer sets On and sets liveAt to the
            // current clock.
            EXPECT_EQ(server.requests()[0].body, "{\"tokens\":[]}");
            EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
            EXPECT_EQ(pusher->liveAt(), clock);
        }
    }
}

TEST_F(WidgetPush, KeepAlivesDoNotOverlapAndLeaveTheDirectRouteAlone) {
    seedKey();
    seedTokens(QStringList{"p|production|aa11"});
    // A 300 ms delay keeps the first probe in flight while the second keep-alive is asked for.
    server.setHandler([](const auto&) {
        LocalHttpServer::Response slow;
        slow.delayMs = 300;
        return slow;
    });
    bool first = false;
    pusher->keepAlive(db(), [&] { first = true; });
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    bool second = false;
    // While a keep-alive is in flight, another one sends nothing.
    pusher->keepAlive(db(), [&] { second = true; });
    EXPECT_TRUE(second); // returned at once
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(server.requests().size(), 1u);
    advance(301);
    // Unreachable 300 s ago qualifies for a probe, so a request here shows the in-flight state was
    // cleared.
    pusher->setLive(WP::Unreachable{}, clock.addSecs(-300));
    keepAlive(); // the flag was cleared
    EXPECT_EQ(server.requests().size(), 2u);

    // On the direct route, a keep-alive sends nothing even for a state that has never had an
    // answer.
    writeConfig(R"({"keyPath":"/k.p8","keyID":"K","teamID":"T"})");
    pusher->setLive(WP::Unreachable{}, std::nullopt);
    keepAlive();
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WidgetPush, KeepAliveWithoutAPhoneSendsNothing) {
    seedKey();
    // With a key but no token record, keep-alives send nothing and live stays Connecting.
    keepAlive();
    advance(301);
    keepAlive();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(pusher->live(), WP::Live(WP::Connecting{}));

    // A phone's token arrives: the next probe once the tokens are read again goes out.
    seedTokens(QStringList{"p|production|aa11"});
    // 301 s passes the token window, so the newly seeded record is read.
    advance(301);
    keepAlive();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, "{\"tokens\":[]}");
}

TEST_F(WidgetPush, KeepAliveWithoutARouteOnlyTriesTheKey) {
    // Code 25 is reported as "iCloud storage full", and no request goes out.
    rig.cloud->failOperation(Op::fetch, 25, "relay-key");
    keepAlive();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(pusher->live(), WP::Live(WP::NoKey{"iCloud storage full"}));
}

// The cloud link's side: a push after each saved fleet signal, a keep-alive on each tick.
class WidgetPushInLink : public LinkFixture {
public:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        WP::Options options;
        options.defaultRelay = QUrl(server.baseUrl() + "/push");
        options.clock = [this] { return clock; };
        // The base options must be set before LinkFixture::SetUp builds the link's pusher; the
        // options they replace are kept and restored in TearDown.
        previous = WP::setBaseOptionsForTesting(options);
        LinkFixture::SetUp();
    }
    void TearDown() override { WP::setBaseOptionsForTesting(previous); }

    LocalHttpServer server;
    std::optional<WP::Options> previous;
};

TEST_F(WidgetPushInLink, AGlanceChangeRefreshesTheWidgetsAndTicksKeepTheRelayFresh) {
    CloudRecord tokens("WidgetTokens", "widget-tokens");
    tokens.set("tokens", QStringList{"p|production|abcdef01"});
    ASSERT_TRUE(rig.cloud->seed(tokens));
    snapshot = snap(true);
    startSyncing();
    // The first tick signalled the new glance and pushed to the relay with the phone's token.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(tokensSent(server.requests()[0]),
              QJsonArray{QJsonObject({{"env", "production"}, {"token", "abcdef01"}})});
    EXPECT_EQ(sync->widgetPusher().live(), WP::Live(WP::On{}));

    // Same glance, 29 minutes on: nothing; 30 minutes after the answer: one empty probe.
    advance(29 * 60);
    tick();
    EXPECT_EQ(server.requests().size(), 1u);
    advance(60);
    tick();
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].body, "{\"tokens\":[]}");

    // A new glance, once the signal's two minutes are over: a push with the token again.
    snapshot = snap(false);
    advance(121);
    tick();
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(tokensSent(server.requests()[2]).size(), 1);
}
