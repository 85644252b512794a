/*
 * Checks the Tools catalogue: its fixed order, the tables derived from it by category, marker,
 * trait and executable, and match(), which picks the tool a command line belongs to from a list
 * given by the caller. Two helpers turn tool lists into names and narrow the catalogue to one
 * tool. The Match cases show that the list and its order decide the result: the same command can
 * match Vite against the whole catalogue but Node against a list holding only Node.
 */
#include "process/Tools.h"

#include <gtest/gtest.h>

using namespace Tools;

namespace {
// Keeps the list order, so comparisons also check the order of the tools.
QStringList names(const std::vector<Tool>& tools) {
    QStringList out;
    for (const Tool& t : tools)
        out << t.name;
    return out;
}
// Returns a one-tool list, or an empty list if the name is not in the catalogue.
std::vector<Tool> only(const QString& name) {
    std::vector<Tool> out;
    for (const Tool& t : all())
        if (t.name == name) out.push_back(t);
    return out;
}
} // namespace

TEST(Tools, CatalogueAndDerivedTables) {
    // The expected list fixes the catalogue order, with the frameworks first, then the runtimes
    // and package managers, and the agents last.
    EXPECT_EQ(names(all()),
              QStringList({"Storybook", "Mastra",     "Next.js",  "Tests",        "Vite",   "Expo",
                           "Webpack",   "TypeScript", "esbuild",  "Playwright",   "Node",   "Bun",
                           "deno",      "python",     "ruby",     "perl",         "java",   "php",
                           "Shell",     "pnpm",       "npm",      "Yarn",         "Claude", "Codex",
                           "Aider",     "Gemini",     "OpenCode", "Cursor Agent", "Goose"}));
    const Tool& goose = all().back();
    EXPECT_EQ(goose.category, Category::agent);
    EXPECT_EQ(goose.executables, QStringList({"goose", "goosed"}));
    EXPECT_TRUE(goose.markers.isEmpty());
    // Goose has no markers and no traits, so it can only be found through its two executables.
    EXPECT_EQ(goose.traits, Traits{});

    EXPECT_EQ(names(frameworks()).size(), 9);
    EXPECT_EQ(names(automation()), QStringList({"Playwright"}));
    // Ten tools carry markers, and Playwright comes last among them.
    EXPECT_EQ(names(byMarkers()).size(), 10);
    EXPECT_EQ(byMarkers().back().name, "Playwright");
    EXPECT_EQ(withLogo(), (std::set<QString>{"Storybook", "Mastra", "Next.js", "Tests", "Vite",
                                             "Expo", "Webpack", "Bun"}));
    EXPECT_EQ(frameworkNames().size(), 9u);
    EXPECT_TRUE(frameworkNames().count("esbuild"));
    EXPECT_EQ(interpreters(), (std::set<QString>{"node", "bun", "deno", "python", "python3", "ruby",
                                                 "perl", "bash", "sh", "zsh", "fish"}));
    EXPECT_EQ(namedByTarget(), (std::set<QString>{"node", "bun", "deno", "python", "python3"}));
    EXPECT_EQ(executables(Traits::hasLogo | Traits::namedByTarget), (std::set<QString>{"bun"}));

    std::set<QString> every;
    for (const Tool& t : all())
        every.insert(t.executables.begin(), t.executables.end());
    EXPECT_EQ(executables({}), every);
    // The 29 tools share 26 distinct executable names between them.
    EXPECT_EQ(every.size(), 26u);
    EXPECT_EQ(byExecutable().size(), every.size());
    EXPECT_EQ(byExecutable().at("npx").name, "npm");
    EXPECT_EQ(byExecutable().at("goosed").name, "Goose");
    EXPECT_EQ(byExecutable().at("tsc").category, Category::framework);
    EXPECT_FALSE(byExecutable().count("ollama"));
}

TEST(Tools, Match) {
    struct Case {
        const char* command;
        std::vector<Tool> list;
        const char* expected; // nullptr: no match
    };
    // Path parts under a worktrees folder are skipped: "worktrees/a/vite" still matches because
    // only the part right after the folder is skipped, and skipping never crosses a space. "vite"
    // must be a whole word or be followed by a hyphen or ".mjs", so "vitepress" and
    // "vite.config.ts" fail. A bare "next" matches nothing, and matching ignores case and splits
    // words at tabs as well as spaces.
    const Case cases[] = {
        {"node /Users/x/app/node_modules/.bin/vite --port 5173", all(), "Vite"},
        {"node /Users/x/app/node_modules/.bin/vite --port 5173", only("Node"), "Node"},
        {"/opt/homebrew/bin/python3 manage.py runserver", all(), "python"},
        {"npx vitest run", all(), "Tests"},
        {"/Users/x/repo/.claude/worktrees/vite/bin/run", all(), nullptr},
        {"/x/worktrees/worktrees/vite/run", byMarkers(), nullptr},
        {"/x/worktrees/a/vite", byMarkers(), "Vite"},
        {"run /x/worktrees vite", byMarkers(), "Vite"}, // skipping never carries to the next word
        {"storybook dev -p 6006", all(), "Storybook"},
        {"node_modules/.bin/storybook dev", all(), "Storybook"},
        {"node node_modules/@storybook/cli/bin/index.js", byMarkers(), "Storybook"},
        {"npm run next dev", all(), "Next.js"},
        {"next", all(), nullptr},
        {"node /x/.next/server.js", byMarkers(), "Next.js"},
        {"node /x/tsserver.js", all(), "TypeScript"},
        {"tsc -w", all(), "TypeScript"},
        {"vitepress dev", all(), nullptr},
        {"node vite-plugin-x", byMarkers(), "Vite"},
        {"node vite.config.ts", byMarkers(), nullptr},
        {"node vite.mjs", byMarkers(), "Vite"},
        {"bash -c make", only("Shell"), "Shell"},
        {"bash -c make", byMarkers(), nullptr},
        {"NODE server.js", all(), "Node"},
        {"/usr/local/bin/claude --resume", all(), "Claude"},
        {"node\tserver.js", only("Node"), "Node"},
        {"", all(), nullptr},
        {"   ", all(), nullptr},
        {"/", all(), nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Tool> t = match(QString::fromUtf8(c.command), c.list);
        if (c.expected) {
            ASSERT_TRUE(t) << c.command;
            EXPECT_EQ(t->name, c.expected) << c.command;
        } else {
            // The message is built only when the expectation fails, that is when t holds a tool,
            // so the dereference only happens when t has a value.
            EXPECT_FALSE(t) << c.command << " -> " << t->name.toStdString();
        }
    }
}
