#pragma once
// The gallery's command line: "--render-panel" turns a launch into a rendering run that writes
// PNG files (and a manifest) and ends the process, before the app's own start.
//
//   --render-panel               the state "working", dark, to panel@2x.png
//   --render-panel PATH          the same, to PATH
//   --render-panel --all         every state to docs/states/mac
//   --render-panel --all FOLDER  every state into FOLDER
//
// A run is inert and gets a temporary defaults store of its own before its model is built, so
// the person's settings are never written, whatever happens.

#include "gallery/GalleryState.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

namespace PanelRenderer {

inline constexpr char switchName[] = "--render-panel";
inline constexpr char refusal[] =
    "run the gallery from the build folder (.build/debug/Tolvenor), not from the .app";

// Returns at once when the switch is absent. Otherwise forces the offscreen platform, renders
// and ends the process with the run's status; refuses (status 1) when the executable runs
// from an installed location. Call it before any QApplication exists.
void renderIfRequested(int argc, char** argv);

// Whether the executable lies under the build tree it was configured in.
bool runsFromBuildTree();

// Writes the message and a line feed to standard error and ends the process with status 1.
[[noreturn]] void fail(const QString& message);

struct Output {
    std::function<void(const QString&)> out; // one line to standard output
    std::function<void(const QString&)> err; // one line to standard error
};
Output standardOutput();

// One rendering run over `states`, given the arguments after the switch, in this process: sets
// the inert flag, installs its own temporary defaults store (the earlier one again at the
// end), builds an inert model and renders with the view builders registered so far. Returns
// the exit status. Needs a QApplication.
int run(const QStringList& arguments, const std::vector<GalleryState>& states,
        const Output& output);

} // namespace PanelRenderer
