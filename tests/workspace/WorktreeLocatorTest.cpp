#include "workspace/WorktreeLocator.h"

#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <sys/stat.h>
#include <thread>

using Place = WorktreeLocator::Place;
using Kind = WorktreeLocator::Place::Kind;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// "shop" with one commit on main, and the linked worktree "shop-feature-x" on feat/x.
struct ShopRepo : ::testing::Test {
    GitSandbox sandbox;
    QString shop, feature;
    void SetUp() override {
        ASSERT_TRUE(sandbox.isValid());
        shop = sandbox.init("shop");
        GitSandbox::commitAll(shop, "x");
        feature = sandbox.at("shop-feature-x");
        GitSandbox::git(shop, {"worktree", "add", "-q", "-b", "feat/x", feature});
        QDir().mkpath(feature + "/apps/web");
        QDir().mkpath(shop + "/apps/api");
    }
};

} // namespace

TEST_F(ShopRepo, MainAndLinkedCheckouts) {
    WorktreeLocator locator;
    const Place linked{Kind::linked, feature, shop, shop + "/.git/worktrees/shop-feature-x"};
    EXPECT_EQ(locator.resolve(feature + "/apps/web", t0), linked);
    EXPECT_EQ(locator.resolve(feature + "/", t0), linked); // one trailing "/" is ignored

    const Place main{Kind::main, shop, shop, shop + "/.git"};
    EXPECT_EQ(locator.resolve(shop + "/apps/api", t0), main);
    EXPECT_EQ(locator.resolve(shop, t0), main);

    EXPECT_FALSE(locator.resolve(sandbox.path(), t0));
    EXPECT_FALSE(locator.resolve("/", t0));
    EXPECT_FALSE(locator.resolve("", t0));
    EXPECT_FALSE(locator.resolve("shop/apps", t0)); // not absolute
}

TEST_F(ShopRepo, NestedCheckoutWinsOverTheOuterOne) {
    const QString inner = sandbox.init("shop/vendor/lib");
    QDir().mkpath(inner + "/src");
    WorktreeLocator locator;
    auto place = locator.resolve(inner + "/src", t0);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->root, inner);
    EXPECT_EQ(place->kind, Kind::main);
}

TEST_F(ShopRepo, AgentWorktreeFallsBackToItsLayoutOnlyOnceDeleted) {
    const QString agent = shop + "/.claude/worktrees/agent-1234abcd";
    GitSandbox::git(shop, {"worktree", "add", "-q", "-b", "agent", agent});

    // While it exists, its own git metadata answers.
    WorktreeLocator locator;
    auto live = locator.resolve(agent + "/apps", t0);
    ASSERT_TRUE(live);
    EXPECT_EQ(*live, (Place{Kind::linked, agent, shop, shop + "/.git/worktrees/agent-1234abcd"}));

    QDir(agent).removeRecursively();
    WorktreeLocator fresh;
    EXPECT_EQ(fresh.resolve(agent + "/apps/web", t0),
              (Place{Kind::linked, agent, shop, std::nullopt}));
    // The marker folder itself names no worktree: it is a plain folder of the main checkout.
    EXPECT_EQ(fresh.resolve(shop + "/.claude/worktrees", t0)->kind, Kind::main);
}

TEST_F(ShopRepo, DeletedLinkedWorktreeKeepsItsLastPlace) {
    WorktreeLocator locator;
    const QString web = feature + "/apps/web";
    auto before = locator.resolve(web, t0);
    ASSERT_TRUE(before);
    QDir(feature).removeRecursively();

    EXPECT_EQ(locator.resolve(web, t0.addSecs(61)), before);
    EXPECT_EQ(locator.resolve(web, t0.addSecs(300)), before); // renewed each time it is asked
    WorktreeLocator fresh;
    EXPECT_FALSE(fresh.resolve(web, t0)); // nothing on disk can tell any more
}

