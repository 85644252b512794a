#pragma once
// The small window that names a newer version a check found (from the menu, the phone or the
// daily check), with its release notes and a button to the download page.

#include "ui/update/model/UpdateWindowModel.h"

#include <QWidget>

class PushButton;
class QLabel;
class QPlainTextEdit;
class Updater;

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);

    // Shows the window for `model`, raised; an open one shows the new model.
    void present(const UpdateWindowModel& model);
    const UpdateWindowModel& model() const { return model_; }

    // Opens the window (one for the program) whenever `updater` finds a newer version.
    static void follow(Updater& updater);
    // The window opened by `follow`; none before the first found version.
    static UpdateWindow* shown();

private:
    UpdateWindowModel model_;
    QLabel* heading_;
    QLabel* line_;
    QPlainTextEdit* notes_;
    PushButton* download_;
    PushButton* releaseNotes_;
    PushButton* close_;
};
