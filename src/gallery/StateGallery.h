#pragma once
// The state gallery: an inert model put into hand-made situations, each rendered as a framed
// card to PNG in light and dark, with a manifest. This header holds the states and their
// baseline, the fixture data, the view builders and the rendering of pictures and manifest.
//
// The views themselves come from the view builders, registered per kind of view ("panel",
// "window", "settings", "onboarding", or any kind a caller registers). A state whose kind has no
// builder renders nothing and is reported as a failed picture. Main thread only.

#include "gallery/GalleryState.h"
#include "record/MachineStatus.h"
#include "ui/onboarding/OnboardingStep.h"
#include "ui/panel/model/PanelTab.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

class AppModel;
class QWidget;

namespace StateGallery {

// ---- view builders -----------------------------------------------------------------------

namespace ViewKind {
inline constexpr char panel[] = "panel";
inline constexpr char window[] = "window";
inline constexpr char settings[] = "settings";
inline constexpr char onboarding[] = "onboarding";
} // namespace ViewKind

// What a builder is given. Each kind reads its own fields: the panel its snapshot and tab, the
// main window its snapshot and page (`tab`), the onboarding its step, the settings its height.
struct ViewRequest {
    AppModel& model;
    std::optional<MachineStatus> status;
    std::optional<PanelTab> tab;
    std::optional<Onboarding::Step> step;
    std::optional<int> height;
};

// Builds the bare view (no card frame) for a request, with its state given at construction so
// that the first frame it draws shows the fixture. The card frame is added by the gallery.
using ViewBuilder = std::function<std::unique_ptr<QWidget>(const ViewRequest&)>;

// Registers (or replaces) the builder of a kind; an empty builder removes it.
void registerView(const QString& kind, ViewBuilder builder);
bool hasView(const QString& kind);
// Registers the program's own views; called once before a rendering run. Each view adds one
// registerView line here (GalleryViews.cpp).
void registerStandardViews();

// How the card frame of a kind looks: the onboarding has no background, the main window a
// fixed size before the background; every other kind (test kinds included) the plain card.
struct CardStyle {
    bool background = true;
    std::optional<QSize> fixedSize;
};
CardStyle cardStyle(const QString& kind);

// The view of a kind for a request, framed as a card; none when the kind has no builder or the
// builder gave nothing.
std::unique_ptr<QWidget> build(const QString& kind, const ViewRequest& request);

// The builders the states use.
std::unique_ptr<QWidget> panel(AppModel& model, const MachineStatus& status, PanelTab tab);
std::unique_ptr<QWidget> onboarding(AppModel& model, Onboarding::Step step);
std::unique_ptr<QWidget> settings(AppModel& model, int height);
std::unique_ptr<QWidget> window(AppModel& model, const MachineStatus& status, PanelTab section);
// Any view in the plain card frame (a panel element shown as a state of its own): 16 points
// wider and higher than the view.
std::unique_ptr<QWidget> popover(std::unique_ptr<QWidget> content);

// ---- states ------------------------------------------------------------------------------

// Every state in rendering order: panel, permissions, onboarding, settings, window.
const std::vector<GalleryState>& states();
// The first state with this id in `list`; none when there is none.
const GalleryState* find(const std::vector<GalleryState>& list, const QString& id);

const std::vector<GalleryState>& panelStates();
// A panel state: `view` asks `status` for a fresh snapshot each time and shows it on `tab`.
GalleryState panelState(const QString& id, const QString& title, const QString& description,
                        std::function<void(AppModel&)> apply, std::function<MachineStatus()> status,
                        PanelTab tab);

// Setup problems shown in the panel, the onboarding's steps, the settings window and the main
// window's pages (StateGallerySetup.cpp, StateGalleryWindow.cpp).
const std::vector<GalleryState>& permissionStates();
const std::vector<GalleryState>& onboardingStates();
const std::vector<GalleryState>& settingsStates();
const std::vector<GalleryState>& windowStates();

// A "permissions" state: the laptop baseline, then `fixture`; shown in the panel on the Now
// tab over one idle snapshot (the same for every such state: the problem comes from the model).
GalleryState issueState(const QString& id, const QString& title, const QString& description,
                        std::function<void(AppModel&)> fixture);
// An "onboarding" state at `step`: the baseline, a signed-in machine still waiting for its
// phone, no lid-closed setup, neither agent's hooks installed, then `fixture`.
GalleryState onboardingState(const QString& id, Onboarding::Step step, const QString& title,
                             const QString& description, bool laptop = true,
                             std::function<void(AppModel&)> fixture = {});
// A "window" state: the busy moment of applyWorking() (with setup issues on the Mac page only)
// in the main window on `tab`, over windowStatus().
GalleryState windowState(PanelTab tab, const QString& id, const QString& title,
                         const QString& description);
// The main window's busy moment: two agents held awake (one waiting for permission), an
// export just finished, full-length histories; with `issues`, launch at login off and no
// login item.
void applyWorking(AppModel& model, bool issues);
// The snapshot every main-window page shows.
MachineStatus windowStatus();

// ---- fixtures ----------------------------------------------------------------------------

// The moment fixtures count from (the system clock unless a test fixed it).
QDateTime now();
// Fixes the moment; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

// The baseline every state starts from: a calm machine on power (a laptop at 82 % and charging,
// or a desktop without battery), nothing held, agents watched but none running, the cloud link
// syncing with a phone, widgets live, every setup check passing, no jobs, no diagnosis. Resets
// every property any state sets, through each property's own setter.
void base(AppModel& model, bool laptop);

// A fixture history: point i is base + spread/2 sin(i/2.3) + spread/2 cos(i/5.1)
// + trend i/count, for i from 0 to count - 1.
std::vector<double> series(double base, double spread, double trend = 0, int count = 24);

// The agent hold: the watcher found `matches` (no session start), the engine holds for the
// agents alone with every veto off and no lid-closed mode.
void agentHold(AppModel& model, const QStringList& matches, bool lidSupportReady = true);

// The varying values of a fixture snapshot; the rest is shared by every fixture.
struct StatusFixture {
    struct Battery {
        int percent = 82;
        bool onAC = true;
        bool charging = true;
    };
    struct Fan {
        int rpm = 0;
        double load = 0;
    };
    // The snapshot's awake word: "asleep-ok", "awake", "cooling" or "guardrail".
    QString state = QStringLiteral("asleep-ok");
    bool holding = false;
    bool manual = false;
    QStringList agents;
    double cpu = 18;
    double temp = 52;
    int thermal = 0;
    double ramUsed = 21.4;
    double ramTotal = 48.0;
    int pressure = 1;
    double swapUsed = 0;
    QJsonArray apps;
    QJsonArray servers;
    QJsonArray runners;
    std::optional<Battery> battery = Battery{}; // none: no "battery" key (a desktop)
    std::optional<Fan> fan;
};
// The snapshot's JSON object for a fixture ("host" "MacBook Pro", 412 of 994 GB free, a CPU
// history of series(cpu, 8), ...).
QJsonObject fixtureObject(const StatusFixture& fixture);
// That object through the snapshot's wire form. The inputs are fixed, so a failure is a
// programming error and ends the process.
MachineStatus fixtureStatus(const StatusFixture& fixture);

// The server-strain laptop: its Next.js dev server has grown and runs hot, and the diagnosis line
// names it. Starts from the laptop baseline.
void serverStrain(AppModel& model);
MachineStatus serverStrainStatus();
// The same laptop a few minutes after that server was stopped: readings falling, no diagnosis.
void serverStopped(AppModel& model);
MachineStatus serverStoppedStatus();
// The companion app's sample Mac mini: a desktop holding for one Claude Code session in "shop",
// one running job. Starts from the desktop baseline.
void mini(AppModel& model);
// The sample Mac mini calm, and under load with memory nearly full.
void miniCalm(AppModel& model);
MachineStatus miniCalmStatus();
void miniHot(AppModel& model);
MachineStatus miniHotStatus();

// ---- sample data (rows in the snapshot's wire form) ---------------------------------------

const QJsonArray& calmApps();
const QJsonArray& busyApps();
const QJsonArray& hotApps();
const QJsonArray& hotServerApps();
const QJsonArray& afterStopApps();
const QJsonArray& miniApps();
const QJsonArray& miniBusyApps();
const QJsonArray& servers();
// A strained form of the Next.js server, then the second row of servers().
const QJsonArray& strainedServers();
const QJsonArray& miniServers();
const QJsonArray& runners();
const QJsonArray& miniRunners();
// The main window's lists: busyApps() and eleven more apps; servers() and two more servers.
const QJsonArray& windowApps();
const QJsonArray& windowServers();

// ---- rendering ---------------------------------------------------------------------------

// The view drawn in light or dark at twice its fitting size, as PNG; margins and corners of a
// card come out transparent. None for no view or when the picture cannot be made.
std::optional<QByteArray> png(QWidget* view, bool dark);

// A string as a JSON string literal with its quotation marks: quotation marks, backslashes and
// control characters escaped, "/" and every other character (UTF-8) as they are.
QString quote(const QString& text);

struct ManifestEntry {
    QString group;
    QString state;
    QString title;
    QString description;
    std::optional<QString> light; // "<group>/<file>" once that picture was written
    std::optional<QString> dark;
};
// The manifest text: "[", one line per entry with its six members in a fixed order, "]".
QByteArray manifest(const std::vector<ManifestEntry>& entries);

using Print = std::function<void(const QString& line)>;
// Standard output, one line per call.
void printLine(const QString& line);

// Renders every state of `list` light then dark into `<folder>/<group>/`, writes
// `<folder>/manifest.json` and prints a line per state and one at the end; true when every
// picture and the manifest were written. A failed picture is reported and the run goes on.
bool renderAll(AppModel& model, const QString& folder, const std::vector<GalleryState>& list,
               const Print& print = printLine);
// The same over states().
bool renderAll(AppModel& model, const QString& folder);

} // namespace StateGallery
