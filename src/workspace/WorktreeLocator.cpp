/*
 * Finds which git checkout holds a folder by reading the file system alone. checkout looks at one
 * folder's .git entry, gitdir follows the pointer in a .git file, and resolve walks up from the
 * folder until one of them answers. Answers, absent ones included, are cached per path in a
 * mutex-guarded hash for a minute. Every folder the walk visits gets the same answer, so a later
 * ask from a neighbouring folder can stop at a cached ancestor. layoutFallback recognises a
 * worktree inside a known agent layout from its path alone, which covers worktree folders with no
 * .git.
 */
#include "workspace/WorktreeLocator.h"

#include "platform/SmallFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// After a minute an entry is worked out again; the exception is a deleted linked worktree, whose
// entry resolve stores again.
constexpr qint64 kEntryLifetimeMs = 60'000;
// Pruning starts only above 4000 entries and drops only expired ones, so a cache full of fresh
// entries keeps growing.
constexpr qsizetype kPruneAbove = 4000;
// A `.git` file is one short line; anything bigger is not one.
constexpr qint64 kPointerCap = 64 * 1024;

// "/a" gives "" and a path with no slash gives "". The walk in resolve stops on such short
// results.
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Only spaces and tabs are trimmed; any other character, such as a carriage return, stays.
QString trimSpacesAndTabs(QStringView s) {
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

const std::vector<WorktreeLocator::Layout>& WorktreeLocator::knownLayouts() {
    static const std::vector<Layout> layouts{
        {QStringLiteral("Claude Code"), {QStringLiteral(".claude"), QStringLiteral("worktrees")}},
    };
    return layouts;
}

// A function-local static, whose initialisation C++ makes thread-safe; it lives until the program
// exits.
WorktreeLocator& WorktreeLocator::shared() {
    static WorktreeLocator instance;
    return instance;
}

// Returns a copy made under the lock, and may return an expired entry; callers compare expires
// themselves.
std::optional<WorktreeLocator::Entry> WorktreeLocator::lookup(const QString& path) {
    std::lock_guard guard(lock_);
    auto it = cache_.constFind(path);
    if (it == cache_.constEnd()) return std::nullopt;
    return *it;
}

// Every path in the list gets the same entry, expiring one minute after now.
void WorktreeLocator::store(const QStringList& paths, const std::optional<Place>& place,
                            qint64 now) {
    const Entry entry{place, now + kEntryLifetimeMs};
    std::lock_guard guard(lock_);
    if (cache_.size() > kPruneAbove) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->expires > now)
                ++it;
            else
                it = cache_.erase(it);
        }
    }
    for (const QString& p : paths)
        cache_.insert(p, entry);
}

