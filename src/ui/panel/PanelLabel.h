#pragma once
// One line (or a wrapped paragraph) of panel text in the panel font, drawn in a palette colour
// or the default text colour of the tree's scheme at the time it is drawn.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <optional>
#include <QWidget>

class PanelLabel : public QWidget {
    Q_OBJECT
public:
    PanelLabel(const QString& text, qreal size, FontWeight weight = FontWeight::regular,
               QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }
    // Without a palette colour: the scheme's primary colour at this opacity (the secondary text
    // colour at 0.5) instead of the default text colour.
    void setPrimaryOpacity(std::optional<qreal> opacity);
    void setFontStyle(qreal size, FontWeight weight, FontDesign design = FontDesign::standard);
    // How a single line too long for its space is cut (Qt::ElideNone lets it overflow).
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Wraps onto as many lines as it needs instead of staying on one.
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textFlags() const;

    QString text_;
    std::optional<PaletteColor> color_;
    std::optional<qreal> opacity_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap_ = false;
};
