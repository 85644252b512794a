/*
 * Shows the analytics log as a fixed-size dialog. The constructor builds the title, caption,
 * scroll list, empty-state label and Done button. reload() reads the service's recent entries into
 * the model and rebuilds the list. Each entry becomes a checkable chevron label followed by a
 * hidden plain-text label with its JSON, and toggling the label shows or hides that JSON. After a
 * build, exactly one of the list and the empty label is visible.
 */
#include "ui/panel/AnalyticsLogSheet.h"

#include "analytics/Analytics.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"
#include "ui/WindowOpening.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 14;
constexpr int kSpacing = 10;
constexpr qreal kTitle = 13;
constexpr qreal kCaption = 11;
constexpr qreal kName = 12;
constexpr qreal kTrailing = 10;
constexpr qreal kJson = 10;
constexpr int kEmptyHeight = 120;
constexpr qreal kSecondary = Theme::secondaryOpacity;

// A disclosure row's label: a turning chevron, the name, and the time or "waiting" at the end.
class DisclosureLabel : public QAbstractButton {
public:
    // The left margin of 16 leaves room for the chevron, which paintEvent draws around x = 6.
    DisclosureLabel(const AnalyticsLogModel::Row& row, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        // Being checkable, each click flips the checked state; both the chevron's turn and the
        // JSON's visibility follow that state.
        setCheckable(true);
        setAccessibleName(row.name);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 3, 0, 3);
        layout->setSpacing(6);
        auto* name = new PanelLabel(row.name, kName, FontWeight::medium);
        auto* trailing = new PanelLabel(row.trailing, kTrailing);
        trailing->setPrimaryOpacity(kSecondary);
        // The time is never elided, so when space runs out it is the name, which has the stretch,
        // that gives way.
        trailing->setElideMode(Qt::ElideNone);
        layout->addWidget(name, 1, Qt::AlignVCenter);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The chevron turns about its own centre: move to the centre, rotate 90 degrees when
        // checked so it points down, move back, then paint into the unmoved box.
        const QRectF box = SymbolIcon::box(QPointF(6, height() / 2.0), 8);
        p.translate(box.center());
        p.rotate(isChecked() ? 90 : 0);
        p.translate(-box.center());
        SymbolIcon::paint(p, box, QStringLiteral("chevron.right"),
                          Theme::of(this).primary(kSecondary));
    }
};

} // namespace

AnalyticsLogSheet::AnalyticsLogSheet(Analytics& analytics, QWidget* parent)
    : QDialog(parent), analytics_(analytics) {
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    // These texts are read once, from the model as it is before the first reload; build() later
    // changes only the rows.
    auto* title = new PanelLabel(view_.title, kTitle, FontWeight::bold);
    auto* caption = new PanelLabel(view_.caption, kCaption);
    caption->setPrimaryOpacity(kSecondary);
    caption->setWordWrap(true);
    // A minimum vertical policy lets the wrapped caption take every line it needs instead of being
    // squeezed.
    QSizePolicy policy = caption->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    caption->setSizePolicy(policy);
    column->addWidget(title);
    column->addWidget(caption);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // An unfilled viewport lets the dialog's own background show behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    OverlayScrollBar::attach(scroll);
    listHost_ = new QWidget;
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(2);
    scroll->setWidget(listHost_);
    scroll_ = scroll;
    column->addWidget(scroll, 1);

    auto* empty = new PanelLabel(view_.empty, kCaption + 2);
    empty->setPrimaryOpacity(kSecondary);
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(kEmptyHeight);
    empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    empty_ = empty;
    // Both the scroll area and the empty label take stretch 1. build() shows only one of them, so
    // whichever is visible fills the space.
    column->addWidget(empty_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new PanelButton(view_.done);
    done->setTint(PaletteColor::glow);
    done_ = done;
    buttons->addWidget(done_);
    column->addLayout(buttons);
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);

    // The list is built before present() reads model() for the window title.
    reload();
}

AnalyticsLogSheet* AnalyticsLogSheet::present(Analytics& analytics, QWidget* owner) {
    // The parent is the owner's top-level window, not the owner itself.
    auto* sheet = new AnalyticsLogSheet(analytics, owner ? owner->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(sheet->model().title);
    // In the scheme of what opened it, and the person's at a switch while it is open.
    SchemeFollower::shared().follow(sheet, owner);
    // Over what opened it and wholly on the screen, like every window the program opens.
    WindowOpening::place(sheet, owner ? owner->window() : nullptr);
    // open() shows the dialog window-modally and returns at once, so present() does not block.
    sheet->open();
    return sheet;
}

void AnalyticsLogSheet::reload() {
    view_ = AnalyticsLogModel::make(analytics_.recent());
    build();
}

bool AnalyticsLogSheet::isExpanded(std::size_t index) const {
    // An index past the end counts as collapsed.
    return index < details_.size() && !details_[index]->isHidden();
}

void AnalyticsLogSheet::showEvent(QShowEvent* event) {
    // Reading again on every show lists entries that were sent or queued since the last look.
    reload();
    QDialog::showEvent(event);
}

void AnalyticsLogSheet::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries the keypad modifier, so it is accepted alongside no modifier.
    // Any other modifier falls through to the default dialog handling.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            done_->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void AnalyticsLogSheet::build() {
    // This removes every item, including the trailing stretch from the last build. The stretch has
    // no widget, so only the item itself is deleted. Deleting a label also drops its connections.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the widgets just deleted, so they must be emptied before the new
    // rows are added.
    rowButtons_.clear();
    details_.clear();
    for (const AnalyticsLogModel::Row& row : view_.rows) {
        auto* label = new DisclosureLabel(row);
        auto* json = new QLabel;
        // Event JSON is shown as it stands, never as markup.
        json->setTextFormat(Qt::PlainText);
        json->setText(row.json);
        json->setFont(PanelFont::make(kJson, FontWeight::regular, FontDesign::monospaced));
        json->setTextInteractionFlags(Qt::TextSelectableByMouse);
        json->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        json->setWordWrap(true);
        json->setContentsMargins(16, 0, 0, 4);
        json->setHidden(true);
        // The connection's context is the JSON label, so the connection goes away when that label
        // is deleted.
        connect(label, &QAbstractButton::toggled, json,
                [json](bool open) { json->setVisible(open); });
        list_->addWidget(label);
        list_->addWidget(json);
        rowButtons_.push_back(label);
        details_.push_back(json);
    }
    // The stretch after the rows keeps a short list packed at the top.
    list_->addStretch(1);
    const bool any = !view_.rows.empty();
    scroll_->setVisible(any);
    empty_->setVisible(!any);
}
