#pragma once
// The header every onboarding step starts with: an optional symbol in the warm colour, the
// title and the lead text, centred, the lead wrapping onto as many lines as it needs.

#include "ui/onboarding/model/StepHeaderText.h"

#include <QWidget>

class PanelLabel;
class SymbolView;

class StepHeader : public QWidget {
    Q_OBJECT
public:
    explicit StepHeader(const StepHeaderText& text, QWidget* parent = nullptr);

    // None when the header has no symbol.
    SymbolView* symbol() const { return symbol_; }
    PanelLabel* title() const { return title_; }
    PanelLabel* lead() const { return lead_; }

private:
    SymbolView* symbol_ = nullptr;
    PanelLabel* title_;
    PanelLabel* lead_;
};
