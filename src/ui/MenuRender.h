#pragma once
// --render-menu [path] [--dark]: after the model switches' wait, the panel for the live
// snapshot, drawn at two pixels per point to a PNG file ("menu.png" when no path follows).

#include <optional>
#include <QImage>
#include <QStringList>

class AppModel;
struct MachineStatus;

namespace MenuRender {

// The panel on the Now tab for `status`, light or dark, at scale 2.
QImage render(AppModel& model, const MachineStatus& status, bool dark);

// Renders and writes when the switch is present: 0 after "wrote <path>", 1 when no image
// could be made or written. Nothing when the switch is absent.
std::optional<int> handle(const QStringList& arguments, AppModel& model);

// `handle` on the process's own arguments; ends the process when the switch acted.
void runIfRequested(const QStringList& arguments, AppModel& model);

} // namespace MenuRender
