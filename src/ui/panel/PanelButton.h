#pragma once
// A push button in the small control size: a short label on a plate that reads in both schemes.

#include "ui/panel/FilledButton.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QAbstractButton>

class QPainter;

class PanelButton : public QAbstractButton, public FilledButton {
    Q_OBJECT
public:
    explicit PanelButton(const QString& title, QWidget* parent = nullptr);

    // The prominent look: the plate filled with a palette colour, the label in white (or in the
    // darkest text where white would not read on it); none for the plain plate.
    void setTint(std::optional<PaletteColor> tint);
    std::optional<PaletteColor> tint() const { return tint_; }
    std::optional<Face> filledFace(Scheme scheme) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The plain bezel of a push button on `plate` (light: white with a hairline and a faint
    // shadow; dark: a translucent plate with a highlight along its top), with the focus ring.
    static void paintBezel(QPainter& p, const Theme& theme, const QRectF& plate, qreal radius,
                           bool down, bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PaletteColor> tint_;
};
