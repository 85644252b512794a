/*
 * Shows a server's memory as an optional symbol followed by unelided text, both in the memory's
 * colour, with its help text as the tooltip. setMemory stores the value and pushes each part into
 * the two child widgets, then asks the parent row to remeasure.
 */
#include "ui/panel/ServerMemoryText.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>

ServerMemoryText::ServerMemoryText(QWidget* parent) : QWidget(parent) {
    symbol_ = new SymbolView(QString(), 9.5, this);
    text_ = new PanelLabel(QString(), 11, FontWeight::regular, this);
    text_->setElideMode(Qt::ElideNone);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Passing the default memory through setMemory puts the children in the state that value
    // describes before any real memory is set.
    setMemory(memory_);
}

void ServerMemoryText::setMemory(const PanelServerRowModel::Memory& memory) {
    memory_ = memory;
    symbol_->setVisible(memory.symbol.has_value());
    symbol_->setSymbol(memory.symbol.value_or(QString()));
    symbol_->setColor(memory.color);
    text_->setText(memory.text);
    text_->setColor(memory.color);
    setToolTip(memory.help);
    // The row caches this widget's size; its children changing does not tell the row.
    updateGeometry();
}
