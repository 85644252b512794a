#include "ui/settings/InkFollower.h"

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/Theme.h"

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
    // Setting the colour is itself a palette change: that one is not answered. A new font can
    // call for a deeper shade (thin strokes).
    if (watched == widget_ && !applying_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange))
        apply();
    return false;
}

void InkFollower::apply() {
    const QColor wanted = color(ink_, widget_);
    if (widget_->palette().color(role_) == wanted) return;
    applying_ = true;
    QPalette palette = widget_->palette();
    palette.setColor(role_, wanted);
    widget_->setPalette(palette);
    applying_ = false;
}

QColor InkFollower::color(SettingsModel::Ink ink, const QWidget* widget) {
    const Theme theme = Theme::of(widget);
    return theme.inkFor(named(ink, theme), widget->font());
}

QColor InkFollower::named(SettingsModel::Ink ink, const Theme& theme) {
    switch (ink) {
    case SettingsModel::Ink::primary:
        return theme.text();
    case SettingsModel::Ink::secondary:
        return theme.secondaryText();
    case SettingsModel::Ink::red:
        // The palette's red: the desktop's brighter red does not read as text on a card.
        return theme.color(PaletteColor::alert);
    case SettingsModel::Ink::okGreen:
        return theme.color(PaletteColor::okGreen);
    case SettingsModel::Ink::glow:
        return theme.color(PaletteColor::glow);
    case SettingsModel::Ink::alert:
        return theme.color(PaletteColor::alert);
    case SettingsModel::Ink::link:
        return theme.link();
    }
    return theme.text();
}
