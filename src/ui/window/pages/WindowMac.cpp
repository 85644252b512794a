/*
 * Builds every widget of the Mac page once, in a fixed order, and afterwards only shows or hides
 * the setup heading. The constructor stacks the widgets in the column, and `setModel` toggles the
 * setup heading from the model's items. After `attach`, a change to the setup issues goes to the
 * `WhileShown` helper. `refresh` then remakes the model from the current issue count. The last row
 * holds a stretch and the Settings button, and `setPhoneRow` inserts the phone row in front of
 * them.
 */
#include "ui/window/pages/WindowMac.h"

#include "app/AppModel.h"
#include "ui/panel/model/PanelIssueRowModel.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/SetupIssuesCard.h"
#include "ui/panel/StayAwakeControls.h"
#include "ui/WhileShown.h"
#include "ui/WindowRouter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Keeps a block at most the page's readable width, on the leading side.
QWidget* capped(QWidget* w) {
    // Only a maximum is set here; the horizontal Expanding policy applied after stacking lets the
    // block grow up to this width and no further.
    w->setMaximumWidth(WindowMacModel::maximumWidth);
    return w;
}

} // namespace

WindowMac::WindowMac(HeadingMaker makeHeading, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);

    // Without a heading maker the heading pointer stays null, and every later use checks it, so
    // the page simply has no headings.
    if (makeHeading) stayAwakeHeading_ = makeHeading(view_.stayAwakeHeading);
    controls_ = new StayAwakeControls;
    if (makeHeading) setupHeading_ = makeHeading(view_.setupHeading);
    setup_ = new SetupIssuesCard;
    lastRow_ = new QWidget;
    lastRowLayout_ = new QHBoxLayout(lastRow_);
    lastRowLayout_->setContentsMargins(0, WindowMacModel::phoneRowSpaceAbove, 0, 0);
    lastRowLayout_->setSpacing(12);
    // The stretch pushes the Settings button to the trailing end; the phone row is inserted at
    // index 0, ahead of this stretch.
    lastRowLayout_->addStretch(1);
    // The same rounded push button as the setup card's "Turn On" beside it, in the regular size.
    auto* settings = new PushButton(view_.settingsTitle, PushButton::Size::regular);
    settings->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    settings_ = settings;
    lastRowLayout_->addWidget(settings_, 0, Qt::AlignVCenter);

    if (stayAwakeHeading_) column_->addWidget(stayAwakeHeading_, 0, Qt::AlignLeft);
    column_->addWidget(capped(controls_));
    if (setupHeading_) column_->addWidget(setupHeading_, 0, Qt::AlignLeft);
    column_->addWidget(capped(setup_));
    column_->addWidget(capped(lastRow_));
    // Expanding horizontally, together with the maximum from `capped`, makes each block fill the
    // column up to the readable width; each block's own vertical policy is kept.
    for (QWidget* w : {static_cast<QWidget*>(controls_), static_cast<QWidget*>(setup_), lastRow_})
        w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());

    connect(settings_, &QAbstractButton::clicked, this, &WindowMac::openSettings);
    connect(setup_, &SetupIssuesCard::settingsRequested, this, &WindowMac::openSettings);
    // A first model made with zero issues hides the setup heading until `attach` reads the real
    // count.
    setModel(WindowMacModel::make(0));
}

void WindowMac::attach(AppModel& app) {
    app_ = &app;
    controls_->attach(app);
    setup_->attach(app);
    // Issue changes call `shown_->request()` instead of `refresh` directly; `refresh` is the
    // callback this helper runs.
    shown_ = new WhileShown(this, [this] { refresh(); });
    PanelIssueRowModel::observe(app, this, [this] { shown_->request(); });
    refresh();
}

void WindowMac::refresh() {
    // Marks the helper current on every refresh, whether it was run by the helper or by `attach`.
    if (shown_) shown_->upToDate();
    if (app_) setModel(WindowMacModel::make(PanelIssueRowModel::current(*app_).size()));
}

void WindowMac::setModel(const WindowMacModel& model) {
    view_ = model;
    // The card shows and hides itself from the same issues the model was made of.
    if (setupHeading_) setupHeading_->setVisible(model.shows(WindowMacModel::Item::setupHeading));
}

void WindowMac::setPhoneRow(QWidget* row) {
    // The page owns the phone row it was given, so the old one is taken out of the layout and
    // deleted later; passing null just empties the slot.
    if (phone_) {
        lastRowLayout_->removeWidget(phone_);
        phone_->deleteLater();
    }
    phone_ = row;
    if (row) lastRowLayout_->insertWidget(0, row, 0, Qt::AlignVCenter);
}

std::vector<QWidget*> WindowMac::shownItems() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* w = column_->itemAt(i)->widget(); w && !w->isHidden()) out.push_back(w);
    return out;
}

void WindowMac::openSettings() {
    WindowRouter::current().openSettings();
}
