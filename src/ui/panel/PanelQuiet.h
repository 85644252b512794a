#pragma once
// The muted line a list shows when it has nothing to list ("Nothing busy right now"): centred
// in the full width, with 24 points above and below.

#include "ui/panel/PanelLabel.h"

class PanelQuiet : public PanelLabel {
    Q_OBJECT
public:
    explicit PanelQuiet(const QString& text, QWidget* parent = nullptr);
};
