/*
 * A button-like row whose three children (symbol, text and set-up label) are filled from a
 * PanelPhoneRowModel; the row itself paints nothing. setModel pushes every field to the children
 * and applies pressability through focus, the accessible name and hitButton. After attach, cloud
 * signals only request a refresh through shown_. refresh then builds a model from the cloud's
 * state and phone and applies it only if it differs.
 */
#include "ui/panel/PanelPhoneRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"
#include "ui/WhileShown.h"
#include "ui/WindowRouter.h"

#include <QHBoxLayout>

PanelPhoneRow::PanelPhoneRow(QWidget* parent) : QAbstractButton(parent) {
    symbol_ = new SymbolView(QString(), PanelPhoneRowModel::fontSize);
    text_ = new PanelLabel(QString(), PanelPhoneRowModel::fontSize);
    setUp_ = new PanelLabel(QString(), PanelPhoneRowModel::fontSize);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(PanelPhoneRowModel::spacing);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(setUp_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);

    // QAbstractButton::click emits clicked without asking hitButton, so pressability is checked
    // here too.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (view_.pressable) WindowRouter::current().openOnboarding(Onboarding::Step::iPhone);
    });
    // Starts from an empty cloud state and an unknown phone, so the row shows something before
    // attach.
    setModel(PanelPhoneRowModel::make(CloudSync::State{}, CloudSync::PhoneLink::unknown));
}

void PanelPhoneRow::setModel(const PanelPhoneRowModel& model) {
    view_ = model;
    symbol_->setSymbol(model.symbol);
    symbol_->setColor(model.color);
    text_->setText(model.text);
    text_->setColor(model.color);
    setUp_->setText(model.setUp);
    setUp_->setColor(model.setUpColor);
    // Hiding an empty set-up label also drops the layout spacing in front of it.
    setUp_->setVisible(!model.setUp.isEmpty());
    // Only the button look is kept whole on its line; the plain labels may be cut short.
    text_->setElideMode(model.pressable ? Qt::ElideNone : Qt::ElideRight);
    setToolTip(model.toolTip);
    setAccessibleName(model.pressable ? model.text + u' ' + model.setUp : model.text);
    setFocusPolicy(model.pressable ? Qt::TabFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

void PanelPhoneRow::attach(CloudSync& cloud) {
    cloud_ = &cloud;
    // refresh is passed to shown_ as its callback; the cloud signals below only call request() on
    // it.
    shown_ = new WhileShown(this, [this] { refresh(); });
    for (auto signal : {&CloudSync::stateChanged, &CloudSync::phoneChanged})
        connect(&cloud, signal, this, [this] { shown_->request(); });
    refresh();
}

void PanelPhoneRow::refresh() {
    // Does nothing before attach, and also once the QPointer has gone null with the cloud.
    if (!cloud_) return;
    shown_->upToDate();
    const PanelPhoneRowModel next = PanelPhoneRowModel::make(cloud_->state(), cloud_->phone());
    // Comparing first avoids relayout and repaint when nothing changed.
    if (next != view_) setModel(next);
}

void PanelPhoneRow::paintEvent(QPaintEvent*) {
    // The children draw everything; a plain-style button has no plate.
}

bool PanelPhoneRow::hitButton(const QPoint& pos) const {
    // Presses count only on a pressable row, anywhere inside its rect.
    return view_.pressable && rect().contains(pos);
}
