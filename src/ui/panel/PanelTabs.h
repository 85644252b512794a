#pragma once
// The segmented bar that switches the panel between its four tabs, with a small dot on a tab
// that wants a look. The selected tab belongs to whoever places the bar: a tap selects the
// tab here and says so through `tabPicked`, and the owner sets it back with `setTab` whenever
// it changes the tab itself.

#include "ui/panel/model/PanelTabsModel.h"

#include <QWidget>
#include <vector>

class QAbstractButton;

class PanelTabs : public QWidget {
    Q_OBJECT
public:
    explicit PanelTabs(QWidget* parent = nullptr);

    void setModel(const PanelTabsModel& model);
    const PanelTabsModel& model() const { return view_; }

    PanelTab tab() const { return tab_; }
    void setTab(PanelTab tab);
    const std::set<PanelTab>& dots() const { return dots_; }
    void setDots(const std::set<PanelTab>& dots);

    // One button per tab, in the tabs' order.
    const std::vector<QAbstractButton*>& buttons() const { return buttons_; }

signals:
    void tabPicked(PanelTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTab tab_ = PanelTab::now;
    std::set<PanelTab> dots_;
    PanelTabsModel view_;
    std::vector<QAbstractButton*> buttons_;
};
