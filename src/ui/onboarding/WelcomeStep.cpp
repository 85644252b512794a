#include "ui/onboarding/WelcomeStep.h"

#include "ui/onboarding/BrandMark.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/onboarding/model/WelcomeStepModel.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

WelcomeStep::WelcomeStep(QWidget* parent) : QWidget(parent) {
    const WelcomeStepModel texts = WelcomeStepModel::make(QSystemTrayIcon::isSystemTrayAvailable());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    mark_ = new BrandMark(texts.markSize);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    header_ = new StepHeader(texts.header);
    column->addWidget(header_);

    auto* hint = new QHBoxLayout;
    hint->setSpacing(8);
    hint->addStretch(1);
    auto* symbol = new SymbolView(texts.hintSymbol, 12);
    symbol->setColor(PaletteColor::moonText);
    hint->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* text = new PanelLabel(texts.hint, 12);
    text->setColor(PaletteColor::moonText);
    text->setElideMode(Qt::ElideNone);
    hint->addWidget(text, 0, Qt::AlignVCenter);
    hint->addStretch(1);
    column->addLayout(hint);
}
