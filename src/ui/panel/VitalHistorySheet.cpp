/*
 * Builds every child widget once in the constructor and afterwards only refills them. apply copies
 * the view model into the header, chart, help line and legend, then calls showSelection.
 * showSelection asks the model what to show at the chart's current selection, sets the big
 * reading, counting to a new number when it can, and rebuilds the lists only when their contents
 * differ. The chart's selection changes and setModel both lead into showSelection.
 */
#include "ui/panel/VitalHistorySheet.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/ProcessList.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"
#include "ui/panel/UsageListView.h"
#include "ui/panel/VitalChart.h"
#include "ui/panel/VitalLegend.h"

#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// The gap between the stacked blocks of the column, and also between the lists inside the lists
// block.
constexpr int kStackSpacing = 14;
// Long enough to see the number move, short enough to follow a pointer over the chart.
constexpr int kCountMs = 250;

// The live badge's dot.
class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).color(PaletteColor::okGreen));
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

VitalHistorySheet::VitalHistorySheet(const VitalHistorySheetModel& model, QWidget* parent)
    : QWidget(parent), view_(model) {
    column_ = new QVBoxLayout(this);
    column_->setSpacing(kStackSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    icon_ = new SymbolView(model.icon, 14);
    title_ = new PanelLabel(model.title, 17, FontWeight::semibold);
    title_->setColor(PaletteColor::textWarm);
    // A fixed size keeps the title at its text width, so the stretch after it pushes the live
    // badge to the trailing edge.
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    live_ = new QWidget;
    auto* badge = new QHBoxLayout(live_);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(5);
    badge->addWidget(new LiveDot, 0, Qt::AlignVCenter);
    auto* liveText = new PanelLabel(QStringLiteral("Live"), 11.5, FontWeight::semibold);
    liveText->setColor(PaletteColor::okGreen);
    badge->addWidget(liveText, 0, Qt::AlignVCenter);
    live_->setAccessibleName(QStringLiteral("Live: updating every few seconds"));
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(live_, 0, Qt::AlignVCenter);
    column_->addLayout(header);

    auto* readingBox = new QVBoxLayout;
    readingBox->setContentsMargins(0, 0, 0, 0);
    readingBox->setSpacing(2);
    reading_ = new PanelLabel(QString(), 34);
    QFont light = reading_->font();
    light.setWeight(QFont::Light);
    reading_->setFont(light);
    reading_->setColor(PaletteColor::textWarm);
    age_ = new PanelLabel(QString(), 12.5);
    age_->setColor(PaletteColor::moonText);
    readingBox->addWidget(reading_);
    readingBox->addWidget(age_);
    column_->addLayout(readingBox);

    chart_ = new VitalChart;
    column_->addWidget(chart_);

    help_ = new PanelLabel(QString(), 11.5);
    help_->setColor(PaletteColor::moonText);
    help_->setWordWrap(true);
    // A fixed height would hold the wrapped line to its one-line size hint.
    QSizePolicy wrapped(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // With height-for-width the layout asks for the height at the width it gives, so every wrapped
    // line gets room.
    wrapped.setHeightForWidth(true);
    help_->setSizePolicy(wrapped);
    column_->addWidget(help_);

    legend_ = new VitalLegend;
    column_->addWidget(legend_);

    lists_ = new QWidget;
    auto* listsColumn = new QVBoxLayout(lists_);
    listsColumn->setContentsMargins(0, 0, 0, 0);
    listsColumn->setSpacing(kStackSpacing);
    column_->addWidget(lists_);
    column_->addStretch(1);

    counting_ = new QVariantAnimation(this);
    counting_->setDuration(kCountMs);
    counting_->setEasingCurve(QEasingCurve::OutCubic);
    connect(counting_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Only values from a running count reach the label: a value change reported while stopped
        // would otherwise replace the exact text that showSelection just set.
        if (counting_->state() == QAbstractAnimation::Running)
            reading_->setText(view_.formatted(v.toDouble()));
    });
    // Each step shows the eased value formatted by the model; the last step may not format to the
    // model's own text, so the end puts that text back.
    connect(counting_, &QVariantAnimation::finished, this,
            [this] { reading_->setText(shown_.reading); });

    timer_ = new QTimer(this);
    timer_->setInterval(liveIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { view_.askLive(); });
    // Not forced: a new selection rebuilds the lists only when what they show differs.
    connect(chart_, &VitalChart::selectedChanged, this, [this] { showSelection(false); });
    apply();
}

void VitalHistorySheet::setModel(const VitalHistorySheetModel& model) {
    view_ = model;
    apply();
}

std::optional<double> VitalHistorySheet::selected() const {
    return chart_->selected();
}

void VitalHistorySheet::setSelected(std::optional<double> minutes) {
    chart_->setSelected(minutes);
}

void VitalHistorySheet::apply() {
    const int pad = int(view_.padding());
    column_->setContentsMargins(pad, pad, pad, pad);
    icon_->setSymbol(view_.icon);
    icon_->setColor(view_.color);
    title_->setText(view_.title);
    live_->setVisible(view_.isLive);
    chart_->setModel(view_);
    help_->setText(view_.helpLine());
    help_->setVisible(!view_.compact);
    legend_->setEntries(view_.legend());
    legend_->setVisible(!view_.marks.empty());
    lists_->setVisible(!view_.compact);
    // Forced, so the lists are always rebuilt, and their block's visibility, set just above from
    // compact alone, is corrected for an empty block.
    showSelection(true);
}

void VitalHistorySheet::showSelection(bool force) {
    const auto next = view_.shown(chart_->selected());
    const bool listsChanged = force || next.sampleList != shown_.sampleList ||
                              next.contributorsTitle != shown_.contributorsTitle ||
                              next.contributors != shown_.contributors ||
                              next.averages != shown_.averages;
    // A change of the number on screen counts to it; the first reading simply shows.
    const bool counts = isVisible() && !shown_.reading.isEmpty() &&
                        next.reading != shown_.reading && std::isfinite(next.readingValue) &&
                        std::isfinite(shown_.readingValue);
    // Read before stop and before shown_ is replaced: if a count is at 47 on its way to 55 and 60
    // arrives, the new count starts at 47, where the number on screen is.
    const double from = counting_->state() == QAbstractAnimation::Running
                            ? counting_->currentValue().toDouble()
                            : shown_.readingValue;
    shown_ = next;
    counting_->stop();
    if (counts) {
        // The number counts from the old value to the new one; it ends on the exact text.
        counting_->setStartValue(from);
        counting_->setEndValue(shown_.readingValue);
        counting_->start();
    } else {
        reading_->setText(shown_.reading);
    }
    age_->setText(shown_.age);
    // A rebuild deletes and recreates the list widgets, so pointers to them taken before it are
    // invalid afterwards.
    if (listsChanged) rebuildLists();
}

void VitalHistorySheet::rebuildLists() {
    auto* layout = static_cast<QVBoxLayout*>(lists_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Their widgets were deleted with the rest, so the pointers are cleared and set again only if
    // contributors are shown.
    contributorsTitle_ = nullptr;
    contributors_ = nullptr;
    // From top to bottom: the sample list, the contributors' title and list, then the averages;
    // usageLists reports them in this order.
    if (shown_.sampleList) layout->addWidget(new UsageListView(*shown_.sampleList));
    if (!shown_.contributors.empty()) {
        contributorsTitle_ = new PanelLabel(shown_.contributorsTitle, 12.5, FontWeight::semibold);
        contributorsTitle_->setColor(PaletteColor::moonText);
        contributorsTitle_->setContentsMargins(4, 6, 0, 0);
        layout->addWidget(contributorsTitle_);
        contributors_ = new ProcessList;
        contributors_->setRows(shown_.contributors);
        layout->addWidget(contributors_);
    }
    if (shown_.averages) layout->addWidget(new UsageListView(*shown_.averages));
    lists_->setVisible(!view_.compact && layout->count() > 0);
}

std::vector<UsageListView*> VitalHistorySheet::usageLists() const {
    std::vector<UsageListView*> out;
    auto* layout = lists_->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* list = qobject_cast<UsageListView*>(layout->itemAt(i)->widget()))
            out.push_back(list);
    return out;
}

void VitalHistorySheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only show events the application causes start polling; spontaneous ones from the window
    // system leave the timer as it is.
    if (event->spontaneous()) return;
    // Asked once now because the timer's first timeout comes a full interval, 60 seconds, after
    // start.
    view_.askLive();
    timer_->start();
}

void VitalHistorySheet::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    timer_->stop();
}
