#pragma once
// One stay-awake choice as a selectable card: the radio mark, the title with its optional
// "Recommended" badge and the detail. The whole card, blank space included, takes clicks.

#include "ui/onboarding/model/StayAwakeStepModel.h"

#include <QAbstractButton>

class PanelLabel;
class SymbolView;

class AwakeOptionCard : public QAbstractButton {
    Q_OBJECT
public:
    AwakeOptionCard(const StayAwakeStepModel::Option& option, const QString& badge,
                    QWidget* parent = nullptr);

    void setOption(const StayAwakeStepModel::Option& option);
    const StayAwakeStepModel::Option& option() const { return option_; }
    bool selected() const { return option_.selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StayAwakeStepModel::Option option_;
    SymbolView* mark_;
    PanelLabel* title_;
    QWidget* badge_;
    PanelLabel* detail_;
};
