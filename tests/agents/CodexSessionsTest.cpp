/*
 * Tests CodexSessions over .codex/sessions/yyyy/MM/dd day folders in a temporary home. recent
 * scans the last three days for .jsonl files written strictly after a moment, and lastWrite scans
 * the last seven for a folder's newest write. Each file's folder is read once from its head and
 * then kept in a CwdCache, which empties itself on a miss once it has grown past its limit.
 */
#include "agents/CodexSessions.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using AgentCatalog::Session;

namespace {

// One session_meta line whose payload cwd holds the folder bytes unescaped.
QByteArray meta(const QByteArray& folder) {
    return R"({"type":"session_meta","payload":{"cwd":")" + folder + "\"}}\n";
}

struct Fixture {
    TempHome home;
    QDateTime now = QDateTime::currentDateTimeUtc();

    // A session file in the day folder `daysAgo` days before today, written `secondsAgo`.
    QString session(int daysAgo, const QString& name, const QByteArray& content, int secondsAgo) {
        const QString day = QDate::currentDate().addDays(-daysAgo).toString("yyyy/MM/dd");
        const QString path = home.write(".codex/sessions/" + day + "/" + name, content);
        setTime(path, secondsAgo);
        return path;
    }
    void setTime(const QString& path, int secondsAgo) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(at(secondsAgo), QFileDevice::FileModificationTime));
    }
    QDateTime at(int secondsAgo) const { return now.addSecs(-secondsAgo); }
};

} // namespace

TEST(CodexSessions, NoSessionsFolder) {
    TempHome home;
    EXPECT_TRUE(CodexSessions::recent(QDateTime::fromSecsSinceEpoch(0)).empty());
    EXPECT_FALSE(CodexSessions::lastWrite("/w"));
}

TEST(CodexSessions, DayFoldersAreZeroPadded) {
    // MM and dd pad to two digits, matching the day folder names the reader builds.
    EXPECT_EQ(QDate(2025, 1, 9).toString("yyyy/MM/dd"), "2025/01/09");
    Fixture f;
    f.session(0, "today.jsonl", meta("/w/today"), 5);
    const std::vector<Session> got = CodexSessions::recent(f.at(60));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Session{"/w/today", f.at(5), std::nullopt}));
}

TEST(CodexSessions, RecentScansThreeDaysAndLastWriteSeven) {
    Fixture f;
    f.session(0, "a.jsonl", meta("/w/a"), 30);
    f.session(0, "notes.txt", meta("/w/a"), 1);
    f.session(2, "b.jsonl", meta("/w/b"), 10); // began two days ago, still being written
    f.session(3, "c.jsonl", meta("/w/c"), 2);  // fresh, but three days old by its folder
    f.session(6, "d.jsonl", meta("/w/a"), 20);
    f.session(7, "e.jsonl", meta("/w/a"), 3);

    // Day folders 0 to 2 are scanned. c is fresh but its folder is three days old, and notes.txt
    // is not a .jsonl file. d and e matter only to lastWrite.
    const std::vector<Session> got = CodexSessions::recent(f.at(60));
    const std::vector<Session> expected = {
        {"/w/a", f.at(30), std::nullopt},
        {"/w/b", f.at(10), std::nullopt},
    };
    EXPECT_EQ(got, expected);
    // b was written exactly 10 s ago and a 30 s ago, so a cutoff of 10 s keeps neither.
    EXPECT_TRUE(CodexSessions::recent(f.at(10)).empty()); // strictly later only

    // Day 6 falls inside the seven folders 0 to 6, so d's write at 20 s is found, and e's newer
    // write in day 7 is not.
    EXPECT_EQ(CodexSessions::lastWrite("/w/a"), f.at(20)); // day 6 counts, day 7 does not
    EXPECT_EQ(CodexSessions::lastWrite("/w/c"), f.at(2));
    // Folders are compared as written: a trailing slash names another folder.
    EXPECT_FALSE(CodexSessions::lastWrite("/w/a/"));
    EXPECT_FALSE(CodexSessions::lastWrite("/w/e"));
}

TEST(CodexSessions, EachFileIsReadOnceForItsFolder) {
    Fixture f;
    const QString late =
        f.session(0, "late.jsonl", QByteArray(CodexSessions::headBytes, ' ') + meta("/w/late"), 5);
    const QString known = f.session(0, "known.jsonl", meta("/w/first"), 5);
    // The invalid bytes are passed over, and the \xff inside the value reads as U+FFFD.
    const QString bad = f.session(0, "bad.jsonl", "\xff\xfe" + meta("/w/\xff"), 5);
    const auto folders = [&] {
        std::vector<std::optional<QString>> list;
        for (const Session& s : CodexSessions::recent(f.at(60)))
            list.push_back(s.folder);
        return list;
    };
    // Listing order is by name: bad, known, late.
    const std::vector<std::optional<QString>> first = {QString::fromUtf8("/w/\uFFFD"), "/w/first",
                                                       std::nullopt};
    EXPECT_EQ(folders(), first);

    // Rewritten files keep the folder that was read first, an absent one included.
    for (const auto& [path, content] :
         {std::pair{known, meta("/w/second")}, std::pair{late, meta("/w/now-early")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    f.setTime(known, 5);
    f.setTime(late, 5);
    EXPECT_EQ(folders(), first);
}

TEST(CodexSessions, CacheEmptiesOncePastItsLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](int i, const QByteArray& folder) {
        const QString path = dir.filePath(QString::number(i) + ".jsonl");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(meta(folder));
        return path;
    };
    // Each new path costs one read of its head, after which its answer is kept.
    CodexSessions::CwdCache cache;
    const QString first = write(0, "/w/0");
    EXPECT_EQ(cache.cwd(first), "/w/0");
    // A missing file is kept as an entry as well, so files 0 to limit-1 plus this path bring the
    // size to limit + 1.
    EXPECT_FALSE(cache.cwd(dir.filePath("missing.jsonl")));
    for (int i = 1; i < CodexSessions::CwdCache::limit; ++i)
        cache.cwd(write(i, "/w/n"));
    EXPECT_EQ(cache.size(), CodexSessions::CwdCache::limit + 1);

    write(0, "/w/changed");
    // The file has changed, but a cached path answers from the cache, and the oversize cache is
    // not cleared on a hit.
    EXPECT_EQ(cache.cwd(first), "/w/0"); // a hit does not empty the cache
    const QString next = write(CodexSessions::CwdCache::limit + 1, "/w/next");
    // A miss on a cache past its limit clears it before storing the new answer, leaving one entry.
    // Reading first again then finds its new folder.
    EXPECT_EQ(cache.cwd(next), "/w/next");
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.cwd(first), "/w/changed");
    EXPECT_EQ(cache.size(), 2);
}
