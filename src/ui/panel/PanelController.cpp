#include "ui/panel/PanelController.h"

#include "ui/PanelProbe.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/TrayIcon.h"
#include "ui/WhileShown.h"
#include "ui/WindowRouter.h"

#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

const QString PanelController::statusItemName = QStringLiteral("StatusBarItem");
const QString PanelController::windowName = QStringLiteral("MenuBarExtraWindow");

namespace {
// A click on the icon that closes the popup (as a click outside it) must not open it again.
constexpr qint64 kReopenGuardMs = 300;
constexpr int kGap = 4;
} // namespace

PanelController::PanelController(AppModel& model, TrayIcon* tray, QObject* parent)
    : QObject(parent), model_(model), tray_(tray) {
    setObjectName(statusItemName);
    window_ = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    window_->setObjectName(windowName);
    window_->setWindowTitle(QStringLiteral("Tolvenor"));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menu_ = new MenuView(model);
    layout->addWidget(menu_);
    window_->installEventFilter(this);
    // The scheme is kept as the desktop changes it, open or not; opening never asks for it.
    SchemeFollower::shared().follow(window_.get());

    WindowRouter::current().registerPanelCloser([this] { close(); });
    if (tray) {
        connect(tray, &TrayIcon::clicked, this, [this](const QRect& at) { toggle(at); });
        // "Open Tolvenor" in the tray's menu: the panel where it can stand by the icon; where
        // the tray does not say where the icon is, the main window.
        connect(tray, &TrayIcon::openRequested, this, [this](const QRect& at) {
            if (at.isValid())
                open(at);
            else
                WindowRouter::current().openMain();
        });
    }

    PanelProbe::StatusItem item;
    item.owner = this;
    item.visible = [this] { return tray_ && tray_->isVisible(); };
    item.frame = [this] { return tray_ ? tray_->geometry() : QRect(); };
    item.action = QStringLiteral("toggle");
    item.click = [this] { toggle(tray_ ? tray_->geometry() : QRect()); };
    PanelProbe::setStatusItem(std::move(item));
}

PanelController::~PanelController() {
    WindowRouter::current().registerPanelCloser({});
    PanelProbe::setStatusItem({});
}

bool PanelController::isOpen() const {
    return window_->isVisible();
}

void PanelController::open(const QRect& anchor) {
    if (isOpen()) return;
    // Made up to date before it is measured and placed: while closed it drew nothing.
    WhileShown::takeScheme(window_.get());
    menu_->bringUpToDate();
    window_->adjustSize();
    QScreen* screen = nullptr;
    if (anchor.isValid()) screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    window_->move(placement(window_->size(), anchor, free));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PanelController::close() {
    window_->hide();
}

void PanelController::toggle(const QRect& anchor) {
    if (isOpen()) {
        close();
        return;
    }
    if (closedAt_.isValid() && closedAt_.elapsed() < kReopenGuardMs) return;
    open(anchor);
}

QPoint PanelController::placement(const QSize& panel, const QRect& anchor, const QRect& screen) {
    if (screen.isEmpty()) return anchor.isValid() ? anchor.bottomLeft() : QPoint();
    QPoint at;
    if (!anchor.isValid()) {
        at = QPoint(screen.right() + 1 - panel.width() - kGap, screen.top() + kGap);
    } else {
        // Centred under the icon when the tray is at the top, above it when at the bottom.
        at.setX(anchor.center().x() - panel.width() / 2);
        const bool below = anchor.center().y() < screen.center().y();
        at.setY(below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - panel.height());
    }
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - panel.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - panel.height())));
    return at;
}

bool PanelController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Hide) closedAt_.restart();
    return QObject::eventFilter(watched, event);
}
