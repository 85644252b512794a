// The panel's states, in the gallery's order.

#include "app/AppModel.h"
#include "gallery/StateGallery.h"
#include "machine/LoadMonitor.h"

namespace StateGallery {

namespace {

const QString claudeStorefront = QStringLiteral("claude \u00B7 storefront");
const QString codexApi = QStringLiteral("codex \u00B7 api");

} // namespace

const std::vector<GalleryState>& panelStates() {
    static const std::vector<GalleryState> list = [] {
        std::vector<GalleryState> s;
        s.push_back(panelState(
            QStringLiteral("auto-resting"), QStringLiteral("Stay awake: Auto, nothing running"),
            QStringLiteral("Auto mode with no agent running: the Mac sleeps normally."),
            [](AppModel& model) { base(model, true); },
            [] {
                StatusFixture f;
                f.apps = calmApps();
                return fixtureStatus(f);
            },
            PanelTab::now));
        s.push_back(panelState(
            QStringLiteral("working"), QStringLiteral("Stay awake: Auto, agents running"),
            QStringLiteral("Two agents are working, so the Mac is held awake (the cup on the "
                           "ring) and the header names them."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront, codexApi});
                model.load().setCpuPercent(64);
                model.load().setCpuHistory(series(55, 20));
            },
            [] {
                StatusFixture f;
                f.state = QStringLiteral("holding");
                f.holding = true;
                f.agents = {claudeStorefront, codexApi};
                f.cpu = 64;
                f.apps = busyApps();
                return fixtureStatus(f);
            },
            PanelTab::now));
        return s;
    }();
    return list;
}

} // namespace StateGallery
