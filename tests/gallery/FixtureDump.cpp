/*
 * Turns an AppModel into a map from property names to text, with one key per monitor or service
 * plus single keys for saved settings and flags, and keeps the job table as it is. of() reads
 * every value through the model's own accessors and packs each service's fields into one
 * space-separated string in a fixed order. differences() then compares two dumps key by key and
 * reports each mismatch. The job tables are compared as a whole.
 */
#include "FixtureDump.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "explain/DiagnosisEngine.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "platform/Defaults.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/model/ThisMac.h"

#include <QStringList>

namespace {

// An absent value prints as "-", so it reads differently from an empty string.
QString text(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("-");
}
QString text(const std::optional<QDateTime>& v) {
    // Milliseconds are kept, so two times within the same second still compare unequal.
    return v ? v->toString(Qt::ISODateWithMs) : QStringLiteral("-");
}
// Seventeen significant digits give back the exact double, so 0.1 prints as 0.10000000000000001,
// and values that differ only in their last bits still differ.
QString text(const std::vector<double>& v) {
    QStringList parts;
    for (double d : v)
        parts << QString::number(d, 'g', 17);
    return parts.join(u',');
}
template <typename T> QString flag(const std::optional<T>& v) {
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("-");
}
// A boolean prints as 1 or 0 and an absent one as -, so an unset setting differs from false.
template <> QString flag(const std::optional<bool>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
}

} // namespace

FixtureDump FixtureDump::of(const AppModel& m) {
    FixtureDump d;
    auto& v = d.values;
    v["mac"] = text(ThisMac::nameOverride());
    const BatteryMonitor& b = m.battery();
    // Each .arg() fills the next placeholder, so a field's position in the string is the order of
    // these calls.
    v["battery"] = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(b.guardrailEnabled())
                       .arg(b.threshold())
                       .arg(b.hasBattery())
                       .arg(b.percent())
                       .arg(b.onAC())
                       .arg(b.charging())
                       .arg(flag(b.minutesRemaining()));
    v["watcher"] = QStringLiteral("%1 %2 %3")
                       .arg(m.watcher().enabled())
                       .arg(m.watcher().matches().join(u'|'))
                       .arg(text(m.watcher().sessionStart()));
    const AwakeEngine& e = m.engine();
    v["engine"] = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                      .arg(e.manualOn())
                      .arg(e.agentHold())
                      .arg(e.guardrailBlocked())
                      .arg(e.guardrailTrippedWhileHolding())
                      .arg(e.thermalBlocked())
                      .arg(e.lidSupportReady())
                      .arg(e.lidOverride())
                      .arg(e.keepScreenOn())
                      .arg(e.lidAssertionActive());
    v["engine.deadline"] = text(e.deadline());
    v["engine.lidSetup"] =
        e.lidSetupFixture() ? QString::number(int(*e.lidSetupFixture())) : QStringLiteral("-");
    const platform::Defaults& defaults = e.defaults();
    // The four saved settings are read through the engine's store, which catches states that
    // change a setting only as a side effect.
    for (const char* key : {"lidOverride", "watchEnabled", "keepScreenOn", "guardrailEnabled"})
        v[QStringLiteral("defaults.") + key] = flag(defaults.boolValue(QString::fromLatin1(key)));
    v["diagnosis"] =
        text(m.diagnosis().activeName()) + " / " + text(m.diagnosis().activeSentence());
    v["load"] = QString::number(m.load().cpuPercent()) + " " + text(m.load().cpuHistory());
    v["memory"] = QString::number(m.memory().usedGB()) + " " + text(m.memory().usedHistory());
    v["sensors"] =
        flag(m.sensors().cpuTemperature()) + " " + text(m.sensors().temperatureHistory());
    const CloudSync& c = *m.cloud();
    // An absent account status is written as -1, apart from the values the enum cast gives.
    v["cloud"] = QStringLiteral("%1:%2 %3 %4 %5")
                     .arg(int(c.state().kind))
                     .arg(c.state().text)
                     .arg(c.accountStatus() ? int(*c.accountStatus()) : -1)
                     .arg(c.entitled())
                     .arg(int(c.phone()));
    v["pusher"] =
        QString::number(c.widgetPusher().live().index()) + " " + text(c.widgetPusher().liveAt());
    v["setup"] = QStringLiteral("%1 %2 %3")
                     .arg(m.setup().notifications() ? int(*m.setup().notifications()) : -1)
                     .arg(int(m.setup().loginItem()))
                     .arg(m.setup().dismissed().size());
    v["launchAtLogin"] = QString::number(m.launchAtLogin());
    v["updater"] = text(m.updater().feedError()) + " " + QString::number(m.updater().enabled());
    v["hooks"] = QStringLiteral("%1 %2")
                     .arg(m.hooks().of("claude").index())
                     .arg(m.hooks().of("codex").index());
    v["confirmStopPort"] = flag(PanelFixtures::confirmStopPort);
    // The job table is kept whole rather than as text, and differences() compares it with
    // JobTable's own equality.
    d.jobs = m.jobs().jobs();
    return d;
}

QString FixtureDump::differences(const FixtureDump& other) const {
    QStringList out;
    for (const auto& [key, value] : values) {
        const auto theirs = other.values.find(key);
        const QString seen = theirs == other.values.end() ? QStringLiteral("<none>") : theirs->second;
        if (seen != value) out << key + QStringLiteral(": ") + value + QStringLiteral(" vs ") + seen;
    }
    if (jobs != other.jobs) out << QStringLiteral("jobs differ");
    // An empty string means the two dumps agree on every key this one has and on the jobs.
    return out.join(QStringLiteral("; "));
}
