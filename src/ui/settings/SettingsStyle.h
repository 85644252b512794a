#pragma once
// The small pieces the settings window and its sheet are made of: captions, link-style
// buttons, a labelled switch, and the colours the view models name.

#include "ui/settings/model/SettingsModel.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;
class SwitchControl;

namespace SettingsStyle {

// Colours `label`'s text, in the scheme its tree has now and any it is given later.
void paint(QLabel* label, SettingsModel::Ink ink);
// An 11-point text that wraps onto as many lines as it needs.
QLabel* caption(const QString& text, SettingsModel::Ink ink, QWidget* parent);
// A button drawn as a link: its text alone, in the link colour, flush with the rows beside it.
QAbstractButton* linkButton(const QString& text, QWidget* parent);
// A row with `text` at the leading edge and a switch at the trailing edge; the switch is
// returned through `control`.
QWidget* switchRow(const QString& text, bool on, const QString& name, QWidget* parent,
                   SwitchControl** control);

} // namespace SettingsStyle
