/*
 * Turns one process reading into text lines and prints them. lines() indexes the records by pid,
 * then gives each workload a fixed-width head line. A workload with a root folder also gets
 * progress-file lines, and a worktree gets the tools and listening ports WorktreeProcesses groups
 * from its pids. One line follows for each repository that owns a busy linked worktree. print()
 * takes two snapshots some seconds apart and writes the report of the second to standard output.
 */
#include "app/WorkloadReport.h"

#include "process/ProcessMonitor.h"
#include "workspace/AgentStatusReader.h"
#include "workspace/Checkout.h"
#include "workspace/WorktreeGit.h"
#include "workspace/WorktreeLocator.h"
#include "workspace/WorktreeProcesses.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <QTextBoundaryFinder>
#include <QThread>
#include <set>

namespace WorkloadReport {
namespace {

const QString kIndent = QStringLiteral("           "); // eleven blanks
const QString kDot = QStringLiteral(" \u00B7 ");

QString number(qint64 n) {
    return QString::number(n);
}

// printf's "%<width>.<decimals>f" in the C locale: exact rounding (half to even on the binary
// value, so 12.5 gives 12), right-aligned in `width`.
QString fixed(double value, int decimals, int width) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars fails when the fixed form overflows the 64-byte buffer (1e70 needs 71 digits), and
    // "nan" is printed instead.
    const QString text = result.ec == std::errc() ? QString::fromLatin1(buffer, result.ptr - buffer)
                                                  : QStringLiteral("nan");
    // The width is a minimum: fixed(3.456, 2, 5) gives " 3.46", while a longer text is never cut.
    return text.rightJustified(width, u' ');
}

// Whole hours from `then` to `now`, the fraction dropped.
qint64 hoursSince(const QDateTime& then, const QDateTime& now) {
    // The cast truncates toward zero: 5,400,000 ms is 1.5 h and gives 1, and a `then` after `now`
    // gives a negative count.
    return qint64(double(then.msecsTo(now)) / 3'600'000.0);
}

// The first `count` characters as a person counts them (never half of an emoji or accent).
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = text.size();
    // Each boundary closes one grapheme, so the count-th boundary is where the cut falls. Shorter
    // text comes back whole, and a letter with a combining accent counts once.
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count) {
            end = finder.position();
            break;
        }
    }
    return text.left(end);
}

QString headLine(const Workload& w) {
    const bool worktree = w.kind == Workload::Kind::worktree;
    // The widths keep rows aligned: "app" is padded to the length of "worktree", and 37.4 cpu,
    // 1.254 GB and 14 processes give "    37% cpu  1.25 GB  14 procs".
    return (worktree ? QStringLiteral("worktree") : QStringLiteral("app     ")) + u' ' +
           fixed(w.cpu, 0, 6) + QStringLiteral("% cpu ") + fixed(w.gb, 2, 5) +
           QStringLiteral(" GB ") + number(w.processes).rightJustified(3, u' ') +
           QStringLiteral(" procs") + QStringLiteral("  ") + w.title + u' ' +
           (w.hasAgent ? QStringLiteral("[agent] ") : QString()) +
           (worktree ? QStringLiteral("\u00B7 lead: ") + w.lead : QString());
}

void statusLines(const QString& root, const QDateTime& now, QStringList& out) {
    const QString branch = Checkout::branch(root).value_or(QStringLiteral("?"));
    const AgentStatusReader::FileState state = AgentStatusReader::state(root);
    const WorktreeProgress* progress = state.progress();
    // Without a progress record, one line says whether the status file was unreadable or is not
    // there yet.
    if (!progress) {
        out << kIndent + branch +
                   (state.isUnreadable() ? QStringLiteral(" \u00B7 status file couldn't be read")
                                         : QStringLiteral(" \u00B7 no status file yet"));
        return;
    }
    QString line = kIndent + branch + QStringLiteral(" \u00B7 plan ") + number(progress->done) +
                   u'/' + number(progress->total) + u' ' +
                   progress->state.value_or(QStringLiteral("?"));
    if (progress->updated)
        line += QStringLiteral(" \u00B7 updated ") + number(hoursSince(*progress->updated, now)) +
                QStringLiteral("h ago");
    out << line;
    // The target is cut to 90 graphemes.
    if (progress->target)
        out << kIndent + QStringLiteral("target: ") + firstCharacters(*progress->target, 90);
}

