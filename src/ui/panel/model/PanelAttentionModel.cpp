/*
 * Chooses the attention card: a diagnosis sentence wins over setup issues, and the issue card
 * shows only the first issue. Either card may carry a "+n" link that counts the issues not on it,
 * built by moreIssues.
 */
#include "ui/panel/model/PanelAttentionModel.h"

#include "process/ToolBrands.h"

PanelAttentionModel PanelAttentionModel::make(const std::optional<QString>& activeName,
                                              const std::optional<QString>& activeSentence,
                                              const std::optional<CauseInfo>& cause,
                                              const std::vector<SetupIssue>& issues) {
    PanelAttentionModel m;
    if (activeSentence) {
        m.card = Card::diagnosis;
        m.logoKind = culpritLogo(activeName, cause);
        m.sentence = *activeSentence;
        // The diagnosis card shows no issue, so every issue counts: two issues give "+2".
        m.more = moreIssues(qint64(issues.size()));
    } else if (!issues.empty()) {
        m.card = Card::issue;
        m.issue = issues.front();
        // The first issue is on the card, so one fewer counts: one issue gives no link, three give
        // "+2".
        m.more = moreIssues(qint64(issues.size()) - 1);
    }
    return m;
}

std::optional<QString> PanelAttentionModel::culpritLogo(const std::optional<QString>& name,
                                                        const std::optional<CauseInfo>& cause) {
    if (!name) return std::nullopt;
    // The cause's tool is used only when the cause names this same process and that tool is a key
    // of the logo table. Otherwise the name's own mapping decides.
    if (cause && cause->name == *name && cause->tool && ToolBrands::logos().count(*cause->tool))
        return cause->tool;
    return ToolBrands::logo(name);
}

std::optional<PanelAttentionModel::More> PanelAttentionModel::moreIssues(qint64 n) {
    // A zero or negative count gives no link.
    if (n < 1) return std::nullopt;
    return More{QStringLiteral("+%1").arg(n), QStringLiteral("%1 more under Computer").arg(n)};
}
