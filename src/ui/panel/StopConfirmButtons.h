#pragma once
// The answer to a stop question: a small "Cancel" push button and a red "Stop" capsule.

#include <QWidget>

class PanelButton;
class QAbstractButton;

class StopConfirmButtons : public QWidget {
    Q_OBJECT
public:
    explicit StopConfirmButtons(QWidget* parent = nullptr);

    PanelButton* cancelButton() const { return cancel_; }
    QAbstractButton* stopButton() const { return stop_; }

signals:
    void cancelled();
    void stopped();

private:
    PanelButton* cancel_;
    QAbstractButton* stop_;
};
