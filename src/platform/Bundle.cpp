/*
 * Builds the bundle dictionary once, from configure-time macros with a Bundle.json beside the
 * executable laid over it, and answers key lookups from it under a mutex. Tests can swap in a
 * whole dictionary through setOverridesForTesting, which value() then reads instead of the
 * built-in one. The typed getters below return empty text for a key that is missing or does not
 * hold a string.
 */
#include "platform/Bundle.h"

#include "BundleConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace Bundle {
namespace {

// Case and surrounding spaces are ignored, so " yes", "True" and "1" all give true; any other text
// gives false.
QVariant yesNo(const char* text) {
    const QString t = QString::fromLatin1(text).trimmed().toUpper();
    return QVariant(t == "YES" || t == "TRUE" || t == "1");
}

QVariantMap builtIn() {
    QVariantMap m{
        {"CFBundleName", QStringLiteral(TOLVENOR_BUNDLE_NAME)},
        {"CFBundleDisplayName", QStringLiteral(TOLVENOR_BUNDLE_DISPLAY_NAME)},
        {"CFBundleIdentifier", QStringLiteral(TOLVENOR_BUNDLE_IDENTIFIER)},
        {"CFBundleShortVersionString", QStringLiteral(TOLVENOR_BUNDLE_VERSION)},
        {"CFBundleVersion", QStringLiteral(TOLVENOR_BUNDLE_BUILD)},
        {"TolvenorAnalyticsDetails", yesNo(TOLVENOR_ANALYTICS_DETAILS)},
        {"TolvenorBeta", yesNo(TOLVENOR_BETA)},
    };
    // Empty build settings mean "not set", as a missing key would.
    auto addIfSet = [&](const char* key, const char* value) {
        if (*value) m.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    };
    addIfSet("TolvenorAnalyticsKey", TOLVENOR_ANALYTICS_KEY);
    addIfSet("TolvenorAnalyticsHost", TOLVENOR_ANALYTICS_HOST);
    addIfSet("SUFeedURL", TOLVENOR_FEED_URL);
    addIfSet("TolvenorWebHost", TOLVENOR_WEB_HOST);
    addIfSet("TolvenorRelayHost", TOLVENOR_RELAY_HOST);

    // Bundle.json beside the executable overrides single keys.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath gives empty text when the path cannot be resolved, and the dictionary then
    // holds only the built-in values.
    if (!exe.isEmpty()) {
        QFile f(QFileInfo(exe).absolutePath() + "/Bundle.json");
        if (f.open(QIODevice::ReadOnly)) {
            // Reads at most 1 MiB. A file that is not a JSON object, or is cut off by that limit,
            // parses to an empty object and overrides nothing. Each key it does hold replaces the
            // built-in value outright, whatever its JSON type.
            const QJsonObject o = QJsonDocument::fromJson(f.read(1 << 20)).object();
            for (auto it = o.begin(); it != o.end(); ++it) m.insert(it.key(), it->toVariant());
        }
    }
    return m;
}

std::mutex mutex;
std::optional<QVariantMap> overrides;

const QVariantMap& defaults() {
    // A function-local static is built on the first call, with thread-safe initialisation, and
    // never rebuilt. A Bundle.json changed later therefore has no effect for the life of the
    // process.
    static const QVariantMap m = builtIn();
    return m;
}

QString text(const char* key) {
    auto v = value(QString::fromLatin1(key));
    // Only a string value counts, so a JSON number or bool placed under a text key reads as empty.
    return v && v->typeId() == QMetaType::QString ? v->toString() : QString();
}

} // namespace

std::optional<QVariant> value(const QString& key) {
    std::lock_guard lock(mutex);
    // Overrides replace the whole dictionary, not single keys, so a test that sets only one key
    // hides every other one.
    const QVariantMap& m = overrides ? *overrides : defaults();
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return *it;
}

QString name() { return text("CFBundleName"); }
QString displayName() { return text("CFBundleDisplayName"); }
QString version() { return text("CFBundleShortVersionString"); }
QString build() { return text("CFBundleVersion"); }
QString identifier() {
    QString id = text("CFBundleIdentifier");
    // Falls back to a fixed identifier when the key is missing, is not a string, or has no
    // characters.
    return id.isEmpty() ? QStringLiteral("app.tolvenor.mac") : id;
}

void setOverridesForTesting(std::optional<QVariantMap> all) {
    std::lock_guard lock(mutex);
    overrides = std::move(all);
}

} // namespace Bundle
