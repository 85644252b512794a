// The sample data the fixture snapshots show, written in the snapshot's wire form: app
// workloads, dev servers and CI runners. Each list is parsed once, on first use.

#include "gallery/StateGallery.h"

#include <QJsonDocument>

namespace StateGallery {

namespace {

// Turns a raw JSON literal into a QJsonArray; called once per sample list, since each list lives
// in a function-local static. A literal that fails to parse, or whose top level is not an array,
// stops the process through qFatal on first use instead of yielding an empty list, so a typo in
// any sample surfaces the first time that list is asked for.
QJsonArray parse(const char* json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    // Both checks are needed: a well-formed object literal parses with no error yet is not an
    // array.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qFatal("gallery sample data is not a JSON array: %s", qPrintable(error.errorString()));
    return doc.array();
}

} // namespace

// Three rows built once, on first call; C++ initializes the function-local static exactly once,
// even with concurrent callers, and the returned reference stays valid for the program's life. In
// this list, the row flagged "cli" carries a "place" and the other two carry an "icon" instead.
const QJsonArray& calmApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "Claude Code", "cpu": 12, "gb": 1.1, "procs": 3, "lead": "claude", "cli": true,
   "place": "~/code/storefront · feat/checkout"},
  {"title": "Safari", "cpu": 4, "gb": 2.3, "procs": 9, "lead": "Safari", "icon": "com.apple.Safari"},
  {"title": "Xcode", "cpu": 2, "gb": 3.8, "procs": 4, "lead": "Xcode", "icon": "com.apple.dt.Xcode"}
])");
    return rows;
}

// Four rows; the third also carries a "tool" key, which only some "cli" rows have.
const QJsonArray& busyApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "Claude Code", "cpu": 64, "gb": 1.6, "procs": 5, "lead": "claude", "cli": true,
   "place": "~/code/storefront · feat/checkout"},
  {"title": "Codex", "cpu": 38, "gb": 0.9, "procs": 3, "lead": "codex", "cli": true,
   "place": "~/code/api · fix/rate-limit"},
  {"title": "Next.js", "cpu": 22, "gb": 2.4, "procs": 6, "lead": "next-server", "cli": true,
   "place": "~/code/storefront", "tool": "Next.js"},
  {"title": "Safari", "cpu": 6, "gb": 2.3, "procs": 9, "lead": "Safari", "icon": "com.apple.Safari"}
])");
    return rows;
}

// Values above 100 in "cpu" are valid in this form: the first row has 780 and the third 140.
const QJsonArray& hotApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "ffmpeg", "cpu": 780, "gb": 1.2, "procs": 1, "lead": "ffmpeg", "cli": true,
   "place": "~/Movies/launch-film"},
  {"title": "Claude Code", "cpu": 48, "gb": 1.4, "procs": 4, "lead": "claude", "cli": true,
   "place": "~/code/storefront · feat/checkout"},
  {"title": "Storybook", "cpu": 140, "gb": 6.8, "procs": 11, "lead": "node", "cli": true,
   "place": "~/code/storefront", "tool": "Storybook"}
])");
    return rows;
}

// The first row matches the first row of strainedServers(): cpu 140, gb 6.8. A panel snapshot that
// pairs the two lists therefore shows the same load for the app and for its server.
const QJsonArray& hotServerApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "Next.js", "cpu": 140, "gb": 6.8, "procs": 11, "lead": "next-server", "cli": true,
   "place": "~/code/storefront", "tool": "Next.js"},
  {"title": "Claude Code", "cpu": 48, "gb": 1.4, "procs": 4, "lead": "claude", "cli": true,
   "place": "~/code/storefront · feat/checkout"},
  {"title": "Storybook", "cpu": 6, "gb": 1.1, "procs": 4, "lead": "node", "cli": true,
   "place": "~/code/storefront", "tool": "Storybook"}
])");
    return rows;
}

