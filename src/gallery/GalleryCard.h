#pragma once
// The frame every gallery picture is drawn in: the view on the window background, clipped to a
// rounded rectangle of radius 12 with a faint 1-point inner border, inside a transparent margin
// of 8 points. The frame is drawn by picture(), not by painting the widget: a widget cannot
// clip its children to a rounded shape.

#include <memory>
#include <optional>
#include <QImage>
#include <QSize>
#include <QWidget>

class GalleryCard : public QWidget {
public:
    static constexpr int margin = 8;
    static constexpr qreal radius = 12;

    // `fixedSize` fixes the content's size (the main window's frame); `background` false leaves
    // the inside of the card to what the view draws itself.
    GalleryCard(std::unique_ptr<QWidget> content, bool background,
                std::optional<QSize> fixedSize = std::nullopt);

    QWidget* content() const { return content_; }
    bool hasBackground() const { return background_; }

    // The card at its current size, `scale` pixels a point, in the scheme it was given.
    QImage picture(qreal scale) const;

private:
    QWidget* content_;
    bool background_;
};
