#include "machine/AppIcons.h"

#include "process/Blanks.h"

#include "platform/DesktopApps.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/SmallFile.h"
#include "process/ProcInfo.h"
#include "process/Shell.h"
#include "workspace/WorktreeProcesses.h"

#include <chrono>
#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <set>
#include <unordered_map>

namespace AppIcons {
namespace {

constexpr size_t kMaxPids = 6;
constexpr size_t kIdentityLimit = 400;
// Ancestors looked at for the app that started a process; deeper chains are loops or noise.
constexpr int kMaxAncestors = 64;
// Project manifests are small; anything larger is not one.
constexpr qint64 kManifestCap = 1024 * 1024;
constexpr qint64 kIconCap = 8 * 1024 * 1024;
// The side of the image drawn from a scalable icon for the screen.
constexpr int kScreenSide = 256;
// A bitmap larger than this cannot be made.
constexpr int kMaxSide = 4096;
// How long an app without an icon is not looked for again: the search walks icon folders, and
// views ask on every row they build. An app installed meanwhile shows its icon after this.
constexpr std::chrono::seconds kMissLifetime{120};

// The caches are used on the main thread only.
std::unordered_map<QString, std::optional<Ref>>& refs() {
    static std::unordered_map<QString, std::optional<Ref>> cache;
    return cache;
}
std::unordered_map<QString, QImage>& images() {
    static std::unordered_map<QString, QImage> cache;
    return cache;
}
std::unordered_map<int32_t, Identity>& identities() {
    static std::unordered_map<int32_t, Identity> cache;
    return cache;
}
// Apps whose icon was not found, with when it was last looked for.
std::unordered_map<QString, std::chrono::steady_clock::time_point>& misses() {
    static std::unordered_map<QString, std::chrono::steady_clock::time_point> cache;
    return cache;
}
std::function<std::chrono::steady_clock::time_point()>& clock() {
    static std::function<std::chrono::steady_clock::time_point()> now;
    return now;
}
std::chrono::steady_clock::time_point now() {
    return clock() ? clock()() : std::chrono::steady_clock::now();
}

std::optional<QString> nonEmpty(const QString& s) {
    if (s.isEmpty()) return std::nullopt;
    return s;
}

bool hasIcon(const std::optional<platform::AppBundle>& bundle) {
    return bundle && (bundle->info.contains(QStringLiteral("CFBundleIconFile")) ||
                      bundle->info.contains(QStringLiteral("CFBundleIconName")));
}

// The first of the bundle's display names that exists, when it is text.
std::optional<QString> bundleName(const platform::AppBundle& bundle) {
    const QString display = QStringLiteral("CFBundleDisplayName");
    const QString name = QStringLiteral("CFBundleName");
    std::optional<QVariant> value;
    if (bundle.localizedInfo.contains(display))
        value = bundle.localizedInfo.value(display);
    else if (bundle.info.contains(display))
        value = bundle.info.value(display);
    else if (bundle.info.contains(name))
        value = bundle.info.value(name);
    if (!value || value->typeId() != QMetaType::QString) return std::nullopt;
    return value->toString();
}

// An installed app with an icon whose own program the process runs.
std::optional<platform::DesktopApp> appOf(const QString& executable) {
    if (executable.isEmpty()) return std::nullopt;
    auto app = platform::DesktopApps::current().appForExecutable(executable);
    if (!app || !app->hasIcon) return std::nullopt;
    return app;
}

// A process's parent and program: from the newest pass when it holds the process, so that the
// snapshot, made on the UI thread, reads nothing of the system for the processes the sampler
// has seen; read now for a younger one.
struct Lineage {
    std::optional<int32_t> parent;
    QString path;
};

Lineage lineageOf(int32_t pid, const platform::ProcessPass* pass) {
    if (pass)
        if (const platform::ProcessReading* r = pass->find(pid); r && r->ppid)
            return {r->ppid, r->path.value_or(QString())};
    return {ProcInfo::parent(pid), ProcInfo::executablePath(pid).value_or(QString())};
}

// The app responsible for a process that is not part of one: the nearest ancestor that runs
// an app's own program (a terminal, an editor).
std::optional<platform::DesktopApp> responsibleApp(int32_t pid, std::optional<int32_t> parent,
                                                   const platform::ProcessPass* pass) {
    int32_t current = pid;
    for (int hop = 0; hop < kMaxAncestors; ++hop) {
        if (!parent || *parent <= 1 || *parent == current) return std::nullopt;
        current = *parent;
        const Lineage up = lineageOf(current, pass);
        if (auto app = appOf(up.path)) return app;
        parent = up.parent;
    }
    return std::nullopt;
}

std::optional<Ref> resolve(int32_t pid) {
    const std::shared_ptr<const platform::ProcessPass> pass =
        platform::ProcessTable::current().latest();
    const Lineage self = lineageOf(pid, pass.get());
    const QString& path = self.path;
    const qsizetype bundleEnd = path.indexOf(QStringLiteral(".app/"));
    if (bundleEnd >= 0) {
        const auto bundle =
            platform::DesktopApps::current().bundle(path.left(bundleEnd) + QStringLiteral(".app"));
        if (hasIcon(bundle) && bundle->identifier)
            return Ref{*bundle->identifier, false, bundleName(*bundle)};
    }
    // An installed app's own program is part of that app, as a bundle's executable is.
    if (auto app = appOf(path)) return Ref{app->id, false, nonEmpty(app->name)};
    if (auto app = responsibleApp(pid, self.parent, pass.get())) {
        if (path.contains(QStringLiteral(".xpc/")) || path.contains(QStringLiteral(".appex/")))
            return Ref{app->id, false, nonEmpty(app->name)};
        return Ref{app->id, true, std::nullopt};
    }
    return std::nullopt;
}

// The non-empty lines of a text file. A line ending of "\r\n" counts as a line ending: files
// saved on another system must not carry a stray carriage return into a name.
std::optional<QStringList> lines(const QString& path) {
    const std::optional<QString> text = SmallFile::text(path, kManifestCap);
    if (!text) return std::nullopt;
    QStringList out;
    for (QString line : text->split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.isEmpty()) out << line;
    }
    return out;
}

std::optional<QString> jsonName(const QString& path) {
    const std::optional<QByteArray> bytes = SmallFile::bytes(path, kManifestCap);
    if (!bytes) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) return std::nullopt;
    const QJsonValue name = doc.object().value(QStringLiteral("name"));
    if (!name.isString() || name.toString().isEmpty()) return std::nullopt;
    return name.toString();
}

