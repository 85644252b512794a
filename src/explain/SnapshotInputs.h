#pragma once
// The fields of the status snapshot that the heat question reads, until the snapshot records
// themselves are part of the program. Names and types are those of the records.

#include <optional>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace snapshot_inputs {

struct FanInfo {
    qint64 rpm = 0;
    double load = 0; // fraction of the fans' range, 0 to 1
};

struct CauseMember {
    QString name{};
    double gb = 0;
    std::optional<QString> where{};
};

struct CauseInfo {
    QString name{};
    std::optional<QString> tool{};
    std::optional<QString> pkg{};
    double cores = 0;
    std::vector<QString> reasons{}; // "busy", "heat", "battery", "memory"
    std::optional<QString> where{};
    std::optional<QString> dir{};
    std::optional<double> gb{};
    std::optional<qint64> count{};
    std::optional<std::vector<CauseMember>> members{};
};

struct AppInfo {
    QString title{};
    qint64 cpu = 0;
    double gb = 0;
    std::optional<QString> tool{};
    std::optional<QString> pkg{};
};

struct MachineStatus {
    struct RAM {
        qint64 pressure = 0; // 1 normal, 2 warning, 4 critical
    };
    struct Battery {
        qint64 percent = 0;
        bool onAC = false;
    };
    std::vector<QString> agents{};
    RAM ram{};
    std::optional<Battery> battery{};
    std::optional<double> temp{};
    std::optional<double> cpu{};
    std::optional<bool> lidClosed{};
    std::optional<std::vector<AppInfo>> apps{};
    std::optional<double> swapUsed{};
    std::optional<qint64> thermal{};
    std::optional<FanInfo> fan{};
    std::optional<CauseInfo> cause{};
};

} // namespace snapshot_inputs

using snapshot_inputs::AppInfo;
using snapshot_inputs::CauseInfo;
using snapshot_inputs::CauseMember;
using snapshot_inputs::FanInfo;
using snapshot_inputs::MachineStatus;
