/*
 * Checks the relay key's three operations and the combined self-test output. Generation must give
 * distinct 43-character URL-safe keys that decode to 32 bytes. Encoding must give compact JSON.
 * Decoding must accept only an object whose string "key" member passes the character and length
 * rules, whatever else the object holds. The self-test case captures standard output from
 * RelayKey's and then WidgetPusher's self-test, so the key's own lines can be counted apart from
 * the pusher's.
 */
#include "cloud/RelayKey.h"
#include "cloud/WidgetPusher.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

TEST(RelayKey, GeneratedKeysAre32RandomBytesInUrlSafeBase64) {
    // 32 bytes in unpadded base64 take 43 characters (32 × 4 / 3 = 42.67, rounded up to 43). The
    // anchored pattern also rules out '=' padding and the '+' and '/' of plain base64.
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    std::set<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const std::optional<QString> key = RelayKey::generate();
        ASSERT_TRUE(key);
        EXPECT_TRUE(urlSafe.match(*key).hasMatch()) << key->toStdString();
        // Decoding back checks the byte count directly: 32 bytes, whatever the alphabet check
        // above found.
        EXPECT_EQ(QByteArray::fromBase64(key->toLatin1(), QByteArray::Base64UrlEncoding).size(),
                  32);
        seen.insert(*key);
    }
    // Twenty draws must give twenty distinct keys, since a repeated value would shrink the set.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(RelayKey, DocumentIsCompactWithSortedKeys) {
    const QString key(43, u'a');
    // "key" is written before "v", with no spaces anywhere in the document.
    EXPECT_EQ(RelayKey::encode(key), QStringLiteral("{\"key\":\"") + key + "\",\"v\":1}");
}

TEST(RelayKey, DecodeTakesOnlyLongUrlSafeKeys) {
    const QString k43 = QString(42, u'A') + u'_';
    const QString k60 = QString(59, u'z') + u'-';
    // The cases below write "\\n" and the like in C++, so the JSON holds an escape that decoding
    // turns into the real control character inside the key.
    auto doc = [](const QString& key) { return QStringLiteral("{\"key\":\"") + key + "\"}"; };
    struct Case {
        const char* label;
        std::optional<QString> text;
        std::optional<QString> key;
    };
    const std::vector<Case> cases = {
        {"no text", std::nullopt, std::nullopt},
        {"not JSON", QStringLiteral("nonsense"), std::nullopt},
        {"an array", QStringLiteral("[\"") + k43 + "\"]", std::nullopt},
        {"no key member", QStringLiteral("{\"v\":1}"), std::nullopt},
        {"key not a string", QStringLiteral("{\"key\":5}"), std::nullopt},
        {"42 characters", doc(QString(42, u'b')), std::nullopt},
        {"43 with a plus", doc(QString(42, u'b') + u'+'), std::nullopt},
        {"43 with an equals sign", doc(QString(42, u'b') + u'='), std::nullopt},
        {"43 with a non-ASCII letter", doc(QString(42, u'b') + QChar(0xE9)), std::nullopt},
        // The key goes into a request header as it stands: no whitespace, no control
        // characters anywhere (a final line feed would end the header).
        {"a final line feed", doc(k43 + "\\n"), std::nullopt},
        {"a final carriage return and line feed", doc(k43 + "\\r\\n"), std::nullopt},
        {"a final space", doc(k43 + " "), std::nullopt},
        {"a leading space", doc(" " + k43), std::nullopt},
        {"a tab inside", doc(QString(21, u'a') + "\\t" + QString(21, u'a')), std::nullopt},
        {"a NUL inside", doc(k43 + "\\u0000" + k43), std::nullopt},
        {"a DEL at the end", doc(k43 + "\\u007f"), std::nullopt},
        {"43 url-safe", doc(k43), k43},
        {"no upper bound", doc(k60), k60},
        {"version 2 and other members",
         QStringLiteral("{\"v\":2,\"x\":[1],\"key\":\"") + k43 + "\"}", k43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RelayKey::decode(c.text), c.key);
    }
}

// The key's own six rules, then the widget pusher's ten route and relay rules under the same
// prefix: one self-test step.
TEST(RelayKey, SelfTestPrintsItsSixteenRulesAllPassing) {
    testing::internal::CaptureStdout();
    const bool keyPassed = RelayKey::selfTest();
    const QString keyOut = QString::fromStdString(testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    const bool routesPassed = WidgetPusher::selfTest();
    const QString out = keyOut + QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(keyPassed && routesPassed) << out.toStdString();
    EXPECT_EQ(keyOut.count(u'\n'), 6) << keyOut.toStdString();
    // SkipEmptyParts drops the empty piece after the final line feed, so the 16 lines are the
    // key's 6 plus the pusher's 10.
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16) << out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("PASS relay key: "))) << line.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("PASS relay key: 43 url-safe characters"));
    EXPECT_EQ(lines.last(), QStringLiteral("PASS relay key: 503: refused with its status"));
}
