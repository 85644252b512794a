#pragma once
// The program's place in the system tray (the menu-bar extra of other desktops): the spyglass
// glyph in the state the model's services call for, with the state's text as tool tip, and a
// menu that leads into the program (the panel or the main window, the settings) and out of it.

#include "app/MenuBarIcon.h"
#include "ui/panel/Theme.h"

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
    // The scheme the glyph is drawn for: the person's, followed as it changes.
    Scheme scheme() const { return scheme_; }
    QString toolTip() const;
    QIcon icon() const;
    // The tray's menu: "Open Tolvenor", "Settings…" and "Quit Tolvenor". Some trays open it on
    // a plain click too; elsewhere a plain click opens the panel.
    QMenu* menu() const { return menu_.get(); }
    // Whether the icon is shown in a tray, and where (empty when the tray does not say).
    bool isVisible() const;
    QRect geometry() const;
    // What a plain click on the icon does: says `clicked` with the icon's place.
    void click();

    // The glyph of `state` as a tray shows it, drawn afresh at whatever size the tray asks for
    // (trays here do not tint template images themselves): in the text colour of `scheme`,
    // edged with a thin rim of the opposite colour, so that it reads on a light tray and on a
    // dark one whichever scheme the desktop is in.
    static QIcon iconFor(MenuBarIcon::State state, Scheme scheme);

signals:
    void stateChanged();
    // The icon was clicked (activated): the panel opens or closes. `at` is the icon's place
    // on screen, empty when the tray does not say.
    void clicked(const QRect& at);
    // "Open Tolvenor" was chosen in the menu; `at` as for `clicked`.
    void openRequested(const QRect& at);

private:
    void refresh();
    void redraw();
    void quit();

    QPointer<AppModel> model_;
    std::function<void()> terminate_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    MenuBarIcon::State state_ = MenuBarIcon::State::quiet;
    Scheme scheme_ = Scheme::light;
};
