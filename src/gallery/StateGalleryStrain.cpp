// Two families of fixtures that several panel states share: a laptop whose Next.js dev server
// has grown and runs hot (and the same laptop after that server was stopped), and the sample
// Mac mini that the companion iPhone app shows, calm and under load.

#include "app/AppModel.h"
#include "explain/DiagnosisEngine.h"
#include "gallery/StateGallery.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "ui/panel/model/ThisMac.h"

namespace StateGallery {

namespace {

// Agent labels used both by agentHold on the model and by held() in the snapshots, so the two
// sides name the same agent.
const QString claudeStorefront = QStringLiteral("claude \u00B7 storefront");
const QString claudeShop = QStringLiteral("claude \u00B7 shop");

// Sets the current value and its history for CPU, temperature and memory in one call; the
// histories are moved into the monitors.
void readings(AppModel& model, double cpu, std::vector<double> cpuHistory, double temperature,
              std::vector<double> temperatureHistory, double usedGB,
              std::vector<double> usedHistory) {
    model.load().setCpuPercent(cpu);
    model.load().setCpuHistory(std::move(cpuHistory));
    model.sensors().setCpuTemperature(temperature);
    model.sensors().setTemperatureHistory(std::move(temperatureHistory));
    model.memory().setUsedGB(usedGB);
    model.memory().setUsedHistory(std::move(usedHistory));
}

// What every snapshot of these two families shares: held awake for one agent, nothing manual.
StatusFixture held(const QString& agent) {
    // The fields the two families share; each status function then adds its own readings and
    // lists.
    StatusFixture f;
    f.state = QStringLiteral("awake");
    f.holding = true;
    f.agents = {agent};
    return f;
}

} // namespace

// The model half of the strained state. Its readings (cpu 71, temperature 96, used 39.6) match
// serverStrainStatus(), so the panel and the snapshot agree.
void serverStrain(AppModel& model) {
    base(model, true);
    agentHold(model, {claudeStorefront});
    model.diagnosis().setActiveName(QStringLiteral("Next.js"));
    model.diagnosis().setActiveSentence(
        QStringLiteral("Next.js has kept a core busy for 35 minutes, at 140% CPU."));
    readings(model, 71, series(64, 8), 96, series(84, 5, 12), 39.6, series(33, 2, 6));
}

// Pairs hotServerApps() with strainedServers(), whose first rows both show the grown server at 140
// cpu and 6.8 gb.
MachineStatus serverStrainStatus() {
    StatusFixture f = held(claudeStorefront);
    f.ramUsed = 39.6;
    f.pressure = 2;
    f.temp = 96;
    f.thermal = 1;
    f.cpu = 71;
    f.apps = hotServerApps();
    f.servers = strainedServers();
    f.fan = StatusFixture::Fan{5200, 0.8};
    return fixtureStatus(f);
}

// The readings match serverStoppedStatus(): cpu 24, temperature 64, used 32.8.
void serverStopped(AppModel& model) {
    base(model, true);
    agentHold(model, {claudeStorefront});
    // The baseline already cleared the diagnosis line.
    readings(model, 24, series(40, 6, -18), 64, series(88, 4, -24), 32.8, series(39, 1, -6));
}

MachineStatus serverStoppedStatus() {
    StatusFixture f = held(claudeStorefront);
    f.ramUsed = 32.8;
    f.pressure = 1;
    f.temp = 64;
    f.thermal = 0;
    f.cpu = 24;
    f.apps = afterStopApps();
    // Only the second shared server is left: the hot server's row is gone.
    f.servers = QJsonArray{servers().at(1)};
    return fixtureStatus(f);
}

// The shared setup for both mini variants: a name override, one agent hold, hooks installed for
// one agent and absent for the other, and one running job.
void mini(AppModel& model) {
    base(model, false);
    ThisMac::setNameOverride(QStringLiteral("Mirel\u2019s Mac mini"));
    agentHold(model, {claudeShop}, false);
    model.setHooks({{QStringLiteral("claude"), AgentHooks::Installed{}},
                    {QStringLiteral("codex"), AgentHooks::Absent{}}});

    // The job started 360 seconds ago, so it shows as six minutes old; "since" is set to the same
    // instant.
    const QDateTime started = now().addSecs(-360);
    Job job;
    job.id = QStringLiteral("claude:1");
    job.source = QStringLiteral("Claude Code");
    job.title = QStringLiteral("shop \u00B7 feat/gift-note");
    job.kind = Job::Kind::agent;
    job.state = Job::running();
    job.startedAt = started;
    job.since = started;
    job.dedupeKey = QStringLiteral("fixture:claude:1");
    job.priority = 3;
    job.detector = QStringLiteral("fixture");
    model.jobs().fixture({job});
}

void miniCalm(AppModel& model) {
    mini(model);
    readings(model, 62, series(58, 10), 43, series(42, 3), 8.7, series(8.4, 0.6));
}

void miniHot(AppModel& model) {
    mini(model);
    readings(model, 91, series(60, 8, 30), 94, series(50, 4, 44), 14.6, series(9, 0.6, 5.6));
}

namespace {

// The part both mini snapshots share. battery.reset() empties the optional, so these snapshots
// carry no battery.
StatusFixture miniStatus() {
    StatusFixture f = held(claudeShop);
    f.ramTotal = 16.0;
    f.servers = miniServers();
    f.runners = miniRunners();
    f.battery.reset();
    return f;
}

} // namespace

// The values match miniCalm's readings: cpu 62, temperature 43, used 8.7 of the 16 GB total.
MachineStatus miniCalmStatus() {
    StatusFixture f = miniStatus();
    f.ramUsed = 8.7;
    f.pressure = 1;
    f.temp = 43;
    f.thermal = 0;
    f.cpu = 62;
    f.apps = miniApps();
    return fixtureStatus(f);
}

// The values match miniHot's readings: cpu 91, temperature 94, used 14.6. Only this variant adds
// swap and a fan.
MachineStatus miniHotStatus() {
    StatusFixture f = miniStatus();
    f.ramUsed = 14.6;
    f.pressure = 3;
    f.temp = 94;
    f.thermal = 1;
    f.cpu = 91;
    f.swapUsed = 2.1;
    f.apps = miniBusyApps();
    f.fan = StatusFixture::Fan{4100, 0.7};
    return fixtureStatus(f);
}

} // namespace StateGallery
