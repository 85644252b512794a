#include "machine/HardwareInfo.h"

#include "platform/OffMainThread.h"
#include "platform/Runtime.h"

#include <cmath>
#include <mutex>
#include <QCoreApplication>

namespace HardwareInfo {
namespace {

std::mutex mutex; // guards both below
std::optional<HardwareDesc> stored;
bool loadStarted = false;
// Tells a load that was under way during `reset()` that its result is no longer wanted.
int generation = 0;

constexpr double kGB = 1024.0 * 1024.0 * 1024.0;

} // namespace

std::optional<HardwareDesc> describe(const platform::Hardware::Report& r) {
    HardwareDesc d;
    d.name = r.productFamily ? r.productFamily : r.productName;
    if (r.productName && r.productName != d.name)
        d.model = r.productName;
    else if (r.productVersion && r.productVersion != d.name)
        d.model = r.productVersion;
    else
        d.model = r.boardModel;
    d.chip = r.processor;
    if (r.memoryBytes && *r.memoryBytes > 0) {
        // The kernel's count falls a little short of what is installed; a hair of slack keeps
        // an exact 16 GiB at 16.
        const double gb = std::ceil(double(*r.memoryBytes) / kGB - 1e-6);
        d.memory = QString::number(qint64(gb)) + QStringLiteral(" GB");
    }
    if (r.physicalCores && *r.physicalCores > 0) d.cores = r.physicalCores;
    if (r.osName) {
        QString os = *r.osName;
        if (r.osVersion) os += QLatin1Char(' ') + *r.osVersion;
        os += QStringLiteral(" (") + r.kernelRelease.value_or(QString()) + QLatin1Char(')');
        d.os = os;
    }
    if (d == HardwareDesc{}) return std::nullopt;
    return d;
}

void load() {
    if (Runtime::inert) return;
    int mine;
    {
        std::lock_guard lock(mutex);
        if (loadStarted) return;
        loadStarted = true;
        mine = generation;
    }
    // Stored on the main thread, where the snapshot is built.
    OffMainThread::run(
        QCoreApplication::instance(), OffMainThread::utility,
        [] { return describe(platform::Hardware::current().report()); },
        [mine](QCoreApplication*, const std::optional<HardwareDesc>& desc) {
            if (!desc) return;
            std::lock_guard lock(mutex);
            if (mine == generation) stored = desc;
        });
}

std::optional<HardwareDesc> current() {
    std::lock_guard lock(mutex);
    return stored;
}

void reset() {
    std::lock_guard lock(mutex);
    stored.reset();
    loadStarted = false;
    ++generation;
}

} // namespace HardwareInfo
