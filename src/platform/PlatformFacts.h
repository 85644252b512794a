#pragma once
// Where this platform keeps the programs and conventions the rules refer to. The rules stay
// the same everywhere; only these facts are Linux's.

#include <array>
#include <cstdint>
#include <optional>
#include <QString>
#include <QStringList>
#include <string_view>

namespace PlatformFacts {

inline constexpr const char* ps = "/bin/ps";
inline constexpr const char* git = "/usr/bin/git";
inline constexpr const char* lsof = "/usr/bin/lsof";
// The user's service manager adopts orphaned processes (a subreaper): as a parent it stands for
// no launcher of its own, just as pid 1 does.
inline constexpr const char* subreaper = "systemd";
// The simulator tool does not exist on Linux: calls to it fail to start, and every caller
// treats that as the tool's own failure.
inline constexpr const char* xcrun = "/usr/bin/xcrun";
// The hardware model text ("iMac21,1" on such a machine), as the firmware names the product.
inline constexpr const char* hardwareModelFile = "/sys/class/dmi/id/product_name";

// The lid-closed mode rests on a logind inhibitor that lasts only while it is held: there is no
// administrator rule to take out again, so no "remove the lid setup" action is offered.
inline constexpr bool lidSetupRemovable = false;

// Browser and Electron helpers run the app's own executable again, marked by this argument
// (renderers, the GPU process, utility services): on this platform that, not a helper bundle
// of its own, is what makes a process a helper of its app.
inline constexpr const char* helperArgument = "--type=";
// Icons of installed applications that are not in the icon theme's folders.
inline constexpr const char* pixmaps = "/usr/share/pixmaps";
// Programs that run another program named in their arguments (interpreters, sandboxes,
// openers). A desktop entry that starts one of them does not make every process of that
// program the entry's app.
inline constexpr std::array<std::string_view, 22> programRunners{
    "sh",       "bash", "dash",   "zsh",  "fish",  "python",  "python3", "perl",
    "ruby",     "node", "java",   "mono", "wine",  "flatpak", "snap",    "gtk-launch",
    "xdg-open", "gio",  "pkexec", "sudo", "bwrap", "firejail"};

// Where this platform keeps what the path rules must tell apart from the person's own work.
// Each sits beside the home platform's rows wherever those rules are written.

// Caches and scratch space: the home's cache folder (or `$XDG_CACHE_HOME`), and the scratch
// folders: `/tmp`, `/var/tmp`, `/dev/shm` and `$TMPDIR`. A file there is never a work product
// (a thumbnail is no export).
bool isScratchPath(const QString& path);
// Folders under the home that belong to installed programs rather than to the person's
// projects (`~/.cache`, `~/.local/share`, `~/.vscode-server`): whatever listens from there is
// not the person's dev server.
bool isProgramDataFolder(const QString& folder);
// Executables that are an application's own payload: the editor server under
// `~/.vscode-server`, programs unpacked into the cache (but for the browsers Playwright
// downloads there), AppImage mounts, Flatpak and Snap runtimes. Not `~/.local/share` as a whole:
// the Pythons and Nodes of version managers live there, and the scripts they run are the person's
// own.
bool isApplicationPayload(const QString& executable);

// Browsers in the places this platform installs them: lower-case path fragments and the
// browser each names.
struct BrowserRow {
    const char16_t* fragment;
    const char* name;
};
inline constexpr std::array<BrowserRow, 3> installedBrowsers{{
    {u"/opt/google/chrome/", "Chrome"},
    {u"/usr/lib/chromium/", "Chromium"},
    {u"/snap/chromium/", "Chromium"},
}};

// An executable's name without the version that distributions add to interpreters
// (`python3.11`, `ruby3.1`, `node18`, `perl5.36.0`): the letters before a trailing run of
// digits and dots. Any other name comes back unchanged.
QString withoutVersion(const QString& executable);

// The simulator tool run for its device list: `xcrun` unless a test points elsewhere.
QString simulatorTool();
// The Tailscale command line.
QString tailscale();
// The running system's name as the person knows it ("Debian", "Ubuntu"), for reports they
// send; "Linux" when the distribution does not say.
QString systemName();

// Tests point these at fake tools in a temporary folder; an empty string restores the
// platform's own value.
void setSimulatorToolForTesting(const QString& path);
void setTailscaleForTesting(const QString& path);
// Replaces the scratch folders (not the cache rules) for a test whose own files live in one,
// as they do when the clone is under `/tmp`; absent restores them.
void setScratchFoldersForTesting(const std::optional<QStringList>& folders);

// Name prefixes of the interfaces that carry the machine's local-network address (wired and
// wireless; loopback, bridges and tunnels never qualify).
const QStringList& lanInterfacePrefixes();

// Whether `pid` is where this user's orphaned processes end up: pid 1, or a subreaper of the
// user's own (the user's service manager, `subreaper` run as `systemd --user`, or this program
// when it has made itself one).
bool isLauncher(int32_t pid);

// The process responsible for `pid` (the app that launched it). This platform keeps no such
// record, so the answer is always 0: "nobody known".
int32_t responsibleProcess(int32_t pid);

} // namespace PlatformFacts
