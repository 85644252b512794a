// The relay and push-service senders against a real HTTP server on 127.0.0.1.
#include "cloud/WidgetPusher.h"

#include "cloud/TestKeys.h"
#include "platform/Defaults.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using WP = WidgetPusher;

// What the server does with a request: answer it, drop the connection unanswered, or keep it
// waiting past the sender's time-out.
struct Reply {
    // answer replies with status and body. drop closes the server from inside the handler. hang
    // delays the reply by 10000 ms, far past the 300 ms time-out the status tests give the sender.
    enum class Kind { answer, drop, hang };
    Kind kind = Kind::answer;
    int status = 200;
    QByteArray body;
};
using Kind = Reply::Kind;

// Per-user key and relay secret; SecretsReachNoLineNoLogAndNoSetting checks that neither text
// appears in any line, log message or stored setting.
const QString kKey = QStringLiteral("K1e2y3-_abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
const QString kSecret = QStringLiteral("relay-secret-0815");
// Device token in hex; lines show only its first eight characters, as in aa11bb22.
const QString kHex = QStringLiteral("aa11bb22cc33dd44ee55");
const QString kHex2 = QStringLiteral("ff66ff77");

// Each test gets its own temporary home, a local HTTP server that records every request, a clock
// moved by hand, and a fresh P-256 key written under the home folder.
class WidgetPusherSend : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        // A fixed time lets liveAt and the JWT iat claim be compared exactly; tests move it by
        // adding seconds to clockNow, which the pusher's clock reads at each call.
        clockNow = QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::UTC);
        keyPEM = TestKeys::make("P-256");
        keyPath = home.write("keys/AuthKey.p8", keyPEM);
    }

    QUrl url(const QString& path) const { return QUrl(server.baseUrl() + path); }

    void serve(const Reply& reply) {
        ASSERT_TRUE(server.listen());
        server.setHandler([this, reply](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.status = reply.status;
            response.body = reply.body;
            if (reply.kind == Kind::hang) response.delayMs = 10000;
            // Closing drops the connection unanswered (and refuses the client's retry).
            if (reply.kind == Kind::drop) server.close();
            return response;
        });
    }
    void serve(int status, const QByteArray& body = {}) {
        serve(Reply{Kind::answer, status, body});
    }

    // Points the default relay and both push-service hosts at paths on the local server, so each
    // request is recorded and its target tells production from sandbox. timeoutMs sets both the
    // relay and push-service limits.
    std::unique_ptr<WP> makePusher(int timeoutMs = 5000) {
        WP::Options options;
        options.configPath = home.file("Library/Application Support/Tolvenor/widget-push.json");
        options.defaultRelay = url("/push");
        options.apnsProduction = url("/prod");
        options.apnsSandbox = url("/sandbox");
        options.relayTimeoutMs = timeoutMs;
        options.apnsTimeoutMs = timeoutMs;
        options.clock = [this] { return clockNow; };
        return std::make_unique<WP>(options);
    }

    // Runs one send and waits for its line.
    QString relay(WP& pusher, const WP::Credential& credential,
                  const std::vector<WP::Token>& tokens = {}, QUrl to = {}) {
        std::optional<QString> line;
        pusher.sendViaRelay(to.isEmpty() ? url("/push") : to, credential, tokens,
                            [&](const QString& l) { line = l; });
        // The line comes from the callback and waitUntil gives it up to 10000 ms; on time-out the
        // failure is recorded and an empty string returned.
        EXPECT_TRUE(waitUntil([&] { return line.has_value(); }, 10000));
        return line.value_or(QString());
    }

    QString direct(WP& pusher, const WP::Token& token, const WP::Direct& route) {
        std::optional<QString> line;
        pusher.sendDirect(token, route, [&](const QString& l) { line = l; });
        EXPECT_TRUE(waitUntil([&] { return line.has_value(); }, 10000));
        return line.value_or(QString());
    }

    WP::Direct route(const QString& keyID = "KEY123", const QString& teamID = "TEAM456") const {
        return WP::Direct{keyPath, keyID, teamID, WP::defaultTopic};
    }

    // The header must start with the lower-case prefix bearer and a space; mid(7) skips those
    // seven bytes and leaves the JWT.
    QString bearerOf(const LocalHttpServer::Request& request) const {
        const QByteArray value = request.header("authorization");
        EXPECT_TRUE(value.startsWith("bearer ")) << value.toStdString();
        return QString::fromLatin1(value.mid(7));
    }

    TempHome home;
    LocalHttpServer server;
    QDateTime clockNow;
    QByteArray keyPEM;
    QString keyPath;
};

} // namespace

