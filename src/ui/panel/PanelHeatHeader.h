#pragma once
// The top of the heat popover: "Why is it warm?" and, when the snapshot names one, the
// culprit's card.

#include "ui/panel/model/PanelHeatHeaderModel.h"

#include <QWidget>

class PanelHeatHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeatHeader(const std::optional<CauseInfo>& cause, QWidget* parent = nullptr);
    explicit PanelHeatHeader(const PanelHeatHeaderModel& model, QWidget* parent = nullptr);

    const PanelHeatHeaderModel& model() const { return view_; }

private:
    PanelHeatHeaderModel view_;
};
