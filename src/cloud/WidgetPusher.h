#pragma once
// Refreshes the phone's home-screen widgets: after the cloud link has signalled a change, one
// push goes to every widget device token the phone app has published, through a push relay
// (the product's default relay with the account's relay key, or a hand-written one) or
// straight to the Apple push service, signed on this computer with a hand-written key file.

#include "cloud/HttpClient.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <set>
#include <variant>
#include <vector>

namespace platform {
class CloudDatabase;
}

class WidgetPusher : public QObject {
    Q_OBJECT
public:
    // The health of the push path, from the last answer.
    struct Refused {
        int status = 0;
        bool operator==(const Refused&) const = default;
    };
    struct NoKey {
        QString text; // what the relay-key load failed with
        bool operator==(const NoKey&) const = default;
    };
    struct Connecting {
        bool operator==(const Connecting&) const = default;
    };
    struct On {
        bool operator==(const On&) const = default;
    };
    struct Unreachable {
        bool operator==(const Unreachable&) const = default;
    };
    struct NoRoute {
        QString text; // why the hand-written configuration was refused
        bool operator==(const NoRoute&) const = default;
    };
    using Live = std::variant<Refused, NoKey, Connecting, On, Unreachable, NoRoute>;

    // How the relay is told who is asking.
    struct SharedSecret {
        QString secret; // from the hand-written configuration: "x-relay-secret"
        bool operator==(const SharedSecret&) const = default;
    };
    struct UserKey {
        QString key; // the account's relay key: "x-tolvenor-key"
        bool operator==(const UserKey&) const = default;
    };
    using Credential = std::variant<SharedSecret, UserKey>;

    struct Relay {
        QUrl url;
        Credential credential;
        bool operator==(const Relay&) const = default;
    };
    struct Direct {
        QString keyPath, keyID, teamID, topic;
        bool operator==(const Direct&) const = default;
    };
    using Route = std::variant<Relay, Direct>;

    // The hand-written `widget-push.json`.
    struct Config {
        std::optional<QString> relayURL, relaySecret, keyPath, keyID, teamID, topic;
        bool operator==(const Config&) const = default;

        // A JSON object whose six keys are each absent, null or a string; anything else
        // (not JSON, not an object, a key of another type) is no configuration.
        static std::optional<Config> fromJson(const QByteArray& json);
        QJsonObject toJson() const;
    };

    // A widget device token the phone published: its push environment and the token in hex.
    struct Token {
        QString env, hex;
        bool operator==(const Token&) const = default;
    };

    // Where and how long: the defaults are the real services; tests point them at a server on
    // 127.0.0.1 and shorten the waits.
    struct Options {
        QString configPath;  // empty: `configURL()`
        QUrl defaultRelay;   // empty: `Links::widgetRelayURL()`
        QUrl apnsProduction; // empty: the push service's production host
        QUrl apnsSandbox;    // empty: its development host
        int relayTimeoutMs = 20000;
        int apnsTimeoutMs = 60000;
        std::function<QDateTime()> clock; // empty: the current time
        std::shared_ptr<HttpClient> http; // empty: a NetworkHttpClient
    };

    static constexpr const char* defaultTopic = "app.tolvenor.ios.push-type.widgets";
    // Nothing reaches the network without a phone to refresh: the relay and the push service
    // only hear from this computer once a widget device token is in the store.
    static constexpr const char* noTokensLine =
        "no widget push tokens yet: nothing sent (no phone has published one to this computer)";

    // Caps on what is read from outside: the hand-written configuration (six short strings),
    // the push key file (a PEM key of a few hundred bytes) and every answer body. A larger
    // configuration or key file counts as unreadable; an answer is cut at the cap.
    static constexpr qint64 maxConfigBytes = 64 * 1024;
    static constexpr qint64 maxKeyFileBytes = 16 * 1024;
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    explicit WidgetPusher(QObject* parent = nullptr);
    explicit WidgetPusher(Options options, QObject* parent = nullptr);
    ~WidgetPusher() override;

    // Tests: what every pusher made afterwards takes for the options its maker left empty
    // (addresses, time-outs, clock); none restores the real services. Returns what was set.
    static std::optional<Options> setBaseOptionsForTesting(std::optional<Options> options);

    // <support folder>/widget-push.json
    static QString configURL();

    // The route for a configuration and a relay key, first rule that applies: a hand-written
    // relay address that parses (with its secret, else the key, else no route at all); the
    // three direct keys (empty strings count); the default relay with the key; none.
    // A hand-written choice that cannot be used safely is refused, never replaced by another
    // route: a relay address that `relayAddress` does not accept, or a secret or topic holding
    // a control character. `refused` then says why, in a few words for the person.
    struct Choice {
        std::optional<Route> route;
        std::optional<QString> refused;
        bool operator==(const Choice&) const = default;
    };
    static Choice choose(const std::optional<Config>& config, const std::optional<QString>& userKey,
                         const QUrl& defaultRelay);
    // `choose(...).route`.
    static std::optional<Route> route(const std::optional<Config>& config,
                                      const std::optional<QString>& userKey,
                                      const QUrl& defaultRelay);

    // A hand-written relay address that may carry a credential: https with a host, or plain
    // http to a loopback address (a relay on this computer). Anything else is not taken.
    static std::optional<QUrl> relayAddress(const QString& text);

