#pragma once
// The one attention card at the top of the Now tab: the process the diagnosis engine caught
// keeping the CPU busy, with its logo and sentence; else the most urgent setup problem; else
// nothing. Either card links to the rest of the setup problems under the Mac tab.

#include "app/SetupIssue.h"
#include "record/CauseInfo.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QString>
#include <vector>

struct PanelAttentionModel {
    enum class Card { none, diagnosis, issue };

    // The "+n" link to the setup problems not shown here.
    struct More {
        QString text; // "+2"
        QString help; // "2 more under Computer"
        bool operator==(const More&) const = default;
    };

    Card card = Card::none;
    // diagnosis: the culprit's logo, else the hourglass symbol in `glow`.
    std::optional<QString> logoKind;
    QString symbol = QStringLiteral("hourglass");
    PaletteColor symbolColor = PaletteColor::glow;
    QString sentence;
    QString dismissSymbol = QStringLiteral("xmark");
    QString dismissHelp = QStringLiteral("Dismiss");
    // issue: the first setup problem.
    std::optional<SetupIssue> issue;
    std::optional<More> more;

    bool operator==(const PanelAttentionModel&) const = default;

    // `issues` are the current setup problems in priority order, dismissed ones left out.
    static PanelAttentionModel make(const std::optional<QString>& activeName,
                                    const std::optional<QString>& activeSentence,
                                    const std::optional<CauseInfo>& cause,
                                    const std::vector<SetupIssue>& issues);
    // The logo of the diagnosed process: the snapshot culprit's tool when the culprit is that
    // very process and the tool has a logo, else the logo the name itself maps to.
    static std::optional<QString> culpritLogo(const std::optional<QString>& activeName,
                                              const std::optional<CauseInfo>& cause);
    // Nothing below 1.
    static std::optional<More> moreIssues(qint64 n);
};
