#include "ui/window/WindowSidebar.h"

#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr qreal kTextSize = 13;
constexpr int kRowHeight = 28;

class Dot : public QWidget {
public:
    Dot() { setFixedSize(MainWindowModel::dotSize, MainWindowModel::dotSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).color(PaletteColor::glow));
        p.drawEllipse(QRectF(rect()));
    }
};

// The selected row as a soft rounded tint of the glow colour behind its label, so the label keeps
// its own colour and reads in either scheme (the style's full highlight would put light text on
// light orange in the dark scheme). The rows' texts are widgets of their own, drawn over this.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (!(option.state & QStyle::State_Selected)) return;
        const Theme theme = Theme::of(option.widget);
        QColor tint = theme.color(PaletteColor::glow);
        tint.setAlphaF(theme.isDark() ? 0.30f : 0.22f);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(QRectF(option.rect).adjusted(6, 1, -6, -1), 6, 6);
        p->restore();
    }
};

} // namespace

WindowSidebar::WindowSidebar(QWidget* parent) : QWidget(parent) {
    list_ = new QListWidget;
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // On a short window the rows scroll under the slim bar, as the pages do.
    OverlayScrollBar::attach(list_);
    list_->setBackgroundRole(QPalette::Base);
    list_->setItemDelegate(new RowDelegate(list_));
    // The rows' widgets are placed when the list lays its items out; that happens at once on
    // every resize, so a picture or a first frame never shows a highlight away from its label.
    list_->viewport()->installEventFilter(this);
    // The rows start a little below the window's top edge, on the list's own background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(list_);

    for (PanelTab tab : allPanelTabs) {
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(0, kRowHeight));
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 10, 0);
        line->addWidget(new SymbolView(MainWindowModel::symbol(tab), kTextSize), 0,
                        Qt::AlignVCenter);
        line->addWidget(new PanelLabel(panelTabTitle(tab), kTextSize), 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* dot = new Dot;
        dot->hide();
        line->addWidget(dot, 0, Qt::AlignVCenter);
        list_->setItemWidget(item, row);
        dots_.push_back(dot);
    }
    setRows(MainWindowModel::make(std::nullopt, {}).sidebar);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!applying_) emit selectionPicked(selection());
    });
}

void WindowSidebar::setRows(const std::vector<MainWindowModel::Row>& rows) {
    rows_ = rows;
    std::optional<PanelTab> selected;
    for (size_t i = 0; i < rows_.size() && i < dots_.size(); ++i) {
        dots_[i]->setVisible(rows_[i].dot);
        if (rows_[i].selected) selected = rows_[i].tab;
    }
    applying_ = true;
    select(selected);
    applying_ = false;
    layOut();
}

void WindowSidebar::layOut() {
    list_->doItemsLayout();
    // All four rows fit: the list never starts scrolled, whatever a selection asked for before
    // it had its size.
    list_->scrollToTop();
}

bool WindowSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) layOut();
    return QWidget::eventFilter(watched, event);
}

std::optional<PanelTab> WindowSidebar::selection() const {
    const QList<QListWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    const int row = list_->row(items.first());
    if (row < 0 || row >= int(allPanelTabs.size())) return std::nullopt;
    return allPanelTabs[size_t(row)];
}

void WindowSidebar::pick(std::optional<PanelTab> tab) {
    select(tab);
}

bool WindowSidebar::showsDot(PanelTab tab) const {
    const size_t i = size_t(tab);
    return i < dots_.size() && !dots_[i]->isHidden();
}

void WindowSidebar::select(std::optional<PanelTab> tab) {
    if (selection() == tab) return;
    if (!tab) {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
        return;
    }
    list_->setCurrentRow(int(*tab), QItemSelectionModel::ClearAndSelect);
}