TEST(WorktreeLocator, AnswersAreCachedForEveryVisitedFolderForAMinute) {
    GitSandbox sandbox;
    const QString a = sandbox.at("a"), b = a + "/b";
    QDir().mkpath(b);
    WorktreeLocator locator;
    EXPECT_FALSE(locator.resolve(b, t0));

    QDir().mkpath(a + "/.git"); // a checkout appears after the question was answered
    EXPECT_FALSE(locator.resolve(b, t0.addSecs(59)));
    EXPECT_FALSE(locator.resolve(a, t0.addSecs(59)));        // the ancestor was cached too
    EXPECT_FALSE(locator.resolve(b + "/c", t0.addSecs(59))); // answered by the cached ancestor
    EXPECT_EQ(locator.resolve(b, t0.addSecs(60))->root, a);  // expired at exactly 60 s
}

TEST(WorktreeLocator, PrunesExpiredEntriesOnlyAbove4000) {
    // A deleted linked worktree is remembered only while its expired entry is kept, which
    // shows whether a store pruned the cache.
    GitSandbox sandbox;
    const QString worktree = sandbox.at("wt");
    const QString filler = sandbox.at("filler");
    const int fillerWalk = int(filler.split('/', Qt::SkipEmptyParts).size());
    auto rememberedWith = [&](int entries) {
        GitSandbox::write(worktree + "/.git", "gitdir: /x/.git/worktrees/wt\n");
        WorktreeLocator locator;
        locator.resolve(worktree, t0); // one entry
        QDir(worktree).removeRecursively();
        locator.resolve(filler, t0); // "filler" and each of its ancestors
        // Each of these stores one entry: the walk stops at the cached "filler".
        for (int i = 0; i < entries - 1 - fillerWalk; ++i)
            locator.resolve(filler + "/" + QString::number(i), t0);
        locator.resolve(sandbox.at("late"), t0.addSecs(61)); // a store after every expiry
        return locator.resolve(worktree, t0.addSecs(62)).has_value();
    };
    EXPECT_TRUE(rememberedWith(4000));
    EXPECT_FALSE(rememberedWith(4001));
}

TEST_F(ShopRepo, ConcurrentResolvesAgree) {
    WorktreeLocator locator;
    const QString web = feature + "/apps/web", api = shop + "/apps/api";
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const QDateTime now = t0.addSecs(i / 10); // some entries expire meanwhile
                auto a = locator.resolve(web, now);
                auto b = locator.resolve(api + "/" + QString::number((i + t) % 7), now);
                if (!a || a->kind != Kind::linked || !b || b->root != shop) ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WorktreeLocator, HandMadeGitFiles) {
    GitSandbox sandbox;
    const QString r = sandbox.path();
    auto pointTo = [&](const QString& folder, const QByteArray& text) {
        GitSandbox::write(folder + "/.git", text);
        return folder;
    };
    WorktreeLocator locator;
    // A relative pointer with ".." into a main checkout's worktrees folder.
    const QString wt = pointTo(r + "/wt", "gitdir: ../main/.git/worktrees/wt\n");
    EXPECT_EQ(locator.resolve(wt, t0),
              (Place{Kind::linked, wt, r + "/main", r + "/main/.git/worktrees/wt"}));
    // A linked worktree of a bare repository: the shared git folder is the repository.
    const QString y = pointTo(r + "/y", "gitdir: /x/project.git/worktrees/y\n");
    EXPECT_EQ(locator.resolve(y, t0),
              (Place{Kind::linked, y, "/x/project.git", "/x/project.git/worktrees/y"}));
    // A submodule's pointer is not a linked worktree.
    const QString sub = pointTo(r + "/sub", "gitdir: ../.git/modules/sub\n");
    EXPECT_EQ(locator.resolve(sub, t0), (Place{Kind::main, sub, sub, r + "/.git/modules/sub"}));
    // A pointer that names nothing usable is no checkout; the walk goes on upwards.
    const QString broken = pointTo(r + "/broken", "nothing here\n");
    QDir().mkpath(broken + "/deep");
    EXPECT_FALSE(locator.resolve(broken + "/deep", t0));
}

