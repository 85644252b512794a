#include "ui/panel/ProcessExplainButton.h"

#include "explain/Explainers.h"
#include "explain/ExplanationCopy.h"
#include "platform/LanguageModel.h"
#include "ui/panel/ExplainPopover.h"
#include "ui/panel/PanelExplain.h"
#include "ui/panel/PanelProcessHeader.h"

ProcessExplainButton::ProcessExplainButton(const ProcessRow& row, Qt::Edge arrowEdge,
                                           QWidget* parent)
    : SymbolButton(QStringLiteral("questionmark.circle"), 11,
                   QStringLiteral("What is this? Ask Apple Intelligence"), parent),
      row_(row), arrowEdge_(arrowEdge) {
    setColor(PaletteColor::moonText);
    connect(this, &SymbolButton::clicked, this, &ProcessExplainButton::open);
}

bool ProcessExplainButton::available() {
    return platform::LanguageModel::current().supported();
}

void ProcessExplainButton::open() {
    // The button only ever opens; the popover is closed by dismissing it.
    if (popover_) return;
    const ProcessQuestion question(row_);
    auto* content =
        new PanelExplain(PanelExplain::sourceFor(Explainers::process(), question),
                         ExplanationCopy::process(question), new PanelProcessHeader(question));
    // A window of its own: a list that is rebuilt under it does not take it along.
    popover_ = new ExplainPopover(content, window());
    popover_->showBeside(this, arrowEdge_);
}
