#pragma once
// The panel card that asks for the usage details, with "Share details" and "Not now"; either
// answer settles the question.

#include <QWidget>

class Analytics;
class PanelButton;

class AnalyticsAskCard : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsAskCard(Analytics& analytics, QWidget* parent = nullptr);

    PanelButton* shareButton() const { return share_; }
    PanelButton* notNowButton() const { return notNow_; }

private:
    PanelButton* share_;
    PanelButton* notNow_;
};
