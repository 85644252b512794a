#pragma once
// The panel card that says installs and days are counted anonymously, with "OK", "Turn off"
// and "See what's sent". Its first appearance starts the count on a fresh installation.

#include <QPointer>
#include <QWidget>

class Analytics;
class AnalyticsLogSheet;
class PanelButton;
class PanelLink;

class AnalyticsNoticeCard : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsNoticeCard(Analytics& analytics, QWidget* parent = nullptr);
    ~AnalyticsNoticeCard() override;

    PanelButton* okButton() const { return ok_; }
    PanelButton* turnOffButton() const { return turnOff_; }
    PanelLink* logLink() const { return log_; }
    // The log sheet while it is shown.
    AnalyticsLogSheet* logSheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Analytics& analytics_;
    PanelButton* ok_;
    PanelButton* turnOff_;
    PanelLink* log_;
    QPointer<AnalyticsLogSheet> sheet_;
};
