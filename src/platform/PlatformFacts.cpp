#include "platform/PlatformFacts.h"

#include "platform/ProcessTable.h"

#include <mutex>
#include <QSysInfo>
#include <sys/prctl.h>
#include <unistd.h>

namespace PlatformFacts {
namespace {

std::mutex overridesMutex;
QString simulatorToolOverride;
QString tailscaleOverride;

bool ownProcessIsSubreaper() {
    int flag = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &flag, 0, 0, 0) == 0 && flag != 0;
}

} // namespace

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