// The rows a snapshot shows once the hot server is gone: the list has no "next-server" row, and
// the coding agent's cpu is 44 instead of 48.
const QJsonArray& afterStopApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "Claude Code", "cpu": 44, "gb": 1.4, "procs": 4, "lead": "claude", "cli": true,
   "place": "~/code/storefront · feat/checkout"},
  {"title": "Storybook", "cpu": 5, "gb": 1.1, "procs": 4, "lead": "node", "cli": true,
   "place": "~/code/storefront", "tool": "Storybook"},
  {"title": "Safari", "cpu": 3, "gb": 2.3, "procs": 9, "lead": "Safari", "icon": "com.apple.Safari"}
])");
    return rows;
}

// The third row has neither "cli"/"place" nor "icon", so consumers must accept a row with both
// missing.
const QJsonArray& miniApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "Claude Code", "cpu": 55, "gb": 5.0, "procs": 25, "lead": "claude", "cli": true,
   "place": "~/code/shop · feat/gift-note"},
  {"title": "Next.js", "cpu": 6, "gb": 2.4, "procs": 6, "lead": "next-server", "cli": true,
   "place": "~/code/shop", "tool": "Next.js"},
  {"title": "OrbStack", "cpu": 4, "gb": 5.6, "procs": 2, "lead": "OrbStack"}
])");
    return rows;
}

// The first row's cpu of 480 is what makes this the loaded counterpart of miniApps(); the rows for
// the other two workloads keep their place strings.
const QJsonArray& miniBusyApps() {
    static const QJsonArray rows = parse(R"([
  {"title": "TypeScript", "cpu": 480, "gb": 3.1, "procs": 14, "lead": "tsgo", "cli": true,
   "place": "~/code/shop · feat/price-alerts"},
  {"title": "Claude Code", "cpu": 55, "gb": 5.0, "procs": 25, "lead": "claude", "cli": true,
   "place": "~/code/shop · feat/gift-note"},
  {"title": "Next.js", "cpu": 12, "gb": 2.9, "procs": 6, "lead": "next-server", "cli": true,
   "place": "~/code/shop", "tool": "Next.js"}
])");
    return rows;
}

// Three dev servers with distinct pids. "exposed" and "paused" appear only on the rows where they
// hold; the other rows just lack the key. Index 1 is reused by strainedServers() and
// serverStoppedStatus(), so reordering these rows changes those snapshots too.
const QJsonArray& servers() {
    static const QJsonArray rows = parse(R"([
  {"kind": "Next.js", "ports": [3000], "dir": "~/code/storefront", "gb": 2.4, "cpu": 6,
   "project": "storefront", "checkout": "main", "subdir": "apps/web", "upMin": 94, "pid": 4101},
  {"kind": "Storybook", "ports": [6006], "dir": "~/code/storefront", "gb": 1.1, "cpu": 1,
   "project": "storefront", "checkout": "main", "subdir": "packages/ui", "upMin": 40, "pid": 4102,
   "exposed": true},
  {"kind": "Vite", "ports": [5173], "dir": "~/code/api", "gb": 0.4, "cpu": 0, "project": "api",
   "checkout": "fix-rate-limit", "subdir": "dashboard", "upMin": 12, "pid": 4103, "paused": true}
])");
    return rows;
}

const QJsonArray& strainedServers() {
    // The lambda runs once to build the static: it parses the grown server row, which adds
    // "gbWas", "gbWasMin" and "busyMin" to the usual keys, then appends the second shared server.
    static const QJsonArray rows = [] {
        QJsonArray list = parse(R"([
  {"kind": "Next.js", "ports": [3000], "dir": "~/code/storefront", "gb": 6.8, "cpu": 140,
   "project": "storefront", "checkout": "main", "subdir": "apps/web", "upMin": 220, "pid": 4101,
   "gbWas": 1.2, "gbWasMin": 180, "busyMin": 35}
])");
        // Calling servers() here initializes that list first if no one has asked for it yet; at(1)
        // is its second row.
        list.append(servers().at(1));
        return list;
    }();
    return rows;
}

