#pragma once
// The Now tab, top to bottom: the attention card, the jobs that wait for the person, the vitals
// (once there is a snapshot) and the apps that use the machine most, with "All n apps" when
// there are more than three. The panel gives it each new snapshot; attached to the application
// model it follows the job registry, the diagnosis and the setup checks.

#include "ui/panel/model/NowTabModel.h"
#include "ui/panel/model/PanelTab.h"

#include <optional>
#include <QWidget>

class AppModel;
class DiagnosisEngine;
class PanelAttention;
class PanelJobs;
class PanelLink;
class PanelUsing;
class PanelVitalsStrip;
class WhileShown;

class NowTab : public QWidget {
    Q_OBJECT
public:
    explicit NowTab(QWidget* parent = nullptr);

    void setModel(const NowTabModel& model);
    const NowTabModel& model() const { return view_; }

    // The panel's latest snapshot (none before the first).
    void setStatus(const std::optional<MachineStatus>& status);
    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // The same with a diagnosis engine other than the model's own.
    void attach(AppModel& app, DiagnosisEngine& diagnosis);
    void refresh();

    PanelAttention* attention() const { return attention_; }
    PanelJobs* waiting() const { return waiting_; }
    PanelVitalsStrip* vitals() const { return vitals_; }
    PanelUsing* apps() const { return apps_; }
    PanelLink* allApps() const { return allApps_; }

signals:
    // A link asks for another tab ("All n apps", the attention card's "+n").
    void tabPicked(PanelTab tab);
    void settingsRequested();

private:
    NowTabModel view_;
    std::optional<MachineStatus> status_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    PanelAttention* attention_;
    PanelJobs* waiting_;
    PanelVitalsStrip* vitals_;
    QWidget* appsBlock_;
    PanelUsing* apps_;
    PanelLink* allApps_;
};
