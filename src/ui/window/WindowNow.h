#pragma once
// The Now page of the main window: the awake header in a card, the attention card, the jobs
// waiting for the person, then "Reading this Mac…" until the first snapshot, or the grid of
// history graphs and the strip of machine facts. It keeps no data: the window hands it each
// snapshot, and it follows the job registry and the monitors' live histories of the model.

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelTab.h"
#include "ui/window/model/WindowNowModel.h"

#include <optional>
#include <QWidget>

class AppModel;
class PanelAttention;
class PanelCard;
class PanelHeader;
class PanelJobs;
class PanelQuiet;
class WhileShown;
class WindowFacts;
class WindowPage;
class WindowVitalsGrid;

class WindowNow : public QWidget {
    Q_OBJECT
public:
    // `app` outlives the page.
    explicit WindowNow(AppModel& app, QWidget* parent = nullptr);

    const std::optional<MachineStatus>& status() const { return status_; }
    void setStatus(const std::optional<MachineStatus>& status);
    // Makes the view model again from the snapshot and the model.
    void refresh();

    const WindowNowModel& model() const { return view_; }

    WindowPage* page() const { return page_; }
    PanelCard* headerCard() const { return headerCard_; }
    PanelHeader* header() const { return header_; }
    PanelAttention* attention() const { return attention_; }
    PanelJobs* waiting() const { return waiting_; }
    PanelQuiet* reading() const { return reading_; }
    WindowVitalsGrid* vitals() const { return vitals_; }
    WindowFacts* facts() const { return facts_; }

signals:
    // The attention card's link asks for another page of the window.
    void sectionPicked(PanelTab section);

private:
    AppModel& app_;
    WhileShown* shown_ = nullptr;
    std::optional<MachineStatus> status_;
    WindowNowModel view_;
    WindowPage* page_;
    PanelCard* headerCard_;
    PanelHeader* header_;
    PanelAttention* attention_;
    PanelJobs* waiting_;
    PanelQuiet* reading_;
    WindowVitalsGrid* vitals_;
    WindowFacts* facts_;
};
