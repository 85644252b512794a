/*
 * Maps a process row to its row model: identity fields for the icon, display texts, figure strings
 * and the explainable flag.
 */
#include "ui/panel/PanelAppRowModel.h"

PanelAppRowModel PanelAppRowModel::make(const ProcessRow& row, bool explainable) {
    PanelAppRowModel m;
    m.tool = row.tool;
    m.name = row.title;
    m.bundleID = row.icon;
    m.cli = row.cli;
    m.title = row.title;
    m.subtitle = row.subtitle();
    // No CPU reading shows "-"; cpu 150 reads "150%".
    m.cpuText = row.cpu ? QString::number(*row.cpu) + u'%' : QStringLiteral("-");
    // More than a whole core.
    m.cpuColor = row.cpu && *row.cpu > 99 ? PaletteColor::glow : PaletteColor::moonText;
    m.memoryText = QString::asprintf("%.1f GB", row.gb);
    m.explainable = explainable;
    return m;
}
