#pragma once
// One setup problem as a row: its symbol (red when urgent), its title and detail, the button
// of its fix when it has one, and the dismiss button when the person may hide it.

#include "app/SetupIssue.h"
#include "ui/panel/model/PaletteColor.h"

#include <functional>
#include <optional>
#include <QString>
#include <vector>

class AppModel;
class QObject;

struct PanelIssueRowModel {
    SetupIssue::Kind kind = SetupIssue::Kind::guardrail;
    QString symbol;
    PaletteColor symbolColor = PaletteColor::glow;
    QString title;
    QString detail;
    std::optional<QString> actionLabel;
    std::optional<SetupIssue::Action> action;
    bool dismissible = false;
    QString dismissHelp = QStringLiteral("Don't show this again");

    bool operator==(const PanelIssueRowModel&) const = default;

    static PanelIssueRowModel make(const SetupIssue& issue);
    // The rows of a list of issues, in its order.
    static std::vector<PanelIssueRowModel> rows(const std::vector<SetupIssue>& issues);

    // The issues to show: the current ones without those the person dismissed.
    static std::vector<SetupIssue> current(const AppModel& model);
    // Calls `changed` whenever something the current issues are made of may have changed, for
    // as long as `context` lives.
    static void observe(const AppModel& model, QObject* context,
                        const std::function<void()>& changed);
};
