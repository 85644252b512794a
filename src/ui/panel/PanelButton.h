#pragma once
// A push button in the small control size: a short label on a plate that reads in both schemes.

#include "ui/panel/PaletteColor.h"

#include <optional>
#include <QAbstractButton>

class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(const QString& title, QWidget* parent = nullptr);

    // The prominent look: the plate filled with a palette colour, the label in white; none for
    // the plain plate.
    void setTint(std::optional<PaletteColor> tint);
    std::optional<PaletteColor> tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PaletteColor> tint_;
};