std::optional<QString> tomlName(const QString& path, const std::set<QString>& tables) {
    const std::optional<QStringList> all = lines(path);
    if (!all) return std::nullopt;
    bool inside = false;
    for (const QString& raw : *all) {
        const QStringView line = Blanks::trimmed(raw);
        if (line.startsWith(u'[')) {
            qsizetype b = 0, e = line.size();
            auto strip = [](QChar c) { return c == u'[' || c == u']' || c == u' '; };
            while (b < e && strip(line[b]))
                ++b;
            while (e > b && strip(line[e - 1]))
                --e;
            inside = tables.count(line.mid(b, e - b).toString()) > 0;
            continue;
        }
        if (!inside || !line.startsWith(u"name")) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || Blanks::trimmed(line.left(eq)) != u"name") continue;
        const QStringView value = Blanks::trimmed(line.mid(eq + 1));
        if (value.isEmpty() || (value[0] != u'"' && value[0] != u'\'')) continue;
        const QStringView rest = value.mid(1);
        const qsizetype close = rest.indexOf(value[0]);
        const QStringView name = close < 0 ? rest : rest.left(close);
        if (!name.isEmpty()) return name.toString();
    }
    return std::nullopt;
}

std::optional<QString> goModule(const QString& path) {
    const std::optional<QStringList> all = lines(path);
    if (!all) return std::nullopt;
    static const QRegularExpression majorVersion(QStringLiteral("^v[0-9]*$"));
    for (const QString& line : *all) {
        if (!line.startsWith(QStringLiteral("module "))) continue;
        QStringList pieces =
            Blanks::trimmed(QStringView(line).mid(7)).toString().split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() >= 2 && majorVersion.match(pieces.last()).hasMatch()) pieces.removeLast();
        if (pieces.isEmpty()) return std::nullopt;
        return pieces.last();
    }
    return std::nullopt;
}

// The package of the project around a folder, looked for from the folder up to (not
// including) the home folder; nothing outside the home folder is ever read.
std::optional<QString> packageName(const QString& near) {
    const QString home = Paths::home();
    if (home.isEmpty() || home == u"/") return std::nullopt;
    const QString inside = home + u'/';
    // Written-out ".." pieces must not lead the walk out of the home folder.
    QString current = QDir::cleanPath(near);
    while (current.startsWith(inside)) {
        if (auto n = jsonName(current + QStringLiteral("/package.json"))) return n;
        if (auto n = tomlName(current + QStringLiteral("/Cargo.toml"), {QStringLiteral("package")}))
            return n;
        if (auto n = tomlName(current + QStringLiteral("/pyproject.toml"),
                              {QStringLiteral("project"), QStringLiteral("tool.poetry")}))
            return n;
        if (auto n = goModule(current + QStringLiteral("/go.mod"))) return n;
        current.truncate(current.lastIndexOf(u'/'));
    }
    return std::nullopt;
}

