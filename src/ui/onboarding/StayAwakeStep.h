#pragma once
// The stay-awake step: its header and the three choices as cards. A click applies that card's
// choice to the engine and the watcher at once; the selection follows what they then report,
// also when the change came from elsewhere.

#include <QWidget>
#include <vector>

class AppModel;
class AwakeOptionCard;

class StayAwakeStep : public QWidget {
    Q_OBJECT
public:
    explicit StayAwakeStep(AppModel& model, QWidget* parent = nullptr);

    // Reads the current choice afresh.
    void refresh();
    const std::vector<AwakeOptionCard*>& cards() const { return cards_; }

private:
    AppModel& model_;
    std::vector<AwakeOptionCard*> cards_;
};
