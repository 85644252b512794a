/*
 * Builds the lid step: a header, a card listing the model's points (each a symbol with wrapped
 * text), and a centred status line under it. A LidStepModel is built from the engine's lid setup
 * and tray availability, both in the constructor and in refresh. The header and points are fixed
 * at construction; refresh updates only the status line and hides it when the model has no status.
 */
#include "ui/onboarding/LidStep.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "ui/onboarding/model/LidStepModel.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/panel/PanelCard.h"
#include "ui/onboarding/WrappedLabel.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

LidStep::LidStep(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    const LidStepModel view =
        LidStepModel::make(model_.engine().lidSetup(), QSystemTrayIcon::isSystemTrayAvailable());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StepHeader(view.header));

    auto* body = new QWidget;
    auto* points = new QVBoxLayout(body);
    points->setContentsMargins(14, 14, 14, 14);
    points->setSpacing(10);
    for (const auto& point : view.points) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* symbol = new SymbolView(point.symbol, 12);
        symbol->setColor(PaletteColor::moonText);
        // A fixed width keeps every point's text starting at the same x.
        symbol->setFixedWidth(18);
        // Top alignment keeps the symbol by the first line when its text wraps.
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = WrappedLabel::make(point.text, 12);
        row->addWidget(text, 1);
        points->addLayout(row);
    }
    column->addWidget(new PanelCard(body, 10));

    status_ = new QWidget;
    auto* line = new QHBoxLayout(status_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addStretch(1);
    // Created empty; refresh gives them their symbol, text and colour.
    statusSymbol_ = new SymbolView(QString(), 12);
    line->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    statusText_ = new PanelLabel(QString(), 12);
    statusText_->setElideMode(Qt::ElideNone);
    line->addWidget(statusText_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addWidget(status_);
    // Called here so the status line is filled in, or hidden, before the step first shows.
    refresh();
}

void LidStep::refresh() {
    const LidStepModel view =
        LidStepModel::make(model_.engine().lidSetup(), QSystemTrayIcon::isSystemTrayAvailable());
    // Visibility is set before the early return, so a status that goes away hides the line instead
    // of leaving the old text.
    status_->setVisible(view.status.has_value());
    if (!view.status) return;
    statusSymbol_->setSymbol(view.status->symbol);
    statusSymbol_->setColor(view.status->color);
    statusText_->setText(view.status->text);
    statusText_->setColor(view.status->color);
}