// Both credential kinds post compact JSON holding only a tokens array of env and token objects, in
// send order. A SharedSecret goes in the relay-secret header and a UserKey in the key header,
// never both. An empty token list gives an empty array.
TEST_F(WidgetPusherSend, RelayRequestCarriesTheCredentialAndEveryToken) {
    auto pusher = makePusher();
    serve(200, "ok");
    EXPECT_EQ(
        relay(*pusher, WP::SharedSecret{kSecret}, {{"production", kHex}, {"development", kHex2}}),
        "relay 200: ok");
    EXPECT_EQ(relay(*pusher, WP::UserKey{kKey}), "relay 200: ok");
    ASSERT_EQ(server.requests().size(), 2u);

    const auto& withSecret = server.requests()[0];
    EXPECT_EQ(withSecret.method, "POST");
    EXPECT_EQ(withSecret.target, "/push");
    EXPECT_EQ(withSecret.header("content-type"), "application/json");
    EXPECT_EQ(withSecret.header("x-relay-secret"), kSecret.toUtf8());
    EXPECT_FALSE(withSecret.headers.contains("x-tolvenor-key"));
    const QJsonObject body = QJsonDocument::fromJson(withSecret.body).object();
    EXPECT_EQ(body.keys(), QStringList{"tokens"});
    const QJsonArray tokens = body.value("tokens").toArray();
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[0].toObject(), (QJsonObject{{"env", "production"}, {"token", kHex}}));
    EXPECT_EQ(tokens[1].toObject(), (QJsonObject{{"env", "development"}, {"token", kHex2}}));
    EXPECT_FALSE(withSecret.body.contains(' ')); // compact

    const auto& withKey = server.requests()[1];
    EXPECT_EQ(withKey.header("x-tolvenor-key"), kKey.toUtf8());
    EXPECT_FALSE(withKey.headers.contains("x-relay-secret"));
    EXPECT_EQ(withKey.body, "{\"tokens\":[]}");
}

// A fresh pusher starts Connecting with no liveAt. Answers of 200 or 204 set On, 401, 403, 500 or
// 503 set Refused with that status, and no answer within the time-out sets Unreachable. The line
// is relay, the status and the body decoded as UTF-8, with the invalid byte turned into U+FFFD.
TEST_F(WidgetPusherSend, RelayAnswersSetLiveByStatusAndNoAnswerIsUnreachable) {
    struct Case {
        const char* label;
        Reply response;
        QString line;
        WP::Live live;
    };
    const std::vector<Case> cases = {
        {"200", {Kind::answer, 200, "ok"}, "relay 200: ok", WP::On{}},
        {"204", {Kind::answer, 204, ""}, "relay 204: ", WP::On{}},
        {"401", {Kind::answer, 401, "bad key"}, "relay 401: bad key", WP::Refused{401}},
        {"403", {Kind::answer, 403, "forbidden"}, "relay 403: forbidden", WP::Refused{403}},
        {"503", {Kind::answer, 503, "later"}, "relay 503: later", WP::Refused{503}},
        {"invalid UTF-8 in the body",
         {Kind::answer, 500,
          "a\xff"
          "b"},
         QStringLiteral("relay 500: a\uFFFDb"),
         WP::Refused{500}},
        {"dropped connection", {Kind::drop, 0, {}}, "relay unreachable", WP::Unreachable{}},
        {"no answer in time", {Kind::hang, 0, {}}, "relay unreachable", WP::Unreachable{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto pusher = makePusher(300);
        EXPECT_EQ(pusher->live(), WP::Live(WP::Connecting{}));
        EXPECT_FALSE(pusher->liveAt());
        serve(c.response);
        // The clock moves 60 s before each send and liveAt must equal the moved value, so live is
        // stamped when the answer arrives.
        clockNow = clockNow.addSecs(60);
        EXPECT_EQ(relay(*pusher, WP::UserKey{kKey}), c.line);
        EXPECT_EQ(pusher->live(), c.live);
        EXPECT_EQ(pusher->liveAt(), clockNow);
    }
}

// A 4 MiB body is cut to maxAnswerBytes characters in both the relay line and the push-service
// line. The cut does not change how live is set: 200 gives On and 400 gives Refused.
TEST_F(WidgetPusherSend, AnswerBodiesAreCut) {
    auto pusher = makePusher();
    const QByteArray huge(4 * 1024 * 1024, 'x');
    serve(200, huge);
    const QString line = relay(*pusher, WP::UserKey{kKey});
    EXPECT_EQ(line, "relay 200: " + QString(WP::maxAnswerBytes, u'x'));
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));

    server.setHandler([&](const auto&) { return LocalHttpServer::Response{400, huge}; });
    const QString apns = direct(*pusher, {"production", kHex}, route());
    EXPECT_EQ(apns, "production aa11bb22: 400 " + QString(WP::maxAnswerBytes, u'x'));
    EXPECT_EQ(pusher->live(), WP::Live(WP::Refused{400}));
}

