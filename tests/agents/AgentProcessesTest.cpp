// Which processes are agents, from what the process table tells: executable, kernel name and
// command line, as the agents are really installed and launched.

#include "agents/AgentProcesses.h"
#include "platform/ProcessTable.h"
#include "support/CutLineTable.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* path;
    const char* shortName;
    const char* command;
    const char* agent; // null: no agent
};

QString idOf(const Case& c) {
    const AgentCatalog::Entry* e =
        AgentProcesses::agentOf(QString::fromUtf8(c.path), QString::fromUtf8(c.shortName),
                                QString::fromUtf8(c.command).split(u' ', Qt::SkipEmptyParts));
    return e ? e->id : QString();
}

} // namespace

TEST(AgentProcesses, HowAgentsAreInstalledAndLaunched) {
    const std::vector<Case> cases{
        // npm installs of Claude Code run under node; today's package starts a native binary.
        {"/usr/bin/node", "node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js",
         "claude"},
        {"/home/u/.npm-global/lib/node_modules/@anthropic-ai/claude-code/bin/claude.exe",
         "claude.exe", "claude -p hi", "claude"},
        {"/home/u/.local/share/claude/versions/2.0.1", "claude", "claude", "claude"},
        // Retitled by itself: node named "claude" on the command line and in the kernel.
        {"/usr/bin/node", "claude", "claude", "claude"},
        // A script named claude run by a shell, with or without the kernel's name.
        {"/usr/bin/dash", "claude", "/bin/sh /home/u/bin/claude", "claude"},
        {"/usr/bin/dash", "", "/bin/sh /home/u/bin/claude --resume", "claude"},
        // npx and bunx launches, before and after npm retitles itself.
        {"/usr/bin/node", "node", "/usr/bin/node /usr/bin/npx -y @anthropic-ai/claude-code",
         "claude"},
        {"/usr/bin/node", "node",
         "node /usr/lib/node_modules/npm/bin/npx-cli.js @anthropic-ai/claude-code", "claude"},
        {"/usr/bin/node", "npm exec @anthr", "npm exec @anthropic-ai/claude-code", "claude"},
        {"/usr/bin/node", "node", "npx --package @openai/codex codex", "codex"},
        {"/home/u/.bun/bin/bun", "bun", "bunx @anthropic-ai/claude-code", "claude"},
        {"/home/u/.bun/bin/bun", "bun", "bun x @openai/codex", "codex"},
        {"/usr/bin/env", "env", "/usr/bin/env FOO=1 node /x/claude-code/cli.js", "claude"},
        {"/usr/bin/node", "node", "node --require /x/trace.js /x/claude-code/cli.js", "claude"},
        // Codex under node, and its native binary.
        {"/usr/bin/node", "node", "node /usr/lib/node_modules/@openai/codex/bin/codex.js", "codex"},
        {"/usr/lib/node_modules/@openai/codex/vendor/x86_64/codex/codex", "codex", "codex",
         "codex"},
        // Other runners and the two-word pattern.
        {"/usr/bin/python3.11", "python3", "python3 -m aider --model x", "aider"},
        {"/usr/local/bin/ollama", "ollama", "ollama run llama3", "ollama"},
        // Not agents.
        {"/usr/local/bin/ollama", "ollama", "ollama serve", nullptr},
        {"/usr/bin/node", "node", "node server.js", nullptr},
        {"/usr/bin/node", "node", "node -r /x/claude-code/hook.js server.js", nullptr},
        {"/usr/bin/node", "node", "node -e require('claude-code')", nullptr},
        {"/usr/bin/dash", "sh", "sh -c claude -p hi", nullptr},
        {"/usr/bin/vim", "vim", "vim notes.md", nullptr},
        {"/x/node_modules/mongoose/bin/x", "x", "x", nullptr},
        {"/opt/Claude/Claude", "Claude", "/opt/Claude/Claude --type=renderer", nullptr},
        {"", "", "", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idOf(c), QString::fromUtf8(c.agent ? c.agent : "")) << c.command;
}

// The arguments as the process has them: a folder whose name holds a space does not cut a
// script's path in two, and a title written over the arguments still reads as words.
TEST(AgentProcesses, ArgumentsHoldingSpaces) {
    struct Row {
        QStringList arguments;
        const char* agent; // null: no agent
    };
    const std::vector<Row> rows{
        {{"node", "/home/a/My Tools/node_modules/@anthropic-ai/claude-code/cli.js"}, "claude"},
        {{"/bin/sh", "/home/a/My Tools/claude", "--resume"}, "claude"},
        {{"node", "--require", "/x/a b/trace.js", "/home/a/My Tools/@openai/codex/bin/codex.js"},
         "codex"},
        {{"claude --resume"}, "claude"},
        {{"/home/a/My Tools/bin/claude"}, "claude"},
        {{"node", "/home/a/claude code/server.js"}, nullptr},
        {{"node", "server.js claude"}, nullptr},
        {{"node", "", "server.js"}, nullptr},
    };
    for (const Row& r : rows) {
        const AgentCatalog::Entry* e = AgentProcesses::agentOf("/usr/bin/node", "", r.arguments);
        EXPECT_EQ(e ? e->id : QString(), QString::fromUtf8(r.agent ? r.agent : ""))
            << r.arguments.join(u'|').toStdString();
    }
}

TEST(AgentProcesses, FoldersOfOneAgentFromAPass) {
    auto reading = [](int32_t pid, const char* path, const char* command,
                      std::optional<QString> cwd) {
        platform::ProcessReading r;
        r.pid = pid;
        r.path = QString::fromUtf8(path);
        r.shortName = QString::fromUtf8(path).section(u'/', -1);
        r.command = QString::fromUtf8(command);
        r.cwd = std::move(cwd);
        return r;
    };
    platform::ProcessPass pass;
    pass.processes = {
        reading(10, "/usr/bin/node", "node /x/claude-code/cli.js", "/h/shop"),
        reading(11, "/usr/bin/node", "node /x/claude-code/cli.js", "/h/shop"),
        reading(12, "/h/.local/bin/claude", "claude", "/h/api"),
        reading(13, "/h/.local/bin/claude", "claude", std::nullopt), // unreadable folder
        reading(14, "/usr/bin/node", "node /x/@openai/codex/bin/codex.js", "/h/web"),
        reading(15, "/usr/bin/node", "node server.js", "/h/site"),
        reading(16, "/h/.local/bin/claude", "claude", "/h/own"), // the program itself
    };
    EXPECT_EQ(AgentProcesses::folders(pass, "claude", 16),
              (std::vector<QString>{"/h/shop", "/h/api"}));
    EXPECT_EQ(AgentProcesses::folders(pass, "codex", 16), std::vector<QString>{"/h/web"});
    EXPECT_TRUE(AgentProcesses::folders(pass, "aider", 16).empty());
}

TEST(AgentProcesses, AnswersAreKeptByStampAndWithinTheirBytesWhateverTheCommandLines) {
    // A process the table knows unchanged is not worked out again: its stamp answers for it.
    platform::ProcessReading r;
    r.pid = 40;
    r.path = QStringLiteral("/usr/bin/node");
    r.arguments = QStringList{"node", "/x/claude-code/cli.js"};
    r.programStamp = (uint64_t(1) << 62) + 1; // far above the real table's
    ASSERT_TRUE(AgentProcesses::agentOf(r));
    r.arguments = QStringList{"node", "server.js"};
    ASSERT_TRUE(AgentProcesses::agentOf(r));  // the same stamp: the same program
    r.programStamp = (uint64_t(1) << 62) + 2; // an exec: read again
    EXPECT_FALSE(AgentProcesses::agentOf(r));

    // Thousands of processes, each with a long argument no other has: what is kept stays
    // within its bound, and answers stay right after it starts again.
    const QString filler(1024, u'x');
    for (int i = 0; i < 30'000; ++i) {
        platform::ProcessReading p;
        p.pid = 100'000 + i;
        p.path = QStringLiteral("/usr/bin/python3");
        p.arguments = QStringList{"python3", QString::number(i) + filler};
        p.programStamp = (uint64_t(1) << 62) + 1000 + uint64_t(i);
        EXPECT_FALSE(AgentProcesses::agentOf(p));
        ASSERT_LE(AgentProcesses::keptBytes(), AgentProcesses::memoBytes);
    }
    EXPECT_EQ(idOf({"/usr/bin/python3", "python3", "python3 -m aider --yes", "aider"}), "aider");
}

TEST(AgentProcesses, AnAgentsScriptPastTheCutOfALongCommandLine) {
    CutLineTable lines;
    lines.put(50, "/usr/bin/node", QStringLiteral("node --require=/opt/a.js \u2026"),
              "node --require=/opt/a.js --require=/opt/b.js "
              "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js");
    const auto pass = lines.pass();
    ASSERT_TRUE(pass && pass->find(50));
    const platform::ProcessReading& r = *pass->find(50);
    // The UI thread's way reads nothing: the start names no agent, and that is not kept.
    EXPECT_FALSE(AgentProcesses::knownAgentOf(r));
    EXPECT_EQ(lines.table.wholeReads(), 0);
    ASSERT_TRUE(AgentProcesses::agentOf(r));
    EXPECT_EQ(AgentProcesses::agentOf(r)->id, "claude");
    ASSERT_TRUE(AgentProcesses::knownAgentOf(r));
    EXPECT_EQ(AgentProcesses::knownAgentOf(r)->id, "claude");
    EXPECT_EQ(lines.table.wholeReads(), 1);

    // A program that runs no script: its answer is in the start, and nothing more is read.
    lines.put(51, "/bin/sleep", QStringLiteral("sleep 20 \u2026"),
              "sleep 20 /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js");
    const auto next = lines.pass();
    ASSERT_TRUE(next && next->find(51));
    EXPECT_FALSE(AgentProcesses::knownAgentOf(*next->find(51)));
    EXPECT_FALSE(AgentProcesses::agentOf(*next->find(51)));
    EXPECT_EQ(lines.table.wholeReads(), 1);
}
