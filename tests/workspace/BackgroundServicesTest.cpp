#include "workspace/BackgroundServices.h"

#include <gtest/gtest.h>

TEST(BackgroundServices, StepName) {
    struct Case {
        const char* path;
        const char* name;
        std::optional<QString> command;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/node", "node", "node server.js", "node server.js"},
        {"/usr/bin/node", "node", "node scripts/seed.ts", "seed"},
        {"/usr/bin/node", "node", "node --inspect=9229 app/main.js", "main"},
        {"/usr/bin/node", "node", "node --max-old-space-size=4096", "node"},
        {"/usr/bin/node", "node", "node /Users/me/shop/dist/server.js", "shop"},
        {"/usr/bin/node", "node", "node a/b/lib/x.js", "b"},
        {"/usr/bin/node", "node", "node a/dist/x.js", "a"},
        {"/usr/bin/node", "node", "node /srv/app/main.tar.gz", "main.tar"},
        {"/usr/bin/node", "node", "node ./x.js", "x"},
        {"/usr/bin/node", "node", "node ./.env", ".env"},
        {"/usr/bin/node", "node", "/usr/bin/node  --token abc   run.js", "node run.js"},
        {"/usr/bin/python3", "Python", "python3 -m http.server", "python3 http.server"},
        {"/usr/local/bin/bun", "bun", "bun test", "bun test"},
        {"/usr/bin/node", "worker", std::nullopt, "worker"},
        {"/usr/bin/git", "git", "git status", "git"},
        {"/usr/bin/ruby", "ruby", "ruby server.rb", "ruby"}, // an interpreter, not named by target
        {"", "thing", "thing x", "thing"},
    };
    for (const Case& c : cases) {
        ProcRecord r;
        r.path = c.path;
        r.name = c.name;
        EXPECT_EQ(BackgroundServices::stepName(r, c.command), c.expected)
            << c.command.value_or("<none>").toStdString();
    }
}
