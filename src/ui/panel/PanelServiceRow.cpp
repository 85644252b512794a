/*
 * Builds a fixed-height row with a logo beside a column of lines. setModel fills every line and
 * shows only those that the model's status calls for: the job title and its location for status
 * job, the three-run outcome line for lastJob, or the detail line for detail. The name line always
 * shows, with the multiplier only when the model has one.
 */
#include "ui/panel/PanelServiceRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/ToolLogo.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The shared shape of every text line; its text comes later from setModel.
PanelLabel* line(qreal size, FontWeight weight, std::optional<PaletteColor> color) {
    auto* label = new PanelLabel(QString(), size, weight);
    label->setColor(color);
    return label;
}

} // namespace

PanelServiceRow::PanelServiceRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    logo_ = new ToolLogo(QString(), 22, this);
    name_ = line(12, FontWeight::medium, std::nullopt);
    name_->setElideMode(Qt::ElideMiddle);
    multiplier_ = line(11, FontWeight::regular, PaletteColor::moonText);
    multiplier_->setElideMode(Qt::ElideNone);
    jobTitle_ = line(11, FontWeight::medium, PaletteColor::glow);
    jobWhere_ = line(10.5, FontWeight::regular, PaletteColor::moonText);
    jobWhere_->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);

    // The last job's line is three runs in their own colours, side by side.
    last_ = new QWidget;
    lastLead_ = line(11, FontWeight::regular, PaletteColor::moonText);
    outcome_ = line(11, FontWeight::regular, PaletteColor::moonText);
    lastTail_ = line(11, FontWeight::regular, PaletteColor::moonText);
    auto* runs = new QHBoxLayout(last_);
    runs->setContentsMargins(0, 0, 0, 0);
    runs->setSpacing(0);
    runs->addWidget(lastLead_);
    runs->addWidget(outcome_);
    runs->addWidget(lastTail_);
    runs->addStretch(1);
    // The lead and the outcome word are set never to elide; the tail keeps the label's default
    // mode.
    for (PanelLabel* run : {lastLead_, outcome_})
        run->setElideMode(Qt::ElideNone);

    detail_ = line(10.5, FontWeight::regular, PaletteColor::moonText);
    detail_->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);
    detail_->setElideMode(Qt::ElideMiddle);

    auto* nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(4);
    nameLine->addWidget(name_, 0, Qt::AlignVCenter);
    nameLine->addWidget(multiplier_, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addLayout(nameLine);
    texts->addWidget(jobTitle_);
    texts->addWidget(jobWhere_);
    texts->addWidget(last_);
    texts->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(9);
    row->addWidget(logo_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Fills every line from the default model, so visibility is already decided before the first
    // real model arrives.
    setModel(view_);
}

void PanelServiceRow::setModel(const PanelServiceRowModel& model) {
    using Status = PanelServiceRowModel::Status;
    view_ = model;
    logo_->setKind(model.logoKind);
    name_->setText(model.name);
    multiplier_->setVisible(model.multiplier.has_value());
    multiplier_->setText(model.multiplier.value_or(QString()));
    // With status job, jobTitle_ and jobWhere_ show while last_ and detail_ stay hidden. The other
    // two statuses likewise show only their own line.
    const bool job = model.status == Status::job;
    jobTitle_->setVisible(job);
    jobWhere_->setVisible(job);
    jobTitle_->setText(model.jobTitle);
    jobWhere_->setText(model.jobWhere);
    jobWhere_->setToolTip(PlainToolTip::of(model.jobWhere));
    last_->setVisible(model.status == Status::lastJob);
    lastLead_->setText(model.lastLead);
    outcome_->setText(model.outcomeWord);
    outcome_->setColor(model.outcomeColor);
    lastTail_->setText(model.lastTail);
    // An empty tail is hidden rather than left as an empty run.
    lastTail_->setVisible(!model.lastTail.isEmpty());
    detail_->setVisible(model.status == Status::detail);
    detail_->setText(model.detail);
    // The detail is elided in the middle, so the tooltip carries the full text.
    detail_->setToolTip(PlainToolTip::of(model.detail));
    // Lines that show or hide change the row's height, so the layout must ask for the size again.
    updateGeometry();
}