// CR, LF or NUL in a value bound for a header stops the send before any request is made. The relay
// line says the credential holds one, while the direct line names no field. No request arrives, so
// live and liveAt stay as seeded by setLive.
TEST_F(WidgetPusherSend, HeaderValuesWithControlCharactersAreNeverSent) {
    auto pusher = makePusher();
    serve(200);
    pusher->setLive(WP::On{}, clockNow);
    for (const QString& secret : {QStringLiteral("s\r\nx-tolvenor-key: other"),
                                  QStringLiteral("s\n"), QStringLiteral("s") + QChar(0)}) {
        EXPECT_EQ(relay(*pusher, WP::SharedSecret{secret}),
                  "relay not asked: the credential holds a control character");
    }
    EXPECT_EQ(direct(*pusher, {"production", kHex},
                     WP::Direct{keyPath, "KEY123", "TEAM456", "t\r\nx: y"}),
              "production aa11bb22: not sent: a header holds a control character");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
    EXPECT_EQ(pusher->liveAt(), clockNow);
}

// Listening on port 0 takes a free port, and closing it right away leaves an address where
// connecting is refused, so the relay is reported unreachable.
TEST_F(WidgetPusherSend, RelayThatIsNotListeningIsUnreachable) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/push").arg(closed.serverPort()));
    closed.close();
    auto pusher = makePusher();
    EXPECT_EQ(relay(*pusher, WP::UserKey{kKey}, {}, url), "relay unreachable");
    EXPECT_EQ(pusher->live(), WP::Live(WP::Unreachable{}));
}

// The production route posts to /prod/3/device/ plus the token, with push type widgets, the
// route's topic and the 32-byte body carrying only content-changed. No priority, expiration,
// collapse-id or relay credential header is sent. The bearer must verify against the fixture key,
// and its exact text fixes the order: alg then kid in the header, iss then iat in whole clock
// seconds in the claims.
TEST_F(WidgetPusherSend, PushServiceRequestIsSignedAndShapedForWidgets) {
    auto pusher = makePusher();
    serve(200, "");
    EXPECT_EQ(direct(*pusher, {"production", kHex}, route()), "production aa11bb22: 200 ");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/prod/3/device/" + kHex.toLatin1());
    EXPECT_EQ(request.header("apns-push-type"), "widgets");
    EXPECT_EQ(request.header("apns-topic"), "app.tolvenor.ios.push-type.widgets");
    EXPECT_EQ(request.body, "{\"aps\":{\"content-changed\":true}}");
    EXPECT_EQ(request.body.size(), 32);
    for (const char* unwanted : {"apns-priority", "apns-expiration", "apns-collapse-id",
                                 "x-relay-secret", "x-tolvenor-key"})
        EXPECT_FALSE(request.headers.contains(unwanted)) << unwanted;

    const auto jwt = TestKeys::verify(bearerOf(request), keyPEM);
    ASSERT_TRUE(jwt) << "the signature does not verify with the key";
    EXPECT_EQ(jwt->headerText, "{\"alg\":\"ES256\",\"kid\":\"KEY123\"}");
    EXPECT_EQ(jwt->claimsText, "{\"iss\":\"TEAM456\",\"iat\":" +
                                   QByteArray::number(clockNow.toSecsSinceEpoch()) + "}");
    EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
    EXPECT_EQ(pusher->liveAt(), clockNow);
}

// Only the exact text development goes to the sandbox. An empty env, other capitalisation and
// sandbox itself all go to production, and requests arrive in the order sent.
TEST_F(WidgetPusherSend, DevelopmentTokensGoToTheSandbox) {
    auto pusher = makePusher();
    serve(200);
    for (const QString env : {"development", "production", "", "Development", "sandbox"})
        direct(*pusher, {env, kHex}, route());
    std::vector<QByteArray> targets;
    for (const auto& r : server.requests())
        targets.push_back(r.target);
    const QByteArray tail = "/3/device/" + kHex.toLatin1();
    EXPECT_EQ(targets, (std::vector<QByteArray>{"/sandbox" + tail, "/prod" + tail, "/prod" + tail,
                                                "/prod" + tail, "/prod" + tail}));
}

