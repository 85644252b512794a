/*
 * Builds one app row as a horizontal line: an icon slot at the front, a column with the title
 * heading over the monospaced subtitle, then right-aligned CPU and memory figures. The constructor
 * lays out the fixed widgets and then calls present, which setRow also calls, so every new model
 * goes through the same path. present rebuilds the icon only when the app's identity fields
 * change, and creates or drops the question button only when explainability flips. Otherwise it
 * only sets new texts, so a row keeps its widgets across snapshots of the same app.
 */
#include "ui/panel/PanelAppRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/ProcessExplainButton.h"
#include "ui/panel/ProcessIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kIcon = 22;
// Minimum widths keep the figure columns from narrowing when a figure's text is short.
constexpr int kCPUWidth = 36;
constexpr int kMemoryWidth = 50;
} // namespace

PanelAppRow::PanelAppRow(const ProcessRow& row, const PanelAppRowModel& model, QWidget* parent)
    : QWidget(parent), row_(row) {
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(10, 5, 10, 5);
    // The row's own spacing keeps more than the 4 points wanted between texts and figures.
    line_->setSpacing(9);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    heading_ = new QHBoxLayout;
    heading_->setContentsMargins(0, 0, 0, 0);
    heading_->setSpacing(3);
    title_ = new PanelLabel(QString(), 12, FontWeight::medium, this);
    // Maximum holds the title to its text's width, so the question button, inserted at index 1
    // between the title and the stretch, sits right after the name.
    title_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    heading_->addWidget(title_, 0, Qt::AlignVCenter);
    heading_->addStretch(1);
    texts->addLayout(heading_);
    subtitle_ = new PanelLabel(QString(), 10.5, FontWeight::regular, this);
    subtitle_->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);
    subtitle_->setColor(PaletteColor::moonText);
    // A long folder and branch are cut at their end to the row's one line.
    subtitle_->setElideMode(Qt::ElideRight);
    // Ignored: the subtitle's text width never widens the row; it takes whatever the texts column
    // gets and is elided to it.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(subtitle_);
    // Stretch 1 gives the texts column all spare width; the figures keep their hinted widths.
    line_->addLayout(texts, 1);

    cpu_ = new PanelLabel(QString(), 11, FontWeight::regular, this);
    cpu_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cpu_->setElideMode(Qt::ElideNone);
    cpu_->setMinimumWidth(kCPUWidth);
    line_->addWidget(cpu_, 0, Qt::AlignVCenter);
    memory_ = new PanelLabel(QString(), 11, FontWeight::regular, this);
    memory_->setColor(PaletteColor::moonText);
    memory_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memory_->setElideMode(Qt::ElideNone);
    memory_->setMinimumWidth(kMemoryWidth);
    line_->addWidget(memory_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    present(model);
}

void PanelAppRow::setRow(const ProcessRow& row, const PanelAppRowModel& model) {
    row_ = row;
    present(model);
}

void PanelAppRow::present(const PanelAppRowModel& model) {
    // True on the first call (no icon yet) or when any of the four fields the picture depends on
    // differ; compared against the previous model, so this must run before view_ is overwritten.
    const bool picture = !icon_ || model.tool != view_.tool || model.name != view_.name ||
                         model.bundleID != view_.bundleID || model.cli != view_.cli;
    view_ = model;
    if (picture) {
        // Deleting null is a no-op on the first call; the new icon goes in at index 0, ahead of
        // the texts column.
        delete icon_;
        icon_ = new ProcessIcon(model.tool, model.name, model.bundleID, model.cli, kIcon, this);
        line_->insertWidget(0, icon_, 0, Qt::AlignVCenter);
    }
    title_->setText(model.title);
    // The button is made only when the model becomes explainable and deleted only when it stops
    // being so; otherwise the same button is kept.
    if (model.explainable && !explain_) {
        explain_ = new ProcessExplainButton(row_, Qt::RightEdge, this);
        heading_->insertWidget(1, explain_, 0, Qt::AlignVCenter);
    } else if (!model.explainable && explain_) {
        delete explain_;
        explain_ = nullptr;
    }
    // The next opening asks about the new figures; an open popover keeps its question.
    if (explain_) explain_->setRow(row_);
    // Without a subtitle the label is cleared and hidden, leaving the title alone in the column.
    subtitle_->setText(model.subtitle.value_or(QString()));
    subtitle_->setToolTip(PlainToolTip::of(model.subtitle.value_or(QString())));
    subtitle_->setVisible(model.subtitle.has_value());
    cpu_->setText(model.cpuText);
    cpu_->setColor(model.cpuColor);
    memory_->setText(model.memoryText);
}
