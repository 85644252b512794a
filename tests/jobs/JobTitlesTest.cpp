/*
 * Checks how JobTitles names a working folder, by its git repository and branch or else by its
 * last path part, and how it shortens paths under the home folder to ~.
 */
#include "jobs/JobTitles.h"

#include "support/TempHome.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QDir>

TEST(JobTitles, ProjectFromGitOrFolderName) {
    GitSandbox sandbox;
    const QString shop = sandbox.init("shop");
    GitSandbox::commitAll(shop, "x");
    QDir().mkpath(shop + "/apps/web");
    QDir().mkpath(sandbox.at("plain/storefront"));

    EXPECT_EQ(JobTitles::project(shop + "/apps/web"), "shop · main");
    EXPECT_EQ(JobTitles::project(sandbox.at("plain/storefront")), "storefront");
    EXPECT_EQ(JobTitles::project("/Users/x/code/storefront"), "storefront");
    EXPECT_EQ(JobTitles::project("/Users/x/code/api/"), "api");
    EXPECT_EQ(JobTitles::project(""), "a session");
}

TEST(JobTitles, HomeRelative) {
    TempHome home;
    const QString h = home.path();
    EXPECT_EQ(JobTitles::homeRelative(h), "~");
    EXPECT_EQ(JobTitles::homeRelative(h + "/code/api"), "~/code/api");
    // A path that merely starts with the home text is not inside home, so it comes back unchanged.
    EXPECT_EQ(JobTitles::homeRelative(h + "x/code"), h + "x/code");
    EXPECT_EQ(JobTitles::homeRelative("/srv/app"), "/srv/app");
    EXPECT_EQ(JobTitles::homeRelative(""), "");
}
