/*
 * Stacks an optional glow-coloured symbol, a wrapped title and a wrapped lead line, all centred,
 * into a step's header.
 */
#include "ui/onboarding/StepHeader.h"

#include "ui/onboarding/WrappedLabel.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QVBoxLayout>

StepHeader::StepHeader(const StepHeaderText& text, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without a symbol the column starts directly with the title.
    if (text.symbol) {
        symbol_ = new SymbolView(*text.symbol, 30);
        symbol_->setColor(PaletteColor::glow);
        // Fixed at 36 high for the 30-point symbol, so the title sits at the same height on every
        // step that has a symbol.
        symbol_->setFixedHeight(36);
        column->addWidget(symbol_, 0, Qt::AlignHCenter);
    }
    title_ = WrappedLabel::make(text.title, 20, FontWeight::semibold);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(title_);
    lead_ = WrappedLabel::make(text.lead, 13);
    lead_->setColor(PaletteColor::moonText);
    lead_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(lead_);
    // Expands horizontally so the wrapped labels get the full width of the step area.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
