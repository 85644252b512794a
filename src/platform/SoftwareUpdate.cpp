#include "platform/SoftwareUpdate.h"

#include "platform/linux/LinuxSoftwareUpdate.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<SoftwareUpdate*> installedUpdate{nullptr};
} // namespace

QString SoftwareUpdate::errorDomain() {
    return QStringLiteral("app.tolvenor.SoftwareUpdate");
}

SoftwareUpdate& SoftwareUpdate::current() {
    if (SoftwareUpdate* u = installedUpdate.load(std::memory_order_acquire)) return *u;
    static LinuxSoftwareUpdate real;
    return real;
}

void SoftwareUpdate::install(SoftwareUpdate* update) {
    installedUpdate.store(update);
}

} // namespace platform
