#include "ui/settings/InkFollower.h"

#include "ui/settings/SettingsStyle.h"

#include <QEvent>
#include <QWidget>

InkFollower::InkFollower(QWidget* widget, SettingsModel::Ink ink, QPalette::ColorRole role)
    : QObject(widget), widget_(widget), ink_(ink), role_(role) {
    widget->installEventFilter(this);
}

void InkFollower::attach(QWidget* widget, SettingsModel::Ink ink, QPalette::ColorRole role) {
    // A widget updated in place gets a new ink, not a second follower.
    for (auto* existing : widget->findChildren<InkFollower*>(Qt::FindDirectChildrenOnly)) {
        if (existing->role_ != role) continue;
        existing->ink_ = ink;
        existing->apply();
        return;
    }
    auto* follower = new InkFollower(widget, ink, role);
    follower->apply();
}

bool InkFollower::eventFilter(QObject* watched, QEvent* event) {
    // Setting the colour is itself a palette change: that one is not answered.
    if (watched == widget_ && event->type() == QEvent::PaletteChange && !applying_) apply();
    return false;
}

void InkFollower::apply() {
    const QColor wanted = SettingsStyle::color(ink_, widget_);
    if (widget_->palette().color(role_) == wanted) return;
    applying_ = true;
    QPalette palette = widget_->palette();
    palette.setColor(role_, wanted);
    widget_->setPalette(palette);
    applying_ = false;
}