// A 410, or a 400 whose JSON reason is BadDeviceToken, puts the token in dead() and leaves live
// and liveAt as seeded. Any other 400, a 403 or no answer updates live, and the plain lower-case
// body is not read as that reason.
TEST_F(WidgetPusherSend, PushServiceAnswersDropGoneTokensAndSetLiveOtherwise) {
    struct Case {
        const char* label;
        Reply response;
        QString line;
        bool dead;
        std::optional<WP::Live> live; // none: unchanged
    };
    const QString head = QStringLiteral("production aa11bb22: ");
    const std::vector<Case> cases = {
        {"200", {Kind::answer, 200, ""}, head + "200 ", false, WP::On{}},
        {"410 gone",
         {Kind::answer, 410, "{\"reason\":\"Unregistered\"}"},
         head + "410 {\"reason\":\"Unregistered\"}",
         true,
         std::nullopt},
        {"400 bad device token",
         {Kind::answer, 400, "{\"reason\":\"BadDeviceToken\"}"},
         head + "400 {\"reason\":\"BadDeviceToken\"}",
         true,
         std::nullopt},
        {"400 another reason",
         {Kind::answer, 400, "{\"reason\":\"BadTopic\"}"},
         head + "400 {\"reason\":\"BadTopic\"}",
         false,
         WP::Refused{400}},
        {"400 naming the reason in lower case",
         {Kind::answer, 400, "baddevicetoken"},
         head + "400 baddevicetoken",
         false,
         WP::Refused{400}},
        {"403",
         {Kind::answer, 403, "{\"reason\":\"InvalidProviderToken\"}"},
         head + "403 {\"reason\":\"InvalidProviderToken\"}",
         false,
         WP::Refused{403}},
        {"dropped connection", {Kind::drop, 0, {}}, head + "no answer", false, WP::Unreachable{}},
        {"no answer in time", {Kind::hang, 0, {}}, head + "no answer", false, WP::Unreachable{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto pusher = makePusher(300);
        const QDateTime before = clockNow;
        // Refused with 401 at an earlier time is seeded, so a case that leaves live alone shows
        // both the value and its time unchanged.
        pusher->setLive(WP::Refused{401}, before);
        clockNow = clockNow.addSecs(60);
        serve(c.response);
        EXPECT_EQ(direct(*pusher, {"production", kHex}, route()), c.line);
        EXPECT_EQ(pusher->dead().count(kHex) == 1, c.dead);
        EXPECT_EQ(pusher->live(), c.live.value_or(WP::Refused{401}));
        EXPECT_EQ(pusher->liveAt(), c.live ? clockNow : before);
    }
}

// The signed token is cached. The first send at time T signs. A send at T+2399 reuses the same
// bearer even with the key file moved away. At T+2400 the pusher signs again, which fails without
// the file and sends nothing.
TEST_F(WidgetPusherSend, ProviderTokenIsReusedFor2400SecondsThenSignedAgain) {
    auto pusher = makePusher();
    serve(200);
    direct(*pusher, {"production", kHex}, route());
    const QString first = bearerOf(server.requests().back());

    // Within the token's life the key file is not read again.
    const QString moved = keyPath + ".away";
    ASSERT_TRUE(QFile::rename(keyPath, moved));
    clockNow = clockNow.addSecs(2399);
    EXPECT_EQ(direct(*pusher, {"production", kHex}, route()), "production aa11bb22: 200 ");
    EXPECT_EQ(bearerOf(server.requests().back()), first);

    // At 2400 s it is read again; without the file no token, no request.
    clockNow = clockNow.addSecs(1);
    const size_t sent = server.requests().size();
    EXPECT_EQ(direct(*pusher, {"production", kHex}, route()), "can't read the push key");
    EXPECT_EQ(server.requests().size(), sent);

    ASSERT_TRUE(QFile::rename(moved, keyPath));
    direct(*pusher, {"production", kHex}, route());
    const QString renewed = bearerOf(server.requests().back());
    // The renewed bearer differs from the first because its iat is 2400 seconds later.
    EXPECT_NE(renewed, first);
    const auto jwt = TestKeys::verify(renewed, keyPEM);
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->claims.value("iat").toInteger(), clockNow.toSecsSinceEpoch());
}

// Ten seconds into the first token's life, changing the key id, then the team, then the key file
// each signs afresh, so the cache is kept per all three. Each new token carries the new kid, iss
// or signing key.
TEST_F(WidgetPusherSend, ProviderTokenIsKeptPerKeyFileKeyAndTeam) {
    auto pusher = makePusher();
    serve(200);
    const QByteArray otherPEM = TestKeys::make("P-256");
    const QString otherPath = home.write("keys/Other.p8", otherPEM);
    direct(*pusher, {"production", kHex}, route());
    const QString first = bearerOf(server.requests().back());

    clockNow = clockNow.addSecs(10);
    direct(*pusher, {"production", kHex}, route("NEWKEY"));
    auto jwt = TestKeys::verify(bearerOf(server.requests().back()), keyPEM);
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->header.value("kid").toString(), "NEWKEY");

    direct(*pusher, {"production", kHex}, route("NEWKEY", "NEWTEAM"));
    jwt = TestKeys::verify(bearerOf(server.requests().back()), keyPEM);
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->claims.value("iss").toString(), "NEWTEAM");

    direct(*pusher, {"production", kHex}, WP::Direct{otherPath, "NEWKEY", "NEWTEAM", "t"});
    EXPECT_TRUE(TestKeys::verify(bearerOf(server.requests().back()), otherPEM));
    EXPECT_NE(bearerOf(server.requests().back()), first);
}

