// The registry of platform facilities: the Linux backend unless a test installed a double.

#include "platform/CommandRunner.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/HostStatistics.h"
#include "platform/ProcessTable.h"
#include "platform/PowerSources.h"
#include "platform/Thermal.h"
#include "platform/DesktopApps.h"
#include "platform/linux/LinuxDesktopApps.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxEnvironment.h"
#include "platform/linux/LinuxHostStatistics.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxPowerSources.h"
#include "platform/linux/LinuxThermal.h"
#include "platform/Bundle.h"
#include "platform/Hardware.h"
#include "platform/Network.h"
#include "platform/ScreenLock.h"
#include "platform/Sensors.h"
#include "platform/linux/LinuxHardware.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxScreenLock.h"
#include "platform/linux/LinuxSensors.h"

#include "platform/FacilitySlot.h"

#include <atomic>

namespace platform {
namespace {

// One slot per facility. The first type is the interface that current() answers, and the second is
// the Linux backend it gives when no test object is installed.
FacilitySlot<ProcessTable, LinuxProcessTable> processTableSlot;
FacilitySlot<Environment, LinuxEnvironment> environmentSlot;
FacilitySlot<CommandRunner, LinuxCommandRunner> commandRunnerSlot;
FacilitySlot<PowerSources, LinuxPowerSources> powerSourcesSlot;
FacilitySlot<Thermal, LinuxThermal> thermalSlot;
FacilitySlot<HostStatistics, LinuxHostStatistics> hostStatisticsSlot;
FacilitySlot<DesktopApps, LinuxDesktopApps> desktopAppsSlot;
FacilitySlot<Sensors, LinuxSensors> sensorsSlot;
FacilitySlot<ScreenLock, LinuxScreenLock> screenLockSlot;
FacilitySlot<Network, LinuxNetwork> networkSlot;
FacilitySlot<Hardware, LinuxHardware> hardwareSlot;
// Defaults has no slot, only an atomic pointer. Null means the standard file-backed settings, and
// a non-null value is a test's object that standard() and installed() read with acquire loads.
std::atomic<Defaults*> installedDefaults{nullptr};

} // namespace

// Each current() and install() pair only forwards to its slot, so every facility follows the same
// rules for installing and restoring.
ProcessTable& ProcessTable::current() { return processTableSlot.get(); }
void ProcessTable::install(ProcessTable* t) { processTableSlot.install(t); }

Environment& Environment::current() { return environmentSlot.get(); }
void Environment::install(Environment* e) { environmentSlot.install(e); }

CommandRunner& CommandRunner::current() { return commandRunnerSlot.get(); }
void CommandRunner::install(CommandRunner* r) { commandRunnerSlot.install(r); }

PowerSources& PowerSources::current() { return powerSourcesSlot.get(); }
void PowerSources::install(PowerSources* s) { powerSourcesSlot.install(s); }

Thermal& Thermal::current() { return thermalSlot.get(); }
void Thermal::install(Thermal* t) { thermalSlot.install(t); }

HostStatistics& HostStatistics::current() { return hostStatisticsSlot.get(); }
void HostStatistics::install(HostStatistics* s) { hostStatisticsSlot.install(s); }

DesktopApps& DesktopApps::current() { return desktopAppsSlot.get(); }
void DesktopApps::install(DesktopApps* a) { desktopAppsSlot.install(a); }
Sensors& Sensors::current() { return sensorsSlot.get(); }
void Sensors::install(Sensors* s) { sensorsSlot.install(s); }

ScreenLock& ScreenLock::current() { return screenLockSlot.get(); }
void ScreenLock::install(ScreenLock* l) { screenLockSlot.install(l); }

Network& Network::current() { return networkSlot.get(); }
void Network::install(Network* n) { networkSlot.install(n); }

Hardware& Hardware::current() { return hardwareSlot.get(); }
void Hardware::install(Hardware* h) { hardwareSlot.install(h); }

// An installed object wins on every call. Otherwise one JSON-file-backed object serves for the
// rest of the process. It is made on the first such call, as a function-local static whose
// initialisation the language makes thread-safe, at the path for the bundle identifier's domain.
// Once made, it is kept after a later install.
Defaults& Defaults::standard() {
    if (Defaults* d = installedDefaults.load(std::memory_order_acquire)) return *d;
    static JsonFileDefaults real(JsonFileDefaults::pathForDomain(Bundle::identifier()));
    return real;
}
// The pointer is stored raw and never deleted, so the caller keeps ownership and the object must
// outlive its use. Storing nullptr makes standard() answer the real settings again.
void Defaults::install(Defaults* d) { installedDefaults.store(d); }
// Answers the test's object or nullptr, never the real settings, so callers can tell whether a
// double is in place.
Defaults* Defaults::installed() { return installedDefaults.load(std::memory_order_acquire); }

} // namespace platform
