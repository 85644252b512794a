/*
 * Makes the small widgets the settings window is built from. Each maker creates its widget under
 * the given parent and sets the program's face on it directly. Where a colour is named, the label
 * is handed to InkFollower so its colour follows scheme switches. Callers place the returned
 * widget in their own layout.
 */
#include "ui/settings/SettingsStyle.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/Theme.h"
#include "ui/settings/InkFollower.h"

#include <QHBoxLayout>
#include <QLabel>

namespace SettingsStyle {

void paint(QLabel* label, SettingsModel::Ink ink) {
    InkFollower::attach(label, ink);
}

QLabel* caption(const QString& text, SettingsModel::Ink ink, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(PanelFont::make(11));
    label->setWordWrap(true);
    // Plain text, so a name holding "<" or "&" shows as typed rather than being taken for markup.
    label->setTextFormat(Qt::PlainText);
    paint(label, ink);
    return label;
}

QAbstractButton* linkButton(const QString& text, QWidget* parent) {
    // No bezel and no padding of its own: its text starts where the rows' texts start.
    auto* button = new PanelLink(text, 13, FontWeight::regular, parent);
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
    // `control` may be null when the caller needs no handle on the switch; the row still owns it
    // either way.
    if (control) *control = toggle;
    return row;
}

} // namespace SettingsStyle
