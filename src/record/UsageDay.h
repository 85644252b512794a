#pragma once
// Energy and CPU use over the last day, by workload.

#include "record/Wire.h"

struct UsageDay {
    struct Item {
        QString n{};                   // the workload name
        double wh = 0;                 // energy, watt-hours, two decimals
        double bwh = 0;                // of which drawn on battery
        qint64 cpuMin = 0;             // CPU time, whole minutes
        std::optional<QString> icon{}; // bundle identifier of the app whose icon stands for it

        static auto fields() {
            return std::tuple{Wire::field("n", &Item::n), Wire::field("wh", &Item::wh),
                              Wire::field("bwh", &Item::bwh), Wire::field("cpuMin", &Item::cpuMin),
                              Wire::field("icon", &Item::icon)};
        }
        TOLVENOR_WIRE_RECORD(Item)
    };

    std::vector<Item> items{}; // most energy first, at most 12
    qint64 hours = 0;          // hours covered, at least 1
    double totalWh = 0;        // all workloads, listed or not, two decimals
    double batteryWh = 0;      // the part of totalWh drawn on battery

    static auto fields() {
        return std::tuple{Wire::field("items", &UsageDay::items),
                          Wire::field("hours", &UsageDay::hours),
                          Wire::field("totalWh", &UsageDay::totalWh),
                          Wire::field("batteryWh", &UsageDay::batteryWh)};
    }
    TOLVENOR_WIRE_RECORD(UsageDay)
};
