#pragma once
// A control drawn on a plate of colour (the onboarding's default button, the prominent "Done",
// the row's "Stop", the selected segment): what it paints its plate and its label with at rest,
// in a scheme. Every such control answers this one question, and paints from the same answer,
// so that a label that does not read on its plate is found without looking at pixels.
//
// A translucent plate shows whatever lies under it: a card, a table, the window. What a person
// sees is the plate laid over that backdrop, so a label is measured against the two together.

#include "ui/panel/Theme.h"

#include <optional>
#include <QColor>

class QWidget;

class FilledButton {
public:
    struct Face {
        QColor fill;  // may be translucent: then over what the control sits on
        QColor label; // opaque, or measured over the plate as it shows
    };

    virtual ~FilledButton() = default;

    // The plate and the label at rest in `scheme`; nothing while the control is drawn without a
    // plate of colour (a plain bezel, no segment selected).
    virtual std::optional<Face> filledFace(Scheme scheme) const = 0;

    // White on `fill`, or the palette's darkest text where that reads better (a light fill).
    static QColor labelOn(const QColor& fill);
    // `label` itself when it reads on `fill` laid over the opaque `backdrop`; else the same
    // colour taken just far enough towards white or black (whichever side of the plate it
    // stands on) that it does.
    static QColor legibleOn(const QColor& label, const QColor& fill, const QColor& backdrop);
    // The plate of a face while the control is held down: a shade further from its label
    // (deeper under a light label, lighter under a dark one), so a press never costs contrast.
    static QColor pressedFill(const Face& face);
    // `top` laid over `bottom`; translucent only where both are.
    static QColor over(const QColor& top, const QColor& bottom);
    // The contrast of the face's label on its plate laid over the opaque `backdrop`.
    static double contrast(const Face& face, const QColor& backdrop);

    // What shows under `control` as a person sees it: the window's background with the own
    // painting of every widget between the window and the control laid over it (a card, a
    // table, a tinted row), read at the control's centre. It draws those widgets, so it is for
    // checks, never for painting.
    static QColor backdropOf(const QWidget* control);

    // The least contrast a label keeps on its plate (the web's accessibility guidelines' for
    // text of this size).
    static constexpr double minimumContrast = 4.5;
};
