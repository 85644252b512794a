// The phone's request for a checkout's changed files.

#include "workspace/ChangesRequest.h"
#include "support/WaitUntil.h"
#include "workspace/AgentScanner.h"
#include "workspace/AgentScannerProbe.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>

// Shows the rules of ChangesRequest::parse. The action must begin with "/changes/" in exactly that
// case. Slashes before the project are skipped. After that, the first piece is the project and
// everything after the next slash is the checkout, further slashes included, so "app//b" gives
// "/b". Each piece is percent-decoded, but is kept as it came when it cannot be decoded or the
// result is not UTF-8. A missing or empty checkout gives no key.
TEST(ChangesRequest, ParsesTwoPercentDecodedPieces) {
    const struct {
        QString action;
        std::optional<CheckoutKey> key;
    } cases[] = {
        {"/changes/app/feature%2Fx", CheckoutKey{"app", "feature/x"}},
        {"/changes//app/main", CheckoutKey{"app", "main"}},
        {"/changes/app/a/b", CheckoutKey{"app", "a/b"}},
        {"/changes/app//b", CheckoutKey{"app", "/b"}},
        {"/changes/caf%C3%A9/main", CheckoutKey{"café", "main"}},
        {"/changes/100%/main", CheckoutKey{"100%", "main"}}, // not decodable: as it came
        {"/changes/a%FF/main", CheckoutKey{"a%FF", "main"}}, // not UTF-8: as it came
        {"/changes/app", std::nullopt},
        {"/changes/app/", std::nullopt},
        {"/changes/", std::nullopt},
        {"/changes", std::nullopt},
        {"/CHANGES/app/main", std::nullopt},
    };
    // Streaming the action names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(ChangesRequest::parse(c.action), c.key) << c.action.toStdString();
}

// Builds a real repository with a linked worktree on branch feature/x. In that worktree, a.txt is
// edited and new.txt is added untracked, so the checkout has one modified and one new file.
TEST(ChangesRequest, PublishesTheChangedFilesUnderProjectAndCheckout) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString repo = sandbox.init("app");
    GitSandbox::write(repo + "/a.txt", "one\ntwo\n");
    GitSandbox::commitAll(repo, "first");
    const QString wt = sandbox.at("app-feature-x");
    GitSandbox::git(repo, {"worktree", "add", "-q", "-b", "feature/x", wt});
    GitSandbox::write(wt + "/a.txt", "one\nthree\nfour\n");
    GitSandbox::write(wt + "/new.txt", "n\n");

    AgentScanner scanner;
    DevServer server;
    server.project = "app";
    server.checkout = "feature/x";
    server.root = wt;
    // The scanner knows checkouts only through its dev servers, so the probe injects one whose
    // root is the worktree.
    AgentScannerProbe::setDevServers(scanner, {server});

    std::optional<QString> key;
    std::vector<FileChangeInfo> changes;
    // handle reports at once whether the request was accepted, and publishing happens later. That
    // is why the result is awaited with a 20-second limit.
    const bool accepted =
        ChangesRequest::handle("/changes/app/feature%2Fx", scanner, {},
                               [&](const QString& k, const std::vector<FileChangeInfo>& c) {
                                   key = k;
                                   changes = c;
                               });
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(waitUntil([&] { return key.has_value(); }, 20000));
    // The published key joins the project and the decoded checkout with a slash: "app" + "/" +
    // "feature/x".
    EXPECT_EQ(key, QStringLiteral("app/feature/x"));
    // "one\ntwo\n" becoming "one\nthree\nfour\n" adds two lines and removes one. The untracked
    // file carries no counts.
    EXPECT_EQ(changes, (std::vector<FileChangeInfo>{{"a.txt", "modified", 2, 1},
                                                    {"new.txt", "new", {}, {}}}));

    // Unknown checkouts and malformed actions send nothing.
    bool called = false;
    auto publish = [&](const QString&, const std::vector<FileChangeInfo>&) { called = true; };
    EXPECT_FALSE(ChangesRequest::handle("/changes/app/other", scanner, {}, publish));
    EXPECT_FALSE(ChangesRequest::handle("/changes/app", scanner, {}, publish));
    // Without a cloud link the request is still accepted.
    EXPECT_TRUE(ChangesRequest::handle("/changes/app/feature%2Fx", scanner, {}, {}));
    // The condition is never met, so this waits the full 200 ms and gives any late publish a
    // chance to set called before the check.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(called);
}
