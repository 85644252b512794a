#pragma once
// One row of an app or process list (the vital history sheets, the apps table, the
// explanation facts): an app or a process with its icon, a name, a second line, CPU and
// memory. `rows` builds the rows of one status snapshot.

#include "record/AppPart.h"

#include <cstdint>
#include <map>
#include <optional>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

struct ProcessRow {
    QString title;                 // an app's display name or workload title, or a process name
    std::vector<QString> members;  // workload titles gathered into this row
    std::optional<QString> icon;   // app identifier whose icon the row shows
    bool cli = false;              // a command-line process started from an app
    std::optional<QString> origin; // "simulator", "system" or "user"
    std::optional<QString> dir;    // working folder in short form
    std::optional<QString> tool;
    std::optional<QString> pkg;
    std::optional<QString> place; // checkout label or folder name
    std::optional<int64_t> cpu;   // percent; absent for rows from the memory list
    double gb = 0;
    int64_t procs = 0;
    std::optional<QString> lead;
    std::optional<std::vector<AppPart>> parts;

    bool operator==(const ProcessRow&) const = default;

    // The title, the icon and the folder run together.
    QString id() const;
    // The second line: the parts' line, else the members, else the place, the package or the
    // folder.
    std::optional<QString> subtitle() const;

    // An app name fit to stand for a row: one with a space, or without any dot (a name with a
    // dot and no space is an identifier, not a name).
    static bool usableAppName(const QString& name);

    // The rows of a status snapshot: its app workloads, those that share one app icon (and are
    // not command-line processes) merged into one row, then the heaviest memory users that no
    // app row shows yet. Nothing is sorted.
    template <class Status> static std::vector<ProcessRow> rows(const Status& status);

private:
    static bool isTrue(bool b) { return b; }
    static bool isTrue(const std::optional<bool>& b) { return b.value_or(false); }
    template <class T> static QString orEmpty(const std::optional<T>& v) {
        return v ? QString(*v) : QString();
    }
};

template <class Status> std::vector<ProcessRow> ProcessRow::rows(const Status& status) {
    std::vector<ProcessRow> out;
    std::map<QString, size_t> byIcon;
    if (status.apps) {
        for (const auto& app : *status.apps) {
            const bool mergeable = app.icon.has_value() && !isTrue(app.cli);
            if (mergeable) {
                if (auto it = byIcon.find(*app.icon); it != byIcon.end()) {
                    ProcessRow& row = out[it->second];
                    row.members.push_back(app.title);
                    row.cpu = row.cpu.value_or(0) + app.cpu;
                    row.gb += app.gb;
                    row.procs += app.procs;
                    continue;
                }
            }
            ProcessRow row;
            if (mergeable && app.appName && usableAppName(*app.appName) &&
                *app.appName != app.title) {
                row.title = *app.appName;
                row.members = {app.title};
            } else {
                row.title = app.title;
            }
            row.icon = app.icon;
            row.cli = isTrue(app.cli);
            row.origin = app.origin;
            row.dir = app.dir;
            row.tool = app.tool;
            row.pkg = app.pkg;
            row.place = app.place;
            row.cpu = app.cpu;
            row.gb = app.gb;
            row.procs = app.procs;
            row.lead = app.lead;
            if (app.parts) row.parts = std::vector<AppPart>(app.parts->begin(), app.parts->end());
            if (mergeable) byIcon[*app.icon] = out.size();
            out.push_back(std::move(row));
        }
    }

    std::set<QString> shown;
    for (const ProcessRow& row : out) {
        if (row.dir) continue;
        shown.insert(row.title);
        shown.insert(row.members.begin(), row.members.end());
    }
    std::set<QString> appKeys;
    if (status.apps)
        for (const auto& app : *status.apps)
            appKeys.insert((app.proc ? QString(*app.proc) : QString(app.title)) + u'|' +
                           orEmpty(app.dir));

    for (const auto& proc : status.ram.top) {
        if (!proc.dir && shown.count(proc.name)) continue;
        if (appKeys.count((proc.proc ? QString(*proc.proc) : QString(proc.name)) + u'|' +
                          orEmpty(proc.dir)))
            continue;
        ProcessRow row;
        row.title = proc.name;
        row.icon = proc.icon;
        row.cli = isTrue(proc.cli);
        row.origin = proc.origin;
        row.dir = proc.dir;
        row.tool = proc.tool;
        row.pkg = proc.pkg;
        row.place = proc.place;
        row.gb = proc.gb;
        row.procs = 1;
        out.push_back(std::move(row));
    }
    return out;
}
