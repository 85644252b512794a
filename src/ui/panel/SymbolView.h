#pragma once
// One symbol standing in a layout like a word of text of the given size.

#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QWidget>

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, qreal pointSize, QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    QString symbol() const { return name_; }
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal pointSize_;
    std::optional<PaletteColor> color_;
};
