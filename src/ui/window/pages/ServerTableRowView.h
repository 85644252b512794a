#pragma once
// One server of the server table, in its five columns: logo, kind and marks; ports; folder (or
// the stop question); memory; and the row's actions (Open, Pause or Resume, Stop…, or Cancel
// and Stop while the question is asked). The row only reports what was pressed; the table
// decides.

#include "ui/window/pages/model/WindowServerTableModel.h"

#include <array>
#include <QWidget>

class PanelLabel;
class QAbstractButton;
class RowActionButton;
class ServerMarks;
class ServerMemoryText;
class StopConfirmButtons;
class ToolLogo;

class ServerTableRowView : public QWidget {
    Q_OBJECT
public:
    explicit ServerTableRowView(const WindowServerTableModel::Row& row, QWidget* parent = nullptr);

    const WindowServerTableModel::Row& row() const { return row_; }

    // Null where the row has no such control.
    QAbstractButton* openButton() const { return open_; }
    RowActionButton* pauseButton() const { return pause_; }
    RowActionButton* stopButton() const { return stop_; }
    StopConfirmButtons* confirmButtons() const { return confirm_; }
    PanelLabel* folderLabel() const { return folder_; }
    PanelLabel* portsLabel() const { return ports_; }

    // The five columns' spans across a row of `width` points.
    static std::array<std::pair<int, int>, 5> columns(int width);

    QSize sizeHint() const override;

signals:
    void openPressed(const QUrl& url);
    void pausePressed(int32_t pid, bool resume);
    void stopPressed(); // asks the question
    void cancelPressed();
    void confirmPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    WindowServerTableModel::Row row_;
    QWidget* server_;
    PanelLabel* ports_;
    PanelLabel* folder_;
    ServerMemoryText* memory_;
    QWidget* actions_;
    QAbstractButton* open_ = nullptr;
    RowActionButton* pause_ = nullptr;
    RowActionButton* stop_ = nullptr;
    StopConfirmButtons* confirm_ = nullptr;
};
