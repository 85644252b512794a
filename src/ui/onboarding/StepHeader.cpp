#include "ui/onboarding/StepHeader.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QVBoxLayout>

StepHeader::StepHeader(const StepHeaderText& text, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (text.symbol) {
        symbol_ = new SymbolView(*text.symbol, 30);
        symbol_->setColor(PaletteColor::glow);
        symbol_->setFixedHeight(36);
        column->addWidget(symbol_, 0, Qt::AlignHCenter);
    }
    title_ = new PanelLabel(text.title, 20, FontWeight::semibold);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    lead_ = new PanelLabel(text.lead, 13);
    lead_->setColor(PaletteColor::moonText);
    lead_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lead_->setWordWrap(true);
    column->addWidget(lead_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
