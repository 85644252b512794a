/*
 * Implements the registry of view builders, the combined list of states, and the fixture helpers
 * the states use. Builders live in a map keyed by kind. build looks a kind up and frames the bare
 * view in a GalleryCard styled by cardStyle; panel, onboarding, settings and window fill only the
 * ViewRequest fields their kind reads. states() joins the five groups once, on first call. base
 * resets the model to a calm machine through each setter, and agentHold lays an agent hold over
 * it. fixtureObject builds a snapshot object that fixtureStatus decodes through the snapshot's
 * wire form. now() reads a clock that setClock can replace.
 */
#include "gallery/StateGallery.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "explain/DiagnosisEngine.h"
#include "gallery/GalleryCard.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/model/ThisMac.h"

#include <cmath>
#include <map>
#include <QJsonDocument>
#include <QWidget>

namespace StateGallery {

// ---- view builders -----------------------------------------------------------------------

namespace {

// A function-local static, created on first use, so registering from any point before a run finds
// the map ready.
std::map<QString, ViewBuilder>& builders() {
    static std::map<QString, ViewBuilder> registry;
    return registry;
}

// Empty until setClock fills it; while empty, now() uses the system clock.
std::function<QDateTime()>& clockSlot() {
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

// operator[] replaces an existing builder of the same kind; erasing a kind that was never
// registered does nothing.
void registerView(const QString& kind, ViewBuilder builder) {
    if (builder)
        builders()[kind] = std::move(builder);
    else
        builders().erase(kind);
}

bool hasView(const QString& kind) {
    return builders().count(kind) > 0;
}

// Only two kinds differ from the default card: the onboarding without background, and the main
// window with a background and its content fixed at 900 by 620 points.
CardStyle cardStyle(const QString& kind) {
    if (kind == QLatin1String(ViewKind::onboarding)) return {false, std::nullopt};
    if (kind == QLatin1String(ViewKind::window)) return {true, QSize(900, 620)};
    return {};
}

// The card takes ownership of the content; if the kind is unknown or its builder returns null, no
// card is made and the caller gets null.
std::unique_ptr<QWidget> build(const QString& kind, const ViewRequest& request) {
    const auto it = builders().find(kind);
    if (it == builders().end()) return nullptr;
    std::unique_ptr<QWidget> content = it->second(request);
    if (!content) return nullptr;
    const CardStyle style = cardStyle(kind);
    return std::make_unique<GalleryCard>(std::move(content), style.background, style.fixedSize);
}

// The step and height fields stay empty, since the panel reads only its snapshot and tab.
std::unique_ptr<QWidget> panel(AppModel& model, const MachineStatus& status, PanelTab tab) {
    ViewRequest request{model, status, tab, std::nullopt, std::nullopt};
    return build(QString::fromLatin1(ViewKind::panel), request);
}

std::unique_ptr<QWidget> onboarding(AppModel& model, Onboarding::Step step) {
    ViewRequest request{model, std::nullopt, std::nullopt, step, std::nullopt};
    return build(QString::fromLatin1(ViewKind::onboarding), request);
}

std::unique_ptr<QWidget> settings(AppModel& model, int height) {
    ViewRequest request{model, std::nullopt, std::nullopt, std::nullopt, height};
    return build(QString::fromLatin1(ViewKind::settings), request);
}

// The window's page travels in the request's `tab` field.
std::unique_ptr<QWidget> window(AppModel& model, const MachineStatus& status, PanelTab section) {
    ViewRequest request{model, status, section, std::nullopt, std::nullopt};
    return build(QString::fromLatin1(ViewKind::window), request);
}

// A card with the background and no fixed size, whatever kind the content is.
std::unique_ptr<QWidget> popover(std::unique_ptr<QWidget> content) {
    if (!content) return nullptr;
    return std::make_unique<GalleryCard>(std::move(content), true);
}

// ---- states ------------------------------------------------------------------------------

const std::vector<GalleryState>& states() {
    // Built once; each group's list is copied in on that first call, and the returned reference
    // stays valid for the rest of the program.
    static const std::vector<GalleryState> all = [] {
        std::vector<GalleryState> list;
        for (const auto* group : {&panelStates(), &permissionStates(), &onboardingStates(),
                                  &settingsStates(), &windowStates()})
            list.insert(list.end(), group->begin(), group->end());
        return list;
    }();
    return all;
}

// A linear search; the pointer points into `list` and holds only while that vector is neither
// changed nor destroyed.
const GalleryState* find(const std::vector<GalleryState>& list, const QString& id) {
    for (const GalleryState& s : list)
        if (s.state == id) return &s;
    return nullptr;
}

GalleryState panelState(const QString& id, const QString& title, const QString& description,
                        std::function<void(AppModel&)> apply, std::function<MachineStatus()> status,
                        PanelTab tab) {
    GalleryState s;
    s.group = QStringLiteral("panel");
    s.state = id;
    s.title = title;
    s.description = description;
    s.apply = std::move(apply);
    // `status` is called anew each time the view is built, after `apply` has run; `tab` is
    // captured by value.
    s.view = [status = std::move(status), tab](AppModel& model) {
        return panel(model, status(), tab);
    };
    return s;
}

// ---- fixtures ----------------------------------------------------------------------------

QDateTime now() {
    const auto& clock = clockSlot();
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

void setClock(std::function<QDateTime()> clock) {
    clockSlot() = std::move(clock);
}

// Example: series(14, 10) gives 14 + 5 sin 0 + 5 cos 0 = 19 at i = 0, and about 14 + 2.11 + 4.90 =
// 21.01 at i = 1. A count of zero or less gives an empty list. The trend term reaches trend *
// (count - 1) / count on the last point, never the whole trend.
std::vector<double> series(double base, double spread, double trend, int count) {
    std::vector<double> points;
    points.reserve(size_t(std::max(count, 0)));
    for (int n = 0; n < count; ++n) {
        const double i = n;
        points.push_back(base + spread * 0.5 * std::sin(i / 2.3) +
                         spread * 0.5 * std::cos(i / 5.1) + trend * i / count);
    }
    return points;
}

void base(AppModel& model, bool laptop) {
    // The machine name is overridden by laptop versus desktop before any view reads it.
    ThisMac::setNameOverride(laptop ? QStringLiteral("MacBook Pro") : QStringLiteral("Mac Studio"));

    BatteryMonitor& battery = model.battery();
    battery.setGuardrailEnabled(true);
    battery.setThreshold(20);
    battery.fixture(laptop, laptop ? 82 : 100, true, laptop);

    AgentWatcher& watcher = model.watcher();
    watcher.setEnabled(true);
    watcher.setMatches({});
    watcher.setSessionStart(std::nullopt);

    AwakeEngine& engine = model.engine();
    // A laptop gets a ready lid-closed setup and lid support; a desktop gets the setup as not
    // installed and no lid support.
    engine.setLidSetupFixture(laptop ? AwakeEngine::LidSetup::ready
                                     : AwakeEngine::LidSetup::notInstalled);
    engine.setManualOn(false);
    engine.setDeadline(std::nullopt);
    engine.setAgentHold(false);
    engine.setGuardrailBlocked(false);
    engine.setThermalBlocked(false);
    engine.setLidSupportReady(laptop);
    engine.setLidOverride(false);
    // Set by a guardrail that trips while a state holds; only a new manual hold clears it.
    engine.setGuardrailTrippedWhileHolding(false);

    model.diagnosis().setActiveName(std::nullopt);
    model.diagnosis().setActiveSentence(std::nullopt);

    // These match StatusFixture's defaults: CPU 18, temperature 52, 21.4 GB used.
    model.load().setCpuPercent(18);
    model.load().setCpuHistory(series(14, 10));
    model.memory().setUsedGB(21.4);
    model.memory().setUsedHistory(series(20, 2));
    model.sensors().setCpuTemperature(52);
    model.sensors().setTemperatureHistory(series(50, 4));

    // The model always has its cloud link, inert too.
    CloudSync& cloud = *model.cloud();
    cloud.setState(CloudSync::State::syncing());
    cloud.setAccountStatus(CloudSync::AccountStatus::available);
    cloud.setEntitled(true);
    cloud.setPhone(CloudSync::PhoneLink::connected);
    // Stamped with now(), so a clock fixed by setClock fixes this moment too.
    cloud.widgetPusher().setLive(WidgetPusher::On{}, now());

    model.setup().fixture(SetupChecks::NotificationStatus::authorized,
                          SetupChecks::LoginItemStatus::enabled);
    model.storeLaunchAtLogin(true);
    model.updater().setFeedError(std::nullopt);
    model.updater().setEnabled(true);
    model.jobs().fixture({});
    model.setHooks({{QStringLiteral("claude"), AgentHooks::Installed{}},
                    {QStringLiteral("codex"), AgentHooks::Absent{}}});
    // A static outside the model, so it is reset here as well; otherwise a port confirmation set
    // by one state would carry into the next.
    PanelFixtures::confirmStopPort = std::nullopt;
}

// Sets only the watcher and engine fields, so it is meant to follow base, which sets the rest.
// Every veto is cleared and the lid override is off, whatever an earlier state left.
void agentHold(AppModel& model, const QStringList& matches, bool lidSupportReady) {
    model.watcher().setMatches(matches);
    model.watcher().setSessionStart(std::nullopt);
    AwakeEngine& engine = model.engine();
    engine.setManualOn(false);
    engine.setDeadline(std::nullopt);
    engine.setAgentHold(true);
    engine.setGuardrailBlocked(false);
    engine.setThermalBlocked(false);
    engine.setLidSupportReady(lidSupportReady);
    engine.setLidOverride(false);
}

// The CPU history is 24 points of series(cpu, 8); for the default CPU of 18, the first point is 18
// + 4 + 4 = 26. The RAM top list, worktrees and repos are always empty.
QJsonObject fixtureObject(const StatusFixture& f) {
    QJsonArray history;
    for (double v : series(f.cpu, 8))
        history.append(v);
    QJsonObject o{
        {QStringLiteral("host"), QStringLiteral("MacBook Pro")},
        {QStringLiteral("state"), f.state},
        {QStringLiteral("holding"), f.holding},
        {QStringLiteral("manual"), f.manual},
        {QStringLiteral("watchEnabled"), true},
        {QStringLiteral("agents"), QJsonArray::fromStringList(f.agents)},
        {QStringLiteral("locked"), false},
        {QStringLiteral("lidActive"), false},
        {QStringLiteral("ram"), QJsonObject{{QStringLiteral("used"), f.ramUsed},
                                            {QStringLiteral("total"), f.ramTotal},
                                            {QStringLiteral("pressure"), f.pressure},
                                            {QStringLiteral("top"), QJsonArray()}}},
        {QStringLiteral("temp"), f.temp},
        {QStringLiteral("thermal"), f.thermal},
        {QStringLiteral("cpu"), f.cpu},
        {QStringLiteral("cpuHistory"), history},
        {QStringLiteral("diskFree"), 412},
        {QStringLiteral("diskTotal"), 994},
        {QStringLiteral("swapUsed"), f.swapUsed},
        {QStringLiteral("apps"), f.apps},
        {QStringLiteral("agentkit"), QJsonObject{{QStringLiteral("worktrees"), QJsonArray()},
                                                 {QStringLiteral("repos"), QJsonArray()},
                                                 {QStringLiteral("canReap"), false},
                                                 {QStringLiteral("servers"), f.servers},
                                                 {QStringLiteral("runners"), f.runners}}},
    };
    // With no battery, the "battery" key is left out entirely, as for a desktop.
    if (f.battery)
        o.insert(QStringLiteral("battery"),
                 QJsonObject{{QStringLiteral("percent"), f.battery->percent},
                             {QStringLiteral("onAC"), f.battery->onAC},
                             {QStringLiteral("charging"), f.battery->charging}});
    // The "fan" key appears only when the fixture sets a fan.
    if (f.fan)
        o.insert(QStringLiteral("fan"), QJsonObject{{QStringLiteral("rpm"), f.fan->rpm},
                                                    {QStringLiteral("load"), f.fan->load}});
    return o;
}

// Serialises the object to JSON text and decodes it as a real snapshot would be; qFatal ends the
// process if decoding fails.
MachineStatus fixtureStatus(const StatusFixture& fixture) {
    QString error;
    const std::optional<MachineStatus> status =
        MachineStatus::decode(QJsonDocument(fixtureObject(fixture)).toJson(), &error);
    if (!status) qFatal("gallery fixture snapshot does not decode: %s", qPrintable(error));
    return *status;
}

} // namespace StateGallery
