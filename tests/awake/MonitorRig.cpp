/*
 * Installs the rig's defaults, power control and notifications as the process-wide ones, then
 * builds an engine and a notifier whose clock reads `now` and whose cloud events are recorded in
 * `sent`.
 */
#include "MonitorRig.h"

MonitorRig::MonitorRig() : previousDefaults_(&platform::Defaults::standard()) {
    platform::Defaults::install(&defaults);
    platform::PowerControl::install(&power);
    platform::LocalNotifications::install(&local);
    engine = std::make_unique<AwakeEngine>(defaults);
    notifier = std::make_unique<Notifier>([this] { return now; });
    notifier->setCloudEventSink(
        [this](const QString& title, const QString& body, const QString& kind) {
            sent.push_back({title, body, kind});
        });
}

MonitorRig::~MonitorRig() {
    // The notifier and engine are destroyed before anything is uninstalled, so neither outlives
    // the facilities it was built against; the defaults saved at construction are put back last.
    notifier.reset();
    engine.reset();
    platform::LocalNotifications::install(nullptr);
    platform::PowerControl::install(nullptr);
    platform::Defaults::install(previousDefaults_);
}
