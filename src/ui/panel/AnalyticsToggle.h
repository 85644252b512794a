#pragma once
// The settings rows of the analytics: the count's switch and its text, the details switch and
// its text in a build that allows details, and "See what's sent…". Nothing at all in a build
// without an analytics key. Follows the service's switches as they change.

#include "ui/panel/PanelCollapsible.h"

#include <QPointer>

class Analytics;
class AnalyticsLogSheet;
class PanelLink;
class SwitchControl;
class WhileShown;

class AnalyticsToggle : public PanelCollapsible {
    Q_OBJECT
public:
    explicit AnalyticsToggle(Analytics& analytics, QWidget* parent = nullptr);
    ~AnalyticsToggle() override;

    SwitchControl* countSwitch() const { return count_; }
    // Only in a build that allows the details.
    SwitchControl* detailsSwitch() const { return details_; }
    PanelLink* logLink() const { return log_; }
    AnalyticsLogSheet* logSheet() const;

    void refresh();

private:
    Analytics& analytics_;
    SwitchControl* count_;
    SwitchControl* details_ = nullptr;
    PanelLink* log_;
    QPointer<AnalyticsLogSheet> sheet_;
    WhileShown* shown_ = nullptr;
};
