#pragma once
// The program's place in the system tray (the menu-bar extra of other desktops).

#include <QObject>
#include <memory>

class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon when the desktop has a tray; false when it has none.
    bool show();

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};
