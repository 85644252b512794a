#include "cloud/RelayKey.h"

#include "cloud/Base64URL.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "platform/CloudDatabase.h"
#include "platform/SelfTestOutput.h"

#include <openssl/rand.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace RelayKey {
namespace {

// Answers every request at once with a fixed answer, without any network.
class TableHttpClient : public HttpClient {
public:
    explicit TableHttpClient(Answer answer) : answer_(std::move(answer)) {}
    void send(const Request&, Done done) override { done(answer_); }

private:
    Answer answer_;
};

const QString kRecordName = QStringLiteral("relay-key");

std::optional<QString> keyIn(const platform::CloudRecord& record) {
    return decode(record.string(QStringLiteral("json")));
}

void create(platform::CloudDatabase* db, const Done& done) {
    const std::optional<QString> key = generate();
    if (!key) {
        done(std::nullopt,
             platform::CloudError::other(QStringLiteral("no random key could be made")));
        return;
    }
    platform::CloudRecord record(QStringLiteral("MachineStatus"), kRecordName);
    record.set(QStringLiteral("json"), encode(*key));
    record.set(QStringLiteral("ts"), QDateTime::currentDateTimeUtc());
    db->modify(
        {record}, platform::CloudDatabase::SavePolicy::ifServerRecordUnchanged, true,
        [key, done](const platform::CloudResult<platform::CloudDatabase::PerRecord>& result) {
            if (!result.ok()) return done(std::nullopt, result.error());
            const auto saved = result.value().find(kRecordName);
            if (saved == result.value().end()) return done(std::nullopt, Failure::unreadable);
            if (saved->second.ok()) return done(key, std::nullopt);
            const platform::CloudError& error = saved->second.error();
            if (!error.is(platform::CloudError::serverRecordChanged))
                return done(std::nullopt, error);
            // Another computer saved its key first: that one is the account's key.
            const std::optional<QString> theirs =
                error.serverRecord ? keyIn(*error.serverRecord) : std::nullopt;
            if (theirs) return done(theirs, std::nullopt);
            done(std::nullopt, Failure::unreadable);
        });
}

} // namespace

std::optional<QString> generate() {
    QByteArray bytes(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1) return std::nullopt;
    return QString::fromLatin1(Base64URL::encode(bytes));
}

QString encode(const QString& key) {
    // QJsonObject keeps its keys sorted, so "key" comes before "v".
    const QJsonObject document{{QStringLiteral("key"), key}, {QStringLiteral("v"), 1}};
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

std::optional<QString> decode(const std::optional<QString>& document) {
    if (!document) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) return std::nullopt;
    const QJsonValue key = parsed.object().value(QStringLiteral("key"));
    if (!key.isString()) return std::nullopt;
    // Checked character by character: a pattern's "$" would also let a final line feed
    // through, and the key goes into a request header as it stands.
    const QString text = key.toString();
    if (text.size() < 43) return std::nullopt;
    for (const QChar c : text) {
        const bool urlSafe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!urlSafe) return std::nullopt;
    }
    return text;
}

void loadOrCreate(platform::CloudDatabase* db, Done done) {
    db->fetch(kRecordName, [db, done](const platform::CloudResult<platform::CloudRecord>& got) {
        if (got.ok()) {
            if (const std::optional<QString> key = keyIn(got.value()))
                return done(key, std::nullopt);
            return done(std::nullopt, Failure::unreadable);
        }
        if (got.error().is(platform::CloudError::unknownItem)) return create(db, done);
        done(std::nullopt, got.error());
    });
}

QString describe(const Error& error) {
    if (std::holds_alternative<Failure>(error))
        return QStringLiteral("the iCloud record is unreadable");
    return CloudSync::describe(std::get<platform::CloudError>(error));
}

bool selfTest() {
    const QString prefix = QStringLiteral("relay key");
    bool all = true;
    auto check = [&](const char* name, bool holds) {
        all &= SelfTestOutput::report(prefix, QString::fromUtf8(name), holds);
    };

    const QString k1 = generate().value_or(QString());
    const QString k2 = generate().value_or(QString());
    check("43 url-safe characters", k1.size() == 43 && decode(encode(k1)) == k1);
    check("two keys differ", k1 != k2);
    check("record round-trips", decode(encode(k2)) == k2);
    check("garbage record is no key",
          !decode(QStringLiteral("nonsense")) && !decode(QStringLiteral("{\"v\":1}")));
    check("short key refused", !decode(QStringLiteral("{\"key\":\"abc\",\"v\":1}")));
    check("non-url-safe key refused",
          !decode(QStringLiteral("{\"key\":\"") + QString(42, u'a') + QStringLiteral("/\"}")));

    using WP = WidgetPusher;
    const QUrl defaultRelay(QStringLiteral("https://relay.example.com/push"));
    const QString handRelay = QStringLiteral("https://own-relay.example.net/push");
    WP::Config relayOnly;
    relayOnly.relayURL = handRelay;
    WP::Config withSecret = relayOnly;
    withSecret.relaySecret = QStringLiteral("s");
    WP::Config direct;
    direct.keyPath = QStringLiteral("/k.p8");
    direct.keyID = QStringLiteral("k");
    direct.teamID = QStringLiteral("t");

    check("no config, no key yet: no route", !WP::route(std::nullopt, std::nullopt, defaultRelay));
    check("no config: iCloud key to Links' relay",
          WP::route(std::nullopt, k1, defaultRelay) ==
              WP::Route(WP::Relay{defaultRelay, WP::UserKey{k1}}));
    check("hand-written secret wins over the key",
          WP::route(withSecret, k1, defaultRelay) ==
              WP::Route(WP::Relay{QUrl(handRelay), WP::SharedSecret{QStringLiteral("s")}}));
    check("hand-written relay without a secret uses the key",
          WP::route(relayOnly, k1, defaultRelay) ==
              WP::Route(WP::Relay{QUrl(handRelay), WP::UserKey{k1}}));
    check(
        "hand-written push key signs on this Mac",
        WP::route(direct, k1, defaultRelay) ==
            WP::Route(WP::Direct{QStringLiteral("/k.p8"), QStringLiteral("k"), QStringLiteral("t"),
                                 QStringLiteral("app.tolvenor.ios.push-type.widgets")}));
    check("empty config falls back to the key",
          WP::route(WP::Config{}, k1, defaultRelay) ==
              WP::Route(WP::Relay{defaultRelay, WP::UserKey{k1}}));

    // The relay's answers, each through a client that answers from the table at once.
    auto liveAfter = [&](std::optional<int> status) {
        WP::Options options;
        options.configPath = QStringLiteral("/nonexistent/widget-push.json");
        options.defaultRelay = defaultRelay;
        options.http = std::make_shared<TableHttpClient>(HttpClient::Answer{status, {}});
        WP pusher(options);
        bool answered = false;
        pusher.sendViaRelay(defaultRelay, WP::UserKey{k1}, {},
                            [&](const QString&) { answered = true; });
        return answered ? std::optional<WP::Live>(pusher.live()) : std::nullopt;
    };
    check("no answer: unreachable", liveAfter(std::nullopt) == WP::Live(WP::Unreachable{}));
    check("200: on", liveAfter(200) == WP::Live(WP::On{}));
    check("403: refused, not unreachable", liveAfter(403) == WP::Live(WP::Refused{403}));
    check("503: refused with its status", liveAfter(503) == WP::Live(WP::Refused{503}));
    return all;
}

} // namespace RelayKey
