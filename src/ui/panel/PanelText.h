#pragma once
// What a line or a paragraph of panel text shares: its text in the panel font, and the colour it
// is drawn in: a palette colour, or the default text colour of the tree's scheme at the time it
// is drawn.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <optional>
#include <QColor>
#include <QWidget>

class PanelText : public QWidget {
    Q_OBJECT
public:
    QString text() const { return text_; }
    void setText(const QString& text);
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }
    // Without a palette colour: the scheme's primary colour at this opacity (the secondary text
    // colour at 0.5) instead of the default text colour.
    void setPrimaryOpacity(std::optional<qreal> opacity);

protected:
    PanelText(const QString& text, qreal size, FontWeight weight, QWidget* parent);
    // The colour to draw the text in now.
    QColor ink() const;

    QString text_;

private:
    std::optional<PaletteColor> color_;
    std::optional<qreal> opacity_;
};
