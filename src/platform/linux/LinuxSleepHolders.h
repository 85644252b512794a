#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/OffMainThread.h"
#include "platform/SleepHolders.h"

#include <memory>
#include <optional>
#include <QString>

namespace platform {

// Other programs' sleep holds from systemd-logind's inhibitor list. Only "block" inhibitors of
// "sleep" or "idle" keep the machine awake: a "delay" inhibitor only postpones sleep for a
// moment, and "handle-*" inhibitors (power key, lid switch) do not keep it from sleeping.
//
// Our own holds are left out: those taken by this process, and the one a desktop session
// manager takes with logind under its own pid while it holds suspend inhibitors for its
// clients, as long as every such client hold is ours. With no bus, no logind or a reply of an
// unexpected shape, the list is empty.
class LinuxSleepHolders : public SleepHolders {
public:
    // Empty addresses mean the user's session bus and the system bus. `ownPid` names the
    // process whose holds are ours; 0 means this process.
    explicit LinuxSleepHolders(QString sessionBusAddress = {}, QString systemBusAddress = {},
                               int32_t ownPid = 0);

    // On the main thread (the jobs tick) the list comes from the last reading and a new one is
    // started in the background, so a hung logind never stalls the caller; elsewhere it is
    // read now.
    std::vector<int32_t> holders() override;

    // One entry of logind's inhibitor list.
    struct Inhibitor {
        QString what; // ":"-separated, for example "sleep" or "shutdown:sleep:idle"
        QString who, why, mode;
        quint32 uid = 0, pid = 0;
    };
    // A blocking inhibitor of sleep or idle.
    static bool keepsAwake(const Inhibitor& inhibitor);

private:
    struct Links {
        Links(QString sessionAddress, QString systemAddress, int32_t pid);
        DBusLink session;
        DBusLink system;
        int32_t ownPid;

        // The list, read now.
        std::vector<int32_t> read();
        std::optional<std::vector<Inhibitor>> listInhibitors();
        std::optional<int32_t> sessionManagerPid();
        // Whether the session manager holds suspend or idle inhibitors for a program other
        // than this one. Unknown counts as no: a hold of ours mirrored back would keep us awake
        // for good, while a missed hold of another program only costs that program's mirror.
        bool sessionManagerHoldsForOthers();
    };

    std::shared_ptr<Links> links_;
    OffMainThread::Reading<std::vector<int32_t>> reading_;
};

} // namespace platform
