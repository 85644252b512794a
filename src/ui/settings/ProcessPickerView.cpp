/*
 * A dialog that lists the running processes' names, each with a checkbox, and stores the ticked
 * ones in the watcher's picked list. The names are read once, off the main thread; `fill` keeps
 * them and `rebuild` recreates the rows for the current search text. `refreshChecks` only sets the
 * count and each row's tick from the watcher's list. A tick by the user arrives through
 * itemChanged and becomes one new picked list. A change signal from the watcher only asks the
 * WhileShown helper for a refresh. The list's signals are blocked whenever the code itself sets
 * ticks, so those never reach the watcher.
 */
#include "ui/settings/ProcessPickerView.h"

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "platform/OffMainThread.h"
#include "platform/ShownText.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/settings/model/ProcessPickerModel.h"
#include "ui/WhileShown.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The process name a row stands for, as the watcher matches it.
QString nameOf(const QListWidgetItem* item) {
    // The raw name lives in UserRole; the row's text is the cleaned display form, so matching must
    // use this one.
    return item->data(Qt::UserRole).toString();
}
constexpr qreal kCardRadius = 10;
// Every row is this many pixels tall, whatever its font.
constexpr int kRowHeight = 24;
constexpr qreal kBoxSide = 14;
constexpr qreal kBoxRadius = 4;
constexpr int kRowInset = 10;
constexpr int kBoxGap = 8;
constexpr qreal kNameSize = 12;
// The count is small, secondary text; at the secondary text's usual opacity it read at under
// 4.5:1 on the sheet, so it is a little deeper, in both schemes.
constexpr qreal kCountOpacity = 0.6;

// A checkbox at the leading edge and the program's name after it, drawn in the tree's scheme;
// a click anywhere on the row (or Space on the current row) ticks it or clears it, as a
// checkbox's label does.
class PickerRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The width follows the view; with uniform item sizes the list can take one row's hint for
        // all rows.
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Theme theme = Theme::of(option.widget);
        // A partially checked state counts as off.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QRectF row = option.rect;
        // A 14-pixel box, inset from the row's left edge and centred on the row's middle.
        const QRectF box(row.left() + kRowInset, row.center().y() - kBoxSide / 2 + 0.5, kBoxSide,
                         kBoxSide);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = RoundedShape::continuous(box, kBoxRadius);
        if (on) {
            // A ticked box is filled with glow, and the tick is stroked in the label colour
            // FilledButton picks for that fill.
            const QColor fill = theme.color(PaletteColor::glow);
            p->fillPath(shape, fill);
            QPainterPath tick;
            tick.moveTo(box.left() + 3.5, box.top() + 7.2);
            tick.lineTo(box.left() + 6, box.top() + 9.8);
            tick.lineTo(box.left() + 10.5, box.top() + 4.3);
            p->setPen(
                QPen(FilledButton::labelOn(fill), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        } else {
            // An empty box is white in the light scheme and a faint primary in the dark one; its
            // border sits half a pixel inside so the one-pixel stroke stays within the box.
            p->fillPath(shape, theme.isDark() ? theme.primary(0.1) : QColor(Qt::white));
            p->setPen(QPen(theme.primary(0.3), 1));
            p->setBrush(Qt::NoBrush);
            p->drawPath(
                RoundedShape::continuous(box.adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius - 0.5));
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
            p->setBrush(Qt::NoBrush);
            // The focus ring lies 1.5 pixels outside the box, with its radius grown by the same
            // amount so the curves stay parallel.
            p->drawPath(
                RoundedShape::continuous(box.adjusted(-1.5, -1.5, 1.5, 1.5), kBoxRadius + 1.5));
        }
        const QFont font = PanelFont::make(kNameSize);
        const qreal left = box.right() + kBoxGap;
        // The name runs from just after the box to the inset at the right; the width is held at 0
        // so a very narrow row gets an empty rectangle, not a negative one.
        const QRectF text(left, row.top(), std::max<qreal>(0, row.right() - kRowInset - left),
                          row.height());
        p->setFont(font);
        p->setPen(theme.text());
        p->drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(font).elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
        p->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Rows that are not checkable or not enabled pass every event on untouched.
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left release inside this row toggles, as a checkbox does.
            if (mouse->button() != Qt::LeftButton ||
                !option.rect.contains(mouse->position().toPoint()))
                return false;
            return toggle(model, index);
        }
        case QEvent::MouseButtonDblClick:
            // The second press of a double click is a second click: its release toggles.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Other keys return false and reach the view, so arrows still move between rows.
            return (key == Qt::Key_Space || key == Qt::Key_Select) && toggle(model, index);
        }
        default:
            return false;
        }
    }

private:
    static bool toggle(QAbstractItemModel* model, const QModelIndex& index) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Setting the check state through the model makes the QListWidget emit itemChanged, which
        // is what stores the pick.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

