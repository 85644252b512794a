/*
 * Holds the Apps page's three inputs (latest snapshot, search text, sort order) and builds the
 * whole WindowAppsModel from them again in `rebuild` whenever any one changes. That model decides
 * whether the table, the quiet line and the filler show; the filler takes the stretch when there
 * is no table, so the quiet line stays near the top. The heading widget is made through the
 * HeadingMaker, and made again only when the heading value changes.
 */
#include "ui/window/pages/WindowApps.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/window/pages/AppsTable.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 20;
constexpr int kSpacing = 12;
constexpr int kHeaderSpacing = 10;
constexpr int kSearchWidth = 220;
} // namespace

WindowApps::WindowApps(HeadingMaker makeHeading, QWidget* parent)
    : QWidget(parent), makeHeading_(std::move(makeHeading)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    header_ = new QHBoxLayout;
    header_->setContentsMargins(0, 0, 0, 0);
    header_->setSpacing(kHeaderSpacing);
    // The stretch keeps the search field at the trailing end; the heading goes in at index 0,
    // before it.
    header_->addStretch(1);
    search_ = new QLineEdit;
    search_->setPlaceholderText(view_.searchPlaceholder);
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(kSearchWidth);
    search_->setFont(PanelFont::make(12));
    header_->addWidget(search_, 1, Qt::AlignVCenter);
    column->addLayout(header_);

    table_ = new AppsTable;
    column->addWidget(table_, 1);
    quiet_ = new PanelQuiet(QString());
    column->addWidget(quiet_);
    filler_ = new QWidget;
    filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(filler_, 1);

    connect(search_, &QLineEdit::textChanged, this, &WindowApps::rebuild);
    connect(table_, &AppsTable::columnClicked, this, &WindowApps::sortBy);
    // The first build has no snapshot, so the page shows its no-snapshot state and its heading at
    // once.
    rebuild();
}

QString WindowApps::query() const {
    return search_->text();
}

void WindowApps::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    rebuild();
}

void WindowApps::sortBy(WindowAppsModel::Column column) {
    // The new order is worked out from the current one and the column clicked.
    order_ = order_.clicked(column);
    rebuild();
}

void WindowApps::rebuild() {
    WindowAppsModel model = WindowAppsModel::make(status_, search_->text(), order_);
    // Compared before `view_` is overwritten; the first build always counts as new, so the heading
    // is made and announced once.
    const bool newHeading = !built_ || model.heading != view_.heading;
    built_ = true;
    view_ = std::move(model);
    table_->setVisible(view_.table);
    // Rows go to the table only while it is shown; a hidden table keeps its last rows.
    if (view_.table) table_->setRows(view_.rows, order_);
    quiet_->setVisible(view_.quiet.has_value());
    quiet_->setText(view_.quiet.value_or(QString()));
    filler_->setVisible(!view_.table);
    if (!newHeading) return;
    if (makeHeading_) {
        QWidget* heading = makeHeading_(view_.heading);
        if (heading_) {
            // The new heading takes the old one's place in the header row; the old widget is
            // deleted at once.
            header_->replaceWidget(heading_, heading);
            delete heading_;
        } else {
            header_->insertWidget(0, heading, 0, Qt::AlignVCenter);
        }
        heading_ = heading;
    }
    // Emitted even without a HeadingMaker, so listeners still learn the title and count.
    emit headingChanged(view_.heading);
}
