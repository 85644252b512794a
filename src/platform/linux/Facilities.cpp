// Every platform facility's backend is chosen here, and only here: each `current()` answers
// the Linux backend named below unless a test installed a double, and `install(nullptr)` brings
// the real one back. The interfaces (platform/X.h) include nothing of this folder, so a
// facility's user never sees which backend it gets; to find or change that choice, read this
// file. Each real backend is made on first use and lives until the program ends.

#include "platform/ActivationPolicy.h"
#include "platform/Appearance.h"
#include "platform/BrowserTabSource.h"
#include "platform/Bundle.h"
#include "platform/CloudService.h"
#include "platform/CommandLines.h"
#include "platform/CommandRunner.h"
#include "platform/Defaults.h"
#include "platform/DesktopApps.h"
#include "platform/Environment.h"
#include "platform/FileManager.h"
#include "platform/Hardware.h"
#include "platform/HostName.h"
#include "platform/HostStatistics.h"
#include "platform/LanguageModel.h"
#include "platform/ListeningSockets.h"
#include "platform/LocalNotifications.h"
#include "platform/LoginItem.h"
#include "platform/Network.h"
#include "platform/PowerControl.h"
#include "platform/PowerSources.h"
#include "platform/ProcessListing.h"
#include "platform/ProcessTable.h"
#include "platform/ScreenLock.h"
#include "platform/Sensors.h"
#include "platform/SleepHolders.h"
#include "platform/SoftwareUpdate.h"
#include "platform/Thermal.h"
#include "platform/Workspace.h"

#include "platform/linux/LinuxActivationPolicy.h"
#include "platform/linux/LinuxAppearance.h"
#include "platform/linux/LinuxBrowserTabSource.h"
#include "platform/linux/LinuxCommandLines.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxDesktopApps.h"
#include "platform/linux/LinuxEnvironment.h"
#include "platform/linux/LinuxFileManager.h"
#include "platform/linux/LinuxHardware.h"
#include "platform/linux/LinuxHostName.h"
#include "platform/linux/LinuxHostStatistics.h"
#include "platform/linux/LinuxLanguageModel.h"
#include "platform/linux/LinuxListeningSockets.h"
#include "platform/linux/LinuxLocalNotifications.h"
#include "platform/linux/LinuxLoginItem.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxPowerControl.h"
#include "platform/linux/LinuxPowerSources.h"
#include "platform/linux/LinuxProcessListing.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxScreenLock.h"
#include "platform/linux/LinuxSensors.h"
#include "platform/linux/LinuxSleepHolders.h"
#include "platform/linux/LinuxSoftwareUpdate.h"
#include "platform/linux/LinuxThermal.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/SQLiteCloudService.h"

#include "platform/FacilitySlot.h"

#include <atomic>