// The icon in a file: a raster image as it is, a scalable one drawn at `side` pixels.
QImage loadIcon(const QString& file, int side) {
    const std::optional<QByteArray> bytes = SmallFile::bytes(file, kIconCap);
    if (!bytes) return {};
    if (file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(*bytes);
        if (!renderer.isValid()) return {};
        QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) return {};
        out.fill(Qt::transparent);
        QPainter painter(&out);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        return out;
    }
    QImage image = QImage::fromData(*bytes);
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::optional<Ref> ref(const QString& title, const std::vector<int32_t>& pids) {
    auto& cache = refs();
    if (auto it = cache.find(title); it != cache.end()) return it->second;
    std::optional<Ref> answer;
    for (size_t i = 0; i < pids.size() && i < kMaxPids && !answer; ++i)
        answer = resolve(pids[i]);
    cache.emplace(title, answer);
    return answer;
}

std::optional<QString> origin(int32_t pid) {
    if (pid < 1) return std::nullopt;
    return originOf(ProcInfo::executablePath(pid));
}

std::optional<QString> originOf(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    if (path->contains(QStringLiteral("/CoreSimulator/"))) return QStringLiteral("simulator");
    if (Paths::isSystem(*path, Paths::SystemScope::stockTools)) return QStringLiteral("system");
    return QStringLiteral("user");
}

std::optional<QString> folder(int32_t pid) {
    if (pid < 1) return std::nullopt;
    return folderOf(platform::ProcessTable::current().workingFolder(pid));
}

std::optional<QString> folderOf(const std::optional<QString>& cwd) {
    if (!cwd) return std::nullopt;
    const QString home = Paths::home();
    if (cwd->isEmpty() || *cwd == u"/" || *cwd == home) return std::nullopt;
    if (cwd->startsWith(home + u'/')) return u'~' + cwd->mid(home.size());
    return cwd;
}

Identity identity(int32_t pid, const QString& folder) {
    auto& cache = identities();
    if (auto it = cache.find(pid); it != cache.end()) return it->second;
    QString command;
    if (pid > 0) {
        // Asked on the UI thread: only what the shared pass over the table already read.
        const auto lines = Shell::knownCommands({pid});
        if (auto it = lines.find(pid); it != lines.end()) command = it->second;
    }
    QString tool = WorktreeProcesses::classify(command);
    if (tool.isEmpty())
        tool = WorktreeProcesses::classify(ProcInfo::executablePath(pid).value_or(QString()));
    if (tool.isEmpty()) tool = QStringLiteral("Node");
    const Identity answer{tool, packageName(folder)};
    cache[pid] = answer;
    if (cache.size() > kIdentityLimit) cache.clear();
    return answer;
}

std::optional<QImage> image(const QString& bundleID) {
    auto& cache = images();
    if (auto it = cache.find(bundleID); it != cache.end()) return it->second;
    auto& missed = misses();
    const auto at = now();
    if (auto it = missed.find(bundleID); it != missed.end()) {
        if (at - it->second < kMissLifetime) return std::nullopt;
        missed.erase(it);
    }
    const std::optional<QString> file = platform::DesktopApps::current().iconFile(bundleID);
    QImage icon = file ? loadIcon(*file, kScreenSide) : QImage();
    if (icon.isNull()) {
        // Many short-lived processes come and go; keep the list from growing without end.
        if (missed.size() >= kIdentityLimit) missed.clear();
        missed.emplace(bundleID, at);
        return std::nullopt;
    }
    cache.emplace(bundleID, icon);
    return icon;
}

std::optional<QByteArray> png(const QString& bundleID, int pixels) {
    if (pixels < 1 || pixels > kMaxSide) return std::nullopt;
    const std::optional<QString> file = platform::DesktopApps::current().iconFile(bundleID);
    if (!file) return std::nullopt;
    const QImage icon = loadIcon(*file, pixels);
    if (icon.isNull()) return std::nullopt;

    QImage bitmap(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::nullopt;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, pixels, pixels), icon);
    painter.end();

    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "PNG")) return std::nullopt;
    return out;
}

void forgetAll() {
    refs().clear();
    images().clear();
    identities().clear();
    misses().clear();
}

void setClock(std::function<std::chrono::steady_clock::time_point()> now) {
    clock() = std::move(now);
}

} // namespace AppIcons
