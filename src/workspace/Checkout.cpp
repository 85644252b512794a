/*
 * Describes a folder's git checkout from `WorktreeLocator`'s resolution, with no git run. HEAD
 * files are read directly, and reads above 64 KiB are refused.
 */
#include "workspace/Checkout.h"

#include "platform/SmallFile.h"
#include "workspace/WorktreeLocator.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A HEAD file holds one ref or one commit id.
constexpr qint64 kHeadCap = 64 * 1024;
} // namespace

std::optional<Checkout> Checkout::at(const QString& path) {
    const auto place = WorktreeLocator::shared().resolve(path, QDateTime::currentDateTimeUtc());
    if (!place) return std::nullopt;
    Checkout out;
    // The "/" check keeps "/repo2" from counting as inside "/repo". For root "/r", "/r/a/b" gives
    // "a/b".
    if (path != place->root && path.startsWith(place->root + u'/'))
        out.subdir = path.mid(place->root.size() + 1);
    // Passing false leaves `branch_` absent on a detached HEAD, so `label` falls back to the
    // checkout name.
    if (place->gitdir) out.branch_ = branch(*place->gitdir + QStringLiteral("/HEAD"), false);
    QString project = place->repo.mid(place->repo.lastIndexOf(u'/') + 1);
    // The size test keeps a repository folder named just ".git" from becoming empty.
    if (project.endsWith(QStringLiteral(".git")) && project.size() > 4) project.chop(4);
    out.project = project;
    out.checkout = place->kind == WorktreeLocator::Place::Kind::linked
                       ? place->root.mid(place->root.lastIndexOf(u'/') + 1)
                       : QStringLiteral("main");
    out.root = place->root;
    return out;
}

QString Checkout::label() const {
    if (branch_) return project + QStringLiteral(" · ") + *branch_;
    if (checkout != u"main") return project + QStringLiteral(" · ") + checkout;
    return project;
}

std::optional<QString> Checkout::branch(const QString& head, bool detachedAsSHA) {
    const std::optional<QString> content = SmallFile::text(head, kHeadCap);
    if (!content) return std::nullopt;
    const QString text = content->trimmed();
    static const QString prefix = QStringLiteral("ref: refs/heads/");
    // "ref: refs/heads/feat/x" gives "feat/x".
    if (text.startsWith(prefix)) return text.mid(prefix.size());
    if (!detachedAsSHA) return std::nullopt;
    return text.left(7);
}

std::optional<QString> Checkout::branch(const QString& worktree) {
    const auto x = WorktreeLocator::gitdir(worktree + QStringLiteral("/.git"), worktree);
    if (!x) return std::nullopt;
    return branch(*x + QStringLiteral("/HEAD"), true);
}
