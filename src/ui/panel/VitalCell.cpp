/*
 * Builds one vitals strip cell: a label row with the heat button, the value label, and either a
 * sparkline or an empty band of equal height, so that cells line up. setModel refreshes every
 * child from a model and is called by the constructor as well. fitValue shrinks the value's font
 * to the room it has and runs again on each model change and resize. Mouse press and release
 * together make a tap, emitted as tapped only for a cell whose model opens a graph.
 */
#include "ui/panel/VitalCell.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/Sparkline.h"
#include "ui/panel/SymbolButton.h"

#include <cmath>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Height shared by the sparkline and the band standing in for it.
constexpr qreal kSparkHeight = 12;
constexpr qreal kHeatSymbol = 10;

} // namespace

VitalCell::VitalCell(const VitalsStripModel::Cell& model, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(2);

    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(3);
    label_ = new PanelLabel(QString(), 10.5);
    label_->setColor(PaletteColor::moonText);
    label_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* heat = new SymbolButton(QStringLiteral("questionmark.circle"), kHeatSymbol,
                                  QStringLiteral("Why is it warm? Ask Apple Intelligence"));
    heat->setColor(PaletteColor::moonText);
    heat_ = heat;
    labelRow->addWidget(label_, 0, Qt::AlignVCenter);
    labelRow->addWidget(heat_, 0, Qt::AlignVCenter);
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    value_ = new PanelLabel(QString(), valueSize, FontWeight::semibold);
    value_->setElideMode(Qt::ElideRight);
    column->addWidget(value_);

    sparkline_ = new Sparkline;
    sparkline_->setFixedHeight(int(kSparkHeight));
    band_ = new QWidget;
    band_->setFixedHeight(int(kSparkHeight));
    // The band lets clicks through to the cell, so a tap on it still counts.
    band_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(sparkline_);
    column->addWidget(band_);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click on the "?" is passed on as heatAsked.
    connect(heat_, &QAbstractButton::clicked, this, &VitalCell::heatAsked);
    setModel(model);
}

void VitalCell::setModel(const VitalsStripModel::Cell& model) {
    view_ = model;
    label_->setText(model.label);
    heat_->setVisible(model.heatQuestion);
    value_->setText(model.value);
    value_->setColor(model.valueColor);
    sparkline_->setVisible(model.sparkline.has_value());
    // Exactly one of the sparkline and the band is visible.
    band_->setVisible(!model.sparkline.has_value());
    if (model.sparkline) sparkline_->setModel(*model.sparkline);
    setToolTip(model.tooltip);
    setCursor(model.opensGraph ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(vitalName(model.vital) + QStringLiteral(": ") + model.value);
    // Refitted here because the new value text may need a different size.
    fitValue();
}

void VitalCell::fitValue() {
    // Before layout the label's width is still 0, so the cell's content width stands in for it.
    const int room = value_->width() > 0 ? value_->width() : contentsRect().width();
    const qreal natural = QFontMetricsF(PanelFont::make(valueSize, FontWeight::semibold))
                              .horizontalAdvance(view_.value);
    qreal size = valueSize;
    // Scaled to fit, but not below 0.8 of the size. A natural width of 120 in a room of 100 gives
    // 13×100/120 ≈ 10.8. A room of 80 would give 8.7, so 10.4 is used and the label elides the
    // rest.
    if (room > 0 && natural > room)
        size = std::max(valueSize * smallestValueScale, valueSize * room / natural);
    // The style is reset only when the rounded pixel size differs from the label's current one, so
    // resizes that change nothing do no restyling.
    if (value_->font().pixelSize() != std::max(1, int(std::lround(size))))
        value_->setFontStyle(size, FontWeight::semibold);
}

void VitalCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitValue();
}

void VitalCell::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a tap.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void VitalCell::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs the left button released inside the cell after a left press there.
    const bool tap = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    // Reset on every release, so a release outside the cell does not leave the cell armed.
    pressed_ = false;
    event->accept();
    if (tap && view_.opensGraph) emit tapped(view_.vital);
}
