#pragma once
// The settings form: six sections ("Stay awake", "Battery and heat", "Agents", "iPhone",
// "Permissions", "General") in a column 440 points wide and `height` tall that scrolls. It
// owns no setting: every control writes straight into the service that keeps it, and the form
// follows the services whenever one of them changes: a section whose rows stay the same has its
// texts and switches updated in place (so keyboard focus and a click in progress survive), and
// only a section that gains or loses rows is built again. Each time it is shown it asks the
// setup checks to look again. Escape closes the window it is in.

#include "ui/settings/model/SettingsModel.h"

#include <array>
#include <functional>
#include <optional>
#include <QPointer>
#include <QWidget>
#include <vector>

class AgentHooksRow;
class AppModel;
class ProcessPickerView;
class QScrollArea;
class QVBoxLayout;
class WhileShown;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 440;

    SettingsView(AppModel& model, int height, QWidget* parent = nullptr);
    ~SettingsView() override;

    const SettingsModel& viewModel() const { return view_; }
    // Reads the services now and updates the form (changes are otherwise picked up on the next
    // turn of the event loop).
    void refresh();

    AgentHooksRow* hooksRow() const { return hooksRow_; }
    // The process picker sheet while it is open.
    ProcessPickerView* picker() const;
    // Opens the process picker sheet (what "Choose processes to watch…" does).
    void openPicker();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Section { stayAwake, batteryAndHeat, agents, iPhone, permissions, general, count };

    void scheduleRefresh();
    void observe();
    // What decides a section's rows; the rest of its content is updated in place.
    static QString shape(int section, const SettingsModel& m);
    // Keeps a built widget in step with `view_` while its section keeps its shape.
    void live(int section, std::function<void()> update);
    void buildStayAwake(QVBoxLayout* rows);
    void buildBattery(QVBoxLayout* rows);
    void buildIPhone(QVBoxLayout* rows);
    void buildPermissions(QVBoxLayout* rows);
    void buildGeneral(QVBoxLayout* rows);

    AppModel& model_;
    SettingsModel view_;
    QScrollArea* scroll_;
    std::vector<QWidget*> bodies_; // one per section; the agents' holds the hooks row for good
    AgentHooksRow* hooksRow_;
    QPointer<ProcessPickerView> picker_;
    bool refreshQueued_ = false;
    WhileShown* shown_ = nullptr;
    std::array<std::optional<QString>, Section::count> shapes_;
    std::array<std::vector<std::function<void()>>, Section::count> updates_;
};
