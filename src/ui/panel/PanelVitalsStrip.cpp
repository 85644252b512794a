/*
 * Lays out the vitals card as one column inside a PanelCard: first a row of VitalCells separated
 * by hairlines, then one row per warning. refresh turns the snapshot, the local vitals and
 * language-model support into a VitalsStripModel. setModel skips an equal model; otherwise rebuild
 * either updates the cells in place or recreates them. Two popovers hang off the strip: the graph
 * popover, tracked through graph_ and graphOf_, and the heat explanation, tracked through heat_
 * and askHeat_. Both are parented to the window, not to the strip.
 */
#include "ui/panel/PanelVitalsStrip.h"

#include "app/AppModel.h"
#include "explain/Explainers.h"
#include "explain/ExplanationCopy.h"
#include "platform/LanguageModel.h"
#include "ui/panel/ExplainPopover.h"
#include "ui/panel/model/LocalVitals.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/PanelExplain.h"
#include "ui/panel/PanelHeatHeader.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelVitalGraph.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"
#include "ui/panel/VitalCell.h"
#include "ui/panel/VitalPopover.h"
#include "ui/WhileShown.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// kCellDivider is the height of the hairline between cells; kWarningInset is passed to the
// PanelDivider that leads each warning row.
constexpr int kCellDivider = 40;
constexpr int kWarningInset = 12;

// The hairline between two cells.
class CellDivider : public QWidget {
public:
    explicit CellDivider(int length) { setFixedSize(1, length); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::of(this).primary(0.1));
    }
};

// Builds a detached row: a divider, then the icon centred in a fixed 16-point frame so the texts
// of all warnings start at the same x whatever the glyph's width, then the text taking the
// remaining stretch. The caller's layout takes ownership of the row.
QWidget* warningRow(const VitalsStripModel::Warning& warning) {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelDivider(kWarningInset));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    auto* icon = new SymbolView(warning.icon, 11);
    icon->setColor(warning.color);
    auto* iconFrame = new QWidget;
    iconFrame->setFixedWidth(16);
    auto* frameLayout = new QHBoxLayout(iconFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(icon, 0, Qt::AlignCenter);
    auto* text = new PanelLabel(warning.text, 11.5);
    text->setColor(warning.color);
    line->addWidget(iconFrame, 0, Qt::AlignVCenter);
    line->addWidget(text, 1, Qt::AlignVCenter);
    column->addLayout(line);
    row->setAccessibleName(warning.text);
    return row;
}

} // namespace

