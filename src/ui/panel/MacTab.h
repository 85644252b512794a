#pragma once
// The panel's Mac tab: the stay-awake controls, every setup problem with its fix, and a footer
// with the phone link, "Settings…" and "Quit". Quit gives every hold back first and then ends
// the program.

#include <functional>
#include <QWidget>

class AppModel;
class PanelPhoneRow;
class QAbstractButton;
class SetupIssuesCard;
class StayAwakeControls;

class MacTab : public QWidget {
    Q_OBJECT
public:
    // `terminate` asks the application to end (QCoreApplication::quit when empty).
    explicit MacTab(AppModel& model, std::function<void()> terminate = {},
                    QWidget* parent = nullptr);

    void setTerminate(std::function<void()> terminate);

    StayAwakeControls* stayAwake() const { return stayAwake_; }
    SetupIssuesCard* issues() const { return issues_; }
    PanelPhoneRow* phone() const { return phone_; }
    QAbstractButton* settingsButton() const { return settings_; }
    QAbstractButton* quitButton() const { return quit_; }

private:
    void quit();

    AppModel& model_;
    std::function<void()> terminate_;
    StayAwakeControls* stayAwake_;
    SetupIssuesCard* issues_;
    PanelPhoneRow* phone_;
    QAbstractButton* settings_;
    QAbstractButton* quit_;
};
