#pragma once
// Keeps a widget's text in a named ink when its tree changes scheme: the colour is worked out
// again from the scheme each time the widget's palette changes, so a form made before it was
// given its scheme (or switched afterwards) never keeps the other scheme's colours.

#include "ui/settings/model/SettingsModel.h"

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;
class Theme;

class InkFollower : public QObject {
    Q_OBJECT
public:
    // Colours `widget`'s `role` in `ink` now and on every later scheme change; owned by the
    // widget. Attached again, the widget's follower of that role takes the new ink.
    static void attach(QWidget* widget, SettingsModel::Ink ink,
                       QPalette::ColorRole role = QPalette::WindowText);
    // The colour of an ink in the scheme of `widget`'s tree, as a line in its font is drawn.
    static QColor color(SettingsModel::Ink ink, const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QColor named(SettingsModel::Ink ink, const Theme& theme);
    InkFollower(QWidget* widget, SettingsModel::Ink ink, QPalette::ColorRole role);
    void apply();

    QWidget* widget_;
    SettingsModel::Ink ink_;
    QPalette::ColorRole role_;
    bool applying_ = false;
};
