#include "ui/settings/SettingsWindow.h"

#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/settings/SettingsView.h"
#include "ui/WhileShown.h"
#include "ui/WindowOpening.h"
#include "ui/WindowRouter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("settingsWindow"));
    // The desktop adds the program's name after a title that does not end with it, so the
    // title bar reads "Settings — Tolvenor".
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SettingsView(model, height, this);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SchemeFollower::shared().follow(this);
}

void SettingsWindow::present() {
    // Closed, the form followed nothing: it is made up to date before it is placed.
    if (!isVisible()) {
        WhileShown::takeScheme(this);
        WhileShown::catchUp(this);
        WindowOpening::place(this);
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindow::registerWith(WindowRouter& router, AppModel& model) {
    auto window = std::make_shared<QPointer<SettingsWindow>>();
    router.registerSettings([window, &model] {
        if (!*window) {
            auto* made = new SettingsWindow(model);
            *window = made;
            // The window must go while the application and the model still exist.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                             [guard = QPointer<SettingsWindow>(made)] { delete guard.data(); });
        }
        (*window)->present();
    });
}
