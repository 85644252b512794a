/*
 * Checks the decision side of WidgetPusher with no network. route and choose turn an optional
 * configuration, an optional per-user key and a default relay address into one of three outcomes:
 * a relay route, a direct push-service route, or nothing. choose also gives the reason a
 * hand-written value is refused. Further tests decode Config strictly from JSON and round-trip it,
 * read the configuration file from a temporary home under a size cap without blocking on a pipe,
 * and split stored token entries with tokensFrom.
 */
#include "cloud/WidgetPusher.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <sys/stat.h>

namespace {

using WP = WidgetPusher;

// Default relay handed to route and choose; cases expect it whenever nothing hand-written decides
// the route and a key exists.
const QUrl kDefault(QStringLiteral("https://relay.example.com/push"));
const QString kKey = QString(43, u'K');

// Sets only the named fields, so the rest stay as in a default Config. This lets a case tell an
// absent field from an empty one, such as relaySecret set to an empty string versus not given at
// all. Unrecognised names are ignored.
WP::Config config(std::initializer_list<std::pair<const char*, QString>> fields) {
    WP::Config c;
    for (const auto& [name, value] : fields) {
        const QByteArray key(name);
        if (key == "relayURL") c.relayURL = value;
        if (key == "relaySecret") c.relaySecret = value;
        if (key == "keyPath") c.keyPath = value;
        if (key == "keyID") c.keyID = value;
        if (key == "teamID") c.teamID = value;
        if (key == "topic") c.topic = value;
    }
    return c;
}

// Wraps a Relay to a hand-written address in the Route type, so it compares directly with route's
// result.
WP::Route relay(const QString& url, const WP::Credential& credential) {
    return WP::Relay{QUrl(url), credential};
}

} // namespace

// A usable hand-written relay takes a non-empty secret first, then the key, and gives nothing
// without either, even when all three direct fields are set. Otherwise all three direct fields,
// even empty ones, give Direct with defaultTopic unless topic is set. Otherwise the key goes to
// the default relay, and no key gives nothing. A relay address that does not parse counts as
// absent, while one with a refused scheme or host yields nothing.
TEST(WidgetPusherRoute, PrecedenceOfHandWrittenRelayDirectKeyAndDefault) {
    const QString hand = QStringLiteral("https://own.example.net/push");
    const WP::Direct direct{"~/k.p8", "KID", "TEAM", WP::defaultTopic};
    struct Case {
        const char* label;
        std::optional<WP::Config> config;
        std::optional<QString> key;
        std::optional<WP::Route> route;
    };
    const std::vector<Case> cases = {
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
        {"only the key", std::nullopt, kKey, WP::Relay{kDefault, WP::UserKey{kKey}}},
        {"secret wins over the key", config({{"relayURL", hand}, {"relaySecret", "s"}}), kKey,
         relay(hand, WP::SharedSecret{"s"})},
        {"secret without a key", config({{"relayURL", hand}, {"relaySecret", "s"}}), std::nullopt,
         relay(hand, WP::SharedSecret{"s"})},
        {"empty secret takes the key", config({{"relayURL", hand}, {"relaySecret", ""}}), kKey,
         relay(hand, WP::UserKey{kKey})},
        {"hand relay, no secret, no key: nothing, direct keys or not",
         config({{"relayURL", hand}, {"keyPath", "~/k.p8"}, {"keyID", "KID"}, {"teamID", "TEAM"}}),
         std::nullopt, std::nullopt},
        {"direct keys with the default topic",
         config({{"keyPath", "~/k.p8"}, {"keyID", "KID"}, {"teamID", "TEAM"}}), kKey, direct},
        {"direct keys with their own topic",
         config({{"keyPath", "~/k.p8"}, {"keyID", "KID"}, {"teamID", "TEAM"}, {"topic", "t.x"}}),
         std::nullopt, WP::Direct{"~/k.p8", "KID", "TEAM", "t.x"}},
        {"empty direct keys count as present",
         config({{"keyPath", ""}, {"keyID", ""}, {"teamID", ""}}), std::nullopt,
         WP::Direct{"", "", "", WP::defaultTopic}},
        {"two of three direct keys", config({{"keyPath", "/k"}, {"keyID", "K"}}), kKey,
         WP::Relay{kDefault, WP::UserKey{kKey}}},
        {"empty configuration", WP::Config{}, kKey, WP::Relay{kDefault, WP::UserKey{kKey}}},
        {"relay address that does not parse", config({{"relayURL", "::not a url"}}), kKey,
         WP::Relay{kDefault, WP::UserKey{kKey}}},
        {"unparsable relay address falls through to direct",
         config({{"relayURL", "::"}, {"keyPath", "/k"}, {"keyID", "K"}, {"teamID", "T"}}),
         std::nullopt, WP::Direct{"/k", "K", "T", WP::defaultTopic}},
        // The credential only goes over https, or to this computer in the clear; a relay the
        // person chose that cannot be used is refused, not swapped for the default relay.
        {"plain http on the network is refused",
         config({{"relayURL", "http://relay.example.net/push"}, {"relaySecret", "s"}}), kKey,
         std::nullopt},
        {"another scheme is refused", config({{"relayURL", "ftp://own.example.net/push"}}), kKey,
         std::nullopt},
        {"plain http to 127.0.0.1",
         config({{"relayURL", "http://127.0.0.1:8080/push"}, {"relaySecret", "s"}}), std::nullopt,
         relay("http://127.0.0.1:8080/push", WP::SharedSecret{"s"})},
        {"plain http to ::1", config({{"relayURL", "http://[::1]:8080/push"}}), kKey,
         relay("http://[::1]:8080/push", WP::UserKey{kKey})},
        {"plain http to localhost", config({{"relayURL", "http://localhost:8080/push"}}), kKey,
         relay("http://localhost:8080/push", WP::UserKey{kKey})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WP::route(c.config, c.key, kDefault), c.route);
    }
}

