/*
 * Builds the name used when a workload is blamed: an app's own title, or a worktree phrase
 * prefixed by the lead process unless that equals the title.
 */
#include "process/Workload.h"

#include "workspace/WorktreeName.h"

QString Workload::culpritLabel() const {
    if (kind == Kind::app) return title;
    const std::optional<QString> name = WorktreeName::meaningful(title);
    const QString worktree = name ? QStringLiteral("the ") + *name + QStringLiteral(" worktree")
                                  : QStringLiteral("an agent worktree");
    if (lead == title) return worktree;
    return lead + QStringLiteral(" in ") + worktree;
}