TEST(WorktreeLocator, GitdirPointer) {
    GitSandbox sandbox;
    const QString file = sandbox.at("pointer");
    const std::vector<std::pair<QByteArray, std::optional<QString>>> cases = {
        {"gitdir: ../main/.git/worktrees/wt\n", "/r/main/.git/worktrees/wt"},
        {"gitdir:./a/./b/../c", "/r/wt/a/c"},
        {"gitdir: ../../../../x", "/x"}, // ".." never climbs above "/"
        {"gitdir: ..", "/r"},
        {"gitdir: \t/abs/dir/ \t\n", "/abs/dir"}, // one trailing "/" dropped, not normalised
        {"gitdir: /abs/../dir//", "/abs/../dir/"},
        {"gitdir: /", "/"},
        {"\n\nother: 1\ngitdir: /first\ngitdir: /second\n", "/first"},
        {"gitdir: /with/cr\r\n", "/with/cr\r"}, // only "\n" ends a line
        {"Gitdir: /x", std::nullopt},
        {"gitdir:   \n", std::nullopt},
        {"gitdir:\ngitdir: /later", std::nullopt}, // the first gitdir line decides
        {"", std::nullopt},
        {"gitdir: /bad\xff\xfe", std::nullopt}, // not UTF-8
    };
    for (const auto& [text, expected] : cases) {
        GitSandbox::write(file, text);
        EXPECT_EQ(WorktreeLocator::gitdir(file, "/r/wt"), expected) << text.toStdString();
    }
    EXPECT_FALSE(WorktreeLocator::gitdir(sandbox.at("missing"), "/r"));
    EXPECT_FALSE(WorktreeLocator::gitdir(sandbox.path(), "/r")); // a folder
}

TEST(WorktreeLocator, OversizedOrSpecialPointerIsAbsentAndNeverBlocks) {
    GitSandbox sandbox;
    const QString huge = sandbox.at("huge");
    GitSandbox::write(huge, "gitdir: /x/.git/worktrees/y\n" + QByteArray(64 * 1024, '\n'));
    EXPECT_FALSE(WorktreeLocator::gitdir(huge, "/r"));
    const QString fits = sandbox.at("fits");
    GitSandbox::write(fits, "gitdir: /x\n" + QByteArray(64 * 1024 - 11, '\n'));
    EXPECT_EQ(WorktreeLocator::gitdir(fits, "/r"), QStringLiteral("/x"));

    // A FIFO as ".git" in a cloned folder: nobody ever writes to it.
    const QString folder = sandbox.at("fifo");
    QDir().mkpath(folder);
    ASSERT_EQ(::mkfifo((folder + "/.git").toLocal8Bit().constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WorktreeLocator::gitdir(folder + "/.git", folder));
    WorktreeLocator locator;
    EXPECT_FALSE(locator.resolve(folder, t0));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(WorktreeLocator, SelfTestPrintsItsThirteenLinesInOrder) {
    testing::internal::CaptureStdout();
    const bool passed = WorktreeLocator::selfTest();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(passed) << out.toStdString();
    const QStringList expected{
        "git made a worktree",
        "a sibling folder is a linked worktree",
        "...named by its folder",
        "...rooted at its folder",
        "...of the main checkout",
        "main checkout is not a worktree",
        "outside git → nil",
        "cached answer is the same",
        "checkout: project, name, branch, subdir",
        "checkout: main",
        "repo root of a worktree",
        "deleted agent worktree via layout",
        "layout names nothing outside it",
    };
    QStringList lines;
    for (const QString& label : expected)
        lines << "PASS locator: " + label;
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts), lines);
}
