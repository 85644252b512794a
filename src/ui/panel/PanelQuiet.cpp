/*
 * A muted, centred label for an empty list, filling the width at a fixed height.
 */
#include "ui/panel/PanelQuiet.h"

PanelQuiet::PanelQuiet(const QString& text, QWidget* parent)
    : PanelLabel(text, 12, FontWeight::regular, parent) {
    setColor(PaletteColor::moonText);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 24, 0, 24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
