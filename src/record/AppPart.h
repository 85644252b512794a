#pragma once
// One part of a multi-process app (its pages, graphics, extensions, network, audio, the app
// itself or other helpers) with the summed figures of its processes, and how a list of parts
// is shown.

#include "record/Wire.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

struct AppPart {
    QString k;       // kind word: "pages", "graphics", "extensions", "network", "audio", "app",
                     // "helpers"
    int64_t cpu = 0; // percent of one core, whole
    double gb = 0;   // memory footprint in GB, one decimal
    int64_t n = 0;   // number of processes

    bool operator==(const AppPart&) const = default;

    // Its form in the status snapshot: keys equal to the field names, all four required.
    static auto fields() {
        return std::tuple{Wire::field("k", &AppPart::k), Wire::field("cpu", &AppPart::cpu),
                          Wire::field("gb", &AppPart::gb), Wire::field("n", &AppPart::n)};
    }
    TOLVENOR_WIRE_HASH(AppPart)
    TOLVENOR_WIRE_JSON(AppPart)

    // The plain meaning of a kind word; any word outside the seven means other helpers.
    static QString meaning(const QString& kind);

    // The second line of an app row: up to three parts that use CPU, as "pages 41% · app 9%";
    // nothing when none uses CPU or only the app itself does.
    static std::optional<QString> line(const std::vector<AppPart>& parts);
};
