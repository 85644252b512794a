/*
 * Checks that Paths classifies system paths per scope and that the home and support-folder paths
 * follow the home set through the test environment.
 */
#include "platform/Paths.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(Paths, SystemScopes) {
    struct Case {
        const char* path;
        // The expected answer for each of scopes 0 to 3; in every row a path counted at one scope
        // is also counted at each higher one, and near-misses such as "/Systemx" or lowercase
        // "/system" count nowhere.
        bool at[4];
    };
    const Case cases[] = {
        {"/usr/bin/git", {false, false, true, true}},
        {"/usr/local/bin/x", {false, false, false, true}},
        {"/opt/homebrew/bin/node", {false, false, false, false}},
        {"/opt/homebrew/Cellar/node/21/bin/node", {false, false, false, true}},
        {"/usr/libexec/somed", {true, true, true, true}},
        {"/usr/sbin/cupsd", {false, true, true, true}},
        {"/Applications/Foo.app/Contents/MacOS/Foo", {false, false, false, true}},
        {"/Systemx/thing", {false, false, false, false}},
        {"/system/library/x", {false, false, false, false}},
        {"", {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int scope = 0; scope < 4; ++scope)
            EXPECT_EQ(Paths::isSystem(c.path, scope), c.at[scope]) << c.path << " @" << scope;
}

TEST(Paths, HomeAndSupportFolderFollowTheInjectedHome) {
    TempHome home;
    // The home is set with a trailing slash, yet home() is expected without it, and the support
    // folder is joined with a single slash.
    home.env().setHome(home.path() + "/");
    EXPECT_EQ(Paths::home(), home.path());
    EXPECT_EQ(Paths::supportFolder(), home.path() + "/Library/Application Support/Tolvenor");
}
