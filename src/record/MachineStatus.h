#pragma once
// The one status snapshot of this machine: whether it is held awake and why, its vitals and
// their recent histories, the apps that load it, the culprit behind a load, the day's energy
// use, the developer section and the state of the cloud link. The panel, the main window, the
// debug print-out, the gallery and the phone all read it, and its JSON form is a contract with
// the phone app: keys are the field names, an absent optional is left out (never null), and
// decoding is strict about the required keys.

#include "record/CPUUse.h"
#include "record/Reading.h"
#include "record/AgentKit.h"
#include "record/AppInfo.h"
#include "record/BrowserTabs.h"
#include "record/CauseInfo.h"
#include "record/FanInfo.h"
#include "record/HardwareDesc.h"
#include "record/TopSample.h"
#include "record/UsageDay.h"
#include "record/Wire.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>

struct MachineStatus {
    // Memory figures.
    struct RAM {
        // One heavy memory user other than this program.
        struct Proc {
            QString name{}; // the developer tool it was recognised as, or the process name
            double gb = 0;  // GiB, one decimal
            std::optional<QString> icon{}; // bundle identifier of the app whose icon stands for it
            std::optional<bool> cli{};     // only ever true: the app started it, not contains it
            std::optional<QString> origin{}; // "user", "system" or "simulator"
            std::optional<QString> dir{};    // short form, "~" for the home folder
            std::optional<QString> proc{};   // the process's own name; present exactly with tool
            std::optional<QString> tool{};
            std::optional<QString> pkg{};
            std::optional<QString> appName{};
            std::optional<QString> place{}; // checkout label, else the folder's last component

            static auto fields() {
                return std::tuple{
                    Wire::field("name", &Proc::name),     Wire::field("gb", &Proc::gb),
                    Wire::field("icon", &Proc::icon),     Wire::field("cli", &Proc::cli),
                    Wire::field("origin", &Proc::origin), Wire::field("dir", &Proc::dir),
                    Wire::field("proc", &Proc::proc),     Wire::field("tool", &Proc::tool),
                    Wire::field("pkg", &Proc::pkg),       Wire::field("appName", &Proc::appName),
                    Wire::field("place", &Proc::place)};
            }
            TOLVENOR_WIRE_RECORD(Proc)
        };

        double used = 0;         // GiB in use, one decimal
        double total = 0;        // installed, whole GiB
        qint64 pressure = 0;     // 1 normal, 2 warning, 4 critical
        std::vector<Proc> top{}; // heaviest first, at most 6

        static auto fields() {
            return std::tuple{Wire::field("used", &RAM::used), Wire::field("total", &RAM::total),
                              Wire::field("pressure", &RAM::pressure),
                              Wire::field("top", &RAM::top)};
        }
        TOLVENOR_WIRE_RECORD(RAM)
    };

    // Battery figures.
    struct Battery {
        qint64 percent = 0;
        bool onAC = false;
        bool charging = false;
        std::optional<qint64> minutesRemaining{}; // to full while charging, else to empty

        static auto fields() {
            return std::tuple{Wire::field("percent", &Battery::percent),
                              Wire::field("onAC", &Battery::onAC),
                              Wire::field("charging", &Battery::charging),
                              Wire::field("minutesRemaining", &Battery::minutesRemaining)};
        }
        TOLVENOR_WIRE_RECORD(Battery)
    };

    // The generation of the snapshot's content that this program writes into `build`.
    static constexpr qint64 contentBuild = 10;

    QString host{};                     // "Mac" when the system gives no name
    std::optional<QString> machineID{}; // 8 lower-case hexadecimal characters
    QString state{};                    // "cooling", "guardrail", "awake" or "asleep-ok"
    bool holding = false;
    bool manual = false;
    bool watchEnabled = false;
    std::vector<QString> agents{};
    std::optional<qint64> agentMinutes{};    // while agents hold the machine awake
    std::optional<qint64> manualRemaining{}; // whole seconds of a timed manual hold
    bool locked = false;
    bool lidActive = false;
    RAM ram{};
    std::optional<Battery> battery{};
    std::optional<double> temp{};                     // degrees Celsius, one decimal
    std::optional<std::vector<double>> ramHistory{};  // oldest first, at most 120
    std::optional<std::vector<double>> tempHistory{}; // oldest first, at most 120
    std::optional<double> cpu{};                      // percent of the whole machine, whole
    std::optional<std::vector<double>> cpuHistory{};  // oldest first, at most 120
    std::optional<double> diskFree{};                 // GiB, one decimal
    std::optional<double> diskTotal{};                // whole GiB
    std::optional<qint64> uptimeMinutes{};
    std::optional<QString> ts{}; // when it was made: "2024-05-01T12:00:00Z"
    std::optional<qint64> build{};
    std::optional<qint64> watchSnoozeMinutes{};
    std::optional<bool> lidMode{};
    std::optional<bool> lidReady{};
    std::optional<qint64> guardPct{};
    std::optional<bool> guardOn{};
    std::optional<bool> lidClosed{};
    std::optional<QString> pongTs{}; // when the phone's last "/test" arrived, in the form of ts
    std::optional<QString> appVersion{};
    std::optional<qint64> bundleBuild{};
    std::optional<QString> network{};           // the Wi-Fi network's name, "wifi" or "ethernet"
    std::optional<std::vector<AppInfo>> apps{}; // at most 8
    std::optional<std::map<QString, QString>> why{}; // "load", "heat", "battery", "memory"
    std::optional<QString> load{};                   // a MacLoad word
    std::optional<double> swapUsed{};                // GiB, one decimal
    std::optional<qint64> thermal{};                 // 0 nominal .. 3 critical
    std::optional<FanInfo> fan{};
    std::optional<CauseInfo> cause{};
    std::optional<HardwareDesc> hw{};
    std::optional<std::vector<TopSample>> cpuTop{};
    std::optional<UsageDay> usage{};
    std::optional<bool> live{};
    std::optional<QString> cloud{}; // "syncing", "disabled: ..." or "error: ..."
    std::optional<AgentKit> agentkit{};
    std::optional<bool> memoryCritical{}; // only ever true from this program
    std::optional<std::vector<BrowserTabs>> browserTabs{};

