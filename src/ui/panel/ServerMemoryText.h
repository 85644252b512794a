#pragma once
// A server's memory, or the strain it shows (growing memory, a core kept busy) with its symbol
// in the glow colour and the explanation as help text.

#include "ui/panel/model/PanelServerRowModel.h"

#include <QWidget>

class PanelLabel;
class SymbolView;

class ServerMemoryText : public QWidget {
    Q_OBJECT
public:
    explicit ServerMemoryText(QWidget* parent = nullptr);

    void setMemory(const PanelServerRowModel::Memory& memory);
    const PanelServerRowModel::Memory& memory() const { return memory_; }

private:
    PanelServerRowModel::Memory memory_;
    SymbolView* symbol_;
    PanelLabel* text_;
};
