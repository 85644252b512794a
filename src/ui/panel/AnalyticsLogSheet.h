#pragma once
// The sheet that lists what the analytics sent and what waits: each entry's name with its time
// (or "waiting"), opening onto the entry's JSON. Read afresh each time it is shown.

#include "ui/panel/model/AnalyticsLogModel.h"

#include <QDialog>

class Analytics;
class QAbstractButton;
class QVBoxLayout;

class AnalyticsLogSheet : public QDialog {
    Q_OBJECT
public:
    explicit AnalyticsLogSheet(Analytics& analytics, QWidget* parent = nullptr);

    // Shows a sheet for `analytics` over `owner`'s window; the sheet deletes itself when it is
    // dismissed.
    static AnalyticsLogSheet* present(Analytics& analytics, QWidget* owner);

    // Reads the entries again.
    void reload();
    const AnalyticsLogModel& model() const { return view_; }
    QAbstractButton* doneButton() const { return done_; }
    // One disclosure button per row, in order.
    const std::vector<QAbstractButton*>& rowButtons() const { return rowButtons_; }
    // Whether the row at `index` shows its JSON.
    bool isExpanded(std::size_t index) const;

    static constexpr int sheetWidth = 380;
    static constexpr int sheetHeight = 360;

protected:
    void showEvent(QShowEvent* event) override;
    // Return and Enter press "Done", the sheet's default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    Analytics& analytics_;
    AnalyticsLogModel view_;
    QVBoxLayout* list_;
    QWidget* listHost_;
    QWidget* scroll_;
    QWidget* empty_;
    QAbstractButton* done_;
    std::vector<QAbstractButton*> rowButtons_;
    std::vector<QWidget*> details_;
};
