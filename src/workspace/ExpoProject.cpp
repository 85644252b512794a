/*
 * Decides whether an Expo project runs as a development build. `devClientScheme` walks up from the
 * working folder, at most to the grandparent, and reads each folder's package.json dependencies.
 * The first folder that depends on "expo" settles the answer: it needs "expo-dev-client" and a
 * slug, from app.json or from a literal in app.config.ts or app.config.js. Every file is read with
 * a 4 MiB cap, and a file that is unreadable, invalid or not a JSON object counts as absent.
 * `selfTest` checks the slug reading and builds two scratch project layouts on disk.
 */
#include "workspace/ExpoProject.h"

#include "process/ProcInfo.h"
#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace ExpoProject {
namespace {

// Project files are small; anything bigger is not one a person wrote.
constexpr qint64 kMaxProjectFile = 4 * 1024 * 1024;

// Absent when the file cannot be read within the cap, does not parse, or holds a top-level array
// or scalar.
std::optional<QJsonObject> jsonObject(const QString& path) {
    auto bytes = SmallFile::bytes(path, kMaxProjectFile);
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<QString> slugAt(const QString& folder) {
    if (auto app = jsonObject(folder + QStringLiteral("/app.json"))) {
        const QJsonValue expo = app->value(QStringLiteral("expo"));
        // An object under "expo" is searched alone, so a slug at the top level of the same file is
        // not read then. Without one, the whole file is searched.
        const QJsonObject used = expo.isObject() ? expo.toObject() : *app;
        const QJsonValue slug = used.value(QStringLiteral("slug"));
        // A missing, empty or non-string slug falls through to the config files, tried .ts before
        // .js.
        if (slug.isString() && !slug.toString().isEmpty()) return slug.toString();
    }
    for (const char* name : {"app.config.ts", "app.config.js"}) {
        auto text = SmallFile::text(folder + u'/' + QLatin1String(name), kMaxProjectFile);
        if (!text) continue;
        if (auto s = slug(*text)) return s;
    }
    return std::nullopt;
}

// Trailing slashes are dropped first: "/a/b/" gives "/a", "/a" gives "/", "/" stays "/", and "rel"
// (no slash) is returned as it is.
QString parentOf(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    const qsizetype slash = f.lastIndexOf(u'/');
    if (slash < 0) return f;
    if (slash == 0) return QStringLiteral("/");
    return f.left(slash);
}

// Absent without a readable package.json object. Otherwise it holds the names from both sections,
// possibly an empty list, and a package in both appears twice.
std::optional<QStringList> dependencyNames(const QString& folder) {
    auto pkg = jsonObject(folder + QStringLiteral("/package.json"));
    if (!pkg) return std::nullopt;
    QStringList names;
    for (const char* key : {"dependencies", "devDependencies"}) {
        const QJsonValue deps = pkg->value(QLatin1String(key));
        if (deps.isObject()) names += deps.toObject().keys();
    }
    return names;
}

} // namespace

// The first "slug" followed by a colon and a quoted literal of letters, digits, ".", "_" or "-"
// matches; any other value, such as a computed expression, fails.
std::optional<QString> slug(const QString& configText) {
    static const QRegularExpression pattern(
        QStringLiteral(R"RE(slug\s*:\s*["']([A-Za-z0-9._-]+)["'])RE"));
    const QRegularExpressionMatch match = pattern.match(configText);
    if (!match.hasMatch()) return std::nullopt;
    // The whole match, such as `slug: 'my-app'`, with 14 characters.
    const QString text = match.captured(0);
    qsizetype quote = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"' || text[i] == u'\'') {
            quote = i;
            break;
        }
    }
    if (quote < 0) return std::nullopt;
    // The first quote sits at index 6, so mid(7, 14 - 1 - 7 = 6) gives "my-app": the text between
    // it and the closing quote.
    return text.mid(quote + 1, text.size() - 1 - (quote + 1));
}

std::optional<QString> devClientScheme(const QString& cwd) {
    QString folder = cwd;
    // From `cwd` "~/r/apps/mobile/src", it checks src, then mobile, then apps.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) folder = parentOf(folder);
        auto names = dependencyNames(folder);
        // Folders without a package.json, or without "expo" in it, are passed over.
        if (!names || !names->contains(QStringLiteral("expo"))) continue;
        // The first Expo folder decides, even when it has no dev client or no slug; no folder
        // above it is tried.
        if (!names->contains(QStringLiteral("expo-dev-client"))) return std::nullopt;
        auto s = slugAt(folder);
        if (!s) return std::nullopt;
        return QStringLiteral("exp+") + *s;
    }
    return std::nullopt;
}

bool selfTest() {
    auto check = [](const QString& label, bool passed) {
        return SelfTestOutput::report(QStringLiteral("ExpoProject"), label, passed);
    };
    const QString sample = QStringLiteral("selfslugab");
    bool all = true;

    // `&=` still runs each check after a failure, so every case prints its line.
    all &= check(QStringLiteral("slug from a config literal"),
                 slug(QStringLiteral("export default { name: 'App', slug: \"") + sample +
                      QStringLiteral("\", scheme: 'x' };")) == sample);
    all &= check(QStringLiteral("single quotes"),
                 slug(QStringLiteral("slug: 'my-app'")) == QStringLiteral("my-app"));
    all &= check(QStringLiteral("computed slug is not read"),
                 !slug(QStringLiteral("slug: process.env.SLUG")).has_value());

    // The scratch folder's name holds this process's pid and random characters; it is removed when
    // `scratch` goes out of scope.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/expo-selftest-") +
                          QString::number(ProcInfo::ownPID()) + QStringLiteral("-XXXXXX"));
    const QString mobile = scratch.path() + QStringLiteral("/apps/mobile");
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(mobile + u'/' + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    };
    // Both disk checks also require `scratch.isValid()`, so a scratch folder that could not be
    // made fails them instead of reading elsewhere.
    if (scratch.isValid()) QDir().mkpath(mobile);
    write(QStringLiteral("package.json"),
          R"({"dependencies":{"expo":"~57.0.0","expo-dev-client":"~57.0.0"}})");
    write(QStringLiteral("app.json"), QByteArray(R"({"expo":{"slug":")") + sample.toUtf8() +
                                          R"(","scheme":")" + sample.toUtf8() + R"("}})");
    all &= check(QStringLiteral("dev client: its own scheme"),
                 scratch.isValid() && devClientScheme(mobile) == QStringLiteral("exp+") + sample);
    // The app.json with its slug stays, so only the missing "expo-dev-client" makes the scheme
    // absent.
    write(QStringLiteral("package.json"), R"({"dependencies":{"expo":"~57.0.0"}})");
    all &= check(QStringLiteral("no dev client: Expo Go"),
                 scratch.isValid() && !devClientScheme(mobile).has_value());
    return all;
}

} // namespace ExpoProject