void detailLines(const Workload& w, const std::map<int32_t, ProcRecord>& byPid, QStringList& out) {
    const QString key = w.key();
    // gather is asked about this workload alone, under its key; no entry for that key means no
    // detail lines.
    const auto details = WorktreeProcesses::gather({{key, w.pids}}, byPid);
    const auto it = details.find(key);
    if (it == details.end()) return;
    QStringList groups;
    for (const WorktreeDetail::Group& g : it->second.groups)
        groups << (g.count >= 2 ? g.label + QStringLiteral(" \u00D7") + number(g.count) : g.label);
    out << kIndent + QStringLiteral("running: ") + groups.join(QStringLiteral(", "));
    if (it->second.servers.empty()) return;
    QStringList servers;
    for (const WorktreeDetail::Server& s : it->second.servers)
        servers << s.label + QStringLiteral(" :") + number(s.port);
    out << kIndent + QStringLiteral("listening: ") + servers.join(QStringLiteral(", "));
}

QString repoLine(const WorktreeGit::RepoStatus& s, const QDateTime& now) {
    const QString fetched = s.fetchedAt ? QStringLiteral("fetched ") +
                                              number(hoursSince(*s.fetchedAt, now)) +
                                              QStringLiteral("h ago")
                                        : QStringLiteral("never fetched");
    return QStringLiteral("repo ") + s.name + QStringLiteral(": ") + s.branch + kDot + fetched +
           kDot + number(s.behind) + QStringLiteral(" behind") + kDot + number(s.ahead) +
           QStringLiteral(" ahead") + kDot + number(s.dirty) + QStringLiteral(" uncommitted");
}

} // namespace

QStringList lines(const std::vector<Workload>& workloads, const std::vector<ProcRecord>& records,
                  const QDateTime& now) {
    // A later record of a pid replaces an earlier one.
    std::map<int32_t, ProcRecord> byPid;
    for (const ProcRecord& r : records)
        byPid.insert_or_assign(r.pid, r);

    QStringList out;
    for (const Workload& w : workloads) {
        out << headLine(w);
        // Status lines need a root, while detail lines depend only on the kind.
        if (w.root) statusLines(*w.root, now, out);
        if (w.kind == Workload::Kind::worktree) detailLines(w, byPid, out);
    }

    // Repositories whose linked worktrees are busy; main checkouts say nothing here.
    std::set<QString> repos;
    // The set drops repeats when worktrees share a repository and sorts the names, which fixes the
    // order of the repo lines.
    for (const Workload& w : workloads) {
        if (!w.root) continue;
        auto place = WorktreeLocator::shared().resolve(*w.root, now);
        if (place && place->kind == WorktreeLocator::Place::Kind::linked) repos.insert(place->repo);
    }
    // A repository git did not answer about in time is left out, as an unreadable one is.
    for (const WorktreeGit::RepoStatus& status :
         WorktreeGit::repoStatuses(std::vector<QString>(repos.begin(), repos.end())))
        out << repoLine(status, now);
    return out;
}

void print(double seconds) {
    // The first snapshot has no earlier reading and no interval; the second gets the first's
    // current readings and the seconds between them.
    const ProcessMonitor::Snapshot first = ProcessMonitor::snapshot({}, {}, 0);
    QThread::msleep(static_cast<unsigned long>(seconds * 1000.0));
    const ProcessMonitor::Snapshot second = ProcessMonitor::snapshot({}, first.current, seconds);
    const QStringList report =
        lines(second.workloads, second.records, QDateTime::currentDateTimeUtc());
    for (const QString& line : report) {
        const QByteArray bytes = (line + u'\n').toUtf8();
        // Each line is written as UTF-8 with its own newline, and stdout is flushed once at the
        // end.
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    std::fflush(stdout);
}

} // namespace WorkloadReport
