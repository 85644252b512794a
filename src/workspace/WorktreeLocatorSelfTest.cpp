// The locator's self-test, against a real repository and worktree that git makes. It also
// checks the checkout description built on the locator, so it lives apart from both: the
// locator itself knows nothing of `Checkout`.

#include "platform/SelfTestOutput.h"
#include "workspace/Checkout.h"
#include "workspace/Git.h"
#include "workspace/WorktreeLocator.h"

#include <QDateTime>
#include <QDir>

namespace {

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// Git makes a main checkout and a worktree beside it; folders are then added inside each. All
// answers use the same now, so no cached entry expires during the test.
bool WorktreeLocator::selfTest() {
    auto report = [](const QString& label, bool passed) {
        return SelfTestOutput::report(QStringLiteral("locator"), label, passed);
    };
    const Git::ScratchRepository repo(QStringLiteral("wtloc"));
    const QString& shop = repo.shop;
    const QString& feature = repo.feature;
    // Without a worktree the remaining checks test nothing, so the test stops here.
    if (!report(QStringLiteral("git made a worktree"), repo.made())) return false;

    const QString web = feature + QStringLiteral("/apps/web");
    QDir().mkpath(web);
    QDir().mkpath(shop + QStringLiteral("/apps/api"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A separate instance with its own cache, so the answers come from disk rather than from the
    // shared locator's earlier entries.
    WorktreeLocator fresh;
    bool all = true;

    // web holds no .git entry, so the walk climbs to the worktree's .git file.
    const auto linked = fresh.resolve(web, now);
    const bool isLinked = linked && linked->kind == Place::Kind::linked;
    all &= report(QStringLiteral("a sibling folder is a linked worktree"), isLinked);
    all &= report(QStringLiteral("...named by its folder"),
                  isLinked && lastComponent(linked->root) == u"shop-feature-x");
    all &= report(QStringLiteral("...rooted at its folder"), isLinked && linked->root == feature);
    all &= report(QStringLiteral("...of the main checkout"),
                  isLinked && linked->repo == shop && lastComponent(linked->repo) == u"shop");

    const auto api = fresh.resolve(shop + QStringLiteral("/apps/api"), now);
    all &= report(QStringLiteral("main checkout is not a worktree"),
                  api && api->kind == Place::Kind::main);
    // The scratch root holding both checkouts is expected to lie outside git.
    all &= report(QStringLiteral("outside git → nil"), !fresh.resolve(repo.root(), now));
    // The second ask falls within the minute, so it comes from the cache and must equal the first.
    all &= report(QStringLiteral("cached answer is the same"), fresh.resolve(web, now) == linked);

    // The description every view builds on this locator, from the same two folders.
    const auto inWeb = Checkout::at(web);
    all &= report(QStringLiteral("checkout: project, name, branch, subdir"),
                  inWeb && inWeb->project == u"shop" && inWeb->checkout == u"shop-feature-x" &&
                      inWeb->branch() == QStringLiteral("feat/x") &&
                      inWeb->subdir == QStringLiteral("apps/web"));
    const auto inShop = Checkout::at(shop);
    all &= report(QStringLiteral("checkout: main"), inShop && inShop->checkout == u"main" &&
                                                        inShop->branch() == QStringLiteral("main"));

    // The shared locator must give the same repo as a fresh one.
    const auto viaShared = shared().resolve(feature, now);
    all &= report(QStringLiteral("repo root of a worktree"),
                  viaShared && viaShared->kind == Place::Kind::linked && viaShared->repo == shop);

    // This folder never exists on disk, so only layoutFallback can place it, and its repo is read
    // from the path.
    const QString agentRoot = shop + QStringLiteral("/.claude/worktrees/agent-1234abcd");
    const auto deleted = fresh.resolve(agentRoot + QStringLiteral("/apps/web"), now);
    all &= report(QStringLiteral("deleted agent worktree via layout"),
                  deleted && deleted->kind == Place::Kind::linked && deleted->root == agentRoot &&
                      lastComponent(deleted->root) == u"agent-1234abcd" && deleted->repo == shop);
    // shop/apps contains no marker, so no worktree can be named from it.
    all &= report(QStringLiteral("layout names nothing outside it"),
                  !layoutFallback(shop + QStringLiteral("/apps")));
    return all;
}
