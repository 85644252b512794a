#pragma once
// A button drawn on a plate of colour (the onboarding's default button, the prominent "Done",
// the row's "Stop"): what it paints its plate and its label with at rest, in a scheme. Every
// such button answers this one question, and paints from the same answer, so that a label that
// does not read on its plate is found without looking at pixels.

#include "ui/panel/Theme.h"

#include <optional>
#include <QColor>

class FilledButton {
public:
    struct Face {
        QColor fill;  // may be translucent: then over the window's background
        QColor label; // opaque
    };

    virtual ~FilledButton() = default;

    // The plate and the label at rest in `scheme`; nothing while the button is drawn without a
    // plate of colour (a plain bezel).
    virtual std::optional<Face> filledFace(Scheme scheme) const = 0;

    // White on `fill`, or the palette's darkest text where that reads better (a light fill).
    static QColor labelOn(const QColor& fill);
    // `label` itself when it reads on `fill` in `scheme`; else the same colour taken just far
    // enough towards white or black (whichever side of the plate it stands on) that it does.
    static QColor legibleOn(const QColor& label, const QColor& fill, Scheme scheme);
    // The plate as it shows in `scheme`: a translucent fill laid over the window background.
    static QColor shownPlate(const QColor& fill, Scheme scheme);
    // The contrast of the face's label on its plate as it shows in `scheme`.
    static double contrast(const Face& face, Scheme scheme);

    // The least contrast a label keeps on its plate (the web's accessibility guidelines' for
    // text of this size).
    static constexpr double minimumContrast = 4.5;
};
