#include "ui/panel/PanelHeader.h"

#include "app/AppModel.h"
#include "ui/panel/model/AwakeState.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelRing.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/model/ThisMac.h"
#include "ui/WhileShown.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kRingDiameter = 40;
// Between the texts and the control, besides the row's spacing: 14 when there is room, at
// least 4 (Inter is wider than the face the layout was drawn for).
constexpr int kGap = 4 + 10;
constexpr int kMinGap = 4;
} // namespace

PanelHeader::PanelHeader(QWidget* parent) : QWidget(parent) {
    ring_ = new PanelRing(kRingDiameter);
    title_ = new PanelLabel(QString(), 14, FontWeight::semibold);
    state_ = new PanelLabel(QString(), 12);
    state_->setElideMode(Qt::ElideMiddle);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(state_);

    awakeControl_ = new QWidget;
    cup_ = new SymbolView(QStringLiteral("cup.and.saucer.fill"), 13, awakeControl_);
    switch_ = new SwitchControl(QStringLiteral("Stay awake"), awakeControl_);
    switch_->setTint(PaletteColor::glow);
    auto* control = new QHBoxLayout(awakeControl_);
    control->setContentsMargins(0, 0, 0, 0);
    control->setSpacing(6);
    control->addWidget(cup_, 0, Qt::AlignVCenter);
    control->addWidget(switch_, 0, Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(ring_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // A gap between the texts and the control besides the row's own spacing (a spacer takes
    // no spacing of its own here).
    gap_ = new QSpacerItem(kGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(gap_);
    row->addWidget(awakeControl_, 0, Qt::AlignVCenter);

    connect(switch_, &SwitchControl::flipped, this, &PanelHeader::awakeFlipped);
    setModel(PanelHeaderModel{});
}

void PanelHeader::setModel(const PanelHeaderModel& model) {
    view_ = model;
    ring_->setModel(model.ring);
    title_->setText(model.title);
    state_->setText(model.stateLine);
    state_->setColor(model.stateColor);
    state_->setToolTip(PlainToolTip::of(model.stateLine));
    cup_->setColor(model.cupColor);
    switch_->setOn(model.awakeOn);
    awakeControl_->setToolTip(model.awakeHelp);
    fitStateLine();
}

void PanelHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitStateLine();
}

void PanelHeader::fitStateLine() {
    if (!row_ || !gap_) return;
    // The room the texts would have with the full gap, and what the state line needs.
    const int column = state_->width() + gap_->sizeHint().width() - kGap;
    const int need =
        int(std::ceil(QFontMetricsF(state_->font()).horizontalAdvance(view_.stateLine)));
    const int gap = std::clamp(kGap - (need - column), kMinGap, kGap);
    if (gap == gap_->sizeHint().width()) return;
    gap_->changeSize(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row_->invalidate();
    // The narrowed gap lands in the same pass, before anything is drawn.
    row_->activate();
}

void PanelHeader::attach(AppModel& app) {
    app_ = &app;
    shown_ = new WhileShown(this, [this] { refresh(); });
    AwakeState::observe(app, this, [this] { shown_->request(); });
    connect(this, &PanelHeader::awakeFlipped, this, [this](bool on) { app_->setAwake(on); });
    refresh();
}

void PanelHeader::refresh() {
    if (!app_) return;
    shown_->upToDate();
    const AwakeState state = AwakeState::read(*app_);
    setModel(PanelHeaderModel::make(state, ThisMac::name(), ThisMac::kind(state.hasBattery)));
}
