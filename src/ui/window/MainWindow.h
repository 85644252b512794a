#pragma once
// The main window: the sidebar of the four pages beside the selected page, over the same
// status snapshot the panel shows. The window builds the snapshot as soon as it comes on
// screen and again 5 seconds after each one while it stays there; never while the program is
// inert, so a snapshot given at construction (the gallery's) stays as it is. Coming on screen
// also has the setup checks read their state again.
//
// The program has one main window, opened through the window router: opening it while it is
// open only brings it forward. Closing it drops it with its snapshot and selection; the next
// opening starts again with no snapshot and no page selected.

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelTab.h"
#include "ui/window/model/MainWindowModel.h"

#include <functional>
#include <optional>
#include <QWidget>
#include <set>

class AppModel;
class QShortcut;
class QSplitter;
class QTimer;
class QVBoxLayout;
class WhileShown;
class WindowRouter;
class WindowSidebar;
namespace WindowPages {
struct Host;
}

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the snapshot the pages show.
    using SnapshotSource = std::function<MachineStatus()>;

    // `app` outlives the window. `status` is the first snapshot (none until the first
    // refresh), `section` the selected page (none selects no sidebar row).
    MainWindow(AppModel& app, std::optional<MachineStatus> status = std::nullopt,
               std::optional<PanelTab> section = std::nullopt, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registers the opening of the one main window with `router`, for `app`.
    static void registerWith(WindowRouter& router, AppModel& app);
    // Opens the main window, or brings the open one forward; returns it.
    static MainWindow* openOrRaise(AppModel& app);
    // The open main window, if any.
    static MainWindow* instance();

    AppModel& app() const { return app_; }
    const std::optional<MachineStatus>& status() const { return status_; }
    std::optional<PanelTab> section() const { return section_; }
    // Selects a page (none: no sidebar row); the sidebar, the title and the page follow.
    void setSection(std::optional<PanelTab> section);
    const MainWindowModel& model() const { return view_; }
    const std::set<PanelTab>& dots() const { return dots_; }

    // Where snapshots come from: the model's own snapshot builder unless replaced.
    void setSnapshotSource(SnapshotSource source);

    WindowSidebar* sidebar() const { return sidebar_; }
    QSplitter* splitter() const { return splitter_; }
    // The page the detail column shows now.
    QWidget* page() const { return page_; }
    // Runs once per refresh; active only while a next refresh is due.
    QTimer* refreshTimer() const { return timer_; }
    QShortcut* openShortcut() const { return openShortcut_; }
    // Shown, it first builds the snapshot and makes again what missed a change while it was
    // hidden or minimised.
    void setVisible(bool visible) override;

signals:
    // The snapshot was replaced (the pages redraw from it).
    void statusChanged(const std::optional<MachineStatus>& status);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshSnapshot();
    void bringUpToDate();
    void setStatus(const std::optional<MachineStatus>& status);
    void refreshDots();
    void apply();

    AppModel& app_;
    std::optional<MachineStatus> status_;
    std::optional<PanelTab> section_;
    std::set<PanelTab> dots_;
    MainWindowModel view_;
    SnapshotSource source_;

    QSplitter* splitter_;
    WindowSidebar* sidebar_;
    QWidget* detail_;
    QVBoxLayout* detailLayout_;
    QWidget* page_ = nullptr;
    QWidget* (*pageMaker_)(const WindowPages::Host&) = nullptr;
    QTimer* timer_;
    QShortcut* openShortcut_;
    // The tab dots follow the services only while the window is on screen.
    WhileShown* dotsShown_ = nullptr;
    // The snapshot was built for this showing already.
    bool caughtUp_ = false;
};
