/*
 * Keeps a phone's widgets fresh by asking either a relay or the push service directly to refresh
 * every known device token. A push reads the configuration file on a single worker thread, chooses
 * a route from it and the account's relay key, loads that key when it is still missing, fetches
 * the token list from the cloud record, and then sends one request to the relay or one signed
 * request per token. Every answer updates the shared live state and its time, and `keepAlive` uses
 * that state to decide when to probe the relay again. Key loads and token fetches are spaced at
 * least 300 s apart. Each asynchronous callback checks through a QPointer that the pusher still
 * exists.
 */
#include "cloud/WidgetPusher.h"

#include "cloud/NetworkHttpClient.h"
#include "cloud/ProviderToken.h"
#include "cloud/RelayKey.h"
#include "platform/CloudDatabase.h"
#include "platform/Links.h"
#include "platform/OffMainThread.h"
#include "platform/Runtime.h"
#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

namespace {

// A provider token stays in use while it is younger than 2400 s (40 minutes), which `bearerToken`
// checks; after that the key file is read and signed again.
constexpr qint64 providerTokenLifeMs = 2400 * 1000;
constexpr qint64 retryMs = 300 * 1000;         // key loads and token reads
constexpr qint64 healthyProbeMs = 1800 * 1000; // keep-alive after a good answer
// Keep-alive interval used whenever the last state is anything other than On.
constexpr qint64 unhealthyProbeMs = 300 * 1000;

// True while less than `spanMs` has passed since `at`, or `at` lies ahead.
bool within(const std::optional<QDateTime>& at, const QDateTime& now, qint64 spanMs) {
    // With no time it is false, so a state recorded without a time is probed at once. With at =
    // 10:00:00, now = 10:10:00 and a span of 300000, 600000 < 300000 is false; a future `at` gives
    // a negative difference, which counts as within.
    return at && at->msecsTo(now) < spanMs;
}

// Default push service hosts, used only when neither the options nor the base options name one.
const QUrl& apnsProductionHost() {
    static const QUrl url(QStringLiteral("https://api.push.apple.com"));
    return url;
}

const QUrl& apnsSandboxHost() {
    static const QUrl url(QStringLiteral("https://api.sandbox.push.apple.com"));
    return url;
}

// A device token goes into the request path, so only hexadecimal digits are taken.
bool isHexToken(const QString& hex) {
    // The `+` needs at least one digit, so an empty token is refused too, and nothing such as "/"
    // or "?" can reach the request path.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]+$"));
    return pattern.match(hex).hasMatch();
}

// A leading "~" stands for the home folder ("~" alone or "~/...").
QString expandTilde(const QString& path) {
    if (path == QStringLiteral("~")) return Paths::home();
    // `mid(1)` keeps the slash: "~/keys/a.p8" becomes the home folder followed by "/keys/a.p8".
    // Forms such as "~other/..." are left unchanged.
    if (path.startsWith(QStringLiteral("~/"))) return Paths::home() + path.mid(1);
    return path;
}

QString bodyText(const QByteArray& body) {
    return QString::fromUtf8(body);
}

// The configuration and key files are read off the main thread (a file on a slow or hung
// mount must not stop the program) by one worker, so that the answers come back in the order
// the reads were asked for: overlapping route lookups then behave as if each read were
// immediate.
QThreadPool& fileReader() {
    // A pool with one thread: file reads run strictly one after another.
    static QThreadPool& pool = OffMainThread::ownPool(1);
    return pool;
}

// Catches C0 control characters and DEL. The secret and the topic pass through it before they
// become header values.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

std::optional<WidgetPusher::Options>& baseOptions() {
    // Process-wide defaults set by `setBaseOptionsForTesting` and merged into every pusher built
    // while they are set.
    static std::optional<WidgetPusher::Options> options;
    return options;
}

// Answers every request at once with a fixed answer, without any network.
class TableHttpClient : public HttpClient {
public:
    // Calls `done` inside `send`, before `send` returns, so a test can read the pusher's state
    // right after the call.
    explicit TableHttpClient(Answer answer) : answer_(std::move(answer)) {}
    void send(const Request&, Done done) override { done(answer_); }

private:
    Answer answer_;
};

} // namespace