std::optional<WorktreeLocator::Place> WorktreeLocator::resolve(const QString& path,
                                                               const QDateTime& now) {
    // Relative paths are refused before any cache or disk access.
    if (!path.startsWith(u'/')) return std::nullopt;
    QString p = path;
    // "/a/b/" and "/a/b" share one cache key; "/" stays as it is.
    if (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    const qint64 nowMs = now.toMSecsSinceEpoch();

    const std::optional<Entry> cached = lookup(p);
    // A fresh hit is returned even when it is absent, meaning outside git.
    if (cached && cached->expires > nowMs) return cached->place;
    // A linked worktree that was deleted keeps its last known place while it is asked about:
    // its processes may still run there, and nothing on disk can tell any more.
    if (cached && cached->place && cached->place->kind == Place::Kind::linked &&
        !SmallFile::exists(cached->place->root)) {
        // Storing it again with a fresh minute makes the next ask within that minute a plain cache
        // hit.
        store({p}, cached->place, nowMs);
        return cached->place;
    }

    // A layout path whose worktree folder has no .git is answered from the path alone. When the
    // .git file exists, the walk below runs instead, so the answer carries its gitdir.
    if (auto fallback = layoutFallback(p)) {
        if (!SmallFile::exists(fallback->root + QStringLiteral("/.git"))) {
            store({p}, fallback, nowMs);
            return fallback;
        }
    }

    // "/" itself is never examined, so it has no place.
    if (p.size() < 2) return std::nullopt;
    QStringList visited;
    std::optional<Place> answer;
    QString c = p;
    // For "/r/wt/apps/web" the walk tries /r/wt/apps/web, then /r/wt/apps, then /r/wt, stopping at
    // the first folder with a .git entry or at a fresh cached ancestor.
    for (;;) {
        // The starting path was already looked up above.
        if (c != p) {
            const std::optional<Entry> ancestor = lookup(c);
            // A cached ancestor that is absent ends the walk too: everything below it is outside
            // git.
            if (ancestor && ancestor->expires > nowMs) {
                answer = ancestor->place;
                break;
            }
        }
        visited << c;
        answer = checkout(c);
        if (answer) break;
        c = parentOf(c);
        if (c.size() <= 1) break; // "/" itself is never examined
    }
    // The answer, absent or not, is stored for every folder walked; the cached ancestor that ended
    // a walk is not stored again.
    store(visited, answer, nowMs);
    return answer;
}

std::optional<WorktreeLocator::Place> WorktreeLocator::checkout(const QString& folder) {
    const QString g = folder + QStringLiteral("/.git");
    const SmallFile::Kind kind = SmallFile::kind(g);
    if (kind == SmallFile::Kind::nothing) return std::nullopt;
    // A .git folder marks a main checkout; it is its own root and repo.
    if (kind == SmallFile::Kind::folder) return Place{Place::Kind::main, folder, folder, g};
    const std::optional<QString> x = gitdir(g, folder);
    if (!x) return std::nullopt;
    // For gitdir /r/.git/worktrees/feat: w is /r/.git/worktrees, s is /r/.git, and the repo is /r.
    const QString w = parentOf(*x);
    // A `.git` file that points anywhere but into a "worktrees" folder (a submodule's does)
    // belongs to a checkout of its own.
    if (lastComponent(w) != u"worktrees") return Place{Place::Kind::main, folder, folder, *x};
    const QString s = parentOf(w);
    // A shared git folder with another name, such as /srv/r.git holding worktrees/x, is itself the
    // repo.
    if (lastComponent(s) != u".git") return Place{Place::Kind::linked, folder, s, *x};
    return Place{Place::Kind::linked, folder, parentOf(s), *x};
}

std::optional<QString> WorktreeLocator::gitdir(const QString& pointer, const QString& relativeTo) {
    // Reads at most kPointerCap bytes; a larger file yields nothing here.
    const std::optional<QString> text = SmallFile::text(pointer, kPointerCap);
    if (!text) return std::nullopt;

    QString value;
    bool found = false;
    for (QStringView line : QStringView(*text).split(u'\n', Qt::SkipEmptyParts)) {
        // The first line that starts with "gitdir:" wins; any later ones are ignored.
        if (line.startsWith(u"gitdir:")) {
            value = trimSpacesAndTabs(line.mid(7));
            found = true;
            break;
        }
    }
    if (!found || value.isEmpty()) return std::nullopt;

    // Absolute pointers are kept as they are, except for one trailing slash.
    if (value.startsWith(u'/')) {
        if (value.size() > 1 && value.endsWith(u'/')) value.chop(1);
        return value;
    }
    // A relative pointer is resolved textually, without following symlinks. Example: "/r/wt" with
    // "../.git/worktrees/wt" gives /r/.git/worktrees/wt; a ".." at the root is dropped.
    QStringList gathered;
    const QString joined = relativeTo + u'/' + value;
    for (QStringView part : QStringView(joined).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!gathered.isEmpty()) gathered.removeLast();
            continue;
        }
        gathered << part.toString();
    }
    return QStringLiteral("/") + gathered.join(u'/');
}

// For "/r/.claude/worktrees/a1/apps" the marker matches at j = 1, so root is
// /r/.claude/worktrees/a1 and repo is /r. The first match from the left wins.
std::optional<WorktreeLocator::Place> WorktreeLocator::layoutFallback(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const qsizetype n = parts.size();
    for (const Layout& layout : knownLayouts()) {
        const qsizetype h = layout.marker.size();
        // A marker needs at least one more component after it, to name the worktree's folder.
        if (h >= n) continue;
        // j + h < n guarantees that component exists, so "/r/.claude/worktrees" alone matches
        // nothing.
        for (qsizetype j = 0; j + h < n; ++j) {
            bool match = true;
            for (qsizetype k = 0; k < h && match; ++k)
                match = parts[j + k] == layout.marker[k];
            if (!match) continue;
            return Place{Place::Kind::linked,
                         QStringLiteral("/") + parts.mid(0, j + h + 1).join(u'/'),
                         QStringLiteral("/") + parts.mid(0, j).join(u'/'), std::nullopt};
        }
    }
    return std::nullopt;
}
