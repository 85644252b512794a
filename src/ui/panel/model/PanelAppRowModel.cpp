/*
 * Builds one app row's display values from a process row. It copies the picture inputs, shows CPU
 * as its number with "%" or "-", and shows memory to one decimal in GB.
 */
#include "ui/panel/model/PanelAppRowModel.h"

#include "explain/CFormat.h"

PanelAppRowModel PanelAppRowModel::make(const ProcessRow& row, bool explainable) {
    PanelAppRowModel m;
    m.tool = row.tool;
    m.name = row.title;
    m.bundleID = row.icon;
    m.cli = row.cli;
    m.title = row.title;
    m.subtitle = row.subtitle();
    m.cpuText = row.cpu ? QString::number(*row.cpu) + u'%' : QStringLiteral("-");
    // More than a whole core.
    m.cpuColor = row.cpu && *row.cpu > 99 ? PaletteColor::glow : PaletteColor::moonText;
    m.memoryText = CFormat::fixed(row.gb, 1) + QStringLiteral(" GB");
    m.explainable = explainable;
    return m;
}
