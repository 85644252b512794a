#include "ui/settings/SettingsStyle.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/Theme.h"
#include "ui/settings/InkFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace SettingsStyle {

QColor color(SettingsModel::Ink ink, const QWidget* widget) {
    const Theme theme = Theme::of(widget);
    switch (ink) {
    case SettingsModel::Ink::primary:
        return theme.text();
    case SettingsModel::Ink::secondary:
        return theme.primary(0.5);
    case SettingsModel::Ink::red:
        return theme.isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SettingsModel::Ink::okGreen:
        return theme.color(PaletteColor::okGreen);
    case SettingsModel::Ink::glow:
        return theme.color(PaletteColor::glow);
    case SettingsModel::Ink::alert:
        return theme.color(PaletteColor::alert);
    case SettingsModel::Ink::link:
        return theme.color(PaletteColor::moonlight);
    }
    return theme.text();
}

void paint(QLabel* label, SettingsModel::Ink ink) {
    InkFollower::attach(label, ink);
}

QLabel* caption(const QString& text, SettingsModel::Ink ink, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(PanelFont::make(11));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    paint(label, ink);
    return label;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(PanelFont::make(13));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    InkFollower::attach(button, SettingsModel::Ink::link, QPalette::ButtonText);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

QWidget* switchRow(const QString& text, bool on, const QString& name, QWidget* parent,
                   SwitchControl** control) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, row);
    label->setFont(PanelFont::make(13));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    auto* toggle = new SwitchControl(text, row);
    toggle->setObjectName(name);
    toggle->setOn(on);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    if (control) *control = toggle;
    return row;
}

} // namespace SettingsStyle
