#include "machine/AppParts.h"

#include "platform/PlatformFacts.h"
#include "platform/SelfTestOutput.h"
#include "process/Shell.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace AppParts {
namespace {

constexpr size_t kCacheLimit = 2000;

// The kind of each helper process whose command line was read, by pid, with the table's stamp
// of its program: a pid that runs another program since (a reused pid, an exec) is read
// again. A kind is one short word, so the cache stays small however long the command lines
// are. Only the main thread reads and writes it.
struct KnownKind {
    uint64_t stamp = 0;
    QString kind;
};
std::unordered_map<int32_t, KnownKind>& kinds() {
    static std::unordered_map<int32_t, KnownKind> cache;
    return cache;
}

QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A helper by its executable: a helper bundle's file, a web-content service, or anything in
// a services or helpers folder.
bool isHelper(const QString& path) {
    const QString file = fileName(path);
    return file.contains(u"Helper") || file.contains(u"Web Content") ||
           file.contains(u"WebContent") || path.contains(u"/XPCServices/") ||
           path.contains(u"/Helpers/");
}

// This platform's helpers run the app's own executable with a helper argument.
bool hasHelperArgument(const QString& command) {
    return command.contains(QLatin1String(PlatformFacts::helperArgument));
}

} // namespace

QString kind(const QString& path, const QString& command) {
    const QString file = fileName(path);
    if (command.contains(u"--extension-process")) return QStringLiteral("extensions");
    if (command.contains(u"--type=renderer")) return QStringLiteral("pages");
    if (file.contains(u"Renderer") || file.contains(u"WebContent") || file.contains(u"Web Content"))
        return QStringLiteral("pages");
    if (command.contains(u"--type=gpu-process")) return QStringLiteral("graphics");
    if (file.contains(u"GPU")) return QStringLiteral("graphics");
    if (command.contains(u"network.mojom")) return QStringLiteral("network");
    if (file.contains(u"Network")) return QStringLiteral("network");
    if (command.contains(u"audio.mojom")) return QStringLiteral("audio");
    if (file.contains(u"Audio")) return QStringLiteral("audio");
    if (isHelper(path) || hasHelperArgument(command)) return QStringLiteral("helpers");
    return QStringLiteral("app");
}

std::optional<std::vector<AppPart>> of(const std::vector<int32_t>& pids,
                                       const std::map<int32_t, ProcRecord>& records) {
    if (pids.size() < 2) return std::nullopt;
    auto& cache = kinds();

    // Helpers here run the app's own executable again, so an executable that two processes of
    // the workload share marks helpers as surely as a helper's own file name does.
    std::unordered_map<QString, int> runs;
    std::unordered_set<int32_t> counted;
    for (int32_t pid : pids)
        if (auto it = records.find(pid); it != records.end() && counted.insert(pid).second)
            ++runs[it->second.path];

    const auto knownKind = [&cache](const ProcRecord& r) -> const QString* {
        const auto it = cache.find(r.pid);
        return it != cache.end() && it->second.stamp == r.programStamp ? &it->second.kind : nullptr;
    };
    std::vector<int32_t> missing;
    std::unordered_set<int32_t> asked;
    for (int32_t pid : pids) {
        auto it = records.find(pid);
        if (it == records.end()) continue;
        const QString& path = it->second.path;
        const bool helper = isHelper(path) || (!path.isEmpty() && runs[path] > 1);
        if (helper && !knownKind(it->second) && asked.insert(pid).second) missing.push_back(pid);
    }
    if (!missing.empty()) {
        // Asked on the UI thread: only what the shared pass over the table already read.
        for (const auto& [pid, line] : Shell::knownCommands(missing)) {
            const auto it = records.find(pid);
            if (it == records.end()) continue;
            cache.insert_or_assign(pid,
                                   KnownKind{it->second.programStamp, kind(it->second.path, line)});
        }
    }

    if (cache.size() > kCacheLimit) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (records.count(it->first))
                ++it;
            else
                it = cache.erase(it);
        }
    }

    struct Sum {
        double cpu = 0;
        uint64_t bytes = 0;
        int64_t count = 0;
    };
    std::vector<std::pair<QString, Sum>> sums; // in the order the kinds are met
    for (int32_t pid : pids) {
        auto it = records.find(pid);
        if (it == records.end()) continue;
        const ProcRecord& r = it->second;
        const QString* known = knownKind(r);
        const QString k = known ? *known : kind(r.path, QString());
        auto s =
            std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == k; });
        if (s == sums.end()) s = sums.insert(sums.end(), {k, Sum{}});
        s->second.cpu += r.cpu;
        s->second.bytes += r.footprint;
        s->second.count += 1;
    }
    if (sums.size() < 2) return std::nullopt;

    std::vector<AppPart> parts;
    for (const auto& [k, s] : sums) {
        AppPart p;
        p.k = k;
        p.cpu = std::llround(s.cpu);
        p.gb = std::round(double(s.bytes) / double(1ull << 30) * 10.0) / 10.0;
        p.n = s.count;
        if (p.cpu > 0 || p.gb >= 0.1) parts.push_back(std::move(p));
    }
    std::stable_sort(parts.begin(), parts.end(), [](const AppPart& a, const AppPart& b) {
        return a.cpu != b.cpu ? a.cpu > b.cpu : a.gb > b.gb;
    });
    return parts;
}

bool selfTest() {
    const QString helpers = QStringLiteral("/Applications/Google Chrome.app/Contents/Frameworks/"
                                           "Google Chrome Framework.framework/Versions/1/Helpers");
    struct Case {
        QString path, command, expected;
    };
    const std::vector<Case> cases{
        {helpers + "/Google Chrome Helper (Renderer).app/Contents/MacOS/Google Chrome Helper "
                   "(Renderer)",
         "--type=renderer", "pages"},
        {helpers + "/Google Chrome Helper (Renderer).app/Contents/MacOS/Google Chrome Helper "
                   "(Renderer)",
         "--type=renderer --extension-process", "extensions"},
        {helpers + "/Google Chrome Helper (GPU).app/Contents/MacOS/Google Chrome Helper (GPU)",
         "--type=gpu-process", "graphics"},
        {helpers + "/Google Chrome Helper.app/Contents/MacOS/Google Chrome Helper",
         "--type=utility --utility-sub-type=network.mojom.NetworkService", "network"},
        {"/Applications/Slack.app/Contents/Frameworks/Slack Helper (Renderer).app/Contents/MacOS/"
         "Slack Helper (Renderer)",
         "", "pages"},
        {"/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
         "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent",
         "", "pages"},
        {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "", "app"},
    };
    bool all = true;
    for (const Case& c : cases) {
        const QString found = kind(c.path, c.command);
        if (found == c.expected) continue;
        all = false;
        SelfTestOutput::report(QStringLiteral("app part"),
                               fileName(c.path) + u' ' + c.command + QStringLiteral(" → ") + found +
                                   QStringLiteral(", want ") + c.expected,
                               false);
    }
    if (all)
        SelfTestOutput::report(QString(),
                               QStringLiteral("app parts (%1)").arg(qsizetype(cases.size())), true);
    return all;
}

void forgetKinds() {
    kinds().clear();
}
size_t cachedKinds() {
    return kinds().size();
}

} // namespace AppParts
