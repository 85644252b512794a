#pragma once
// A plain, bezel-less button that is just a symbol (the folder of a finished job, a dismiss
// "xmark", the "?" of an app row), with its help text as tooltip. The whole square responds.

#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QAbstractButton>

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, qreal pointSize, const QString& help,
                 QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }
    // A side of its own instead of the symbol's.
    void setSide(qreal side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal pointSize_;
    qreal side_ = 0;
    std::optional<PaletteColor> color_;
};
