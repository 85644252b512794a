/*
 * Tests how Checkout::at resolves a folder to its project, checkout, root, subfolder and label,
 * using repositories built with GitSandbox. The cases cover a main checkout, a linked worktree, a
 * worktree of a bare repository and an agent worktree folder that does not exist. They also test
 * Checkout::branch on HEAD files of many shapes, including detached, foreign-ref, non-UTF-8,
 * oversized and FIFO inputs. Labels join the project and the branch with " · ", and fall back to
 * the checkout name or to the project alone.
 */
#include "workspace/Checkout.h"

#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QDir>
#include <sys/stat.h>

// The project is named after the main repository's folder and the checkout after the worktree's
// folder. subdir is the path below the worktree root.
TEST(Checkout, MainCheckoutAndLinkedWorktreeWithLabels) {
    GitSandbox sandbox;
    const QString shop = sandbox.init("shop");
    GitSandbox::commitAll(shop, "x");
    const QString feature = sandbox.at("shop-feature-x");
    GitSandbox::git(shop, {"worktree", "add", "-q", "-b", "feat/order-history", feature});
    QDir().mkpath(feature + "/apps/web");

    auto web = Checkout::at(feature + "/apps/web");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->project, "shop");
    EXPECT_EQ(web->checkout, "shop-feature-x");
    EXPECT_EQ(web->branch(), QStringLiteral("feat/order-history"));
    EXPECT_EQ(web->subdir, QStringLiteral("apps/web"));
    EXPECT_EQ(web->root, feature);
    EXPECT_EQ(web->label(), QStringLiteral("shop · feat/order-history"));

    // The main checkout is called "main" and has no subdir, since the folder asked about is its
    // root.
    auto main = Checkout::at(shop);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->checkout, "main");
    EXPECT_FALSE(main->subdir);
    EXPECT_EQ(main->label(), QStringLiteral("shop · main"));
    EXPECT_FALSE(Checkout::branch(shop)); // a ".git" folder is no pointer

    // The sandbox root lies in no repository, so no checkout is found.
    EXPECT_FALSE(Checkout::at(sandbox.path()));

    // Detached: the checkout shows no branch, while the worktree's branch is the short id.
    const QString sha = GitSandbox::git(shop, {"rev-parse", "HEAD"}).trimmed();
    GitSandbox::git(feature, {"checkout", "-q", "--detach"});
    GitSandbox::git(shop, {"checkout", "-q", "--detach"});
    // When detached, a worktree's label falls back to its checkout name, and the main checkout's
    // label is only the project.
    EXPECT_EQ(Checkout::at(feature)->label(), QStringLiteral("shop · shop-feature-x"));
    EXPECT_EQ(Checkout::at(shop)->label(), QStringLiteral("shop"));
    // For a detached worktree, branch gives the first seven characters of the commit id.
    EXPECT_EQ(Checkout::branch(feature), sha.left(7));
}

TEST(Checkout, WorktreeOfABareRepositoryIsNamedWithoutDotGit) {
    GitSandbox sandbox;
    const QString seed = sandbox.init("seed");
    GitSandbox::commitAll(seed, "x");
    const QString bare = sandbox.at("project.git");
    // The bare repository's folder ends in ".git", which the project name must drop.
    GitSandbox::git(sandbox.path(), {"clone", "-q", "--bare", seed, bare});
    const QString wt = sandbox.at("wt");
    GitSandbox::git(bare, {"worktree", "add", "-q", "-b", "topic", wt});

    auto c = Checkout::at(wt);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->project, "project");
    EXPECT_EQ(c->checkout, "wt");
    EXPECT_EQ(c->label(), QStringLiteral("project · topic"));
}

// The agent folder is never created, so the project and checkout come from its place under
// ".claude/worktrees" alone, and no HEAD can be read for a branch.
TEST(Checkout, DeletedAgentWorktreeHasNoBranch) {
    GitSandbox sandbox;
    const QString shop = sandbox.init("shop");
    const QString agent = shop + "/.claude/worktrees/agent-1234abcd";
    auto c = Checkout::at(agent + "/src");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->project, "shop");
    EXPECT_EQ(c->checkout, "agent-1234abcd");
    EXPECT_EQ(c->root, agent);
    EXPECT_EQ(c->subdir, QStringLiteral("src"));
    EXPECT_FALSE(c->branch());
    EXPECT_EQ(c->label(), QStringLiteral("shop · agent-1234abcd"));
}

// With detachedAsSHA false, only a trimmed "ref: refs/heads/" line yields a branch. With true, any
// other readable text yields its first seven characters, so "ref: refs/remotes/origin/main" gives
// "ref: re" and the three-character "abc" is returned whole.
TEST(Checkout, BranchFromAHeadFile) {
    GitSandbox sandbox;
    const QString head = sandbox.at("HEAD");
    struct Case {
        QByteArray text;
        std::optional<QString> attached, detached; // detachedAsSHA false, true
    };
    const std::vector<Case> cases = {
        {"ref: refs/heads/feat/order-history\n", "feat/order-history", "feat/order-history"},
        {"  ref: refs/heads/main \r\n\n", "main", "main"},
        {"0123456789abcdef\n", std::nullopt, "0123456"},
        {"ref: refs/remotes/origin/main\n", std::nullopt, "ref: re"}, // not a local branch
        {"abc", std::nullopt, "abc"},
        {"ref: refs/heads/\xff", std::nullopt, std::nullopt}, // not UTF-8: unreadable
    };
    for (const Case& c : cases) {
        GitSandbox::write(head, c.text);
        EXPECT_EQ(Checkout::branch(head, false), c.attached) << c.text.toStdString();
        EXPECT_EQ(Checkout::branch(head, true), c.detached) << c.text.toStdString();
    }
    EXPECT_FALSE(Checkout::branch(sandbox.at("missing"), true));

    // The first line is a valid branch, but the 64 KiB of padding makes the file too large, so
    // nothing is returned.
    GitSandbox::write(head, "ref: refs/heads/main\n" + QByteArray(64 * 1024, ' '));
    EXPECT_FALSE(Checkout::branch(head, true)); // oversized
    const QString fifo = sandbox.at("FIFO_HEAD");
    // A FIFO with no writer would block a plain open or read; the call must still return without a
    // value.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(Checkout::branch(fifo, true)); // returns at once
}
