/*
 * Wraps one VitalHistorySheet built from the stored snapshot, merged with the AppModel's local
 * histories when a model is given. A monitor change only raises a request on the WhileShown
 * helper, which decides when refresh runs. setStatus refreshes at once.
 */
#include "ui/panel/PanelVitalGraph.h"

#include "app/AppModel.h"
#include "ui/panel/model/LocalVitals.h"
#include "ui/panel/VitalHistorySheet.h"
#include "ui/panel/model/VitalSheet.h"
#include "ui/WhileShown.h"

#include <QVBoxLayout>

PanelVitalGraph::PanelVitalGraph(Vital vital, const MachineStatus& status, AppModel* app,
                                 QWidget* parent)
    : QWidget(parent), vital_(vital), status_(status), app_(app) {
    // With no AppModel, the snapshot is drawn as it stands.
    const MachineStatus shown =
        app_ ? LocalVitals::read(*app_).withLocalHistories(status_) : status_;
    sheet_ = new VitalHistorySheet(VitalSheet::make(vital_, shown));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    setFixedWidth(sheetWidth);
    shown_ = new WhileShown(this, [this] { refresh(); });
    if (app_) LocalVitals::observe(*app_, this, [this] { shown_->request(); });
}

void PanelVitalGraph::setStatus(const MachineStatus& status) {
    status_ = status;
    refresh();
}

void PanelVitalGraph::refresh() {
    // Called both directly and through WhileShown; either way it reads the local histories again,
    // so the sheet combines the latest readings with the stored snapshot.
    shown_->upToDate();
    const MachineStatus shown =
        app_ ? LocalVitals::read(*app_).withLocalHistories(status_) : status_;
    sheet_->setModel(VitalSheet::make(vital_, shown));
}
