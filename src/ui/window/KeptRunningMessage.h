#pragma once
// The small message that says, as the main window closes where neither a tray nor a
// notification service can, that the program keeps running: the program's own mark beside the
// title and the text, set at a width that reads in a few lines, and the two choices, "Keep
// Running" (the default, also on Return and Escape) and "Quit Tolvenor", as the program's own
// buttons in the window's scheme.

#include "ui/window/model/KeptRunningModel.h"

#include <QDialog>

class QAbstractButton;
class QLabel;

class KeptRunningMessage : public QDialog {
    Q_OBJECT
public:
    KeptRunningMessage(const KeptRunningModel& notice, QWidget* parent = nullptr);

    // Whether "Quit Tolvenor" was chosen; anything else keeps the program running.
    bool quitChosen() const { return quitChosen_; }

    QAbstractButton* keepButton() const { return keep_; }
    QAbstractButton* quitButton() const { return quit_; }
    QLabel* bodyLabel() const { return body_; }
    // The width of the text column.
    static constexpr int textWidth = 340;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAbstractButton* keep_;
    QAbstractButton* quit_;
    QLabel* body_;
    bool quitChosen_ = false;
};
