#include "ui/TrayIcon.h"

#include "platform/Bundle.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// A plain ring until the state icons arrive.
QIcon plainIcon() {
    QPixmap pm(44, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    p.drawEllipse(QRectF(6, 6, 32, 32));
    return QIcon(pm);
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}
TrayIcon::~TrayIcon() = default;

bool TrayIcon::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_ = std::make_unique<QSystemTrayIcon>(plainIcon());
    icon_->setToolTip(Bundle::displayName());
    icon_->show();
    return true;
}
