#pragma once
// The apps that use the machine most, as rows: busiest first (more memory first at equal CPU,
// the snapshot's order at equal both), at most `limit` of them.

#include "machine/ProcessRow.h"

#include <algorithm>
#include <optional>
#include <QString>
#include <vector>

struct PanelUsingModel {
    std::optional<QString> title; // the caption above the card
    std::vector<ProcessRow> rows; // none: nothing is drawn

    bool operator==(const PanelUsingModel&) const = default;

    // `App` is the snapshot's app workload record.
    template <class App>
    static PanelUsingModel make(const std::vector<App>& apps, int limit,
                                const std::optional<QString>& title);
    // One app workload as a row. Its own name and title of the workload stay behind.
    template <class App> static ProcessRow row(const App& app);

    static constexpr int appsTabLimit = 12;
};

template <class App> ProcessRow PanelUsingModel::row(const App& app) {
    ProcessRow r;
    r.title = app.title;
    r.icon = app.icon;
    r.origin = app.origin;
    r.dir = app.dir;
    r.tool = app.tool;
    r.pkg = app.pkg;
    r.place = app.place;
    r.gb = app.gb;
    r.procs = app.procs;
    if (app.parts) r.parts = std::vector<AppPart>(app.parts->begin(), app.parts->end());
    r.cpu = app.cpu;
    r.lead = app.lead;
    r.cli = app.cli.value_or(false);
    return r;
}

template <class App>
PanelUsingModel PanelUsingModel::make(const std::vector<App>& apps, int limit,
                                      const std::optional<QString>& title) {
    PanelUsingModel m;
    m.title = title;
    std::vector<const App*> sorted;
    for (const App& app : apps)
        sorted.push_back(&app);
    std::stable_sort(sorted.begin(), sorted.end(), [](const App* a, const App* b) {
        if (a->cpu != b->cpu) return a->cpu > b->cpu;
        return a->gb > b->gb;
    });
    for (const App* app : sorted) {
        if (int(m.rows.size()) >= limit) break;
        m.rows.push_back(row(*app));
    }
    return m;
}