PanelVitalsStrip::PanelVitalsStrip(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // column_ lays out the content widget inside the PanelCard, not the strip itself.
    outer->addWidget(new PanelCard(content, 10));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

PanelVitalsStrip::~PanelVitalsStrip() {
    // The popovers are windows of their own: they go with the strip, without telling it.
    for (QWidget* popover : {graph_.data(), heat_.data()})
        if (popover) {
            // Disconnecting first stops the popover's closed and destroyed handlers, which capture
            // `this`, from running on a strip that is being destroyed.
            popover->disconnect(this);
            delete popover;
        }
}

void PanelVitalsStrip::setModel(const VitalsStripModel& model) {
    // An equal model is skipped only once cells exist, so the first call still builds even when
    // the model equals the default one.
    if (model == view_ && !cells_.empty()) return;
    view_ = model;
    rebuild();
}

void PanelVitalsStrip::rebuild() {
    // Cells are matched by their list of vitals. For example, going from CPU and memory to CPU,
    // memory and temperature differs, so everything is rebuilt.
    std::vector<Vital> shown, wanted;
    for (VitalCell* c : cells_)
        shown.push_back(c->model().vital);
    for (const auto& c : view_.cells)
        wanted.push_back(c.vital);

    if (shown == wanted) {
        // The same cells: drawn anew in place, so an open popover keeps its anchor.
        for (size_t i = 0; i < cells_.size(); ++i)
            cells_[i]->setModel(view_.cells[i]);
        // Index 0 is the cells row, so every item after it (the old warnings) is deleted before
        // the new warnings are appended.
        while (column_->count() > 1) {
            QLayoutItem* item = column_->takeAt(1);
            delete item->widget();
            delete item;
        }
    } else {
        // A different set of vitals tears down the whole column, cells row included.
        while (QLayoutItem* item = column_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        cells_.clear();
        auto* row = new QWidget;
        auto* cellsRow = new QHBoxLayout(row);
        cellsRow->setContentsMargins(0, 8, 0, 8);
        cellsRow->setSpacing(0);
        for (size_t i = 0; i < view_.cells.size(); ++i) {
            if (i > 0) cellsRow->addWidget(new CellDivider(kCellDivider), 0, Qt::AlignVCenter);
            auto* cell = new VitalCell(view_.cells[i]);
            // Tapping the cell whose graph is already open does nothing, because setGraphOf
            // ignores an unchanged vital.
            connect(cell, &VitalCell::tapped, this, [this](Vital v) { setGraphOf(v); });
            connect(cell, &VitalCell::heatAsked, this, [this, cell] { openHeatQuestion(cell); });
            cellsRow->addWidget(cell, 1);
            cells_.push_back(cell);
        }
        column_->addWidget(row);
        // A cell that went away takes its popover with it.
        if (graphOf_ && !cell(*graphOf_)) setGraphOf(std::nullopt);
    }
    for (const auto& w : view_.warnings)
        column_->addWidget(warningRow(w));
}

void PanelVitalsStrip::setStatus(const MachineStatus& status) {
    status_ = status;
    // The open graph content is found by type among the popover's children and given the new
    // snapshot directly, since it keeps its own copy.
    if (auto* graph = graph_ ? graph_->findChild<PanelVitalGraph*>() : nullptr)
        graph->setStatus(status_);
    refresh();
}

void PanelVitalsStrip::attach(AppModel& app) {
    app_ = &app;
    shown_ = new WhileShown(this, [this] { refresh(); });
    // Monitor changes only raise a request on WhileShown; the refresh itself runs through the
    // helper's callback.
    LocalVitals::observe(app, this, [this] { shown_->request(); });
    refresh();
}

void PanelVitalsStrip::refresh() {
    if (shown_) shown_->upToDate();
    // Before attach there is no AppModel, so an empty LocalVitals is used.
    const LocalVitals local = app_ ? LocalVitals::read(*app_) : LocalVitals{};
    // The heat question needs the on-device model; a system without one shows no "?".
    setModel(
        VitalsStripModel::make(status_, local, platform::LanguageModel::current().supported()));
}

VitalCell* PanelVitalsStrip::cell(Vital vital) const {
    for (VitalCell* c : cells_)
        if (c->model().vital == vital) return c;
    return nullptr;
}

void PanelVitalsStrip::setGraphOf(std::optional<Vital> vital) {
    if (vital == graphOf_) return;
    closeGraph();
    graphOf_ = vital;
    if (vital) openGraph(*vital);
    emit graphOfChanged();
}

void PanelVitalsStrip::openGraph(Vital vital) {
    VitalCell* anchor = cell(vital);
    // A vital with no cell opens nothing; graphOf_ is reset, and setGraphOf still emits
    // graphOfChanged afterwards.
    if (!anchor) {
        graphOf_.reset();
        return;
    }
    // Parented to window() rather than to the strip, so rebuilding the cells does not delete it.
    auto* popover = new VitalPopover(new PanelVitalGraph(vital, status_, app_), window());
    graph_ = popover;
    connect(popover, &VitalPopover::closed, this, [this, popover] {
        // Only the popover that is open now clears the choice; one replaced by another
        // has already given way.
        if (graph_ != popover) return;
        graph_ = nullptr;
        graphOf_.reset();
        emit graphOfChanged();
    });
    popover->popUp(anchor);
}

void PanelVitalsStrip::closeGraph() {
    QPointer<QWidget> open = graph_;
    // graph_ is cleared before hide, so if hiding emits closed, the handler sees the popover is no
    // longer current and leaves graphOf_ for the caller to set.
    graph_ = nullptr;
    if (open) open->hide();
}

void PanelVitalsStrip::openHeatQuestion(VitalCell* cell) {
    // The button only ever opens; the popover is closed by dismissing it.
    if (heat_) return;
    // The question is the snapshot's facts as they are now; the popover keeps it while open.
    const HeatQuestion question(status_);
    auto* content = new PanelExplain(PanelExplain::sourceFor(Explainers::heat(), question),
                                     ExplanationCopy::heat(), new PanelHeatHeader(status_.cause));
    auto* popover = new ExplainPopover(content, window());
    heat_ = popover;
    askHeat_ = true;
    emit askHeatChanged();
    // askHeat_ follows the popover's lifetime, not its visibility: it turns false only when the
    // popover object is destroyed.
    connect(popover, &QObject::destroyed, this, [this] {
        askHeat_ = false;
        emit askHeatChanged();
    });
    // Above the button, its arrow on the popover's bottom edge.
    popover->showBeside(cell->heatButton(), Qt::TopEdge);
}
