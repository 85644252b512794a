// The program's own views, registered with the gallery by kind. Each builder returns the bare
// view with its state given at construction; the gallery frames it as a card. One line per
// kind, for example:
//
//   registerView(QString::fromLatin1(ViewKind::panel), [](const ViewRequest& r) {
//       return std::make_unique<MenuView>(r.model, r.status, *r.tab);
//   });

#include "gallery/StateGallery.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/MenuView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/MainWindow.h"

namespace StateGallery {

void registerStandardViews() {
    registerView(QString::fromLatin1(ViewKind::panel), [](const ViewRequest& r) {
        return std::make_unique<MenuView>(r.model, r.status, r.tab.value_or(PanelTab::now));
    });
    registerView(QString::fromLatin1(ViewKind::settings), [](const ViewRequest& r) {
        return std::make_unique<SettingsView>(r.model, r.height.value_or(560));
    });
    registerView(QString::fromLatin1(ViewKind::onboarding), [](const ViewRequest& r) {
        return std::make_unique<OnboardingView>(r.model,
                                                r.step.value_or(Onboarding::Step::welcome));
    });
    registerView(QString::fromLatin1(ViewKind::window), [](const ViewRequest& r) {
        return std::make_unique<MainWindow>(r.model, r.status, r.tab);
    });
}

} // namespace StateGallery