// For each refused case the Choice holds no route and a reason naming the field. A host that only
// begins with loopback digits is a name, so plain http to it is refused like any other name. CR,
// LF or NUL in a secret or topic is refused because those values travel as header values.
TEST(WidgetPusherRoute, UnsafeHandWrittenChoicesAreRefusedWithAReason) {
    const QString https = QStringLiteral("https://own.example.net/push");
    const QString relayWhy =
        QStringLiteral("relayURL must be an https address (plain http only to this computer)");
    struct Case {
        const char* label;
        WP::Config config;
        QString why;
    };
    const std::vector<Case> cases = {
        {"plain http to a LAN address",
         config({{"relayURL", "http://192.168.1.20:8080/push"}, {"relaySecret", "s"}}), relayWhy},
        {"plain http to a name", config({{"relayURL", "http://relay.lan/push"}}), relayWhy},
        {"a loopback-looking host name",
         config({{"relayURL", "http://127.0.0.1.example.net/push"}}), relayWhy},
        {"a line feed in the secret",
         config({{"relayURL", https}, {"relaySecret", "s\r\nx-evil: 1"}}),
         "relaySecret holds a control character"},
        {"a NUL in the secret",
         config({{"relayURL", https}, {"relaySecret", QString("s") + QChar(0)}}),
         "relaySecret holds a control character"},
        {"a line feed in the topic",
         config({{"keyPath", "/k"}, {"keyID", "K"}, {"teamID", "T"}, {"topic", "t\n"}}),
         "topic holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WP::choose(c.config, kKey, kDefault), (WP::Choice{std::nullopt, c.why}));
    }
    // Values that are only unusual stay usable.
    EXPECT_EQ(
        WP::route(config({{"relayURL", https}, {"relaySecret", "s p\u00e4ce"}}), kKey, kDefault),
        relay(https, WP::SharedSecret{"s p\u00e4ce"}));
}

// Known keys must hold strings or null, and null counts as absent. The whole configuration is
// rejected by any other JSON type in a known key, a top-level array, truncated text or an empty
// file. Unknown keys, such as other holding a number, are skipped.
TEST(WidgetPusherRoute, ConfigurationDecodesStrictly) {
    struct Case {
        const char* label;
        QByteArray json;
        std::optional<WP::Config> config;
    };
    const std::vector<Case> cases = {
        {"all six",
         R"({"relayURL":"u","relaySecret":"s","keyPath":"p","keyID":"i","teamID":"t","topic":"o"})",
         config({{"relayURL", "u"},
                 {"relaySecret", "s"},
                 {"keyPath", "p"},
                 {"keyID", "i"},
                 {"teamID", "t"},
                 {"topic", "o"}})},
        {"empty object", "{}", WP::Config{}},
        {"null is absent, unknown keys ignored", R"({"relayURL":null,"other":5,"keyID":"i"})",
         config({{"keyID", "i"}})},
        {"a number", R"({"relayURL":"u","keyID":5})", std::nullopt},
        {"a Boolean", R"({"relaySecret":true})", std::nullopt},
        {"an array", R"(["relayURL"])", std::nullopt},
        {"corrupt", R"({"relayURL":"u")", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = WP::Config::fromJson(c.json);
        EXPECT_EQ(decoded, c.config);
        if (decoded) {
            // Encoding the decoded Config and decoding it again must give the same Config, so
            // toJson keeps absent fields absent instead of writing them as empty strings.
            EXPECT_EQ(WP::Config::fromJson(QJsonDocument(decoded->toJson()).toJson()), decoded);
        }
    }
}

TEST(WidgetPusherRoute, ConfigurationFileLivesInTheSupportFolder) {
    TempHome home;
    EXPECT_EQ(WP::configURL(),
              home.path() +
                  QStringLiteral("/Library/Application Support/Tolvenor/widget-push.json"));
    EXPECT_FALSE(WP::readConfig(WP::configURL()));
    home.write("Library/Application Support/Tolvenor/widget-push.json", "{\"keyID\":\"k\"");
    EXPECT_FALSE(WP::readConfig(WP::configURL()));
    home.write("Library/Application Support/Tolvenor/widget-push.json", "{\"keyID\":\"k\"}");
    EXPECT_EQ(WP::readConfig(WP::configURL()), config({{"keyID", "k"}}));

    // Past the cap it is no configuration, even when it would decode.
    const QByteArray padded = "{\"keyID\":\"k\"}" + QByteArray(WP::maxConfigBytes, ' ');
    // The padded file is the 13-byte object plus maxConfigBytes spaces, so it exceeds the cap by
    // 13 bytes even though trailing whitespace would still parse.
    home.write("Library/Application Support/Tolvenor/widget-push.json", padded);
    EXPECT_FALSE(WP::readConfig(WP::configURL()));
    // A pipe in its place is not waited on.
    ASSERT_TRUE(QFile::remove(WP::configURL()));
    // mkfifo puts a named pipe at the path, and a blocking read-open of a pipe waits for a writer,
    // so readConfig must return nothing here instead of hanging the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(WP::configURL()).constData(), 0600), 0);
    EXPECT_FALSE(WP::readConfig(WP::configURL()));
}

// tokensFrom splits each entry on the pipe sign, drops empty pieces and keeps only entries left
// with exactly three. It builds a Token from the second and third piece and discards the first. An
// empty entry yields nothing, and repeated entries are not merged.
TEST(WidgetPusherRoute, TokenEntriesNeedExactlyThreePieces) {
    const QStringList entries = {
        "a|production|aa11",   // three pieces
        "a|b|c|d",             // four: skipped
        "a||development|bb22", // the empty piece is dropped: three
        "a|cc33",              // two: skipped
        "",                    // none
        "x|production|aa11",   // duplicates stay
    };
    const std::vector<WP::Token> expected = {
        {"production", "aa11"}, {"development", "bb22"}, {"production", "aa11"}};
    EXPECT_EQ(WP::tokensFrom(entries), expected);
}