WidgetPusher::WidgetPusher(QObject* parent) : WidgetPusher(Options{}, parent) {}

WidgetPusher::WidgetPusher(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // Fields that are still empty are taken from the base. The timeouts take the smaller value:
    // options 10000 and base 2000 give 2000.
    if (const auto& base = baseOptions()) {
        if (options_.configPath.isEmpty()) options_.configPath = base->configPath;
        if (options_.defaultRelay.isEmpty()) options_.defaultRelay = base->defaultRelay;
        if (options_.apnsProduction.isEmpty()) options_.apnsProduction = base->apnsProduction;
        if (options_.apnsSandbox.isEmpty()) options_.apnsSandbox = base->apnsSandbox;
        if (!options_.clock) options_.clock = base->clock;
        if (!options_.http) options_.http = base->http;
        options_.relayTimeoutMs = std::min(options_.relayTimeoutMs, base->relayTimeoutMs);
        options_.apnsTimeoutMs = std::min(options_.apnsTimeoutMs, base->apnsTimeoutMs);
    }
    // Production defaults fill whatever neither the options nor the base set.
    if (options_.configPath.isEmpty()) options_.configPath = configURL();
    if (options_.defaultRelay.isEmpty()) options_.defaultRelay = Links::widgetRelayURL();
    if (options_.apnsProduction.isEmpty()) options_.apnsProduction = apnsProductionHost();
    if (options_.apnsSandbox.isEmpty()) options_.apnsSandbox = apnsSandboxHost();
    if (!options_.http) options_.http = std::make_shared<NetworkHttpClient>();
}

WidgetPusher::~WidgetPusher() = default;

std::optional<WidgetPusher::Options>
WidgetPusher::setBaseOptionsForTesting(std::optional<Options> options) {
    // Hands back the previous base so that a test can restore it by passing it in again; passing
    // nullopt removes the base.
    std::swap(baseOptions(), options);
    return options;
}

QString WidgetPusher::configURL() {
    return Paths::supportFolder() + QStringLiteral("/widget-push.json");
}

std::optional<WidgetPusher::Config> WidgetPusher::Config::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error or a top-level array makes the whole file no configuration.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    Config config;
    const std::pair<const char*, std::optional<QString> Config::*> fields[] = {
        {"relayURL", &Config::relayURL}, {"relaySecret", &Config::relaySecret},
        {"keyPath", &Config::keyPath},   {"keyID", &Config::keyID},
        {"teamID", &Config::teamID},     {"topic", &Config::topic},
    };
    for (const auto& [key, member] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Absent or null members stay empty. Any other non-string value, such as {"keyID": 5},
        // rejects the whole file rather than that one field. Unknown members are ignored.
        if (value.isUndefined() || value.isNull()) continue;
        if (!value.isString()) return std::nullopt;
        config.*member = value.toString();
    }
    return config;
}

// Writes only the fields that hold a value, so a set but empty string is still written. `fromJson`
// reads the result back to the same fields.
QJsonObject WidgetPusher::Config::toJson() const {
    QJsonObject object;
    const std::pair<const char*, const std::optional<QString>*> fields[] = {
        {"relayURL", &relayURL}, {"relaySecret", &relaySecret}, {"keyPath", &keyPath},
        {"keyID", &keyID},       {"teamID", &teamID},           {"topic", &topic},
    };
    for (const auto& [key, value] : fields)
        if (*value) object.insert(QLatin1String(key), **value);
    return object;
}

std::optional<QUrl> WidgetPusher::relayAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() == QStringLiteral("https")) return url;
    const bool loopback =
        url.host() == QStringLiteral("localhost") || QHostAddress(url.host()).isLoopback();
    if (url.scheme() == QStringLiteral("http") && loopback) return url;
    return std::nullopt;
}

