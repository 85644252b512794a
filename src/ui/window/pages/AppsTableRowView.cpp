/*
 * Shows one app row: a picture, a text block (title, optional question button, second line) and
 * three figure labels, each placed by hand from AppsTableLayout in `place` rather than by a
 * layout. The constructor builds the widgets once and then calls `setRow`, which takes each later
 * update too; only the picture is rebuilt, and only when what it is drawn from changes. The row's
 * height follows the text block's hint, so it shrinks when the second line is hidden.
 */
#include "ui/window/pages/AppsTableRowView.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/ProcessExplainButton.h"
#include "ui/panel/ProcessIcon.h"
#include "ui/window/pages/AppsTableLayout.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kIcon = 22;
constexpr int kIconGap = 9;
constexpr int kCellInset = 2; // above and below the name cell
constexpr int kRowPadding = 4;

// Figures are right-aligned and never elided, lining up with the trailing titles in the header.
PanelLabel* figure(QWidget* parent) {
    auto* label = new PanelLabel(QString(), 12, FontWeight::regular, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setElideMode(Qt::ElideNone);
    return label;
}
} // namespace

AppsTableRowView::AppsTableRowView(const AppTableRow& row, QWidget* parent) : QWidget(parent) {
    texts_ = new QWidget(this);
    auto* column = new QVBoxLayout(texts_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    heading_ = new QHBoxLayout;
    heading_->setContentsMargins(0, 0, 0, 0);
    heading_->setSpacing(3);
    title_ = new PanelLabel(QString(), 12, FontWeight::medium);
    title_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    heading_->addWidget(title_, 0, Qt::AlignVCenter);
    // The stretch keeps the title and button together at the leading side; the button is inserted
    // at index 1, between the title and this stretch.
    heading_->addStretch(1);
    column->addLayout(heading_);
    subtitle_ = new PanelLabel(QString(), 10.5);
    subtitle_->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);
    subtitle_->setColor(PaletteColor::moonText);
    subtitle_->setElideMode(Qt::ElideMiddle);
    // Ignoring the width hint lets the second line be squeezed to the name cell and elided in the
    // middle instead of widening the row.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(subtitle_);

    cpu_ = figure(this);
    memory_ = figure(this);
    processes_ = figure(this);
    processes_->setColor(PaletteColor::moonText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRow(row);
}

void AppsTableRowView::setRow(const AppTableRow& row) {
    const ProcessRow& r = row.row;
    // Compared against `row_` before it is overwritten. On the first call `icon_` is null, so a
    // picture is always made; after that it is replaced only when the tool, title, icon or cli
    // differ.
    const bool picture = !icon_ || r.tool != row_.row.tool || r.title != row_.row.title ||
                         r.icon != row_.row.icon || r.cli != row_.row.cli;
    row_ = row;
    cells_ = WindowAppsModel::cells(r);
    if (picture) {
        delete icon_;
        icon_ = new ProcessIcon(r.tool, r.title, r.icon, r.cli, kIcon, this);
        // Made after the row may already be visible, and a new child of a visible widget stays
        // hidden until shown.
        icon_->show();
    }
    title_->setText(cells_.title);
    if (ProcessExplainButton::available()) {
        // The button is made on the first update where it is available and then kept, so an open
        // popover is not destroyed.
        if (!explain_) {
            explain_ = new ProcessExplainButton(r, Qt::RightEdge);
            heading_->insertWidget(1, explain_, 0, Qt::AlignVCenter);
        }
        // The next opening asks about the new figures; an open popover keeps its question.
        explain_->setRow(r);
    }
    subtitle_->setText(cells_.subtitle.value_or(QString()));
    subtitle_->setToolTip(PlainToolTip::of(cells_.subtitle.value_or(QString())));
    // Hiding the second line shrinks the text block's hint and with it the row's height in
    // `sizeHint`.
    subtitle_->setVisible(cells_.subtitle.has_value());
    cpu_->setText(cells_.cpuText);
    cpu_->setColor(cells_.cpuColor);
    memory_->setText(cells_.memoryText);
    processes_->setText(cells_.processesText);
    // Tells the enclosing layout that the height hint may have changed before the cells are placed
    // again.
    updateGeometry();
    place();
}

QSize AppsTableRowView::sizeHint() const {
    const int texts = texts_->sizeHint().height();
    // Example: a text block 34 tall gives max(22, 34) + 4 = 38 for the cell and 38 + 8 = 46 for
    // the row.
    const int cell = std::max(int(kIcon), texts) + 2 * kCellInset;
    return {AppsTableLayout::minimumWidth(), cell + 2 * kRowPadding};
}

void AppsTableRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AppsTableRowView::place() {
    using Column = WindowAppsModel::Column;
    const QRect row = rect();
    const QRect name = AppsTableLayout::column(Column::name, row);
    const int side = int(kIcon);
    // The picture is centred on the row's middle, nudged down by one point.
    icon_->setGeometry(name.left(), row.center().y() - side / 2 + 1, side, side);
    const int textsLeft = name.left() + side + kIconGap;
    const int textsHeight = texts_->sizeHint().height();
    texts_->setGeometry(textsLeft, row.center().y() - textsHeight / 2 + 1,
                        std::max(name.right() + 1 - textsLeft, 0), textsHeight);
    cpu_->setGeometry(AppsTableLayout::column(Column::cpu, row));
    memory_->setGeometry(AppsTableLayout::column(Column::memory, row));
    processes_->setGeometry(AppsTableLayout::column(Column::processes, row));
}