namespace platform {
namespace {

// Each slot pairs an interface with the Linux class that backs it; because the slots sit in an
// unnamed namespace, no other file can reach them, and the current() and install() pairs below are
// the only way in.
FacilitySlot<ActivationPolicy, LinuxActivationPolicy> activationPolicySlot;
// Made with no address, LinuxAppearance talks to the user's session bus.
FacilitySlot<Appearance, LinuxAppearance> appearanceSlot;
// This backend reports every browser as not running and fails every run, so tab reading yields
// nothing unless a test installs a double.
FacilitySlot<BrowserTabSource, LinuxBrowserTabSource> browserTabSourceSlot;
// The private cloud database is a local SQLite store on this machine.
FacilitySlot<CloudService, SQLiteCloudService> cloudServiceSlot;
// LinuxCommandLines reads through ProcessTable::current(), so a process table double installed
// below also feeds this real backend.
FacilitySlot<CommandLines, LinuxCommandLines> commandLinesSlot;
// The real runner is never replaced once made, so after its endAll() has run it refuses every
// further command until the program ends.
FacilitySlot<CommandRunner, LinuxCommandRunner> commandRunnerSlot;
FacilitySlot<DesktopApps, LinuxDesktopApps> desktopAppsSlot;
FacilitySlot<Environment, LinuxEnvironment> environmentSlot;
FacilitySlot<FileManager, LinuxFileManager> fileManagerSlot;
FacilitySlot<Hardware, LinuxHardware> hardwareSlot;
FacilitySlot<HostName, LinuxHostName> hostNameSlot;
FacilitySlot<HostStatistics, LinuxHostStatistics> hostStatisticsSlot;
FacilitySlot<LanguageModel, LinuxLanguageModel> languageModelSlot;
FacilitySlot<ListeningSockets, LinuxListeningSockets> listeningSocketsSlot;
FacilitySlot<LocalNotifications, LinuxLocalNotifications> localNotificationsSlot;
FacilitySlot<LoginItem, LinuxLoginItem> loginItemSlot;
FacilitySlot<Network, LinuxNetwork> networkSlot;
FacilitySlot<PowerControl, LinuxPowerControl> powerControlSlot;
FacilitySlot<PowerSources, LinuxPowerSources> powerSourcesSlot;
FacilitySlot<ProcessListing, LinuxProcessListing> processListingSlot;
// Shared: LinuxCommandLines takes its newest pass and its per-process reads from whatever this
// slot answers.
FacilitySlot<ProcessTable, LinuxProcessTable> processTableSlot;
FacilitySlot<ScreenLock, LinuxScreenLock> screenLockSlot;
FacilitySlot<Sensors, LinuxSensors> sensorsSlot;
FacilitySlot<SleepHolders, LinuxSleepHolders> sleepHoldersSlot;
FacilitySlot<SoftwareUpdate, LinuxSoftwareUpdate> softwareUpdateSlot;
FacilitySlot<Thermal, LinuxThermal> thermalSlot;
FacilitySlot<Workspace, LinuxWorkspace> workspaceSlot;
// Holds only a pointer: null means the real store, and nothing in this file deletes an installed
// one, so its installer owns it and keeps it alive while installed.
std::atomic<Defaults*> installedDefaults{nullptr};

} // namespace

// One facility a pair of lines, kept as a table.
// clang-format off
ActivationPolicy& ActivationPolicy::current() { return activationPolicySlot.get(); }
// LinuxActivationPolicy only remembers the policy, starting as accessory, so a double is needed
// just to observe calls.
void ActivationPolicy::install(ActivationPolicy* p) { activationPolicySlot.install(p); }

// The Linux backend never blocks here: the first ask from the main thread subscribes and starts an
// asynchronous read, and until the answer comes prefersDark is empty.
Appearance& Appearance::current() { return appearanceSlot.get(); }
void Appearance::install(Appearance* a) { appearanceSlot.install(a); }

BrowserTabSource& BrowserTabSource::current() { return browserTabSourceSlot.get(); }
void BrowserTabSource::install(BrowserTabSource* s) { browserTabSourceSlot.install(s); }

CloudService& CloudService::current() { return cloudServiceSlot.get(); }
void CloudService::install(CloudService* s) { cloudServiceSlot.install(s); }

// of() may fall back to reading each process by itself, while known() answers only from the shared
// pass, so a test double can tell the two apart.
CommandLines& CommandLines::current() { return commandLinesSlot.get(); }
void CommandLines::install(CommandLines* l) { commandLinesSlot.install(l); }

// A double installed here also escapes the endAll() refusal of the real runner.
CommandRunner& CommandRunner::current() { return commandRunnerSlot.get(); }
void CommandRunner::install(CommandRunner* r) { commandRunnerSlot.install(r); }

DesktopApps& DesktopApps::current() { return desktopAppsSlot.get(); }
void DesktopApps::install(DesktopApps* a) { desktopAppsSlot.install(a); }

Environment& Environment::current() { return environmentSlot.get(); }
void Environment::install(Environment* e) { environmentSlot.install(e); }

FileManager& FileManager::current() { return fileManagerSlot.get(); }
void FileManager::install(FileManager* m) { fileManagerSlot.install(m); }

Hardware& Hardware::current() { return hardwareSlot.get(); }
void Hardware::install(Hardware* h) { hardwareSlot.install(h); }

HostName& HostName::current() { return hostNameSlot.get(); }
void HostName::install(HostName* n) { hostNameSlot.install(n); }

HostStatistics& HostStatistics::current() { return hostStatisticsSlot.get(); }
void HostStatistics::install(HostStatistics* s) { hostStatisticsSlot.install(s); }

LanguageModel& LanguageModel::current() { return languageModelSlot.get(); }
void LanguageModel::install(LanguageModel* m) { languageModelSlot.install(m); }

ListeningSockets& ListeningSockets::current() { return listeningSocketsSlot.get(); }
void ListeningSockets::install(ListeningSockets* s) { listeningSocketsSlot.install(s); }

LocalNotifications& LocalNotifications::current() { return localNotificationsSlot.get(); }
void LocalNotifications::install(LocalNotifications* n) { localNotificationsSlot.install(n); }

LoginItem& LoginItem::current() { return loginItemSlot.get(); }
void LoginItem::install(LoginItem* i) { loginItemSlot.install(i); }

Network& Network::current() { return networkSlot.get(); }
void Network::install(Network* n) { networkSlot.install(n); }

PowerControl& PowerControl::current() { return powerControlSlot.get(); }
void PowerControl::install(PowerControl* p) { powerControlSlot.install(p); }

PowerSources& PowerSources::current() { return powerSourcesSlot.get(); }
void PowerSources::install(PowerSources* s) { powerSourcesSlot.install(s); }

ProcessListing& ProcessListing::current() { return processListingSlot.get(); }
void ProcessListing::install(ProcessListing* l) { processListingSlot.install(l); }

ProcessTable& ProcessTable::current() { return processTableSlot.get(); }
void ProcessTable::install(ProcessTable* t) { processTableSlot.install(t); }

ScreenLock& ScreenLock::current() { return screenLockSlot.get(); }
void ScreenLock::install(ScreenLock* l) { screenLockSlot.install(l); }

Sensors& Sensors::current() { return sensorsSlot.get(); }
void Sensors::install(Sensors* s) { sensorsSlot.install(s); }

SleepHolders& SleepHolders::current() { return sleepHoldersSlot.get(); }
void SleepHolders::install(SleepHolders* h) { sleepHoldersSlot.install(h); }

SoftwareUpdate& SoftwareUpdate::current() { return softwareUpdateSlot.get(); }
void SoftwareUpdate::install(SoftwareUpdate* u) { softwareUpdateSlot.install(u); }

Thermal& Thermal::current() { return thermalSlot.get(); }
void Thermal::install(Thermal* t) { thermalSlot.install(t); }

Workspace& Workspace::current() { return workspaceSlot.get(); }
void Workspace::install(Workspace* w) { workspaceSlot.install(w); }
// clang-format on

// The defaults store is made with an argument (the file of the app's own domain), so it keeps
// a slot of its own; `installed()` tells a caller that installs a store which one to put back.
Defaults& Defaults::standard() {
    // An installed store wins; the acquire load pairs with the store in install(), so whatever the
    // installer set up before installing is seen here.
    if (Defaults* d = installedDefaults.load(std::memory_order_acquire)) return *d;
    // Built once, by the first call that finds nothing installed, from the path for the bundle's
    // identifier; the language guards this initialization, so two first callers still make one
    // store, and it answers again whenever the slot returns to null.
    static JsonFileDefaults real(JsonFileDefaults::pathForDomain(Bundle::identifier()));
    return real;
}
void Defaults::install(Defaults* d) {
    // A sequentially consistent store, at least as strong as the acquire loads in standard() and
    // installed() need; installing null brings back the real store.
    installedDefaults.store(d);
}
Defaults* Defaults::installed() {
    // A test that installs B over an installed A gets A here and puts A back afterwards; getting
    // null and putting back null returns standard() to the real store.
    return installedDefaults.load(std::memory_order_acquire);
}

} // namespace platform
