#pragma once
// A short word on a capsule-shaped plate with no bezel of its own ("Stop", "Open"): the plate's
// fill (pressed or not) and the word's colour come from the tree's theme when it is drawn, and
// the whole capsule takes the click.

#include "ui/panel/FilledButton.h"
#include "ui/panel/Theme.h"

#include <functional>
#include <QAbstractButton>

class CapsuleButton : public QAbstractButton, public FilledButton {
    Q_OBJECT
public:
    using Fill = std::function<QColor(const Theme& theme, bool down)>;
    using Ink = std::function<QColor(const Theme& theme)>;

    // `padding` is the space beside the word; a `height` of 0 takes the font's line height plus
    // `padding.height()` above and below.
    CapsuleButton(const QString& text, const QFont& font, Fill fill, Ink ink, QSize padding,
                  int height = 0, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    std::optional<Face> filledFace(Scheme scheme) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
    Ink ink_;
    QSize padding_;
    int height_;
};
