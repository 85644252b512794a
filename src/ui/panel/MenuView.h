#pragma once
// The panel that drops from the tray icon: the header with the ring and the stay-awake switch,
// the tab bar with the window button, and a scrolling body with the analytics card (when one
// applies) above the selected tab. It owns the two things the whole panel shares, the status
// snapshot and the selected tab. While it is on screen it rebuilds the snapshot at once and
// then every 5 seconds (never in an inert process), checks the setup each time it comes on
// screen, follows the probe's tab requests and reports its height to the probe's log. Closed, it
// draws nothing: its parts note what changed and are made again once when it opens.

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelTab.h"

#include <functional>
#include <optional>
#include <QTimer>
#include <QWidget>
#include <set>

class AnalyticsAskCard;
class AnalyticsNoticeCard;
class AppModel;
class AppsTab;
class DeveloperTab;
class MacTab;
class NowTab;
class OpenWindowButton;
class PanelHeader;
class PanelTabs;
class QScrollArea;
class WhileShown;

class MenuView : public QWidget {
    Q_OBJECT
public:
    using SnapshotProvider = std::function<MachineStatus()>;

    // `status` is the snapshot to show until the first refresh (none: nothing yet).
    explicit MenuView(AppModel& model, std::optional<MachineStatus> status = std::nullopt,
                      PanelTab tab = PanelTab::now, QWidget* parent = nullptr);
    ~MenuView() override;

    static constexpr int panelWidth = 340;
    static constexpr int padding = 14;
    static constexpr int spacing = 12;
    static constexpr int bodyHeight = 470;
    static constexpr int refreshMs = 5000;

    // The clock text of a remaining time ("4:59", "1:02:03").
    static QString countdown(double seconds);

    const std::optional<MachineStatus>& status() const { return status_; }
    void setStatus(const std::optional<MachineStatus>& status);
    PanelTab tab() const { return tab_; }
    void setTab(PanelTab tab);

    // Where refreshed snapshots come from: the model's `statusPayload()` unless replaced.
    void setSnapshotProvider(SnapshotProvider provider);
    // What the Mac tab's Quit ends the program with (QCoreApplication::quit by default).
    void setTerminate(std::function<void()> terminate);
    // How often the snapshot is rebuilt while on screen (`refreshMs` unless a test changes it).
    int refreshInterval() const { return timer_.interval(); }
    void setRefreshInterval(int ms) { timer_.setInterval(ms); }
    // Whether the refresh runs (the panel is on screen and the process is not inert).
    bool isRefreshing() const { return timer_.isActive(); }
    // Just before the panel goes on screen: the newest snapshot (not in an inert process), and
    // every part that missed a change while the panel was closed made again, once.
    void bringUpToDate();

    PanelHeader* header() const { return header_; }
    PanelTabs* tabBar() const { return tabs_; }
    OpenWindowButton* windowButton() const { return windowButton_; }
    QScrollArea* body() const { return scroll_; }
    AnalyticsNoticeCard* noticeCard() const { return notice_; }
    AnalyticsAskCard* askCard() const { return ask_; }
    NowTab* nowTab() const { return now_; }
    AppsTab* appsTab() const { return apps_; }
    DeveloperTab* developerTab() const { return developer_; }
    MacTab* macTab() const { return mac_; }
    // The body of the selected tab.
    QWidget* currentBody() const;

signals:
    void tabChanged(PanelTab tab);
    void statusChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshStatus();
    void updateCard();
    void updateDots();
    // Gives the selected tab the current snapshot when it has not seen it yet.
    void feedCurrent();
    QWidget* bodyOf(PanelTab tab) const;

    AppModel& model_;
    std::optional<MachineStatus> status_;
    PanelTab tab_;
    SnapshotProvider provider_;
    QTimer timer_;
    // Which tabs have been given the current snapshot; the hidden ones get it when picked.
    std::set<PanelTab> fed_;
    int reportedHeight_ = -1;
    // The card and the tab dots follow the services only while the panel is on screen.
    WhileShown* cardShown_;
    WhileShown* dotsShown_;
    // The snapshot was built for this opening already.
    bool caughtUp_ = false;

    PanelHeader* header_;
    PanelTabs* tabs_;
    OpenWindowButton* windowButton_;
    QScrollArea* scroll_;
    AnalyticsNoticeCard* notice_;
    AnalyticsAskCard* ask_;
    NowTab* now_;
    AppsTab* apps_;
    DeveloperTab* developer_;
    MacTab* mac_;
};