ProcessPickerView::ProcessPickerView(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("processPicker"));
    setWindowTitle(QStringLiteral("Watch while running"));
    setFixedSize(300, 380);
    setFont(PanelFont::make(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    column->addWidget(
        new PanelLabel(QStringLiteral("Watch while running"), 13, FontWeight::bold, this));

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search processes"));
    search_->setClearButtonEnabled(true);
    search_->setFont(PanelFont::make(13));
    column->addWidget(search_);

    list_ = new QListWidget;
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    // Rows are never selected; only the tick matters, and the focus ring shows the current row.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setItemDelegate(new PickerRow(list_));
    // The card shows through the list.
    list_->viewport()->setAutoFillBackground(false);
    OverlayScrollBar::attach(list_);
    auto* card = new PanelCard(list_, kCardRadius, this);
    card->setMinimumHeight(260);
    column->addWidget(card, 1);

    auto* bottom = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setFont(PanelFont::make(11));
    count_->setTextFormat(Qt::PlainText);
    bottom->addWidget(count_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    auto* done = new PushButton(QStringLiteral("Done"), PushButton::Size::regular, this);
    done->setDefault(true);
    done->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Kept so that Return and Enter can click it from anywhere.
    done_ = done;
    bottom->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    // The person's scheme now and at every switch, like the program's other windows.
    SchemeFollower::shared().follow(this);
    // Colours the count once the scheme follower is attached; `changeEvent` repeats this on every
    // later palette change.
    paintCount();

    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    // Each keystroke rebuilds the rows from `names_`; before the names arrive the list stays
    // empty.
    connect(search_, &QLineEdit::textChanged, this, &ProcessPickerView::rebuild);
    connect(list_, &QListWidget::itemChanged, this, &ProcessPickerView::itemChanged);
    // Made before the first `refreshChecks`, which tells it that it is up to date.
    shown_ = new WhileShown(this, [this] { refreshChecks(); });
    connect(&model_.watcher(), &AgentWatcher::pickedProcessesChanged, this,
            [this] { shown_->request(); });
    // At this point the list is still empty, so this only sets the count.
    refreshChecks();

    // Read once per opening; a sheet closed before the answer simply drops it.
    OffMainThread::run(
        this, OffMainThread::utility, &AgentWatcher::runningProcessNames,
        [](ProcessPickerView* view, const QStringList& names) { view->fill(names); });
}

ProcessPickerView::~ProcessPickerView() = default;

void ProcessPickerView::keyPressEvent(QKeyEvent* event) {
    // This includes Return typed in the search field, which also clicks Done and accepts the
    // dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    // Escape in the search field takes back what was typed first, as a search field does; the
    // next one (or the first, anywhere else) closes the sheet as its close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        search_->hasFocus() && !search_->text().isEmpty()) {
        search_->clear();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProcessPickerView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintCount();
}

void ProcessPickerView::paintCount() {
    // Guards a palette change that arrives before the label exists.
    if (!count_) return;
    const QColor ink = Theme::of(this).primary(kCountOpacity);
    QPalette palette = count_->palette();
    // An unchanged colour is not set again.
    if (palette.color(QPalette::WindowText) == ink) return;
    palette.setColor(QPalette::WindowText, ink);
    count_->setPalette(palette);
}

void ProcessPickerView::fill(const QStringList& names) {
    names_ = names;
    // The rows are built before namesLoaded is emitted, so anything listening finds them in place.
    loaded_ = true;
    rebuild();
    emit namesLoaded();
}

void ProcessPickerView::rebuild() {
    // Without the blocker, every new row's check state would emit itemChanged and write the list
    // back to the watcher.
    const QSignalBlocker blocker(list_);
    list_->clear();
    // The picked list is read once for the whole pass.
    const QStringList& picked = model_.watcher().pickedProcesses();
    for (const QString& name : ProcessPickerModel::filtered(names_, search_->text())) {
        // Shown without direction controls; ticked and matched by the name as it is.
        auto* item = new QListWidgetItem(ShownText::clean(name), list_);
        item->setData(Qt::UserRole, name);
        // Enabled and checkable but not selectable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ProcessPickerModel::isPicked(picked, name) ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
}

void ProcessPickerView::refreshChecks() {
    if (shown_) shown_->upToDate();
    const QStringList& picked = model_.watcher().pickedProcesses();
    count_->setText(ProcessPickerModel::countText(picked));
    // Without the blocker, every row set here would fire `itemChanged`, which would store the list
    // again and run this once more.
    const QSignalBlocker blocker(list_);
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        item->setCheckState(ProcessPickerModel::isPicked(picked, nameOf(item)) ? Qt::Checked
                                                                               : Qt::Unchecked);
    }
}

void ProcessPickerView::itemChanged(QListWidgetItem* item) {
    AgentWatcher& watcher = model_.watcher();
    // One assignment per change: the watcher saves the whole list and looks again once.
    watcher.setPickedProcesses(ProcessPickerModel::toggled(watcher.pickedProcesses(), nameOf(item),
                                                           item->checkState() == Qt::Checked));
    // Runs at once rather than waiting for the watcher's signal, so the count follows the click
    // immediately.
    refreshChecks();
}
