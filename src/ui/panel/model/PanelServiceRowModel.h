#pragma once
// One background service of the Running card (a CI runner, a test browser, a simulator),
// standing for `count` like services: what job it runs and where the job stands, or how its
// last job ended and when, or else its detail or folder. The row has no actions.

#include "record/RunnerInfo.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QString>

struct PanelServiceRowModel {
    // The first rule that applies picks what stands under the name.
    enum class Status { none, job, lastJob, detail };

    QString logoKind; // the kind, else the name
    QString name;
    std::optional<QString> multiplier; // "×2" for two or more services
    Status status = Status::none;
    // job: its title line in `glow` and where it stands (also the help text) in `moonText`.
    QString jobTitle;
    QString jobWhere;
    // lastJob: "last: <name> · ", the outcome's word in its colour, then " · 5m ago" or nothing.
    QString lastLead;
    QString outcomeWord;
    PaletteColor outcomeColor = PaletteColor::moonText;
    QString lastTail;
    // detail: the detail (even empty) or else the folder; also the help text.
    QString detail;

    bool operator==(const PanelServiceRowModel&) const = default;

    static PanelServiceRowModel make(const RunnerInfo& service, qint64 count);
    // The palette colour named by a job outcome ("okGreen", "alert", else moonText).
    static PaletteColor outcomeColorNamed(const QString& name);
};