// The key id holds quotes and commas, and the team id holds a backslash, a quote and a line feed.
// The decoded header must hold exactly alg ES256 and kid equal to the raw text, and the claims
// exactly iat and iss, so both ids are JSON-escaped rather than pasted in.
TEST_F(WidgetPusherSend, IdsAreEscapedInTheProviderToken) {
    auto pusher = makePusher();
    serve(200);
    const QString keyID = QStringLiteral("K\",\"alg\":\"none");
    const QString teamID = QStringLiteral("T\\\"}\n");
    direct(*pusher, {"production", kHex}, route(keyID, teamID));
    const auto jwt = TestKeys::verify(bearerOf(server.requests().back()), keyPEM);
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->header, (QJsonObject{{"alg", "ES256"}, {"kid", keyID}}));
    EXPECT_EQ(jwt->claims.value("iss").toString(), teamID);
    EXPECT_EQ(jwt->claims.keys(), (QStringList{"iat", "iss"}));
}

// These cases all give the same line, reach no server and leave live and liveAt untouched: a
// missing file, non-PEM text, a P-384 or RSA key, half a PEM, or a valid key padded past
// maxKeyFileBytes.
TEST_F(WidgetPusherSend, KeyFilesThatAreNotP256KeysSendNothing) {
    auto pusher = makePusher();
    serve(200);
    struct Case {
        const char* label;
        std::optional<QByteArray> content; // none: no file
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"not PEM", QByteArray("nonsense")},
        {"a P-384 key", TestKeys::make("P-384")},
        {"an RSA key", TestKeys::make("RSA")},
        {"a truncated key", keyPEM.left(keyPEM.size() / 2)},
        {"a key padded past the cap", keyPEM + QByteArray(WP::maxKeyFileBytes, '\n')},
    };
    const QDateTime at = clockNow;
    pusher->setLive(WP::On{}, at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = home.file(QStringLiteral("keys/bad.p8"));
        QFile::remove(path);
        if (c.content) home.write("keys/bad.p8", *c.content);
        // 3000 s exceeds the 2400 s token life, so every case must sign anew and read the file.
        clockNow = clockNow.addSecs(3000); // never a cached token
        EXPECT_EQ(direct(*pusher, {"production", kHex}, WP::Direct{path, "K", "T", "t"}),
                  "can't read the push key");
        EXPECT_EQ(pusher->live(), WP::Live(WP::On{}));
        EXPECT_EQ(pusher->liveAt(), at);
    }
    EXPECT_TRUE(server.requests().empty());
}

// A path starting with ~/ is looked up in the home folder, here the temporary one, and a key in
// SEC1 form signs a bearer that verifies.
TEST_F(WidgetPusherSend, KeyFileInTheHomeFolderAndInSec1FormIsRead) {
    auto pusher = makePusher();
    serve(200);
    const QByteArray sec1 = TestKeys::makeSec1P256();
    home.write("AuthKey_SEC1.p8", sec1);
    direct(*pusher, {"production", kHex}, WP::Direct{"~/AuthKey_SEC1.p8", "K", "T", "t"});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(TestKeys::verify(bearerOf(server.requests()[0]), sec1));
}

