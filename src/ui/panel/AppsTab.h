#pragma once
// The panel's Apps tab: up to twelve apps of the snapshot, busiest first, or a quiet line when
// nothing is busy (or there is no snapshot yet).

#include <optional>
#include <QWidget>

class PanelQuiet;
class PanelUsing;
struct MachineStatus;

class AppsTab : public QWidget {
    Q_OBJECT
public:
    explicit AppsTab(QWidget* parent = nullptr);

    void setStatus(const std::optional<MachineStatus>& status);

    PanelUsing* list() const { return using_; }
    PanelQuiet* quiet() const { return quiet_; }

private:
    PanelUsing* using_;
    PanelQuiet* quiet_;
};
