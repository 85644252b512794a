#pragma once
// The one typeface of the views: Inter (Debian's fonts-inter) by family name, so pictures look
// the same on every machine, and DejaVu Sans where Inter is missing. Sizes are the points of
// the layout, used as logical pixels.
//
// Digits: Qt 6.4 cannot switch on a face's tabular figures, so text that is meant to have
// monospaced digits is drawn with the face's own (proportional) digits. The monospaced design
// is a separate face, DejaVu Sans Mono.

#include <QFont>
#include <QString>

enum class FontWeight { regular, medium, semibold, bold };
// There is no rounded face: the rounded design draws with the standard one.
enum class FontDesign { standard, rounded, monospaced };

namespace PanelFont {

// "Inter" when it is installed, else "DejaVu Sans". Decided once.
QString family();
QString monospacedFamily();

// The font at `size` points (rounded to whole logical pixels, at least 1).
QFont make(qreal size, FontWeight weight = FontWeight::regular,
           FontDesign design = FontDesign::standard);

} // namespace PanelFont
