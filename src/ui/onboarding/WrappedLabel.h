#pragma once
// Text of the onboarding that wraps onto as many lines as it needs: it takes the height its
// lines need at the width it is given, never cut to one line.

#include "ui/panel/PanelFont.h"

#include <QString>

class PanelLabel;

namespace WrappedLabel {

PanelLabel* make(const QString& text, qreal size, FontWeight weight = FontWeight::regular);

} // namespace WrappedLabel
