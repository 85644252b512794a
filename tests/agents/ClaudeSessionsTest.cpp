/*
 * Tests ClaudeSessions against transcripts under .claude/projects in a temporary home. recent
 * gives the newest .jsonl transcript of each project written strictly after a moment, and cwd
 * reads the folder from the last "cwd" key in a file's tail. lastWrite looks only in the project
 * folder named by a path's slug, and store hands out these same readers. The Fixture writes a
 * transcript and sets its modification time a given number of seconds before `now`.
 */
#include "agents/ClaudeSessions.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>

using AgentCatalog::Session;

namespace {

// The folder bytes go in unescaped, so a case can place raw or invalid bytes inside the value.
QByteArray cwdLine(const QByteArray& folder) {
    return R"({"type":"user","cwd":")" + folder + "\"}\n";
}

struct Fixture {
    TempHome home;
    QDateTime now = QDateTime::currentDateTimeUtc();

    QString transcript(const QString& project, const QString& file, const QByteArray& content,
                       int secondsAgo) {
        const QString path = home.write(".claude/projects/" + project + "/" + file, content);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(at(secondsAgo), QFileDevice::FileModificationTime));
        return path;
    }
    QDateTime at(int secondsAgo) const { return now.addSecs(-secondsAgo); }
};

} // namespace

TEST(ClaudeSessions, NoProjectsFolder) {
    TempHome home;
    EXPECT_TRUE(ClaudeSessions::recent(QDateTime::fromSecsSinceEpoch(0)).empty());
    EXPECT_FALSE(ClaudeSessions::lastWrite("/Users/o/code/app"));
    EXPECT_FALSE(ClaudeSessions::lastWrite(""));
}

TEST(ClaudeSessions, NewestTranscriptOfEachProjectWins) {
    Fixture f;
    f.transcript("-Users-o-code-app", "old.jsonl", cwdLine("/Users/o/code/app"), 30);
    f.transcript("-Users-o-code-app", "new.jsonl", cwdLine("/Users/o/code/app/sub"), 10);
    f.transcript("-Users-o-code-app", "newer.json", cwdLine("/not/a/transcript"), 1);
    f.transcript("-Users-o-code-app", "newest.JSONL", cwdLine("/not/a/transcript"), 1);
    f.transcript("-Users-o-code-site", "a.jsonl", cwdLine("/Users/o/code/site"), 500);
    f.transcript("---", "a.jsonl", "no folder here\n", 20);
    f.transcript("-Users-o-code-idle", "a.jsonl", cwdLine("/Users/o/code/idle"), 120);

    // With a cutoff 120 s ago, the idle project, written at exactly 120 s, is left out, and site
    // at 500 s is too old. For app, the .json and upper-case .JSONL files are not transcripts, so
    // new.jsonl at 10 s wins. The "---" project gives a session with neither folder nor name.
    const std::vector<Session> got = ClaudeSessions::recent(f.at(120));
    const std::vector<Session> expected = {
        {std::nullopt, f.at(20), std::nullopt},
        {"/Users/o/code/app/sub", f.at(10), "app"},
    };
    EXPECT_EQ(got, expected); // the idle project was written exactly at `since`: not recent

    // Going back 1000 s takes in all four projects, one session each; at `now` nothing is strictly
    // later.
    EXPECT_EQ(ClaudeSessions::recent(f.at(1000)).size(), 4u);
    EXPECT_TRUE(ClaudeSessions::recent(f.now).empty());
}

TEST(ClaudeSessions, TailRead) {
    Fixture f;
    const QByteArray filler = R"({"type":"assistant","text":"lorem ipsum dolor sit amet"})"
                              "\n";
    QByteArray cutOff = cwdLine("/early");
    // Filler is added until the first cwd line lies wholly before the last tailBytes, so the tail
    // holds no key.
    while (cutOff.size() <= ClaudeSessions::tailBytes)
        cutOff += filler;
    const QByteArray twoInTail = cwdLine("/first") + filler + cwdLine("/second") + filler;
    // A key starting exactly where the tail starts is seen; one a byte earlier is not.
    QByteArray edge = cwdLine("/edge");
    const qsizetype key = edge.indexOf(R"("cwd":")");
    edge += QByteArray(ClaudeSessions::tailBytes + key - edge.size(), 'x');
    const QByteArray pastEdge = edge + 'x';
    // The invalid bytes around the line are passed over, é decodes, and the stray \xff inside the
    // value reads as U+FFFD.
    const QByteArray invalid = "\xff\xfe" + cwdLine("/Users/o/caf\xc3\xa9/\xff") + "\xc3";
    // An empty cwd value later in the tail does not replace the last non-empty one.
    const QByteArray emptyValue = cwdLine("/kept") + R"({"cwd":""})" + "\n";
    // A backslash escape is not decoded: the value ends at the next quote, giving /a/b followed by
    // a backslash.
    const QByteArray escaped = R"({"cwd":"/a/b\"c"})";

    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {cutOff, std::nullopt},
        {twoInTail, "/second"},
        {edge, "/edge"},
        {pastEdge, std::nullopt},
        {invalid, QString::fromUtf8("/Users/o/café/\uFFFD")},
        {emptyValue, "/kept"},
        {escaped, "/a/b\\"},
        {"", std::nullopt},
        {R"({"cwd": "/spaced"})", std::nullopt},
    };
    int n = 0;
    for (const auto& [content, expected] : cases) {
        const QString path = f.transcript("p" + QString::number(n++), "t.jsonl", content, 5);
        EXPECT_EQ(ClaudeSessions::cwd(path), expected) << n;
    }
    EXPECT_FALSE(ClaudeSessions::cwd(f.home.file("missing.jsonl")));
}

TEST(ClaudeSessions, LastWriteReadsTheSlugFolderOnly) {
    Fixture f;
    // The slug turns both "/" and "." into "-", so .claude/worktrees becomes "--claude-worktrees".
    // The contents are not read, which is why invalid and empty transcripts still give a write
    // time.
    f.transcript("-Users-o-code-app--claude-worktrees-x-1", "a.jsonl", "not json at all", 40);
    f.transcript("-Users-o-code-app--claude-worktrees-x-1", "b.jsonl", "", 15);
    f.transcript("-Users-o-code-app", "c.jsonl", "", 1);
    EXPECT_EQ(ClaudeSessions::lastWrite("/Users/o/code/app/.claude/worktrees/x-1"), f.at(15));
    // The parent project's newer file answers only for its own folder, not for the worktree inside
    // it.
    EXPECT_EQ(ClaudeSessions::lastWrite("/Users/o/code/app"), f.at(1));
    EXPECT_FALSE(ClaudeSessions::lastWrite("/Users/o/code/other"));
}

// The SessionStore from store() answers through the same readers over the same home.
TEST(ClaudeSessions, StoreIsTheReader) {
    Fixture f;
    f.transcript("-w", "a.jsonl", cwdLine("/w"), 3);
    const AgentCatalog::SessionStore store = ClaudeSessions::store();
    EXPECT_EQ(store.recent(f.at(60)).size(), 1u);
    EXPECT_EQ(store.lastWrite("/w"), f.at(3));
}
