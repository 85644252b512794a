#pragma once
// A plain text button of the panel ("+2", "All 9 apps"): its text in a palette colour, with an
// optional symbol after it, and no bezel.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <QAbstractButton>

class PanelLink : public QAbstractButton {
    Q_OBJECT
public:
    PanelLink(const QString& text, qreal size, FontWeight weight, PaletteColor color,
              QWidget* parent = nullptr);

    // A symbol after the text at `pointSize`, `spacing` points away; none for an empty name.
    void setTrailingSymbol(const QString& name, qreal pointSize, qreal spacing);
    PaletteColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor color_;
    QString symbol_;
    qreal symbolPoints_ = 0;
    qreal symbolSpacing_ = 0;
};
