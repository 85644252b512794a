#pragma once
// The Now page of the main window, top to bottom: the awake header card, the attention card,
// the jobs waiting for the person, then either "Reading this computer…" (no snapshot yet) or the
// grid of full history graphs and the strip of machine facts. The graphs draw the monitors'
// live histories put into the snapshot, so a new reading shows between two snapshots.

#include "jobs/Job.h"
#include "record/MachineStatus.h"
#include "ui/panel/model/Vital.h"
#include "ui/panel/model/VitalHistorySheetModel.h"
#include "ui/window/model/WindowFactsModel.h"

#include <optional>
#include <QLocale>
#include <QString>
#include <vector>

struct LocalVitals;

struct WindowNowModel {
    enum class Item { header, attention, waiting, reading, vitals, facts };

    // One cell of the vitals grid: the compact history sheet, or, with fewer than two values
    // to draw, a line saying there is nothing to draw yet.
    struct Graph {
        Vital vital = Vital::cpu;
        VitalHistorySheetModel sheet;       // compact
        std::optional<QString> placeholder; // "CPU: no readings yet"
        bool operator==(const Graph&) const = default;
    };

    std::vector<Item> items;
    QString waitingTitle = QStringLiteral("Waiting for you");
    std::vector<Job> waiting; // in the registry's order; the card draws nothing when empty
    QString readingText = QStringLiteral("Reading this computer…");
    std::vector<Graph> graphs;
    WindowFactsModel facts;

    bool operator==(const WindowNowModel&) const = default;

    // `visible` is the job registry's visible list; `local` the monitors' live histories.
    static WindowNowModel make(const std::optional<MachineStatus>& status,
                               const std::vector<Job>& visible, const LocalVitals& local,
                               const QLocale& locale = QLocale());
    // One grid cell from a snapshot whose histories are already the live ones.
    static Graph graph(Vital vital, const MachineStatus& local);
    // The vitals the grid shows: CPU and memory, and temperature when there is a reading.
    static std::vector<Vital> vitals(const MachineStatus& status);

    static constexpr int placeholderHeight = 80;
    static constexpr int cardRadius = 12;
    static constexpr int headerPadding = 12;
};
