/*
 * Builds the welcome step's column once, from the texts the welcome model picks for the current
 * tray and battery state. It keeps pointers to the mark, the header and the hint so that refresh
 * can later rewrite only the hint. The texts are worked out again on each refresh rather than
 * stored, so a battery that comes or goes changes the hint without rebuilding the column.
 */
#include "ui/onboarding/WelcomeStep.h"

#include "app/AppModel.h"
#include "awake/BatteryMonitor.h"
#include "ui/onboarding/BrandMark.h"
#include "ui/onboarding/model/WelcomeStepModel.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// Reads tray availability and battery presence at the moment of the call and caches nothing, so
// each caller sees the current state.
WelcomeStepModel texts(const AppModel& model) {
    return WelcomeStepModel::make(QSystemTrayIcon::isSystemTrayAvailable(),
                                  model.battery().hasBattery());
}

} // namespace

WelcomeStep::WelcomeStep(const AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The global-scope qualifier calls the helper rather than the local variable of the same name
    // being declared on this line.
    const WelcomeStepModel texts = ::texts(model_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    mark_ = new BrandMark(texts.markSize);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    header_ = new StepHeader(texts.header);
    column->addWidget(header_);

    auto* hint = new QHBoxLayout;
    hint->setSpacing(8);
    // Equal stretches on both sides centre the symbol and the hint as one group in the row.
    hint->addStretch(1);
    auto* symbol = new SymbolView(texts.hintSymbol, 12);
    symbol->setColor(PaletteColor::moonText);
    hint->addWidget(symbol, 0, Qt::AlignVCenter);
    hint_ = new PanelLabel(texts.hint, 12);
    hint_->setColor(PaletteColor::moonText);
    // Never elided, so the hint always shows whole instead of being cut with an ellipsis.
    hint_->setElideMode(Qt::ElideNone);
    hint->addWidget(hint_, 0, Qt::AlignVCenter);
    hint->addStretch(1);
    column->addLayout(hint);
}

// Only the hint text changes; the mark size, the header and the hint symbol chosen at construction
// stay as they were.
void WelcomeStep::refresh() {
    hint_->setText(texts(model_).hint);
}
