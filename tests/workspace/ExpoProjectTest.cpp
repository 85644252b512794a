/*
 * Tests ExpoProject. slug pulls a literal slug out of config text. devClientScheme walks up from a
 * folder to a package.json that depends on expo, and when that package also depends on
 * expo-dev-client, it returns "exp+" followed by the slug found beside it. Fixture files are
 * written into a TempHome. The cases cover the order of slug sources, how far the search walks up,
 * an Expo package without a development build ending the search, malformed packages, and the
 * module's own self-test output.
 */
#include "workspace/ExpoProject.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

// The key must be written "slug" in lower case, though it may end a longer word like "oldslug".
// The value must be a quoted literal of letters, digits, dots, underscores or hyphens. The first
// match wins.
TEST(ExpoProject, SlugInConfigText) {
    EXPECT_EQ(ExpoProject::slug("export default { slug: \"shop\" }"), "shop");
    EXPECT_EQ(ExpoProject::slug("slug:'a.b_c-1'"), "a.b_c-1");
    EXPECT_EQ(ExpoProject::slug("slug : \"mixed'"), "mixed"); // quotes need not agree
    EXPECT_EQ(ExpoProject::slug("oldslug: 'ends-in-slug'"), "ends-in-slug");
    EXPECT_FALSE(ExpoProject::slug("appSlug: 'capital'"));
    EXPECT_EQ(ExpoProject::slug("slug: 'first', other: { slug: 'second' }"), "first");
    EXPECT_FALSE(ExpoProject::slug("slug: `tpl`"));
    EXPECT_FALSE(ExpoProject::slug("slug: makeSlug()"));
    EXPECT_FALSE(ExpoProject::slug("SLUG: 'upper'"));
    EXPECT_FALSE(ExpoProject::slug("slug: 'has space'"));
    EXPECT_FALSE(ExpoProject::slug(""));
}

namespace {

// Both dependencies are needed for a development build, and so for a scheme.
const QByteArray kDevClient = R"({"dependencies":{"expo":"1","expo-dev-client":"1"}})";

} // namespace

// app.json is read first, with the expo object's slug ahead of the top-level one. The config files
// follow. A source that is missing, invalid, empty or computed passes on to the next.
TEST(ExpoProject, SlugSourcesInOrder) {
    TempHome home;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> files;
        std::optional<QString> scheme;
    };
    const Case cases[] = {
        {"top-level slug without an expo object", {{"app.json", R"({"slug":"shop"})"}}, "exp+shop"},
        {"expo object wins over the top level",
         {{"app.json", R"({"slug":"top","expo":{"slug":"inner"}})"}},
         "exp+inner"},
        {"empty slug falls through to the config",
         {{"app.json", R"({"expo":{"slug":""}})"}, {"app.config.js", "slug: 'from-js'"}},
         "exp+from-js"},
        {"computed ts slug, literal js slug",
         {{"app.config.ts", "export default { slug: process.env.S }"},
          {"app.config.js", "module.exports = { slug: 'shop-app' }"}},
         "exp+shop-app"},
        {"invalid app.json passes on",
         {{"app.json", "{nope"}, {"app.config.ts", "slug: \"ts\""}},
         "exp+ts"},
        {"slug of the wrong type", {{"app.json", R"({"expo":{"slug":5}})"}}, std::nullopt},
        {"no slug anywhere", {}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder (p0, p1, ...) so files of one case can't reach another.
        const QString dir = QString("p%1").arg(n++);
        home.write(dir + "/package.json", kDevClient);
        for (const auto& [name, content] : c.files)
            home.write(dir + "/" + name, content);
        EXPECT_EQ(ExpoProject::devClientScheme(home.file(dir)), c.scheme) << c.name;
    }
}

// app/src's own package.json has no expo, so the search goes on to app. "deeper" is three folders
// below app, one more than the search allows.
TEST(ExpoProject, PackageSearchWalksUpAtMostTwoFolders) {
    TempHome home;
    home.write("app/app.json", R"({"expo":{"slug":"shop"}})");
    home.write("app/package.json",
               R"({"devDependencies":{"expo":"1"},"dependencies":{"expo-dev-client":"1"}})");
    home.write("app/src/package.json", R"({"dependencies":{"react":"1"}})");
    QDir().mkpath(home.file("app/src/deep/deeper"));

    EXPECT_EQ(ExpoProject::devClientScheme(home.file("app")), "exp+shop");
    EXPECT_EQ(ExpoProject::devClientScheme(home.file("app/src")), "exp+shop");
    EXPECT_EQ(ExpoProject::devClientScheme(home.file("app/src/deep")), "exp+shop");
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("app/src/deep/deeper")));

    // An Expo package nearer the folder ends the search, even without a development build.
    home.write("app/src/package.json", R"({"dependencies":{"expo":"1"}})");
    // Found first, an Expo package ends the search even though it lacks expo-dev-client.
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("app/src")));
}

TEST(ExpoProject, DevClientWithoutSlugAndBadPackages) {
    TempHome home;
    home.write("a/package.json", kDevClient);
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("a")));
    // An array of dependencies is not read as names, so b has no dev client despite its slug.
    home.write("b/package.json", R"({"dependencies":["expo","expo-dev-client"]})");
    home.write("b/app.json", R"({"slug":"x"})");
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("b")));
    home.write("c/package.json", "not json");
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("c")));
    EXPECT_FALSE(ExpoProject::devClientScheme(home.file("missing/folder")));
    EXPECT_FALSE(ExpoProject::devClientScheme("/"));
}

TEST(ExpoProject, SelfTestPasses) {
    // selfTest prints its PASS lines to stdout, which is captured so the output can be checked and
    // shown on failure.
    testing::internal::CaptureStdout();
    const bool ok = ExpoProject::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("PASS ExpoProject: no dev client: Expo Go\n"), std::string::npos);
}
