#pragma once
// The main window's Developer page content: the Servers heading with the server table, the
// Background heading with the card of background services and CI runners, the Jobs heading
// with every job, each only when it has something, or a quiet line when none has. The window
// gives it each new snapshot; attached to the application model it follows the job registry
// and its server table reaches the process monitor.
//
// The items are stacked 16 points apart with no margins of their own, ready to be put in the
// window's page frame; headings are drawn by the `HeadingMaker` given at construction. The
// server table lasts as long as servers are listed, so its stop question survives refreshes;
// when the last server goes, the table (and its question) goes with it.

#include "ui/window/pages/model/WindowDeveloperModel.h"

#include <optional>
#include <QWidget>

class AppModel;
class PanelQuiet;
class QVBoxLayout;
class WhileShown;
class WindowServerTable;

class WindowDeveloper : public QWidget {
    Q_OBJECT
public:
    explicit WindowDeveloper(HeadingMaker makeHeading = {}, QWidget* parent = nullptr);

    void setStatus(const std::optional<MachineStatus>& status);
    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Reads the snapshot and the attached model again.
    void refresh();
    void setModel(const WindowDeveloperModel& model);
    const WindowDeveloperModel& model() const { return view_; }

    // Null while the page has no servers.
    WindowServerTable* serverTable() const { return table_; }
    PanelQuiet* quiet() const { return quiet_; }
    // The widgets of the three cards' rows and dividers, for checks.
    QWidget* backgroundCard() const { return background_; }
    QWidget* jobsCard() const { return jobs_; }

    static constexpr int spacing = 16;

private:
    QWidget* heading(const PageHeading& heading);
    template <class Row, class Model> QWidget* card(const WindowDeveloperModel::Card<Model>& card);

    HeadingMaker makeHeading_;
    std::optional<MachineStatus> status_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    WindowDeveloperModel view_;
    bool built_ = false;
    QVBoxLayout* column_;
    std::vector<QWidget*> items_; // rebuilt with every model, but for the table
    WindowServerTable* table_ = nullptr;
    QWidget* background_ = nullptr;
    QWidget* jobs_ = nullptr;
    PanelQuiet* quiet_ = nullptr;
};