// Non-hex characters, slashes, dots, a query, a fragment, a space or percent-encoding give bad
// token before any request and leave live alone. Upper- and lower-case hex is accepted, and the
// line shows its first eight characters, ABCdef01.
TEST_F(WidgetPusherSend, OnlyHexadecimalDeviceTokensReachThePath) {
    auto pusher = makePusher();
    serve(200);
    pusher->setLive(WP::Unreachable{}, clockNow);
    for (const QString hex :
         {"zz11", "aa11/../../x", "aa11?x=1", "aa11#x", "aa 11", "..", "%2e%2e"}) {
        SCOPED_TRACE(hex.toStdString());
        EXPECT_EQ(direct(*pusher, {"production", hex}, route()), "bad token");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(pusher->live(), WP::Live(WP::Unreachable{}));
    EXPECT_EQ(direct(*pusher, {"production", "ABCdef0123"}, route()), "production ABCdef01: 200 ");
}

namespace {
QStringList logged;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    logged << text;
}
} // namespace

// Relay sends with both credentials and direct sends run against 200, 403 and a dropped
// connection. Afterwards the lines, every logged message and the standard defaults serialised as
// JSON must contain no secret, key, bearer, piece of the key file or full device token.
TEST_F(WidgetPusherSend, SecretsReachNoLineNoLogAndNoSetting) {
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    auto pusher = makePusher(300);
    QStringList lines;
    for (int status : {200, 403}) {
        serve(status, "answer");
        lines << relay(*pusher, WP::SharedSecret{kSecret}, {{"production", kHex}})
              << relay(*pusher, WP::UserKey{kKey})
              << direct(*pusher, {"production", kHex}, route());
    }
    serve(Reply{Kind::drop, 0, {}});
    lines << relay(*pusher, WP::UserKey{kKey}) << direct(*pusher, {"production", kHex}, route());
    qInstallMessageHandler(previous);

    // Requests go relay, relay, direct, so index 2 is the first direct send; the later direct send
    // reuses this bearer because the clock never moves.
    const QString jwt = bearerOf(server.requests()[2]);
    const QString text =
        lines.join(u'\n') + u'\n' + logged.join(u'\n') + u'\n' +
        QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(platform::Defaults::standard().dictionary()))
                .toJson());
    for (const QString& secret : {kSecret, kKey, jwt, QString::fromLatin1(keyPEM.mid(30, 40))})
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    EXPECT_FALSE(text.contains(kHex)); // only its first 8 characters are shown
}

namespace {

// Answers every request with a 307 to `target(path)`; `path` is the request's own target.
class Redirector : public QObject {
public:
    // Listens on loopback with port 0, so on any free port. Each complete request header is
    // answered with a 307 whose Location comes from target_, and the connection is then closed.
    explicit Redirector(std::function<QByteArray(const QByteArray&)> target)
        : target_(std::move(target)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_ += socket->readAll();
                    // Bytes accumulate until the blank line ending the headers arrives; a partial
                    // header just waits for the next readyRead.
                    const qsizetype end = buffer_.indexOf("\r\n\r\n");
                    if (end < 0) return;
                    // The request line is method, target and version separated by spaces, so piece
                    // 1 is the target, for example /push from POST /push HTTP/1.1.
                    const QByteArray path = buffer_.left(end).split(' ').value(1);
                    buffer_.clear();
                    socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + target_(path) +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path);
    }

private:
    QTcpServer server_;
    QByteArray buffer_;
    std::function<QByteArray(const QByteArray&)> target_;
};

} // namespace

// The redirect points at the fixture server on another port, which is a different origin. The
// pusher must not follow it, so the fixture records nothing and the 307 itself is the answer,
// setting Refused with 307.
TEST_F(WidgetPusherSend, TheCredentialIsNeverFollowedToAnotherOrigin) {
    auto pusher = makePusher();
    serve(200, "moved");
    // Another origin (another port): not followed; the redirect is the relay's answer.
    Redirector away([this](const QByteArray&) { return url("/elsewhere").toEncoded(); });
    EXPECT_EQ(relay(*pusher, WP::UserKey{kKey}, {}, away.url("/push")), "relay 307: ");
    EXPECT_EQ(pusher->live(), WP::Live(WP::Refused{307}));
    EXPECT_TRUE(server.requests().empty());
}
