#pragma once
// Panel text that wraps onto as many lines as it needs, or onto at most a given number of
// lines with the last one cut at its end. It always takes the height of the lines it shows.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"

#include <optional>
#include <QWidget>

class PanelParagraph : public QWidget {
    Q_OBJECT
public:
    PanelParagraph(const QString& text, qreal size, FontWeight weight = FontWeight::regular,
                   QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // A palette colour, or none for the default text colour.
    void setColor(std::optional<PaletteColor> color);
    std::optional<PaletteColor> color() const { return color_; }
    // Without a palette colour: the scheme's primary colour at this opacity (the secondary text
    // colour at 0.5) instead of the default text colour.
    void setPrimaryOpacity(std::optional<qreal> opacity);
    // 0 for no limit.
    void setMaximumLines(int lines);
    // How a text too long for the lines allowed is cut: at its end (the default) or in its
    // middle, so that its start and its end both show.
    void setElideMode(Qt::TextElideMode mode);

    // The lines `text` takes at `width` in this paragraph's font and limit, the last one cut.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<PaletteColor> color_;
    std::optional<qreal> opacity_;
    // The lines of `text` at `width`, without a limit.
    QStringList wrapped(const QString& text, int width) const;

    int maxLines_ = 0;
    Qt::TextElideMode elide_ = Qt::ElideRight;
};
