/*
 * Asks git about a checkout and turns its text output into a RepoStatus (branch, dirty count,
 * ahead and behind origin, last fetch time) or into a list of changed files with their added and
 * deleted line counts. Each query runs through one Git::Repository, and its result is thrown away
 * when repo.stuck() reports true afterwards, so zeros from an unfinished run never pass for real
 * answers. repoStatuses spreads repoStatus over many paths with Git::askTogether and keeps the
 * found ones in input order. changes joins two outputs, porcelain status for the file list and
 * numstat for the counts, matching them by path.
 */
#include "workspace/WorktreeGit.h"

#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"
#include "workspace/Checkout.h"
#include "workspace/Git.h"
#include "workspace/WorktreeLocator.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace WorktreeGit {
namespace {

// Counts the commits in a range such as "origin/main..main". A missing output or output that is
// not a number gives 0, so a branch without an origin counterpart reads as neither ahead nor
// behind.
int countRange(Git::Repository& repo, const QString& range) {
    const auto out = repo.run({QStringLiteral("rev-list"), QStringLiteral("--count"), range});
    if (!out) return 0;
    bool ok = false;
    const int n = out->trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

// Empty lines are skipped, so a trailing newline adds nothing and empty output counts as 0.
int lineCount(const QString& output) {
    return int(output.split(u'\n', Qt::SkipEmptyParts).size());
}

// Numstat prints "-" instead of counts for a binary file; that case comes back absent rather than
// 0.
std::optional<int> number(const QString& s) {
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Strips every leading and trailing double quote, so porcelain's quoted form of an unusual path,
// such as "\"a b.txt\"", becomes a b.txt. Escapes inside the quotes are left untouched.
QString trimQuotes(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u'"')
        ++b;
    while (e > b && s[e - 1] == u'"')
        --e;
    return s.mid(b, e - b);
}

} // namespace

std::optional<RepoStatus> repoStatus(const QString& path) {
    Git::Repository repo(path);
    const auto head = repo.run(
        {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")});
    // git fails here outside a repository and in one with no commits yet.
    if (!head) return std::nullopt;
    const QString branch = head->trimmed();
    if (branch.isEmpty()) return std::nullopt;

    RepoStatus out;
    out.branch = branch;
    if (const auto status = repo.run({QStringLiteral("status"), QStringLiteral("--porcelain")}))
        out.dirty = lineCount(*status);
    out.fetchedAt = SmallFile::modified(path + QStringLiteral("/.git/FETCH_HEAD"));
    // With no slash in the path, lastIndexOf gives -1 and the whole path becomes the name.
    out.name = path.mid(path.lastIndexOf(u'/') + 1);
    // For branch "main": ahead counts origin/main..main, meaning commits on main that origin
    // lacks; behind counts the reverse range.
    out.ahead =
        countRange(repo, QStringLiteral("origin/") + branch + QStringLiteral("..") + branch);
    out.behind = countRange(repo, branch + QStringLiteral("..origin/") + branch);
    out.path = path;
    // A status git did not finish is no status: its zeros would read as a clean repository.
    if (repo.stuck()) return std::nullopt;
    return out;
}

std::vector<RepoStatus> repoStatuses(const std::vector<QString>& paths) {
    // One slot per path, so each task writes only its own element and needs no lock, and the
    // output keeps the input order.
    std::vector<std::optional<RepoStatus>> found(paths.size());
    Git::askTogether(paths.size(), [&](std::size_t i) { found[i] = repoStatus(paths[i]); });
    std::vector<RepoStatus> out;
    for (auto& status : found)
        if (status) out.push_back(std::move(*status));
    return out;
}

std::optional<int> dirtyCount(const QString& path) {
    const auto status = Git::run(path, {QStringLiteral("status"), QStringLiteral("--porcelain")});
    if (!status) return std::nullopt;
    return lineCount(*status);
}

std::vector<FileChange> changes(const QString& path, int limit) {
    Git::Repository repo(path);
    // v1 is porcelain's fixed "XY path" form, which the parser below expects: two status letters,
    // a space, then the path.
    const auto status = repo.run({QStringLiteral("status"), QStringLiteral("--porcelain=v1")});
    if (!status) return {};
    // Diffing against HEAD covers staged and unstaged edits together. Untracked files are absent
    // from this output, so their counts stay absent.
    const auto numstat =
        repo.run({QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("HEAD")});
    // Files listed without their line counts would pass for counts git could not give.
    if (repo.stuck()) return {};

    struct Counts {
        std::optional<int> add, del;
    };
    QHash<QString, Counts> counts;
    // A numstat line looks like "12\t3\tsrc/a.cpp": added count, deleted count, path.
    for (const QString& line : numstat.value_or(QString()).split(u'\n', Qt::SkipEmptyParts)) {
        // At most two splits: a path may itself hold tabs.
        QStringList parts;
        qsizetype from = 0;
        for (int splits = 0; splits < 2; ++splits) {
            const qsizetype tab = line.indexOf(u'\t', from);
            if (tab < 0) break;
            parts << line.mid(from, tab - from);
            from = tab + 1;
        }
        parts << line.mid(from);
        // Empty fields are dropped, so a line with a missing count fails the three-part check and
        // is skipped.
        parts.removeAll(QString());
        if (parts.size() != 3) continue;
        counts.insert(parts[2], Counts{number(parts[0]), number(parts[1])});
    }

    std::vector<FileChange> out;
    const QStringList lines = status->split(u'\n', Qt::SkipEmptyParts);
    // A negative limit keeps nothing. With 50 status lines and a limit of 20, only the first 20
    // are read, and short lines skipped below still use up their place.
    const qsizetype kept = std::min<qsizetype>(lines.size(), std::max(limit, 0));
    for (qsizetype i = 0; i < kept; ++i) {
        const QString& line = lines[i];
        // A usable line needs the two letters, the space and at least one path character.
        if (line.size() <= 3) continue;
        const QString xy = line.left(2);
        QString file = line.mid(3);
        // For a rename git prints "old -> new"; only the new path is kept.
        const qsizetype arrow = file.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0) file = file.mid(arrow + 4);
        file = trimQuotes(file);

        FileChange change;
        change.path = file;
        // Deleted is tested before added, so "AD" (added to the index, then removed from the
        // working tree) reads as deleted.
        if (xy == u"??")
            change.status = QStringLiteral("new");
        else if (xy.contains(u'D'))
            change.status = QStringLiteral("deleted");
        else if (xy.contains(u'A'))
            change.status = QStringLiteral("added");
        else if (xy.contains(u'R'))
            change.status = QStringLiteral("renamed");
        else
            change.status = QStringLiteral("modified");
        // Without a numstat entry for the file, add and del stay absent.
        if (auto it = counts.constFind(file); it != counts.constEnd()) {
            change.add = it->add;
            change.del = it->del;
        }
        out.push_back(std::move(change));
    }
    return out;
}

// Builds a linked worktree's on-disk layout by hand, without running git: a .git file pointing
// into repo/.git/worktrees/feat-x, plus a HEAD file there.
bool selfTest() {
    auto line = [](const char* label, bool passed) {
        return SelfTestOutput::report(QString(), QString::fromUtf8(label), passed);
    };
    auto write = [](const QString& file, const QByteArray& content) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    };

    // Removed with everything in it when this returns, whatever the outcome.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/wtgit-XXXXXX"));
    const QString t = scratch.path();
    const QString g = t + QStringLiteral("/repo/.git/worktrees/feat-x");
    const QString w = t + QStringLiteral("/repo/.claude/worktrees/feat-x");
    QDir().mkpath(g);
    QDir().mkpath(w);
    write(w + QStringLiteral("/.git"), "gitdir: " + g.toUtf8() + "\n");
    write(g + QStringLiteral("/HEAD"), "ref: refs/heads/feat/order-history\n");

    bool all = true;
    all &= line("branch read from the worktree's HEAD",
                Checkout::branch(w) == QStringLiteral("feat/order-history"));
    // A detached HEAD holds a commit id; the expected answer is its first seven characters.
    write(g + QStringLiteral("/HEAD"), "0123456789abcdef\n");
    all &=
        line("detached HEAD shows the short SHA", Checkout::branch(w) == QStringLiteral("0123456"));
    // The scratch folder itself holds no .git entry.
    all &= line("no .git file → nil", !Checkout::branch(t));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // w lies under .claude/worktrees but has a .git file, so the locator follows it. The gitdir's
    // parent is "worktrees" and that folder's parent is ".git", so repo becomes t/repo.
    const auto place = WorktreeLocator::shared().resolve(w, now);
    all &= line("repo root from a worktree path",
                place && place->kind == WorktreeLocator::Place::Kind::linked &&
                    place->repo == t + QStringLiteral("/repo"));
    // Either answer passes: nothing at all, or a main checkout should /a/b happen to exist inside
    // one.
    const auto outside = WorktreeLocator::shared().resolve(QStringLiteral("/a/b"), now);
    all &= line("not a worktree path → nil",
                !outside || outside->kind == WorktreeLocator::Place::Kind::main);
    all &= WorktreeLocator::selfTest();
    return all;
}

} // namespace WorktreeGit
