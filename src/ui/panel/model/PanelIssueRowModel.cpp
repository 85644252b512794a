/*
 * Turns setup issues into row models, gets the current list from SetupChecks, and connects every
 * source an issue may depend on to one callback. The cloud link is followed specially because
 * AppModel can replace it. Its connections live on a holder object that is destroyed and rebuilt
 * whenever the link changes, so only the current link can trigger the callback.
 */
#include "ui/panel/model/PanelIssueRowModel.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "jobs/JobRegistry.h"

PanelIssueRowModel PanelIssueRowModel::make(const SetupIssue& issue) {
    PanelIssueRowModel m;
    m.kind = issue.kind;
    m.symbol = issue.symbol;
    // Urgent issues are drawn in alert, and the rest in glow.
    m.symbolColor = issue.urgent ? PaletteColor::alert : PaletteColor::glow;
    m.title = issue.title;
    m.detail = issue.detail;
    // The action is a pair of label and action. Without one, both fields keep their defaults.
    if (issue.action) {
        m.actionLabel = issue.action->first;
        m.action = issue.action->second;
    }
    m.dismissible = issue.dismissible;
    return m;
}

std::vector<PanelIssueRowModel> PanelIssueRowModel::rows(const std::vector<SetupIssue>& issues) {
    std::vector<PanelIssueRowModel> out;
    out.reserve(issues.size());
    for (const SetupIssue& issue : issues)
        out.push_back(make(issue));
    return out;
}

std::vector<SetupIssue> PanelIssueRowModel::current(const AppModel& model) {
    return model.setup().issues(model, /*all=*/false);
}

void PanelIssueRowModel::observe(const AppModel& model, QObject* context,
                                 const std::function<void()>& changed) {
    // Signals are grouped by source, and each connection ends with context. An issue that comes to
    // depend on another signal needs that signal connected here too, or its row goes stale.
    SetupChecks& setup = model.setup();
    for (auto signal : {&SetupChecks::notificationsChanged, &SetupChecks::loginItemChanged,
                        &SetupChecks::dismissedChanged})
        QObject::connect(&setup, signal, context, changed);
    AwakeEngine& engine = model.engine();
    for (auto signal : {&AwakeEngine::guardrailBlockedChanged, &AwakeEngine::lidOverrideChanged,
                        &AwakeEngine::lidSupportReadyChanged, &AwakeEngine::lidSetupFixtureChanged})
        QObject::connect(&engine, signal, context, changed);
    for (auto signal : {&BatteryMonitor::hasBatteryChanged, &BatteryMonitor::thresholdChanged})
        QObject::connect(&model.battery(), signal, context, changed);
    QObject::connect(&model.jobs(), &JobRegistry::jobsChanged, context, changed);
    for (auto signal : {&Updater::feedErrorChanged, &Updater::enabledChanged})
        QObject::connect(&model.updater(), signal, context, changed);
    QObject::connect(&model, &AppModel::launchAtLoginChanged, context, changed);
    QObject::connect(&model, &AppModel::hooksChanged, context, changed);

    // The cloud-link problems follow the link as it signs in, fails or recovers; a link made
    // later is followed from then on.
    auto* links = new QObject(context);
    // links belongs to context, so all the cloud connections die with it. The lambda holds model
    // by reference, so model must outlive context, while `changed` is copied.
    const auto followLink = [&model, links, changed] {
        // One link at a time: the old link's connections go with the old holder.
        const QObjectList old = links->children();
        // Deleting the old holder cuts its connections to the previous link before any new ones
        // are made, so a replaced link can no longer call changed.
        qDeleteAll(old);
        CloudSync* cloud = model.cloud();
        // With no link, nothing is followed until cloudChanged fires.
        if (!cloud) return;
        auto* holder = new QObject(links);
        for (auto signal : {&CloudSync::stateChanged, &CloudSync::accountStatusChanged,
                            &CloudSync::entitledChanged})
            QObject::connect(cloud, signal, holder, changed);
    };
    // Follows whatever link exists now, without calling changed.
    followLink();
    // links is the receiver, so this connection also ends with context. changed runs after
    // following the new link, because the issues may differ with it.
    QObject::connect(&model, &AppModel::cloudChanged, links, [followLink, changed] {
        followLink();
        changed();
    });
}
