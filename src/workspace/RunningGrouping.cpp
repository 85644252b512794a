/*
 * Builds the rows of the Running list from plain records, with no state kept between calls.
 * servers() copies the snapshot's dev servers and sorts them. checkoutGroups() is meant to take
 * that sorted list and cut it into checkout groups; it matches each server against every group
 * built so far, so servers of one checkout share a group even when they are not adjacent, and the
 * groups come out in the order of each group's first server. backgroundGroups() folds like runners
 * into one row, summing their figures into the first runner of each row.
 */
#include "workspace/RunningGrouping.h"

#include <algorithm>

namespace RunningGrouping {
namespace {

// Unicode code point order: UTF-16 unit order puts characters beyond the basic plane before
// some basic-plane ones.
bool codePointLess(const QString& a, const QString& b) {
    // Compares UCS-4 arrays, so U+1F600 (surrogate 0xD83D in UTF-16, below U+FF01) sorts after
    // U+FF01, as its code point 0x1F600 is larger.
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QString checkoutOrder(const std::optional<QString>& checkout) {
    // Both no checkout and "main" become the empty string, which sorts before any non-empty
    // checkout name; the two cases also tie with each other.
    if (!checkout || *checkout == u"main") return QString();
    return *checkout;
}

} // namespace

std::vector<DevServerInfo> servers(const MachineStatus& status) {
    // No developer section, or one with no server list, gives an empty list rather than an error.
    if (!status.agentkit || !status.agentkit->servers) return {};
    std::vector<DevServerInfo> out = *status.agentkit->servers;
    std::stable_sort(out.begin(), out.end(), [](const DevServerInfo& a, const DevServerInfo& b) {
        // A server without a project sorts as "~" (U+007E), so it follows projects whose names
        // start with ASCII letters or digits.
        const QString pa = a.project.value_or(QStringLiteral("~"));
        const QString pb = b.project.value_or(QStringLiteral("~"));
        if (pa != pb) return codePointLess(pa, pb);
        const QString ca = checkoutOrder(a.checkout), cb = checkoutOrder(b.checkout);
        if (ca != cb) return codePointLess(ca, cb);
        // A server with no ports sorts as port 0, ahead of any with a port; full ties keep their
        // input order because the sort is stable.
        const qint64 portA = a.ports.empty() ? 0 : a.ports.front();
        const qint64 portB = b.ports.empty() ? 0 : b.ports.front();
        return portA < portB;
    });
    return out;
}

std::vector<CheckoutGroup> checkoutGroups(const std::vector<DevServerInfo>& servers) {
    std::vector<CheckoutGroup> groups;
    for (const DevServerInfo& s : servers) {
        auto match = std::find_if(groups.begin(), groups.end(), [&](const CheckoutGroup& g) {
            // Project and checkout must match; when both servers have no project, the folder of
            // the group's first server must also match, so project-less servers in /a and /b form
            // two groups.
            return g.project == s.project && g.checkout == s.checkout &&
                   (s.project || g.servers.front().dir == s.dir);
        });
        if (match != groups.end())
            match->servers.push_back(s);
        else
            groups.push_back(CheckoutGroup{s.project, s.checkout, s.branch, {s}});
    }
    return groups;
}

std::vector<BackgroundGroup> backgroundGroups(const std::vector<RunnerInfo>& runners) {
    std::vector<BackgroundGroup> groups;
    const QString none;
    for (const RunnerInfo& r : runners) {
        auto alike = [&](const BackgroundGroup& g) {
            const RunnerInfo& s = g.service;
            return s.name == r.name && s.kind.value_or(none) == r.kind.value_or(none) &&
                   s.by.value_or(none) == r.by.value_or(none) &&
                   s.byWhere.value_or(none) == r.byWhere.value_or(none) &&
                   s.byGone.value_or(false) == r.byGone.value_or(false) && s.busy == r.busy;
        };
        auto match = groups.end();
        if (r.kind != u"GitHub") match = std::find_if(groups.begin(), groups.end(), alike);
        if (match == groups.end()) {
            groups.push_back(BackgroundGroup{r, 1});
            continue;
        }
        RunnerInfo& s = match->service;
        s.gb += r.gb;
        s.upMin = std::max(s.upMin.value_or(0), r.upMin.value_or(0));
        s.cpu = s.cpu.value_or(0) + r.cpu.value_or(0);
        if (s.detail != r.detail && s.kind == u"Playwright") s.detail = QStringLiteral("Chrome");
        ++match->count;
    }
    return groups;
}

} // namespace RunningGrouping
