#pragma once
// The phone link's line: a symbol and a short text in muted colour on one line; for a phone
// never seen, a plain button that adds "Why?" and opens the onboarding at its phone step.
// Attached to the cloud link it follows the link's state and the phone's.

#include "ui/panel/model/PanelPhoneRowModel.h"

#include <QAbstractButton>
#include <QPointer>

class PanelLabel;
class SymbolView;
class WhileShown;

class PanelPhoneRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelPhoneRow(QWidget* parent = nullptr);

    void setModel(const PanelPhoneRowModel& model);
    const PanelPhoneRowModel& model() const { return view_; }

    // Follows `cloud` from now on; `cloud` outlives this view.
    void attach(CloudSync& cloud);
    void refresh();

    bool isPressable() const { return view_.pressable; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PanelPhoneRowModel view_;
    QPointer<CloudSync> cloud_;
    WhileShown* shown_ = nullptr;
    SymbolView* symbol_;
    PanelLabel* text_;
    PanelLabel* setUp_;
};
