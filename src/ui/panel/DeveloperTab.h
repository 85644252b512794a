#pragma once
// The Developer tab: the Running card of the snapshot's dev servers and background services,
// the jobs, and a quiet line while there is nothing at all to show. The panel gives it each new
// snapshot; attached to the application model it follows the job registry and passes the
// server rows' requests on.

#include "ui/panel/model/DeveloperTabModel.h"

#include <optional>
#include <QWidget>

class AppModel;
class PanelJobs;
class PanelQuiet;
class PanelRunning;
class WhileShown;

class DeveloperTab : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperTab(QWidget* parent = nullptr);

    void setModel(const DeveloperTabModel& model);
    const DeveloperTabModel& model() const { return view_; }

    // The panel's latest snapshot (none before the first); shown at once when attached.
    void setStatus(const std::optional<MachineStatus>& status);
    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Reads the snapshot and the attached model again.
    void refresh();

    PanelRunning* running() const { return running_; }
    PanelJobs* jobs() const { return jobs_; }
    PanelQuiet* quiet() const { return quiet_; }

private:
    DeveloperTabModel view_;
    std::optional<MachineStatus> status_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    PanelRunning* running_;
    PanelJobs* jobs_;
    PanelQuiet* quiet_;
};
