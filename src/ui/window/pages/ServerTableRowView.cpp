/*
 * Shows one server as a fixed-height row of five cells placed by hand from `columns`: logo, kind
 * and marks; ports; folder; memory; and the action strip. What the folder cell and the actions
 * show is decided once, at construction, by `row.confirming`: in confirm mode the folder carries
 * alert-coloured text and the actions are StopConfirmButtons, otherwise Open appears where
 * `hasOpen` holds and Pause and Stop where `hasProcessButtons` holds. Every press is only passed
 * on as a signal, built from the stored `row_`. The view has no way to change its row after
 * construction.
 */
#include "ui/window/pages/ServerTableRowView.h"

#include "ui/panel/CapsuleButton.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/RowActionButton.h"
#include "ui/panel/ServerMarks.h"
#include "ui/panel/ServerMemoryText.h"
#include "ui/panel/StopConfirmButtons.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"

#include <algorithm>
#include <QAbstractButton>
#include <QHBoxLayout>

namespace {

constexpr int kSide = 12;
constexpr int kGap = 8;
constexpr qreal kLogo = 20;

// "Open" on a faint capsule, in the moonlight colour (taken a little further from the plate
// where that alone would not read on it); the whole capsule takes the click. The capsule is
// see-through and the table's card lies under it, so the word is measured on the two together,
// the capsule as it is while held down, at its deepest.
constexpr qreal kOpenFill = 0.07;
constexpr qreal kOpenFillDown = 0.12;

CapsuleButton* openCapsule(const QString& title) {
    return new CapsuleButton(
        title, PanelFont::make(11, FontWeight::medium),
        [](const Theme& theme, bool down) {
            // The capsule's fill deepens while it is held down.
            return theme.primary(down ? kOpenFillDown : kOpenFill);
        },
        [](const Theme& theme) {
            return FilledButton::legibleOn(theme.color(PaletteColor::moonlight),
                                           theme.primary(kOpenFillDown),
                                           PanelCard::plateOverWindow(theme));
        },
        QSize(9, 0), 20);
}

} // namespace

