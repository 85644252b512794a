#pragma once
// What the tray icon's click opens: the panel as a frameless popup beside the icon (or at the
// top right of the screen when the tray does not say where it is), closed by a click outside
// it, by the window router, or by the click again. The icon menu's "Open Tolvenor" opens it
// beside the icon too, or the main window where the tray does not say where the icon is. To the
// panel probe this object is the program's status item and the popup its menu-bar window; their
// object names say so.

#include "record/MachineStatus.h"

#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class AppModel;
class MenuView;
class TrayIcon;

class PanelController : public QObject {
    Q_OBJECT
public:
    // `tray` (optional, outliving this) is the icon whose clicks open the panel.
    explicit PanelController(AppModel& model, TrayIcon* tray = nullptr, QObject* parent = nullptr);
    ~PanelController() override;

    static const QString statusItemName; // "StatusBarItem"
    static const QString windowName;     // "MenuBarExtraWindow"

    QWidget* window() const { return window_.get(); }
    MenuView* menu() const { return menu_; }
    bool isOpen() const;

    // Opens the panel next to `anchor` (the tray icon's place on screen; none: the top right
    // corner of the screen), in the person's colour scheme.
    void open(const QRect& anchor = QRect());
    void close();
    // A click on the tray icon: opens a closed panel, closes an open one. A click that arrives
    // right after the panel closed (the click outside that closed it) leaves it closed.
    void toggle(const QRect& anchor = QRect());

    // Where the popup goes for `anchor` on a screen whose free area is `screen`.
    static QPoint placement(const QSize& panel, const QRect& anchor, const QRect& screen);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppModel& model_;
    QPointer<TrayIcon> tray_;
    std::unique_ptr<QWidget> window_;
    MenuView* menu_;
    QElapsedTimer closedAt_;
};
