#pragma once
// The last step: the summary of the choices on a card, with the iPhone row leading back to the
// iPhone step while no phone is connected.

#include "ui/onboarding/model/DoneStepModel.h"

#include <functional>
#include <QWidget>
#include <vector>

class AppModel;
class QVBoxLayout;

class AgentHooksRow;

class DoneStep : public QWidget {
    Q_OBJECT
public:
    DoneStep(AppModel& model, std::function<void()> reopenPhone, QWidget* parent = nullptr);

    void refresh();
    // The summary's rows, in order (a row that leads back is a button).
    const std::vector<QWidget*>& rows() const { return rows_; }
    int dividers() const { return dividers_; }
    AgentHooksRow* hooksRow() const { return hooksRow_; }

private:
    AppModel& model_;
    std::function<void()> reopenPhone_;
    QVBoxLayout* summary_;
    bool built_ = false;
    std::vector<DoneStepModel::Row> shown_;
    std::vector<QWidget*> rows_;
    int dividers_ = 0;
    AgentHooksRow* hooksRow_ = nullptr;
};
