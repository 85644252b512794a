#pragma once
// The legend under a history chart: one entry per warning level, a short capsule in the
// level's colour and "label · value", left to right.

#include "ui/panel/model/VitalHistorySheetModel.h"

#include <QWidget>

class VitalLegend : public QWidget {
    Q_OBJECT
public:
    explicit VitalLegend(QWidget* parent = nullptr);

    void setEntries(const std::vector<VitalHistorySheetModel::LegendEntry>& entries);
    const std::vector<VitalHistorySheetModel::LegendEntry>& entries() const { return entries_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<VitalHistorySheetModel::LegendEntry> entries_;
};
