#pragma once
// A plain button that is a line of muted text across the full width of its card ("3 more",
// "Show fewer"); the whole area, blank space included, responds.

#include "ui/panel/model/PaletteColor.h"

#include <QAbstractButton>

class PanelTextButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelTextButton(const QString& text, qreal size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
