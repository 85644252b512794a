#pragma once
// A plain text button of the panel ("+2", "All 9 apps"): its text in a palette colour, or in the
// link colour for a link-style button, with an optional symbol after it, and no bezel.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <optional>
#include <QAbstractButton>

class PanelLink : public QAbstractButton {
    Q_OBJECT
public:
    PanelLink(const QString& text, qreal size, FontWeight weight, PaletteColor color,
              QWidget* parent = nullptr);
    // A link-style button: drawn in the theme's link colour.
    PanelLink(const QString& text, qreal size, FontWeight weight, QWidget* parent = nullptr);

    // A symbol after the text at `pointSize`, `spacing` points away; none for an empty name.
    void setTrailingSymbol(const QString& name, qreal pointSize, qreal spacing);
    // None for the link colour.
    std::optional<PaletteColor> color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PaletteColor> color_;
    QString symbol_;
    qreal symbolPoints_ = 0;
    qreal symbolSpacing_ = 0;
};
