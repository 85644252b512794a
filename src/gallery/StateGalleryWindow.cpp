// The main window's pages, all over one busy moment: two agents held awake (one waiting for
// permission), an export just finished, five dev servers, two CI runners and fifteen apps,
// with full-length histories. Only the Mac page adds setup problems.

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "gallery/StateGallery.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"

#include <QJsonDocument>
#include <QWidget>

namespace StateGallery {

namespace {

// Both labels are shared by the model's awake hold in applyWorking and by the status fixture in
// windowStatus, so the two describe the same pair of agents.
const QString claudeStorefront = QStringLiteral("claude \u00B7 storefront");
const QString codexApi = QStringLiteral("codex \u00B7 api");

// The history length of a full-size graph.
constexpr int kFullHistory = 120;

// Any parse error, or a document that is not a top-level array, stops the process through qFatal.
// A malformed literal therefore fails on first use instead of showing an empty page.
QJsonArray parseRows(const char* json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qFatal("gallery window data is not a JSON array: %s", qPrintable(error.errorString()));
    return doc.array();
}

// head is taken by value, so the caller's array is copied and then extended. The rows of tail
// follow head's rows in their own order.
QJsonArray concat(QJsonArray head, const QJsonArray& tail) {
    for (const QJsonValue& row : tail)
        head.append(row);
    return head;
}

// Fills the fields every fixture shares: priority 3, detector "fixture", and a dedupe key of
// "fixture:" plus the id, so each distinct id gets its own key. Fields not set here keep Job's
// defaults.
Job fixtureJob(const QString& id, const QString& source, const QString& title, Job::Kind kind,
               Job::State state, const QDateTime& startedAt, const QDateTime& since) {
    Job job;
    job.id = id;
    job.source = source;
    job.title = title;
    job.kind = kind;
    job.state = state;
    job.startedAt = startedAt;
    job.since = since;
    job.priority = 3;
    job.detector = QStringLiteral("fixture");
    job.dedupeKey = QStringLiteral("fixture:") + id;
    return job;
}

// All three jobs are placed relative to one clock reading, so their ages stay fixed. The Claude
// job started 2280 s (38 min) ago and has waited 120 s. Codex has run 720 s. The export ran from
// 1260 s ago until 360 s ago, which is 15 minutes.
std::vector<Job> windowJobs() {
    const QDateTime at = now();
    Job claude =
        fixtureJob(QStringLiteral("claude:1"), QStringLiteral("Claude Code"),
                   QStringLiteral("storefront \u00B7 feat/checkout"), Job::Kind::agent,
                   Job::NeedsYou{Job::Reason::permission}, at.addSecs(-2280), at.addSecs(-120));
    claude.note = QStringLiteral("Wants to use Bash");
    Job codex = fixtureJob(QStringLiteral("codex:1"), QStringLiteral("Codex"),
                           QStringLiteral("api \u00B7 fix/rate-limit"), Job::Kind::agent,
                           Job::Running{}, at.addSecs(-720), at.addSecs(-720));
    Job encode = fixtureJob(QStringLiteral("ame:1"), QStringLiteral("Adobe Media Encoder"),
                            QStringLiteral("launch-film_1.mp4"), Job::Kind::export_, Job::Done{},
                            at.addSecs(-1260), at.addSecs(-360));
    encode.endedAt = at.addSecs(-360); // only a finished job has an end
    encode.note = QStringLiteral("File Successfully Encoded (its log)");
    encode.output = QStringLiteral("/Users/mirel/Movies/launch-film_1.mp4");
    return {claude, codex, encode};
}

} // namespace

// Built once on first call and kept for the rest of the process, so the returned reference stays
// valid. The rows below are appended after those of busyApps().
const QJsonArray& windowApps() {
    static const QJsonArray rows = concat(busyApps(), parseRows(R"([
  {"title": "Xcode", "cpu": 5, "gb": 3.8, "procs": 4, "lead": "Xcode", "icon": "com.apple.dt.Xcode"},
  {"title": "Mail", "cpu": 1, "gb": 0.6, "procs": 2, "lead": "Mail", "icon": "com.apple.mail"},
  {"title": "Music", "cpu": 2, "gb": 0.4, "procs": 2, "lead": "Music", "icon": "com.apple.Music"},
  {"title": "Terminal", "cpu": 1, "gb": 0.2, "procs": 3, "lead": "Terminal",
   "icon": "com.apple.Terminal"},
  {"title": "Finder", "cpu": 0, "gb": 0.3, "procs": 1, "lead": "Finder", "icon": "com.apple.finder"},
  {"title": "Storybook", "cpu": 3, "gb": 1.1, "procs": 4, "lead": "node", "cli": true,
   "place": "~/code/storefront", "tool": "Storybook"},
  {"title": "Docker", "cpu": 7, "gb": 4.2, "procs": 6, "lead": "com.docker.backend", "cli": true},
  {"title": "WindowServer", "cpu": 9, "gb": 0.8, "procs": 1, "lead": "WindowServer",
   "origin": "system"},
  {"title": "Spotlight", "cpu": 3, "gb": 0.3, "procs": 2, "lead": "mds_stores", "origin": "system"},
  {"title": "Preview", "cpu": 0, "gb": 0.2, "procs": 1, "lead": "Preview",
   "icon": "com.apple.Preview"},
  {"title": "System Settings", "cpu": 0, "gb": 0.3, "procs": 1, "lead": "System Settings",
   "icon": "com.apple.systempreferences"}
])"));
    return rows;
}

// Same pattern as windowApps: the rows of servers() come first, then two more are built once. Only
// the Bun row sets a branch, and it is spelled differently from its checkout name.
const QJsonArray& windowServers() {
    static const QJsonArray rows = concat(servers(), parseRows(R"([
  {"kind": "Expo", "ports": [8081], "dir": "~/code/storefront", "gb": 0.9, "cpu": 2,
   "project": "storefront", "checkout": "main", "subdir": "apps/mobile", "upMin": 58, "pid": 4104},
  {"kind": "Bun", "ports": [4000], "dir": "~/code/api", "gb": 0.3, "cpu": 1, "project": "api",
   "checkout": "fix-rate-limit", "branch": "fix/rate-limit", "subdir": "server", "upMin": 12,
   "pid": 4105}
])"));
    return rows;
}

// Sets up the model for every window page: the base state, the two agents held awake, load, memory
// and temperature, and the fixture jobs. Only when issues is set does it also store launch at
// login as off and mark the login item not registered, with notifications left authorized.
void applyWorking(AppModel& model, bool issues) {
    base(model, true);
    agentHold(model, {claudeStorefront, codexApi}, true);
    // These values (CPU 64, memory 31.2, temperature 71) match the ones in windowStatus, so the
    // model and the status show the same numbers. Each history has kFullHistory (120) samples.
    model.load().setCpuPercent(64);
    model.load().setCpuHistory(series(48, 26, 12, kFullHistory));
    model.memory().setUsedGB(31.2);
    model.memory().setUsedHistory(series(27, 3, 4, kFullHistory));
    model.sensors().setCpuTemperature(71);
    model.sensors().setTemperatureHistory(series(62, 8, 8, kFullHistory));
    model.jobs().fixture(windowJobs());
    if (issues) {
        // The stored preference and the setup check are set together, so both agree that the login
        // item is not registered.
        model.storeLaunchAtLogin(false);
        model.setup().fixture(SetupChecks::NotificationStatus::authorized,
                              SetupChecks::LoginItemStatus::notRegistered);
    }
}

// One status serves all four pages: awake, holding for the same two agents, pressure 2, swap 1.2,
// a Fan built from 2400 and 0.3, and the apps, servers and runners lists.
MachineStatus windowStatus() {
    StatusFixture f;
    f.state = QStringLiteral("awake");
    f.holding = true;
    f.agents = {claudeStorefront, codexApi};
    f.cpu = 64;
    f.temp = 71;
    f.ramUsed = 31.2;
    f.pressure = 2;
    f.swapUsed = 1.2;
    f.apps = windowApps();
    f.servers = windowServers();
    f.runners = runners();
    f.fan = StatusFixture::Fan{2400, 0.3};
    return fixtureStatus(f);
}

// issues is decided here from the tab, so only the mac page's apply adds setup problems.
GalleryState windowState(PanelTab tab, const QString& id, const QString& title,
                         const QString& description) {
    GalleryState s;
    s.group = QStringLiteral("window");
    s.state = id;
    s.title = title;
    s.description = description;
    const bool issues = tab == PanelTab::mac;
    s.apply = [issues](AppModel& model) { applyWorking(model, issues); };
    s.view = [tab](AppModel& model) {
        // This static lives in the one lambda type defined in windowState, so all four pages share
        // a single status. It is built on the first view of any page.
        static const MachineStatus status = windowStatus();
        return window(model, status, tab);
    };
    return s;
}

// The four pages are built once, in tab order. Each id becomes the state name inside the "window"
// group.
const std::vector<GalleryState>& windowStates() {
    static const std::vector<GalleryState> list = {
        windowState(PanelTab::now, QStringLiteral("now"), QStringLiteral("Window: Now"),
                    QStringLiteral("The header, the attention line, and CPU, memory and "
                                   "temperature as the phone's full-size graphs, with swap, fans "
                                   "and disk as plain facts.")),
        windowState(PanelTab::apps, QStringLiteral("apps"), QStringLiteral("Window: Apps"),
                    QStringLiteral("Every app and process as a sortable table, busiest first, "
                                   "with a search field and the \"?\" to ask what one is.")),
        windowState(PanelTab::developer, QStringLiteral("developer"),
                    QStringLiteral("Window: Developer"),
                    QStringLiteral("Servers in a table under the checkout they run in, with "
                                   "Open, Pause and Stop; background services; every job.")),
        windowState(PanelTab::mac, QStringLiteral("mac"), QStringLiteral("Window: Mac"),
                    QStringLiteral("How it stays awake, the setup issues with their fixes, the "
                                   "iPhone and Settings.")),
    };
    return list;
}

} // namespace StateGallery
