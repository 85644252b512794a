/*
 * Builds the onboarding summary: a header, a card of summary rows, and a card holding the compact
 * agent-hooks row. The rows come from a DoneStepModel built from the app model's awake mode,
 * battery, lid setup, phone link and tray availability. refresh rebuilds the rows only when they
 * differ from those last shown, and puts dividers between them. A row flagged reopensPhone becomes
 * a chrome-less button that calls the reopenPhone callback.
 */
#include "ui/onboarding/DoneStep.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/model/DoneStepModel.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/panel/PanelCard.h"
#include "ui/settings/AgentHooksRow.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// With no cloud sync the phone link counts as unknown.
DoneStepModel modelOf(const AppModel& model) {
    const CloudSync* cloud = model.cloud();
    return DoneStepModel::make(Onboarding::awakeMode(model), model.battery().hasBattery(),
                               model.engine().lidSetup(),
                               cloud ? cloud->phone() : CloudSync::PhoneLink::unknown,
                               QSystemTrayIcon::isSystemTrayAvailable());
}

// Lays out the symbol, title, a stretch and the value right-aligned. The children ignore the
// mouse, so a RowButton takes clicks over its whole area.
void fill(QWidget* row, const DoneStepModel::Row& r) {
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(10);
    auto* symbol = new SymbolView(r.symbol, 13);
    symbol->setColor(PaletteColor::moonText);
    symbol->setFixedWidth(20);
    box->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* title = new PanelLabel(r.title, 13);
    title->setElideMode(Qt::ElideNone);
    box->addWidget(title, 0, Qt::AlignVCenter);
    box->addStretch(1);
    auto* value = new PanelLabel(r.value, 12);
    value->setColor(PaletteColor::moonText);
    value->setElideMode(Qt::ElideNone);
    box->addWidget(value, 0, Qt::AlignVCenter);
    for (QWidget* w : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(title),
                       static_cast<QWidget*>(value)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A summary row that is a plain button: no chrome, the whole row takes the click.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(const QString& name) {
        setAccessibleName(name);
        setText(name);
        setCursor(Qt::PointingHandCursor);
    }
    // The hint comes from the layout that fill installs on the row.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Paints nothing of its own; only the children drawn by fill show.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

DoneStep::DoneStep(AppModel& model, std::function<void()> reopenPhone, QWidget* parent)
    : QWidget(parent), model_(model), reopenPhone_(std::move(reopenPhone)) {
    // The header is read only here; refresh updates the summary rows alone.
    const DoneStepModel view = modelOf(model_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StepHeader(view.header));
    auto* body = new QWidget;
    summary_ = new QVBoxLayout(body);
    summary_->setContentsMargins(0, 0, 0, 0);
    summary_->setSpacing(0);
    column->addWidget(new PanelCard(body, 10));

    // The agents' exact-status row, compact: its line and button without the paragraph.
    auto* hooks = new QWidget;
    auto* hooksBox = new QVBoxLayout(hooks);
    hooksBox->setContentsMargins(12, 10, 12, 10);
    hooksRow_ = new AgentHooksRow(model_, true);
    hooksBox->addWidget(hooksRow_);
    column->addWidget(new PanelCard(hooks, 10));
    // built_ is still false, so the first refresh always builds the rows, even when the model has
    // none.
    refresh();
}

void DoneStep::refresh() {
    const DoneStepModel view = modelOf(model_);
    // Unchanged rows keep their widgets, so repeated refreshes cost only the model comparison.
    if (built_ && view.rows == shown_) return;
    built_ = true;
    shown_ = view.rows;
    // The rows come and go with the battery and the phone: rebuilt whole, they are few. Gone
    // from sight at once, deleted later: the click that led here may be running in one.
    while (QLayoutItem* item = summary_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    // The divider count restarts with the rebuild; three rows give two dividers.
    dividers_ = 0;
    for (const auto& r : view.rows) {
        if (!rows_.empty()) {
            // A divider goes before each row except the first.
            summary_->addWidget(new PanelDivider(40));
            ++dividers_;
        }
        QWidget* row = nullptr;
        if (r.reopensPhone) {
            auto* button = new RowButton(r.title + QStringLiteral(": ") + r.value);
            // reopenPhone_ may be an empty function, so it is checked on each click.
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (reopenPhone_) reopenPhone_();
            });
            row = button;
        } else {
            row = new QWidget;
        }
        fill(row, r);
        summary_->addWidget(row);
        rows_.push_back(row);
    }
}
