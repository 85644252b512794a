#pragma once
// The program's place in the system tray (the menu-bar extra of other desktops): the spyglass
// glyph in the state the model's services call for, with the state's text as tool tip.

#include "app/MenuBarIcon.h"

#include <functional>
#include <memory>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>

class AppModel;
class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `terminate` asks the application to end (QCoreApplication::quit when empty).
    explicit TrayIcon(AppModel& model, std::function<void()> terminate = {},
                      QObject* parent = nullptr);
    ~TrayIcon() override;

    // Broken while a guardrail or the heat blocks every hold, else waiting on the person when
    // a job needs them or the diagnosis names a busy process, else working while the machine
    // is kept awake, else quiet.
    static MenuBarIcon::State stateOf(const AppModel& model);

    // Shows the icon (in a tray as soon as there is one); false when the desktop has no tray
    // right now.
    bool show();

    MenuBarIcon::State state() const { return state_; }
    QString toolTip() const;
    QIcon icon() const;
    // The tray's context menu: the quit action (the panel opens on a plain click).
    QMenu* menu() const { return menu_.get(); }
    // Whether the icon is shown in a tray, and where (empty when the tray does not say).
    bool isVisible() const;
    QRect geometry() const;
    // What a plain click on the icon does: says `clicked` with the icon's place.
    void click();

    // The glyph of `state` at 1x and 2x, tinted with the palette's text colour (trays here do
    // not tint template images themselves).
    static QIcon iconFor(MenuBarIcon::State state);

signals:
    void stateChanged();
    // The icon was clicked (activated): the panel opens or closes. `at` is the icon's place
    // on screen, empty when the tray does not say.
    void clicked(const QRect& at);

private:
    void refresh();
    void quit();

    QPointer<AppModel> model_;
    std::function<void()> terminate_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    MenuBarIcon::State state_ = MenuBarIcon::State::quiet;
};
