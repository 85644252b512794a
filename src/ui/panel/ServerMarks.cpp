/*
 * Shows a server's marks as a row of small symbols in the moon-text colour, each with its label as
 * tooltip and accessible name. The symbols are rebuilt only when the list of marks differs from
 * the last one, and the widget hides itself when the list is empty.
 */
#include "ui/panel/ServerMarks.h"

#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>

namespace {
constexpr qreal kSymbolPoints = 9;
} // namespace

ServerMarks::ServerMarks(int spacing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ServerMarks::setMarks(const std::vector<PanelServerRowModel::Mark>& marks) {
    if (marks == marks_) return;
    marks_ = marks;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt only removes the layout item, so the widget it holds is deleted explicitly before the
    // item itself.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& mark : marks_) {
        auto* view = new SymbolView(mark.symbol, kSymbolPoints, this);
        view->setColor(PaletteColor::moonText);
        view->setToolTip(mark.label);
        view->setAccessibleName(mark.label);
        row->addWidget(view, 0, Qt::AlignVCenter);
    }
    setVisible(!marks_.empty());
    updateGeometry();
}
