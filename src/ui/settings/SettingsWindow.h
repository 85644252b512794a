#pragma once
// The settings window: the settings form at its full height of 560 points in a window of its
// own, opened from the panel and the main window through the window router. One window lives
// for the whole process, made on first open; closing only hides it.

#include <QWidget>

class AppModel;
class SettingsView;
class WindowRouter;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 560;

    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

    SettingsView* view() const { return view_; }
    // Shows the window and brings it to the front.
    void present();

    // Tells `router` how to open the settings: one window for `model`, made on first use and
    // let go when the application quits.
    static void registerWith(WindowRouter& router, AppModel& model);

private:
    SettingsView* view_;
};
