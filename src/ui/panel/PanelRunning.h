#pragma once
// The "Running" card: a header with the count (and a mark when a server shows strain), the dev
// servers under their checkout headings, and the background services.
//
// A server row stays with its server across refreshes: a new model hands each existing row to
// the server it was made for, wherever that server now stands, and drops the rows of servers
// that left. So a stop question, or the hover, never passes to the server that moved into its
// place. Attached to the application model, the rows' requests go to the process monitor, the
// desktop and the clipboard.

#include "ui/panel/model/PanelRunningModel.h"

#include <QWidget>

class AppModel;
class PanelLabel;
class PanelServerRow;
class PanelServiceRow;
class QVBoxLayout;
class SymbolView;

class PanelRunning : public QWidget {
    Q_OBJECT
public:
    explicit PanelRunning(QWidget* parent = nullptr);

    void setModel(const PanelRunningModel& model);
    const PanelRunningModel& model() const { return view_; }

    // Sends the rows' requests to `app`'s process monitor, the desktop and the clipboard from
    // now on; called once, and `app` outlives this view.
    void attach(AppModel& app);

    // The server rows in list order.
    const std::vector<PanelServerRow*>& serverRows() const { return serverRows_; }
    const std::vector<PanelServiceRow*>& serviceRows() const { return serviceRows_; }
    std::vector<PanelLabel*> headings() const;

    // The clipboard holds exactly the address as plain text afterwards.
    static void copyLink(const QUrl& url);

signals:
    void openRequested(const QUrl& url);
    void copyRequested(const QUrl& url);
    void pauseRequested(int32_t pid, bool resume);
    void stopRequested(int32_t pid);

private:
    PanelServerRow* newServerRow();
    PanelLabel* heading(const QString& text);

    PanelRunningModel view_;
    QWidget* card_;
    SymbolView* strain_;
    PanelLabel* count_;
    QVBoxLayout* rows_;
    std::vector<PanelServerRow*> serverRows_;
    std::vector<PanelServiceRow*> serviceRows_;
    std::vector<PanelLabel*> headings_;
};
