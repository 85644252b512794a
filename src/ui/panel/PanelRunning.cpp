/*
 * Shows a card whose header carries a count and a strain mark over a list that setModel rebuilds
 * each time: for each group a heading and then its server rows, then an optional heading with one
 * row per background service. Server rows are matched to the new model by identity and reused, so
 * their state survives a refresh. Headings and service rows are always made anew. Each server
 * row's four signals are forwarded through this widget's own signals, and attach routes those to
 * the process monitor, the desktop and the clipboard.
 */
#include "ui/panel/PanelRunning.h"

#include "app/AppModel.h"
#include "app/Runtime.h"
#include "platform/Workspace.h"
#include "process/ProcessMonitor.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelServerRow.h"
#include "ui/panel/PanelServiceRow.h"
#include "ui/panel/SymbolView.h"

#include <algorithm>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 10;

} // namespace

PanelRunning::PanelRunning(QWidget* parent) : QWidget(parent) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 5);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 9, 12, 9);
    header->setSpacing(8);
    auto* symbol = new SymbolView(view_.symbol, 11);
    symbol->setColor(PaletteColor::moonText);
    symbol->setFixedWidth(20);
    auto* title = new PanelLabel(view_.title, 13, FontWeight::medium);
    title->setElideMode(Qt::ElideNone);
    // Empty until the setModel call at the end of the constructor fills it.
    count_ = new PanelLabel(QString(), 12);
    count_->setColor(PaletteColor::moonText);
    count_->setElideMode(Qt::ElideNone);
    strain_ = new SymbolView(view_.strainSymbol, 11);
    strain_->setColor(PaletteColor::glow);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addWidget(count_, 0, Qt::AlignVCenter);
    header->addWidget(strain_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new PanelDivider(12));

    // Only this inner layout is rebuilt by setModel; the header and the divider above it stay.
    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addLayout(rows_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new PanelCard(body, kRadius);
    outer->addWidget(card_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Runs the full rebuild once with the default model, so the count and the strain mark start in
    // step with view_.
    setModel(view_);
}

// The row's signals are forwarded to this widget's signals, so rows made after attach still reach
// the monitor through attach's connections.
PanelServerRow* PanelRunning::newServerRow() {
    auto* row = new PanelServerRow;
    connect(row, &PanelServerRow::openRequested, this, &PanelRunning::openRequested);
    connect(row, &PanelServerRow::copyRequested, this, &PanelRunning::copyRequested);
    connect(row, &PanelServerRow::pauseRequested, this, &PanelRunning::pauseRequested);
    connect(row, &PanelServerRow::stopRequested, this, &PanelRunning::stopRequested);
    return row;
}

PanelLabel* PanelRunning::heading(const QString& text) {
    auto* label = new PanelLabel(text, 10.5, FontWeight::medium);
    label->setColor(PaletteColor::moonText);
    label->setElideMode(Qt::ElideMiddle);
    label->setContentsMargins(12, 8, 12, 2);
    // Recorded so that the next setModel can delete it.
    headings_.push_back(label);
    return label;
}

void PanelRunning::setModel(const PanelRunningModel& model) {
    view_ = model;
    count_->setText(model.countText());
    strain_->setVisible(model.strained);

    // Empty the list, keeping the server rows aside for the servers they were made for.
    std::vector<PanelServerRow*> spare = std::move(serverRows_);
    // Clears serverRows_ explicitly, since a moved-from vector is only guaranteed to be valid, not
    // empty.
    serverRows_.clear();
    // Deleting a taken layout item frees only the item and not its widget, so server rows that are
    // reused survive being removed here.
    while (QLayoutItem* item = rows_->takeAt(0))
        delete item;
    // Deleted later: a row's own signal may have led here.
    for (PanelLabel* w : headings_)
        w->deleteLater();
    for (PanelServiceRow* w : serviceRows_)
        w->deleteLater();
    headings_.clear();
    serviceRows_.clear();

    for (const auto& group : model.groups) {
        rows_->addWidget(heading(group.title));
        for (const auto& rowModel : group.rows) {
            // A row is matched by identity, not by position. With old rows A and B and a new model
            // B, C, B's row is reused wherever B now stands, a new row is made for C, and A is
            // left in spare to be deleted below.
            auto same = std::find_if(spare.begin(), spare.end(), [&](PanelServerRow* r) {
                return r->model().identity == rowModel.identity;
            });
            PanelServerRow* row = nullptr;
            if (same != spare.end()) {
                row = *same;
                // Erased so that no row is handed out twice; a second entry with the same identity
                // gets a fresh row.
                spare.erase(same);
                row->setModel(rowModel);
            } else {
                row = newServerRow();
                row->setModel(rowModel);
                // The state gallery's picture of a server asking its stop question.
                if (PanelServerRowModel::startsAsking(rowModel.ports, Runtime::inert.load(),
                                                      PanelFixtures::confirmStopPort))
                    row->askToStop();
            }
            rows_->addWidget(row);
            serverRows_.push_back(row);
        }
    }
    // Hidden first, so the row of a server that left does not show again before its deferred
    // deletion.
    for (PanelServerRow* gone : spare) {
        gone->hide();
        gone->deleteLater();
    }
    // The background heading appears only when there is at least one service.
    if (!model.background.empty()) {
        rows_->addWidget(heading(model.backgroundTitle));
        for (const auto& serviceModel : model.background) {
            auto* row = new PanelServiceRow;
            row->setModel(serviceModel);
            rows_->addWidget(row);
            serviceRows_.push_back(row);
        }
    }
    // With nothing to list the card draws nothing (whoever places it also leaves out the
    // space around it).
    card_->setVisible(model.drawn());
    // The card's height depends on its rows and its vertical policy is fixed, so the layout must
    // ask for the size again.
    updateGeometry();
}

std::vector<PanelLabel*> PanelRunning::headings() const {
    return headings_;
}

void PanelRunning::copyLink(const QUrl& url) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the call does nothing.
    if (!clipboard) return;
    clipboard->clear();
    // Once set, the data belongs to the clipboard.
    auto* data = new QMimeData;
    // FullyEncoded percent-encodes every character that a URL cannot carry unencoded.
    data->setText(url.toString(QUrl::FullyEncoded));
    clipboard->setMimeData(data);
}

void PanelRunning::attach(AppModel& app) {
    ProcessMonitor* process = &app.process();
    // These connections use this widget as their context, so they end when it is destroyed; each
    // call of attach adds another set.
    connect(this, &PanelRunning::openRequested, this,
            [](const QUrl& url) { platform::Workspace::current().open(url); });
    connect(this, &PanelRunning::copyRequested, this, &PanelRunning::copyLink);
    // What the monitor answers is not shown: the next snapshot shows what happened.
    connect(this, &PanelRunning::pauseRequested, this,
            [process](int32_t pid, bool resume) { process->pause(pid, resume); });
    connect(this, &PanelRunning::stopRequested, this,
            [process](int32_t pid) { process->stop(pid); });
}