    // Whether a value can go into a request header as it stands: no control characters (a
    // line feed would end the header and start another).
    static bool headerSafe(const QByteArray& value);

    // The configuration file at `path`, or none when it is missing, unreadable, not a regular
    // file, larger than `maxConfigBytes` or malformed. Blocks on the disk: the pusher itself
    // reads it on a worker thread.
    static std::optional<Config> readConfig(const QString& path);

    // The entries of the phone's token record: "<any>|<env>|<hex>", empty pieces dropped; an
    // entry of any other shape is skipped.
    static std::vector<Token> tokensFrom(const QStringList& entries);

    // "live", "liveAt", "handConfigured", "signsLocally": what the settings window shows.
    const Live& live() const { return live_; }
    std::optional<QDateTime> liveAt() const { return liveAt_; }
    bool handConfigured() const { return handConfigured_; }
    bool signsLocally() const { return signsLocally_; }
    // For the state gallery's fixtures (and tests): what an answer would have set.
    void setLive(const Live& live, const std::optional<QDateTime>& at);

    // Device tokens that the push service reported gone; they get no further request.
    const std::set<QString>& dead() const { return dead_; }

    // One widget refresh: finds the route (loading the relay key if that is the only way),
    // refreshes the phone's tokens (at most every 300 s) and, when there is a live token, sends
    // to the relay once, or to the push service once per live token, one after the other.
    // `done` gets the result lines, meant for a person: one per request, or one line saying
    // why nothing was sent.
    void push(platform::CloudDatabase* db, std::function<void(QStringList)> done);

    // Keeps `live` fresh between pushes: an empty relay request when the last answer is 30
    // minutes old (the relay was healthy) or 5 minutes old (it was not, or never answered),
    // and only while the phone has a live token (no phone, no reason to talk to the relay).
    // Never overlaps itself; the direct route is never probed. `done` is called when it ends.
    void keepAlive(platform::CloudDatabase* db, std::function<void()> done = {});

    // After the database lost its records (its store deleted or replaced): writes the relay key
    // this pusher uses back into it, the same key, so the relay still knows the account; a key
    // found there is used from then on. `done(settled)` is false when the database could not be
    // asked or written (try again later); with no key known there is nothing to write.
    void restoreKey(platform::CloudDatabase* db, std::function<void(bool settled)> done);

    // One relay request carrying `tokens` (an empty list for the health probe); calls `done`
    // with its result line after `live` and `liveAt` have been set from the answer.
    void sendViaRelay(const QUrl& url, const Credential& credential,
                      const std::vector<Token>& tokens, std::function<void(QString)> done);
    // One push-service request for `token`, signed with the key file; calls `done` with its
    // result line.
    void sendDirect(const Token& token, const Direct& route, std::function<void(QString)> done);

    // The route rules and the relay's answers on fixed cases; prints one "relay key: " line
    // per case.
    static bool selfTest();

signals:
    void liveChanged();
    void liveAtChanged();
    void handConfiguredChanged();
    void signsLocallyChanged();

private:
    struct ProviderJWT {
        QString token;
        QDateTime made;
        // What made it: a token signed for another key file, key or team is not reused.
        QString keyPath, keyID, teamID;
    };

    QDateTime now() const;
    // The route for this moment: the configuration file read afresh, the relay key once it is
    // loaded; with no route, a key load at most every 300 s.
    void currentRoute(platform::CloudDatabase* db, std::function<void(std::optional<Route>)> done);
    // The rest of the lookup once the configuration has been read.
    void routeFor(const std::optional<Config>& config, platform::CloudDatabase* db,
                  std::function<void(std::optional<Route>)> done);
    // Reads the phone's "widget-tokens" record unless it was read less than 300 s ago.
    void refreshTokens(platform::CloudDatabase* db, bool force, std::function<void()> done);
    void sendDirectEach(std::shared_ptr<std::vector<Token>> tokens, size_t next,
                        const Direct& route, std::shared_ptr<QStringList> lines,
                        std::function<void(QStringList)> done);
    void setHandConfigured(bool value);
    void setSignsLocally(bool value);
    // The cached provider token while it is younger than 2400 s and was made from the same
    // three values; otherwise a new one from the key file (read and signed on a worker
    // thread), or none when it cannot be read. `done` runs on the main thread.
    void bearerToken(const Direct& route, std::function<void(std::optional<QString>)> done);
    // Sends after checking every header value; a request that would carry a control character
    // is not sent at all and `refused` is called instead.
    void sendSigned(const Token& token, const Direct& route, const QString& bearer,
                    std::function<void(QString)> done);
    void sendChecked(const HttpClient::Request& request, HttpClient::Done done,
                     std::function<void()> refused);
    std::vector<Token> liveTokens() const;
    QUrl apnsAddress(const Token& token) const;

    Options options_;
    Live live_ = Connecting{};
    std::optional<QDateTime> liveAt_;
    bool handConfigured_ = false;
    bool signsLocally_ = false;
    std::vector<Token> tokens_;
    std::optional<QDateTime> tokensFetchedAt_;
    std::optional<ProviderJWT> jwt_;
    std::set<QString> dead_;
    std::optional<QString> userKey_;
    std::optional<QDateTime> keyTriedAt_;
    bool probing_ = false;
};
