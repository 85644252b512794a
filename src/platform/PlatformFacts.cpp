#include "platform/PlatformFacts.h"

#include "platform/Environment.h"
#include "platform/ProcessTable.h"

#include <algorithm>
#include <mutex>
#include <QSysInfo>
#include <sys/prctl.h>
#include <unistd.h>

namespace PlatformFacts {
namespace {

std::mutex overridesMutex;
QString simulatorToolOverride;
QString tailscaleOverride;
std::optional<QStringList> scratchOverride;

QString home() {
    QString h = platform::Environment::current().home();
    while (h.size() > 1 && h.endsWith(u'/'))
        h.chop(1);
    return h;
}

// `folder` followed by "/", for prefix tests; empty for an empty or relative folder.
QString asPrefix(QString folder) {
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!folder.startsWith(u'/')) return {};
    return folder == QStringLiteral("/") ? folder : folder + u'/';
}

bool under(const QString& path, const QString& prefix) {
    return !prefix.isEmpty() && path.startsWith(prefix);
}

QString cacheFolder() {
    const auto xdg = platform::Environment::current().value(QStringLiteral("XDG_CACHE_HOME"));
    // The variable counts only as an absolute path, as the base-directory rules say.
    if (xdg && xdg->startsWith(u'/')) return asPrefix(*xdg);
    return asPrefix(home() + QStringLiteral("/.cache"));
}

bool ownProcessIsSubreaper() {
    int flag = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &flag, 0, 0, 0) == 0 && flag != 0;
}

} // namespace

bool isScratchPath(const QString& path) {
    if (under(path, cacheFolder()) || under(path, asPrefix(home() + QStringLiteral("/.cache"))))
        return true;
    std::optional<QStringList> replaced;
    {
        std::lock_guard lock(overridesMutex);
        replaced = scratchOverride;
    }
    QStringList folders = replaced.value_or(QStringList());
    if (!replaced) {
        folders = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
        // Programs put their temporary files where TMPDIR says, when it says anything. Only
        // an absolute path counts, and never "/" itself (that would make every file scratch).
        const auto tmpdir = platform::Environment::current().value(QStringLiteral("TMPDIR"));
        if (tmpdir && asPrefix(*tmpdir).size() > 1) folders << *tmpdir;
    }
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return under(path, asPrefix(folder)); });
}

bool isProgramDataFolder(const QString& folder) {
    const QString h = home();
    for (const char* sub : {"/.cache", "/.local/share", "/.vscode-server"}) {
        const QString base = h + QLatin1StringView(sub);
        if (folder == base || folder.startsWith(base + u'/')) return true;
    }
    const QString cache = cacheFolder();
    return !cache.isEmpty() && (folder.startsWith(cache) || QString(folder + u'/') == cache);
}

bool isApplicationPayload(const QString& executable) {
    const QString h = home();
    for (const QString& cache : {asPrefix(h + QStringLiteral("/.cache")), cacheFolder()}) {
        // Browsers that Playwright downloaded live in the cache too, and one left running is
        // exactly the kind of leftover the person wants to see.
        if (under(executable, cache))
            return !executable.startsWith(cache + QStringLiteral("ms-playwright/"));
    }
    for (const char* sub : {"/.vscode-server/", "/.local/share/flatpak/"})
        if (executable.startsWith(h + QLatin1StringView(sub))) return true;
    for (const char* prefix : {"/tmp/.mount_", "/var/lib/flatpak/", "/snap/"})
        if (executable.startsWith(QLatin1StringView(prefix))) return true;
    return false;
}

QString withoutVersion(const QString& executable) {
    qsizetype end = executable.size();
    while (end > 0 && (executable[end - 1].isDigit() || executable[end - 1] == u'.'))
        --end;
    // Only letters may come before the version, and the version must start with a digit.
    if (end == executable.size() || end == 0 || !executable[end].isDigit()) return executable;
    for (qsizetype i = 0; i < end; ++i)
        if (!executable[i].isLetter()) return executable;
    return executable.left(end);
}

QString simulatorTool() {
    std::lock_guard lock(overridesMutex);
    return simulatorToolOverride.isEmpty() ? QString::fromLatin1(xcrun) : simulatorToolOverride;
}

QString tailscale() {
    std::lock_guard lock(overridesMutex);
    return tailscaleOverride.isEmpty() ? QStringLiteral("/usr/bin/tailscale") : tailscaleOverride;
}

QString systemName() {
    QString name = QSysInfo::productType();
    if (name.isEmpty() || name == QStringLiteral("unknown")) return QStringLiteral("Linux");
    name[0] = name[0].toUpper();
    return name;
}

void setSimulatorToolForTesting(const QString& path) {
    std::lock_guard lock(overridesMutex);
    simulatorToolOverride = path;
}

void setTailscaleForTesting(const QString& path) {
    std::lock_guard lock(overridesMutex);
    tailscaleOverride = path;
}

void setScratchFoldersForTesting(const std::optional<QStringList>& folders) {
    std::lock_guard lock(overridesMutex);
    scratchOverride = folders;
}

const QStringList& lanInterfacePrefixes() {
    static const QStringList prefixes = {QStringLiteral("en"), QStringLiteral("eth"),
                                         QStringLiteral("wl")};
    return prefixes;
}

bool isLauncher(int32_t pid) {
    if (pid == 1) return true;
    if (pid <= 0) return false;
    if (pid == static_cast<int32_t>(::getpid())) return ownProcessIsSubreaper();
    // Another process's subreaper flag cannot be read; the user's own service manager is the
    // one that takes in the orphans of a desktop session.
    const auto id = platform::ProcessTable::current().recentIdentity(pid);
    return id && id->uid == ::getuid() && id->shortName == QLatin1String(subreaper);
}

int32_t responsibleProcess(int32_t) {
    return 0;
}

} // namespace PlatformFacts
