#pragma once
// Which page the main window's detail column shows for a section. A page is a widget the
// window takes; it follows the window's snapshot and may select another section, both through
// the host the window hands it, so pages need nothing of the window itself.

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelTab.h"

#include <functional>
#include <optional>

class AppModel;
class QObject;
class QWidget;

namespace WindowPages {

// What a page gets from the window that shows it.
struct Host {
    using StatusFeed = std::function<void(const std::optional<MachineStatus>&)>;

    AppModel& app;
    std::optional<MachineStatus> status; // the snapshot at the time the page is made
    // Calls `feed` with every new snapshot for as long as `receiver` lives.
    std::function<void(QObject* receiver, StatusFeed feed)> follow;
    // Selects another section of the window.
    std::function<void(PanelTab)> pick;
};

using Maker = QWidget* (*)(const Host& host);

// The maker of the page shown for `page`. Pages that share a maker share the widget: the
// window builds a new page only when the maker changes.
Maker makerFor(PanelTab page);

QWidget* makeNow(const Host& host);
QWidget* makeApps(const Host& host);
QWidget* makeDeveloper(const Host& host);
QWidget* makeMac(const Host& host);

} // namespace WindowPages
