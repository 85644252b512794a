#pragma once
// The server table of the Developer page: column titles, then one section per checkout group
// under its title, one row per server. Its height is fixed so that the whole table shows
// inside the scrolling page.
//
// At most one row asks whether to stop its server. The question belongs to the server's
// identity (its pid, or kind, first port and folder without one), not to a row's position: it
// survives refreshes, is shown by no row while its server is not listed and comes back with
// it. Stop asks the process monitor to stop the row's pid once and closes the question; Cancel
// closes it and signals nothing. Nothing else changes until the next snapshot reports what
// happened. Attached to the application model, the requests go to its process monitor and the
// desktop.

#include "ui/window/pages/model/WindowServerTableModel.h"

#include <QWidget>

class AppModel;
class QVBoxLayout;
class ServerTableRowView;

class WindowServerTable : public QWidget {
    Q_OBJECT
public:
    explicit WindowServerTable(QWidget* parent = nullptr);

    // The groups of the latest snapshot, in order; the question is kept.
    void setGroups(const std::vector<CheckoutGroup>& groups);
    const WindowServerTableModel& model() const { return view_; }

    // The identity whose stop is being asked about; none at first.
    const std::optional<QString>& confirming() const { return confirming_; }
    void askToStop(const QString& id);
    void cancelStop();
    // Stops the asked row's server (when it has a pid) and closes the question.
    void confirmStop();

    // Sends the requests to `app`'s process monitor and to the desktop from now on; called
    // once, and `app` outlives this view.
    void attach(AppModel& app);

    // The row views in table order.
    const std::vector<ServerTableRowView*>& rowViews() const { return rows_; }
    ServerTableRowView* rowView(const QString& id) const;

    QSize sizeHint() const override;

signals:
    void openRequested(const QUrl& url);
    void pauseRequested(int32_t pid, bool resume);
    void stopRequested(int32_t pid);

private:
    void rebuild();

    std::vector<CheckoutGroup> groups_;
    std::optional<QString> confirming_;
    WindowServerTableModel view_;
    bool built_ = false;
    QVBoxLayout* outer_;
    QWidget* card_ = nullptr;
    std::vector<ServerTableRowView*> rows_;
};
