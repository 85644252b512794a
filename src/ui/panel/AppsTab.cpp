/*
 * Builds the Apps tab as a column of the usage list over a quiet line, with no margins or spacing.
 * Each snapshot either fills the list or clears it and shows the quiet line.
 */
#include "ui/panel/AppsTab.h"

#include "record/MachineStatus.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelUsing.h"

#include <QVBoxLayout>

AppsTab::AppsTab(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    using_ = new PanelUsing(this);
    quiet_ = new PanelQuiet(QStringLiteral("Nothing busy right now"), this);
    column->addWidget(using_);
    column->addWidget(quiet_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With no snapshot yet, the list starts empty and the quiet line shows until the panel passes
    // the first one.
    setStatus(std::nullopt);
}

void AppsTab::setStatus(const std::optional<MachineStatus>& status) {
    // A missing snapshot, a missing apps list and an empty one all count as nothing busy.
    const bool any = status && status->apps && !status->apps->empty();
    using_->setModel(
        any ? PanelUsingModel::make(*status->apps, PanelUsingModel::appsTabLimit, std::nullopt)
            : PanelUsingModel{});
    quiet_->setVisible(!any);
}