ServerTableRowView::ServerTableRowView(const WindowServerTableModel::Row& row, QWidget* parent)
    : QWidget(parent), row_(row) {
    const PanelServerRowModel& s = row.server;
    // The height is fixed; only the width follows the table.
    setFixedHeight(WindowServerTableModel::rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    server_ = new QWidget(this);
    auto* first = new QHBoxLayout(server_);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(8);
    // Added without a parent; the layout reparents it to `server_`.
    first->addWidget(new ToolLogo(s.kind, kLogo), 0, Qt::AlignVCenter);
    auto* kind = new PanelLabel(s.kind, 12, FontWeight::medium);
    kind->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    first->addWidget(kind, 0, Qt::AlignVCenter);
    auto* marks = new ServerMarks(8);
    marks->setMarks(s.marks);
    first->addWidget(marks, 0, Qt::AlignVCenter);
    first->addStretch(1);

    ports_ = new PanelLabel(s.portsText, 11, FontWeight::regular, this);
    ports_->setColor(PaletteColor::moonText);

    folder_ = new PanelLabel(row.folderText, 11, FontWeight::regular, this);
    folder_->setToolTip(PlainToolTip::of(row.folderHelp));
    // The question reads in medium alert colour, cut off at the end; a folder path is monospaced
    // and elided in the middle so both its ends stay visible.
    if (row.confirming) {
        folder_->setFontStyle(11, FontWeight::medium);
        folder_->setColor(PaletteColor::alert);
        folder_->setElideMode(Qt::ElideRight);
    } else {
        folder_->setFontStyle(11, FontWeight::regular, FontDesign::monospaced);
        folder_->setColor(PaletteColor::moonText);
        folder_->setElideMode(Qt::ElideMiddle);
    }

    memory_ = new ServerMemoryText(this);
    memory_->setMemory(s.memory);

    actions_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(actions_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    // The leading stretch pushes the buttons to the trailing edge of the actions column.
    buttons->addStretch(1);
    if (row.confirming) {
        confirm_ = new StopConfirmButtons;
        buttons->addWidget(confirm_, 0, Qt::AlignVCenter);
        connect(confirm_, &StopConfirmButtons::cancelled, this, &ServerTableRowView::cancelPressed);
        connect(confirm_, &StopConfirmButtons::stopped, this, &ServerTableRowView::confirmPressed);
    } else {
        if (row.hasOpen()) {
            open_ = openCapsule(WindowServerTableModel::openTitle);
            open_->setToolTip(PlainToolTip::of(s.help));
            buttons->addWidget(open_, 0, Qt::AlignVCenter);
            connect(open_, &QAbstractButton::clicked, this,
                    [this] { emit openPressed(*row_.server.browserURL); });
        }
        if (row.hasProcessButtons()) {
            pause_ = new RowActionButton(s.pauseSymbol, s.pauseLabel);
            stop_ = new RowActionButton(s.stopSymbol, s.stopLabel);
            buttons->addWidget(pause_, 0, Qt::AlignVCenter);
            buttons->addWidget(stop_, 0, Qt::AlignVCenter);
            connect(pause_, &QAbstractButton::clicked, this,
                    [this] { emit pausePressed(*row_.server.pid, row_.server.resumes); });
            connect(stop_, &QAbstractButton::clicked, this, &ServerTableRowView::stopPressed);
        }
    }
    // Placed once here so the cells have geometry even before the first resize.
    place();
}

std::array<std::pair<int, int>, 5> ServerTableRowView::columns(int width) {
    // Port and Memory at their ideal widths, the actions fixed; Server and Folder share the
    // rest as their ideal widths stand (140 to 150), never below their minimums.
    constexpr int port = 60, memory = 70, actions = WindowServerTableModel::actionsWidth;
    // What is left after both side insets, four gaps and the three fixed columns, never negative.
    const int flexible = std::max(width - 2 * kSide - 4 * kGap - port - memory - actions, 0);
    // Server takes 140/290 of the flexible width and Folder the rest, each held at its minimum.
    // Example: 290 flexible gives 140 and 150; zero gives 110 and 60, and the spans then run past
    // `width`.
    const int server = std::max(flexible * 140 / 290, 110);
    const int folder = std::max(flexible - server, 60);
    std::array<std::pair<int, int>, 5> out;
    int x = kSide;
    const int widths[5] = {server, port, folder, memory, actions};
    for (int i = 0; i < 5; ++i) {
        out[size_t(i)] = {x, widths[i]};
        x += widths[i] + kGap;
    }
    return out;
}

QSize ServerTableRowView::sizeHint() const {
    // With width 0 every column is at its minimum: Server 12 to 122, Port 130 to 190, Folder 198
    // to 258, Memory 266 to 336, the actions from 344, so the hint is 356 plus the actions width.
    const auto spans = columns(0);
    return {spans[4].first + spans[4].second + kSide, WindowServerTableModel::rowHeight};
}

void ServerTableRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ServerTableRowView::place() {
    const auto spans = columns(width());
    const int h = height();
    const auto at = [&](QWidget* w, size_t column) {
        w->setGeometry(spans[column].first, 0, spans[column].second, h);
    };
    at(server_, 0);
    at(ports_, 1);
    at(folder_, 2);
    // The memory cell sits at the trailing edge of its column.
    const QSize memory = memory_->sizeHint();
    // Sits at the trailing edge of its column and is centred vertically, its width cut to the
    // column's where it is wider.
    memory_->setGeometry(spans[3].first + std::max(spans[3].second - memory.width(), 0),
                         (h - memory.height()) / 2, std::min(memory.width(), spans[3].second),
                         memory.height());
    at(actions_, 4);
}
