#pragma once
// One app workload that loads the machine.

#include "record/AppPart.h"
#include "record/Wire.h"

struct AppInfo {
    QString title{}; // the app's name or the developer tool it runs
    qint64 cpu = 0;  // percent of one core, whole; above 100 past one core
    double gb = 0;   // GiB, one decimal
    qint64 procs = 0;
    QString lead{};                // its busiest process
    std::optional<QString> icon{}; // bundle identifier of the app whose icon stands for it
    std::optional<bool> cli{};     // the app started the work rather than containing it
    std::optional<QString> appName{};
    std::optional<QString> origin{}; // "user", "system" or "simulator"
    std::optional<QString> dir{};    // short form, "~" for the home folder
    std::optional<QString> proc{};   // the workload's own title
    std::optional<QString> tool{};
    std::optional<QString> pkg{};
    std::optional<QString> place{};              // checkout label, else the folder's last component
    std::optional<std::vector<AppPart>> parts{}; // absent for an app that does not split

    static auto fields() {
        return std::tuple{
            Wire::field("title", &AppInfo::title),   Wire::field("cpu", &AppInfo::cpu),
            Wire::field("gb", &AppInfo::gb),         Wire::field("procs", &AppInfo::procs),
            Wire::field("lead", &AppInfo::lead),     Wire::field("icon", &AppInfo::icon),
            Wire::field("cli", &AppInfo::cli),       Wire::field("appName", &AppInfo::appName),
            Wire::field("origin", &AppInfo::origin), Wire::field("dir", &AppInfo::dir),
            Wire::field("proc", &AppInfo::proc),     Wire::field("tool", &AppInfo::tool),
            Wire::field("pkg", &AppInfo::pkg),       Wire::field("place", &AppInfo::place),
            Wire::field("parts", &AppInfo::parts)};
    }
    TOLVENOR_WIRE_RECORD(AppInfo)
};
