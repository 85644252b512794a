/*
 * Tests AgentCatalog. It checks the order and names of the entries, which entries have a session
 * reader, the default command-line patterns, how an executable path or name maps to an agent, and
 * how a pattern is labelled. It also checks how lastSessionWrite takes the newest write across the
 * Claude and Codex stores inside a temporary home.
 */
#include "agents/AgentCatalog.h"
#include "agents/ClaudeSessions.h"
#include "agents/CodexSessions.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QFile>

using namespace AgentCatalog;

namespace {
// Opens the file, creating it if needed, and sets its modification time, so the session readers
// see a chosen write time. An ASSERT failure here returns only from this helper, not from the
// test.
void touch(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

TEST(AgentCatalog, SelfTestPassesAllCases) {
    TempHome home;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(selfTest());
    const std::string out = testing::internal::GetCapturedStdout();
    // The self-test prints one line per case, so eleven newlines means eleven cases ran, and no
    // line may say FAIL.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 11);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("PASS catalog: claude transcript slug\n"), std::string::npos);
}

TEST(AgentCatalog, Entries) {
    QStringList ids, names;
    for (const Entry& e : entries())
        ids << e.id, names << e.name;
    EXPECT_EQ(ids, QStringList({"claude", "codex", "aider", "ollama", "gemini", "opencode",
                                "cursor-agent", "goose"}));
    EXPECT_EQ(names, QStringList({"Claude", "Codex", "Aider", "ollama", "Gemini", "OpenCode",
                                  "Cursor Agent", "Goose"}));
    // Only the first two entries, claude and codex, carry a session reader; every later entry has
    // none.
    EXPECT_TRUE(entries()[0].sessions && entries()[1].sessions);
    for (size_t i = 2; i < entries().size(); ++i)
        EXPECT_FALSE(entries()[i].sessions);
    EXPECT_EQ(defaultPatterns(),
              QStringList({"bin/claude", ".claude/remote/ccd-cli", "claude/versions/",
                           "claude-code", "codex", "aider", "ollama run", "gemini-cli",
                           "bin/gemini", "opencode", "cursor-agent", "bin/goose"}));
}

TEST(AgentCatalog, ExecutablePaths) {
    struct Case {
        const char* path;
        const char* id; // nullptr: no agent
    };
    // A desktop application bundle and /opt/Claude are not agents. goosed counts as goose, but
    // mongoose does not, and a trailing slash still matches. A folder named codex-tools is enough
    // to name codex.
    const Case cases[] = {
        {"", nullptr},
        {"/usr/local/bin/claude", "claude"},
        {"/Users/o/.claude/remote/ccd-cli/node", "claude"},
        {"/Applications/Claude.app/Contents/MacOS/Claude", nullptr},
        {"/opt/Claude", nullptr},
        {"/Users/o/codex-tools/bin/rg", "codex"},
        {"/opt/homebrew/bin/ollama", nullptr},
        {"/Users/o/.local/bin/goosed", "goose"},
        {"/opt/x/bin/goose", "goose"},
        {"/x/node_modules/mongoose/bin/x", nullptr},
        {"/usr/lib/node_modules/@google/gemini-cli/dist/index.js", "gemini"},
        {"/usr/local/bin/claude/", "claude"},
    };
    for (const Case& c : cases) {
        const Entry* e = agentForExecutablePath(QString::fromUtf8(c.path));
        EXPECT_EQ(e ? e->id.toStdString() : std::string("<none>"), c.id ? c.id : "<none>")
            << c.path;
    }
}

// Executable names are matched without regard to case, and ollama is not named by its executable
// alone.
TEST(AgentCatalog, ExecutableNamesIgnoreCase) {
    ASSERT_TRUE(agentForExecutable("Claude"));
    EXPECT_EQ(agentForExecutable("Claude")->id, "claude");
    EXPECT_EQ(agentForExecutable("GOOSED")->id, "goose");
    EXPECT_EQ(agentForExecutable("cursor-agent")->name, "Cursor Agent");
    EXPECT_FALSE(agentForExecutable("ollama"));
    EXPECT_FALSE(agentForExecutable(""));
}

// A known agent's name found inside a pattern becomes the label ("my-codex-wrapper" gives
// "codex"). Otherwise the last path segment is used ("~/bin/my-bot" gives "my-bot"). Patterns such
// as "/" come back unchanged.
TEST(AgentCatalog, Labels) {
    const std::pair<const char*, const char*> cases[] = {
        {"claude-code", "claude"},
        {"ollama run", "ollama"},
        {"~/bin/my-bot", "my-bot"},
        {"python agent.py", "py"},
        {"", ""},
        {"/", "/"},
        {" . /", " . /"},
        {"my-codex-wrapper", "codex"},
        {"bin/goose", "goose"},
        {"Codex", "Codex"},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(label(pattern), expected) << pattern;
}

// True as soon as any listed id has a session reader; unknown ids and an empty list give false.
TEST(AgentCatalog, SessionStores) {
    EXPECT_TRUE(hasSessionStore({"aider", "codex"}));
    EXPECT_FALSE(hasSessionStore({"aider"}));
    EXPECT_FALSE(hasSessionStore({}));
    EXPECT_FALSE(hasSessionStore({"nope", "goose"}));
}

// The Claude transcript sits in the project folder named by the folder's slug, and the Codex file
// in today's day folder with a cwd naming the folder. The later of the two writes is returned, and
// another folder matches neither.
TEST(AgentCatalog, LastSessionWriteTakesTheLatestStore) {
    TempHome home;
    const QString folder = "/Users/o/code/app";
    EXPECT_FALSE(lastSessionWrite(folder));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString claude = home.write(".claude/projects/-Users-o-code-app/s.jsonl", "{}\n");
    touch(claude, now.addSecs(-300));
    EXPECT_EQ(lastSessionWrite(folder), now.addSecs(-300));

    // The day folder is built from today's local date as yyyy/MM/dd, so the file lands where a
    // scan of recent days looks.
    const QString day = QDate::currentDate().toString("yyyy/MM/dd");
    const QString codex =
        home.write(".codex/sessions/" + day + "/rollout.jsonl", R"({"cwd":"/Users/o/code/app"})");
    touch(codex, now.addSecs(-60));
    EXPECT_EQ(lastSessionWrite(folder), now.addSecs(-60));
    EXPECT_FALSE(lastSessionWrite("/Users/o/other"));
}
