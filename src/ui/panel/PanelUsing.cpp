/*
 * Shows a caption above a ProcessList, both driven by a PanelUsingModel. setApps builds that model
 * from the app list and passes it to setModel, which updates the caption, the rows and the empty
 * state together.
 */
#include "ui/panel/PanelUsing.h"

#include "record/AppInfo.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/ProcessList.h"

#include <QVBoxLayout>

PanelUsing::PanelUsing(QWidget* parent) : PanelCollapsible(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title_ = new PanelLabel(QString(), 11, FontWeight::medium, this);
    title_->setColor(PaletteColor::moonText);
    title_->setContentsMargins(2, 0, 0, 0);
    column->addWidget(title_);
    list_ = new ProcessList(this);
    column->addWidget(list_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Renders the default-constructed view_ once, so the widgets start in step with model().
    setModel(view_);
}

void PanelUsing::setApps(const std::vector<AppInfo>& apps, int limit,
                         const std::optional<QString>& title) {
    setModel(PanelUsingModel::make(apps, limit, title));
}

void PanelUsing::setModel(const PanelUsingModel& model) {
    view_ = model;
    title_->setText(model.title.value_or(QString()));
    // An absent title hides the caption instead of showing an empty label.
    title_->setVisible(model.title.has_value());
    list_->setRows(model.rows);
    // The collapsible is marked empty exactly when the model has no rows.
    setEmpty(model.rows.empty());
}
