#pragma once
// The apps that use the machine most: an optional caption over the list of the busiest apps of
// the snapshot; nothing at all when there is no app.

#include "ui/panel/PanelCollapsible.h"
#include "ui/panel/model/PanelUsingModel.h"

class PanelLabel;
class ProcessList;
struct AppInfo;

class PanelUsing : public PanelCollapsible {
    Q_OBJECT
public:
    explicit PanelUsing(QWidget* parent = nullptr);

    // The snapshot's apps, at most `limit` of them, under `title`.
    void setApps(const std::vector<AppInfo>& apps, int limit, const std::optional<QString>& title);
    void setModel(const PanelUsingModel& model);
    const PanelUsingModel& model() const { return view_; }
    ProcessList* list() const { return list_; }

private:
    PanelUsingModel view_;
    PanelLabel* title_;
    ProcessList* list_;
};