// Five rows, each with both "checkout" and "branch". The two rows of the same kind differ in port
// (3000 vs 3604) and checkout, and every pid is distinct (4101 to 4105).
const QJsonArray& miniServers() {
    static const QJsonArray rows = parse(R"([
  {"kind": "Next.js", "ports": [3000], "dir": "~/code/shop", "gb": 2.4, "cpu": 6, "project": "shop",
   "checkout": "main", "branch": "dev", "subdir": "apps/web", "upMin": 94, "pid": 4101,
   "exposed": true},
  {"kind": "Storybook", "ports": [6006], "dir": "~/code/shop", "gb": 1.1, "cpu": 1,
   "project": "shop", "checkout": "main", "branch": "dev", "subdir": "packages/ui", "upMin": 40,
   "pid": 4102, "exposed": true},
  {"kind": "Next.js", "ports": [3604], "dir": "~/code/shop", "gb": 1.1, "cpu": 4, "project": "shop",
   "checkout": "price-alerts-3f9a2c", "branch": "feat/price-alerts", "subdir": "apps/web",
   "upMin": 38, "pid": 4103},
  {"kind": "Expo", "ports": [8091], "dir": "~/code/shop", "gb": 1.2, "cpu": 1, "project": "shop",
   "checkout": "search-index-34d476", "branch": "feat/order-history", "subdir": "apps/mobile",
   "upMin": 71, "pid": 4104, "exposed": true},
  {"kind": "Vite", "ports": [5173], "dir": "~/code/api", "gb": 0.4, "cpu": 0, "project": "api",
   "checkout": "main", "branch": "main", "subdir": "dashboard", "upMin": 12, "pid": 4105}
])");
    return rows;
}

namespace {

// The two runners; the two lists differ in the repositories and the running job's branch.
QJsonArray runnerRows(const QString& busyRepo, const QString& idleRepo, const QString& branch) {
    // Not static, but each of its two callers keeps the result in a static, so the template is
    // parsed twice in total. The busy row carries "job" and "step"; the idle row carries "lastJob"
    // instead.
    QJsonArray rows = parse(R"([
  {"name": "Actions runner · mini-1", "dir": "~/actions-runner", "busy": true, "gb": 3.1,
   "kind": "GitHub", "step": "pnpm test",
   "job": {"name": "Verify", "workflow": "CI", "pr": 1903, "run": 812, "event": "pull_request",
           "startedMin": 4}},
  {"name": "Actions runner · mini-2", "dir": "~/actions-runner-2", "busy": false, "gb": 0.2,
   "kind": "GitHub",
   "lastJob": {"name": "Deploy", "workflow": "Release", "branch": "main", "result": "Failed",
               "endedMin": 17}}
])");
    // toObject() returns a copy: edits to busy change nothing in rows until the object is put into
    // the array that is returned.
    QJsonObject busy = rows.at(0).toObject();
    busy.insert(QStringLiteral("detail"), busyRepo);
    // The nested job is also a copy. After "branch" is added, it must be inserted back into busy,
    // or the branch would be lost.
    QJsonObject job = busy.value(QStringLiteral("job")).toObject();
    job.insert(QStringLiteral("branch"), branch);
    busy.insert(QStringLiteral("job"), job);
    QJsonObject idle = rows.at(1).toObject();
    idle.insert(QStringLiteral("detail"), idleRepo);
    // A new array is built from the two edited copies, so rows itself is thrown away unchanged.
    return QJsonArray{busy, idle};
}

} // namespace

// Built once from the shared template: acme/storefront on the busy runner, acme/api on the idle
// one, feat/checkout as the running job's branch.
const QJsonArray& runners() {
    static const QJsonArray rows =
        runnerRows(QStringLiteral("acme/storefront"), QStringLiteral("acme/api"),
                   QStringLiteral("feat/checkout"));
    return rows;
}

// Same template as runners(), with the mirel repositories and feat/price-alerts.
const QJsonArray& miniRunners() {
    static const QJsonArray rows =
        runnerRows(QStringLiteral("mirel/shop"), QStringLiteral("mirel/api"),
                   QStringLiteral("feat/price-alerts"));
    return rows;
}

} // namespace StateGallery