    static auto fields() {
        using S = MachineStatus;
        return std::tuple{Wire::field("host", &S::host),
                          Wire::field("machineID", &S::machineID),
                          Wire::field("state", &S::state),
                          Wire::field("holding", &S::holding),
                          Wire::field("manual", &S::manual),
                          Wire::field("watchEnabled", &S::watchEnabled),
                          Wire::field("agents", &S::agents),
                          Wire::field("agentMinutes", &S::agentMinutes),
                          Wire::field("manualRemaining", &S::manualRemaining),
                          Wire::field("locked", &S::locked),
                          Wire::field("lidActive", &S::lidActive),
                          Wire::field("ram", &S::ram),
                          Wire::field("battery", &S::battery),
                          Wire::field("temp", &S::temp),
                          Wire::field("ramHistory", &S::ramHistory),
                          Wire::field("tempHistory", &S::tempHistory),
                          Wire::field("cpu", &S::cpu),
                          Wire::field("cpuHistory", &S::cpuHistory),
                          Wire::field("diskFree", &S::diskFree),
                          Wire::field("diskTotal", &S::diskTotal),
                          Wire::field("uptimeMinutes", &S::uptimeMinutes),
                          Wire::field("ts", &S::ts),
                          Wire::field("build", &S::build),
                          Wire::field("watchSnoozeMinutes", &S::watchSnoozeMinutes),
                          Wire::field("lidMode", &S::lidMode),
                          Wire::field("lidReady", &S::lidReady),
                          Wire::field("guardPct", &S::guardPct),
                          Wire::field("guardOn", &S::guardOn),
                          Wire::field("lidClosed", &S::lidClosed),
                          Wire::field("pongTs", &S::pongTs),
                          Wire::field("appVersion", &S::appVersion),
                          Wire::field("bundleBuild", &S::bundleBuild),
                          Wire::field("network", &S::network),
                          Wire::field("apps", &S::apps),
                          Wire::field("why", &S::why),
                          Wire::field("load", &S::load),
                          Wire::field("swapUsed", &S::swapUsed),
                          Wire::field("thermal", &S::thermal),
                          Wire::field("fan", &S::fan),
                          Wire::field("cause", &S::cause),
                          Wire::field("hw", &S::hw),
                          Wire::field("cpuTop", &S::cpuTop),
                          Wire::field("usage", &S::usage),
                          Wire::field("live", &S::live),
                          Wire::field("cloud", &S::cloud),
                          Wire::field("agentkit", &S::agentkit),
                          Wire::field("memoryCritical", &S::memoryCritical),
                          Wire::field("browserTabs", &S::browserTabs)};
    }
    TOLVENOR_WIRE_RECORD(MachineStatus)

    // The whole document: the JSON object as text; absent (with `error` set) when a double is
    // not finite.
    std::optional<QByteArray> encode(QJsonDocument::JsonFormat format = QJsonDocument::Compact,
                                     QString* error = nullptr) const;
    // A snapshot from JSON text; absent when it is not JSON, its top level is not an object, or
    // it breaks the record's rules (`error` names the key path).
    static std::optional<MachineStatus> decode(const QByteArray& json, QString* error = nullptr);

    // The reading levels of three vitals, from this snapshot alone.
    Reading cpuReading() const;
    Reading heatReading() const;
    Reading swapReading() const;
    // The snapshot is more than 90 seconds old by its `ts` (false when `ts` is absent or not a
    // plain internet date-time).
    bool isSilent() const;
    bool isSilent(const QDateTime& now) const;

    // App and process names to the bundle identifier of their icon: the apps' titles and app
    // names, then the day's usage items, a later entry winning over an earlier one.
    std::map<QString, QString> usageIcons() const;
    // One GiB of swap or more in use, or the heaviest memory users claiming more than the
    // installed memory: part of their footprint then lies in swap.
    bool memoryIncludesSwap() const;
    // The busiest processes averaged over every sample of `cpuTop` (a name missing from a
    // sample counts as 0% there), busiest first; names with equal averages keep the order in
    // which they first appear.
    std::vector<CPUUse> cpuOverHistory() const;
};
