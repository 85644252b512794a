#pragma once
// What a line or a paragraph of panel text shares: its text in the panel font, and the colour it
// is drawn in: a palette colour, or the default text colour of the tree's scheme at the time it
// is drawn.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <functional>
#include <optional>
#include <QColor>
#include <QWidget>

class Theme;

class PanelText : public QWidget {
    Q_OBJECT
public:
    QString text() const { return text_; }
    void setText(const QString& text);
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }
    // Without a palette colour: the scheme's primary colour at this opacity (the secondary text
    // colour at Theme::secondaryOpacity) instead of the default text colour.
    void setPrimaryOpacity(std::optional<qreal> opacity);
    // A colour worked out from the scheme each time the text is drawn, before either of the
    // above (a label on a tinted plate, taken just far enough from the plate to read on it).
    void setInk(std::function<QColor(const Theme&)> ink);

protected:
    PanelText(const QString& text, qreal size, FontWeight weight, QWidget* parent);
    // The colour to draw the text in now.
    QColor ink() const;

    QString text_;

private:
    std::optional<PaletteColor> color_;
    std::optional<qreal> opacity_;
    std::function<QColor(const Theme&)> inkOf_;
};
