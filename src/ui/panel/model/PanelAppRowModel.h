#pragma once
// One app or process in the panel's app list: its picture, its name (with the question button
// where the on-device model can explain it), a second line of what its processes are or where
// it runs, and its CPU and memory figures.

#include "machine/ProcessRow.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QString>

struct PanelAppRowModel {
    // The picture's inputs.
    std::optional<QString> tool;
    QString name;
    std::optional<QString> bundleID;
    bool cli = false;

    QString title;
    std::optional<QString> subtitle; // also its own tooltip, since a long one is cut
    QString cpuText;                 // "42%", "-" without a reading
    PaletteColor cpuColor = PaletteColor::moonText;
    QString memoryText; // "1.3 GB"
    bool explainable = false;

    bool operator==(const PanelAppRowModel&) const = default;

    // `explainable` is whether the on-device model can be asked at all here.
    static PanelAppRowModel make(const ProcessRow& row, bool explainable);
};