// Checks single bytes: bytes of 0x80 and above pass, so UTF-8 text beyond ASCII is allowed.
bool WidgetPusher::headerSafe(const QByteArray& value) {
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Order of precedence: a hand-written relay, then a push key file, then the account key with the
// default relay. The result holds a route, or a refusal text, or neither; neither means that a
// relay key would make a route. A relayURL that does not parse or has no host, such as "relay", is
// treated as absent and the later rules apply.
WidgetPusher::Choice WidgetPusher::choose(const std::optional<Config>& config,
                                          const std::optional<QString>& userKey,
                                          const QUrl& defaultRelay) {
    if (config && config->relayURL) {
        const QUrl parsed(*config->relayURL, QUrl::StrictMode);
        if (parsed.isValid() && !parsed.host().isEmpty()) {
            // The person chose this relay: one that cannot be reached safely is refused, and
            // the push does not go elsewhere with the account's key instead.
            const std::optional<QUrl> url = relayAddress(*config->relayURL);
            if (!url)
                return {std::nullopt, QStringLiteral("relayURL must be an https address (plain "
                                                     "http only to this computer)")};
            // An empty secret counts as no secret, so the account key is used instead.
            if (config->relaySecret && !config->relaySecret->isEmpty()) {
                if (hasControlCharacter(*config->relaySecret))
                    return {std::nullopt, QStringLiteral("relaySecret holds a control character")};
                return {Relay{*url, SharedSecret{*config->relaySecret}}, std::nullopt};
            }
            if (userKey) return {Relay{*url, UserKey{*userKey}}, std::nullopt};
            // A hand-written relay rules out every other route until a key comes.
            return {};
        }
    }
    // All three of keyPath, keyID and teamID are needed. A relaySecret without a relayURL plays no
    // part anywhere.
    if (config && config->keyPath && config->keyID && config->teamID) {
        const QString topic = config->topic.value_or(QString::fromLatin1(defaultTopic));
        if (hasControlCharacter(topic))
            return {std::nullopt, QStringLiteral("topic holds a control character")};
        return {Direct{*config->keyPath, *config->keyID, *config->teamID, topic}, std::nullopt};
    }
    if (userKey) return {Relay{defaultRelay, UserKey{*userKey}}, std::nullopt};
    return {};
}

// Drops the refusal text, so a refused configuration and one still waiting for a key both give
// nullopt.
std::optional<WidgetPusher::Route> WidgetPusher::route(const std::optional<Config>& config,
                                                       const std::optional<QString>& userKey,
                                                       const QUrl& defaultRelay) {
    return choose(config, userKey, defaultRelay).route;
}

// When `SmallFile::bytes` gives nothing, for example for a missing file or one over
// `maxConfigBytes`, the result is the same as having no configuration at all.
std::optional<WidgetPusher::Config> WidgetPusher::readConfig(const QString& path) {
    const std::optional<QByteArray> bytes = SmallFile::bytes(path, maxConfigBytes);
    if (!bytes) return std::nullopt;
    return Config::fromJson(*bytes);
}

std::vector<WidgetPusher::Token> WidgetPusher::tokensFrom(const QStringList& entries) {
    std::vector<Token> tokens;
    for (const QString& entry : entries) {
        // Empty pieces are skipped, so "a||b|c" still counts as three pieces. The first piece is
        // dropped and the other two become the token; entries with any other count are ignored.
        const QStringList pieces = entry.split(u'|', Qt::SkipEmptyParts);
        if (pieces.size() == 3) tokens.push_back(Token{pieces[1], pieces[2]});
    }
    return tokens;
}

QDateTime WidgetPusher::now() const {
    return options_.clock ? options_.clock() : QDateTime::currentDateTimeUtc();
}

// Both fields are stored before either signal is emitted, so a slot sees a consistent pair.
// Setting the same state with a new time emits only `liveAtChanged`.
void WidgetPusher::setLive(const Live& live, const std::optional<QDateTime>& at) {
    const bool liveChanges = live != live_;
    const bool atChanges = at != liveAt_;
    live_ = live;
    liveAt_ = at;
    if (liveChanges) emit liveChanged();
    if (atChanges) emit liveAtChanged();
}

void WidgetPusher::setHandConfigured(bool value) {
    if (value == handConfigured_) return;
    handConfigured_ = value;
    emit handConfiguredChanged();
}

void WidgetPusher::setSignsLocally(bool value) {
    if (value == signsLocally_) return;
    signsLocally_ = value;
    emit signsLocallyChanged();
}

// `dead_` is never cleared, so a token the push service rejected stays skipped for the life of the
// pusher, even after the token list is fetched again.
std::vector<WidgetPusher::Token> WidgetPusher::liveTokens() const {
    std::vector<Token> live;
    for (const Token& token : tokens_)
        if (!dead_.count(token.hex)) live.push_back(token);
    return live;
}

void WidgetPusher::sendChecked(const HttpClient::Request& request, HttpClient::Done done,
                               std::function<void()> refused) {
    // Only header values are checked. One bad value means that nothing is sent, and `refused` runs
    // in place of `done`.
    for (const auto& [name, value] : request.headers)
        if (!headerSafe(value)) return refused();
    options_.http->send(request, std::move(done));
}

// The body is {"tokens":[{"env":...,"token":...}]}; `keepAlive` sends it with an empty list as a
// probe. Any status from 200 to 299 gives On, any other status gives Refused with that status, and
// no status gives Unreachable. Each is stamped with the current time and reported as a line such
// as "relay 403: <body>".
void WidgetPusher::sendViaRelay(const QUrl& url, const Credential& credential,
                                const std::vector<Token>& tokens,
                                std::function<void(QString)> done) {
    QJsonArray list;
    for (const Token& token : tokens)
        list.append(
            QJsonObject{{QStringLiteral("env"), token.env}, {QStringLiteral("token"), token.hex}});
    HttpClient::Request request;
    request.url = url;
    request.timeoutMs = options_.relayTimeoutMs;
    request.headers.emplace_back("content-type", "application/json");
    // Any credential that is not a shared secret is read as a user key.
    if (const auto* secret = std::get_if<SharedSecret>(&credential))
        request.headers.emplace_back("x-relay-secret", secret->secret.toUtf8());
    else
        request.headers.emplace_back("x-tolvenor-key", std::get<UserKey>(credential).key.toUtf8());
    request.body =
        QJsonDocument(QJsonObject{{QStringLiteral("tokens"), list}}).toJson(QJsonDocument::Compact);
    request.maxAnswerBytes = maxAnswerBytes;
    QPointer<WidgetPusher> self(this);
    sendChecked(
        request,
        [self, done](const HttpClient::Answer& answer) {
            // An answer that arrives after the pusher is gone is dropped, and `done` is not
            // called.
            if (!self) return;
            if (!answer.status) {
                self->setLive(Unreachable{}, self->now());
                done(QStringLiteral("relay unreachable"));
                return;
            }
            const int status = *answer.status;
            self->setLive(status >= 200 && status <= 299 ? Live(On{}) : Live(Refused{status}),
                          self->now());
            done(QStringLiteral("relay ") + QString::number(status) + QStringLiteral(": ") +
                 bodyText(answer.body));
        },
        [done] {
            done(QStringLiteral("relay not asked: the credential holds a control character"));
        });
}

QUrl WidgetPusher::apnsAddress(const Token& token) const {
    if (!isHexToken(token.hex)) return {};
    const QUrl& host =
        token.env == QStringLiteral("development") ? options_.apnsSandbox : options_.apnsProduction;
    QString base = host.toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/3/device/") + token.hex, QUrl::StrictMode);
}

// Gets a bearer token first, cached or newly signed. When the key cannot be read, the result is
// one line and no request is sent.
void WidgetPusher::sendDirect(const Token& token, const Direct& route,
                              std::function<void(QString)> done) {
    QPointer<WidgetPusher> self(this);
    bearerToken(route,
                [self, token, route, done = std::move(done)](const std::optional<QString>& bearer) {
                    if (!self) return;
                    if (!bearer) {
                        done(QStringLiteral("can't read the push key"));
                        return;
                    }
                    self->sendSigned(token, route, *bearer, done);
                });
}

void WidgetPusher::sendSigned(const Token& token, const Direct& route, const QString& bearer,
                              std::function<void(QString)> done) {
    const QUrl address = apnsAddress(token);
    if (!address.isValid()) {
        done(QStringLiteral("bad token"));
        return;
    }
    HttpClient::Request request;
    request.url = address;
    request.timeoutMs = options_.apnsTimeoutMs;
    request.headers.emplace_back("authorization", "bearer " + bearer.toUtf8());
    request.headers.emplace_back("apns-push-type", "widgets");
    request.headers.emplace_back("apns-topic", route.topic.toUtf8());
    request.body = QByteArrayLiteral("{\"aps\":{\"content-changed\":true}}");
    request.maxAnswerBytes = maxAnswerBytes;
    // Lines start with the environment and the first eight digits, for example "production
    // 0123abcd: ".
    const QString prefix = token.env + u' ' + token.hex.left(8) + QStringLiteral(": ");
    QPointer<WidgetPusher> self(this);
    sendChecked(
        request,
        [self, token, prefix, done](const HttpClient::Answer& answer) {
            if (!self) return;
            if (!answer.status) {
                self->setLive(Unreachable{}, self->now());
                done(prefix + QStringLiteral("no answer"));
                return;
            }
            const int status = *answer.status;
            // A token the service calls gone (410, or 400 with BadDeviceToken) is marked dead and
            // leaves the live state untouched, so one stale phone does not mark the route as
            // refused.
            const bool gone =
                status == 410 || (status == 400 && answer.body.contains("BadDeviceToken"));
            if (gone)
                self->dead_.insert(token.hex);
            else
                self->setLive(status >= 200 && status <= 299 ? Live(On{}) : Live(Refused{status}),
                              self->now());
            done(prefix + QString::number(status) + u' ' + bodyText(answer.body));
        },
        [prefix, done] {
            done(prefix + QStringLiteral("not sent: a header holds a control character"));
        });
}

// The cache is used only for the same key path, key ID and team ID and while it is younger than
// the token life. Otherwise the key file is read on the file worker and signed with the current
// seconds as its issue time. The cache takes the time from before the read, and a failed read or
// signature leaves the cache as it was.
void WidgetPusher::bearerToken(const Direct& route,
                               std::function<void(std::optional<QString>)> done) {
    const QDateTime current = now();
    if (jwt_ && jwt_->keyPath == route.keyPath && jwt_->keyID == route.keyID &&
        jwt_->teamID == route.teamID && jwt_->made.msecsTo(current) < providerTokenLifeMs) {
        done(jwt_->token);
        return;
    }
    const QString path = expandTilde(route.keyPath);
    const qint64 iat = current.toSecsSinceEpoch();
    OffMainThread::run(
        this, fileReader(), OffMainThread::utility,
        [path, route, iat]() -> std::optional<QString> {
            const std::optional<QByteArray> pem = SmallFile::bytes(path, maxKeyFileBytes);
            if (!pem) return std::nullopt;
            return ProviderToken::make(*pem, route.keyID, route.teamID, iat);
        },
        [route, current, done](WidgetPusher* self, const std::optional<QString>& token) {
            if (token)
                self->jwt_ = ProviderJWT{*token, current, route.keyPath, route.keyID, route.teamID};
            done(token);
        });
}

// Reads the file again on every call, with no caching, so an edit applies to the next push. The
// single worker keeps overlapping lookups in order.
void WidgetPusher::currentRoute(platform::CloudDatabase* db,
                                std::function<void(std::optional<Route>)> done) {
    const QString path = options_.configPath;
    OffMainThread::run(
        this, fileReader(), OffMainThread::utility, [path] { return readConfig(path); },
        [db, done](WidgetPusher* self, const std::optional<Config>& config) {
            self->routeFor(config, db, done);
        });
}

// A configuration that parses marks the pusher as hand-configured. With a route, `done` runs at
// once. With a refusal, the reason becomes NoRoute and no key is loaded. Otherwise the relay key
// is loaded at most once per 300 s, and the route is chosen again with the same configuration once
// the key arrives.
void WidgetPusher::routeFor(const std::optional<Config>& config, platform::CloudDatabase* db,
                            std::function<void(std::optional<Route>)> done) {
    setHandConfigured(config.has_value());
    const Choice choice = choose(config, userKey_, options_.defaultRelay);
    if (choice.route) {
        // A refusal lasts only as long as the configuration that earned it.
        if (std::holds_alternative<NoRoute>(live_)) setLive(Connecting{}, std::nullopt);
        setSignsLocally(std::holds_alternative<Direct>(*choice.route));
        done(choice.route);
        return;
    }
    const QDateTime current = now();
    if (choice.refused) {
        // No key would make this configuration usable: say why instead of loading one.
        setLive(NoRoute{*choice.refused}, current);
        done(std::nullopt);
        return;
    }
    // "No more than 300 s since the last try": a try exactly 300 s ago still waits.
    if (keyTriedAt_ && keyTriedAt_->msecsTo(current) <= retryMs) {
        done(std::nullopt);
        return;
    }
    // Set before the wait, so that an overlapping lookup does not load the key again.
    keyTriedAt_ = current;
    QPointer<WidgetPusher> self(this);
    RelayKey::loadOrCreate(db, [self, config, done](const std::optional<QString>& key,
                                                    const std::optional<RelayKey::Error>& error) {
        if (!self) return;
        if (!key) {
            // A missing key without an error is reported with an empty text.
            self->setLive(NoKey{error ? RelayKey::describe(*error) : QString()}, self->now());
            done(std::nullopt);
            return;
        }
        self->userKey_ = key;
        std::optional<Route> found = route(config, key, self->options_.defaultRelay);
        if (found) self->setSignsLocally(std::holds_alternative<Direct>(*found));
        done(found);
    });
}

// With no key known there is nothing to put back, so the result is true. Otherwise the result is
// true when a key is now known, with the database's key replacing this one, or when the record is
// broken; a database error gives false, which is worth trying again.
void WidgetPusher::restoreKey(platform::CloudDatabase* db, std::function<void(bool)> done) {
    if (!userKey_) {
        done(true);
        return;
    }
    QPointer<WidgetPusher> self(this);
    RelayKey::restore(db, *userKey_,
                      [self, done](const std::optional<QString>& key,
                                   const std::optional<RelayKey::Error>& error) {
                          if (!self) return;
                          if (key) self->userKey_ = key;
                          // A broken record is never replaced: nothing to try again.
                          done(key || (error && std::holds_alternative<RelayKey::Failure>(*error)));
                      });
}

// `force` skips the wait. A fetch at 12:00:00 makes a call at 12:05:00 reuse the list, while
// 12:05:01 fetches again. A failed fetch keeps the old tokens, and a record without a "tokens"
// list empties them.
void WidgetPusher::refreshTokens(platform::CloudDatabase* db, bool force,
                                 std::function<void()> done) {
    const QDateTime current = now();
    if (!force && tokensFetchedAt_ && tokensFetchedAt_->msecsTo(current) <= retryMs) {
        done();
        return;
    }
    // Set before the fetch, so that a failed fetch also waits its 300 s.
    tokensFetchedAt_ = current;
    QPointer<WidgetPusher> self(this);
    db->fetch(QStringLiteral("widget-tokens"),
              [self, done](const platform::CloudResult<platform::CloudRecord>& got) {
                  if (!self) return;
                  if (got.ok())
                      self->tokens_ = tokensFrom(
                          got.value().stringList(QStringLiteral("tokens")).value_or(QStringList()));
                  done();
              });
}

// In inert runs the result is an empty list. A relay route gives one line; a direct route gives
// one line per live token, in token order.
void WidgetPusher::push(platform::CloudDatabase* db, std::function<void(QStringList)> done) {
    if (Runtime::inert) {
        done({});
        return;
    }
    QPointer<WidgetPusher> self(this);
    currentRoute(db, [self, db, done](const std::optional<Route>& found) {
        if (!self) return;
        if (!found) {
            // NoRoute is checked first because a refusal explains the missing route better than
            // any key state.
            if (const auto* noRoute = std::get_if<NoRoute>(&self->live_)) {
                done({QStringLiteral("no push route: ") + noRoute->text});
                return;
            }
            const auto* noKey = std::get_if<NoKey>(&self->live_);
            done({noKey ? QStringLiteral("no relay key: ") + noKey->text
                        : QStringLiteral("no relay key yet")});
            return;
        }
        const Route route = *found;
        self->refreshTokens(db, false, [self, route, done] {
            if (!self) return;
            auto live = std::make_shared<std::vector<Token>>(self->liveTokens());
            // No phone to refresh: neither the relay nor the push service hears of it.
            if (live->empty()) {
                done({QString::fromLatin1(noTokensLine)});
                return;
            }
            if (const auto* relay = std::get_if<Relay>(&route)) {
                self->sendViaRelay(relay->url, relay->credential, *live,
                                   [done](const QString& line) { done({line}); });
                return;
            }
            // Tokens are sent one at a time. The shared pointers keep the list and the collected
            // lines alive across the asynchronous steps.
            self->sendDirectEach(live, 0, std::get<Direct>(route), std::make_shared<QStringList>(),
                                 done);
        });
    });
}

void WidgetPusher::sendDirectEach(std::shared_ptr<std::vector<Token>> tokens, size_t next,
                                  const Direct& route, std::shared_ptr<QStringList> lines,
                                  std::function<void(QStringList)> done) {
    // Ends once every token has answered, returning all lines together.
    if (next >= tokens->size()) {
        done(*lines);
        return;
    }
    QPointer<WidgetPusher> self(this);
    sendDirect((*tokens)[next], route,
               [self, tokens, next, route, lines, done](const QString& line) {
                   if (!self) return;
                   *lines << line;
                   self->sendDirectEach(tokens, next + 1, route, lines, done);
               });
}

// `probing_` keeps one probe at a time, and `finish` clears it. Only relay routes are probed. The
// relay is asked again when the last state is older than 1800 s after On, or 300 s otherwise, or
// has no time at all, as after Connecting. The probe sends an empty token list, and only when
// there is at least one live token.
void WidgetPusher::keepAlive(platform::CloudDatabase* db, std::function<void()> done) {
    if (!done) done = [] {};
    if (Runtime::inert || probing_) {
        done();
        return;
    }
    probing_ = true;
    QPointer<WidgetPusher> self(this);
    auto finish = [self, done] {
        if (self) self->probing_ = false;
        done();
    };
    currentRoute(db, [self, db, finish](const std::optional<Route>& found) {
        if (!self) return;
        const auto* relay = found ? std::get_if<Relay>(&*found) : nullptr;
        if (!relay) return finish();
        const qint64 threshold =
            std::holds_alternative<On>(self->live_) ? healthyProbeMs : unhealthyProbeMs;
        if (within(self->liveAt_, self->now(), threshold)) return finish();
        const Relay to = *relay;
        // The probe only matters while there is a phone to push to.
        self->refreshTokens(db, false, [self, to, finish] {
            if (!self) return;
            if (self->liveTokens().empty()) return finish();
            self->sendViaRelay(to.url, to.credential, {}, [finish](const QString&) { finish(); });
        });
    });
}

// Checks route choice on fixed configurations, then the live state that follows each relay answer.
bool WidgetPusher::selfTest() {
    bool all = true;
    auto check = [&](const char* name, bool holds) {
        all &= SelfTestOutput::report(QStringLiteral("relay key"), QString::fromUtf8(name), holds);
    };
    using WP = WidgetPusher;
    // When the generator fails, k1 is empty and the route checks still compare the same empty key.
    const QString k1 = RelayKey::generate().value_or(QString());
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
        // A configuration path that does not exist keeps any real file out of the test.
        WP pusher(options);
        bool answered = false;
        pusher.sendViaRelay(defaultRelay, WP::UserKey{k1}, {},
                            [&](const QString&) { answered = true; });
        // `answered` is true only because the table client answers inside `send`; without an
        // answer the result is nullopt and the check fails.
        return answered ? std::optional<WP::Live>(pusher.live()) : std::nullopt;
    };
    check("no answer: unreachable", liveAfter(std::nullopt) == WP::Live(WP::Unreachable{}));
    check("200: on", liveAfter(200) == WP::Live(WP::On{}));
    check("403: refused, not unreachable", liveAfter(403) == WP::Live(WP::Refused{403}));
    check("503: refused with its status", liveAfter(503) == WP::Live(WP::Refused{503}));
    return all;
}
