#include "workspace/AgentStatusReader.h"

#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace {

std::optional<WorktreeProgress> parse(const QByteArray& json,
                                      std::optional<QDateTime> fileDate = std::nullopt) {
    return AgentStatusReader::parse(json, fileDate);
}

QByteArray entries(int count, int ticked) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i) out += ",";
        out += "{\"text\":\"s" + QByteArray::number(i + 1) +
               "\",\"done\":" + (i < ticked ? "true" : "false") + "}";
    }
    return out + "]";
}

const QDateTime fileDate = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);

} // namespace

TEST(AgentStatusReader, SelfTestPasses) {
    EXPECT_TRUE(AgentStatusReader::selfTest());
}

TEST(AgentStatusReader, ClipsByVisibleCharacters) {
    auto goal = [](const QString& text) {
        return parse(QJsonDocument(QJsonObject{{"goal", text}}).toJson())->goal.value();
    };
    EXPECT_EQ(goal(QString(140, 'g')), QString(140, 'g'));
    EXPECT_EQ(goal(QString(141, 'g')), QString(139, 'g') + QStringLiteral("…"));
    // One visible character of four code units (thumbs up with a skin tone) counts once.
    QString thumbs;
    for (int i = 0; i < 141; ++i)
        thumbs += QStringLiteral("👍🏽");
    QString clipped;
    for (int i = 0; i < 139; ++i)
        clipped += QStringLiteral("👍🏽");
    EXPECT_EQ(goal(thumbs), clipped + QStringLiteral("…"));

    const QString long105(105, 'n');
    auto p = parse(R"({"subtasks":[{"text":")" + long105.toUtf8() + R"("}]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->steps.at(0).text, long105);
    EXPECT_EQ(p->next, QString(99, 'n') + QStringLiteral("…"));

    auto t = parse(R"({"goal":"g","target":")" + QByteArray(161, 't') + R"("})");
    EXPECT_EQ(t->target, QString(159, 't') + QStringLiteral("…"));
}

TEST(AgentStatusReader, StepsCountsAndNext) {
    auto p = parse("{\"subtasks\":" + entries(20, 14) + "}");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->steps.size(), 14u);
    EXPECT_TRUE(std::all_of(p->steps.begin(), p->steps.end(), [](auto& s) { return s.done; }));
    EXPECT_EQ(p->done, 14);
    EXPECT_EQ(p->total, 20);
    EXPECT_EQ(p->next, QStringLiteral("s15"));
    EXPECT_FALSE(p->finished());

    // The first unticked entry has no wording: no next, and it gives up its step.
    auto q = parse(R"({"subtasks":[{"done":false},{"text":"two"}]})");
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->next);
    ASSERT_EQ(q->steps.size(), 1u);
    EXPECT_EQ(q->steps[0].text, "two");
    EXPECT_EQ(q->total, 2);

    // A non-string text falls back to the title; only JSON true ticks a step.
    auto r =
        parse(R"({"subtasks":[{"text":5,"title":"named","done":1},{"text":"b","done":"true"}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->steps[0], (WorktreeProgress::Step{"named", false}));
    EXPECT_EQ(r->done, 0);
    EXPECT_EQ(r->next, QStringLiteral("named"));

    // One entry that is not an object empties the whole list.
    auto s = parse(R"({"goal":"g","subtasks":[{"text":"a","done":true},"b"]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->total, 0);
    EXPECT_TRUE(s->steps.empty());
    EXPECT_FALSE(s->finished());
}

TEST(AgentStatusReader, WhatHoldsNoProgress) {
    for (const char* json : {R"({"subtasks":[]})", R"({"goal":1,"state":true,"pr":"x"})", "[1,2]",
                             "1", "\"goal\"", "", "null", R"({"subtasks":"a"})"})
        EXPECT_FALSE(parse(json)) << json;
    // An empty goal is a goal; the wrong type of one key leaves the others.
    auto p = parse(R"({"goal":"","state":3,"pr":["x"],"target":"t"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->goal, QString(""));
    EXPECT_FALSE(p->state);
    EXPECT_FALSE(p->pr);
    EXPECT_EQ(p->target, QStringLiteral("t"));
}

TEST(AgentStatusReader, UpdatedAt) {
    auto at = [](const char* text) {
        return parse(QByteArray(R"({"goal":"g","updatedAt":")") + text + R"("})", fileDate)
            ->updated;
    };
    const QDateTime base(QDate(2026, 9, 19), QTime(19, 15), Qt::UTC);
    EXPECT_EQ(at("2026-09-19T19:15:00Z"), base);
    EXPECT_EQ(at("2026-09-19T21:15:00+02:00"), base);
    EXPECT_EQ(at("2026-09-19T18:45:00-00:30"), base);
    EXPECT_EQ(at("2026-09-19T19:15:00.250Z"), base.addMSecs(250));
    for (const char* bad :
         {"yesterday", "2026-09-19", "2026-09-19 19:15:00Z", "2026-09-19T19:15:00",
          "2026-02-30T10:00:00Z", "2026-09-19T19:15:00+0200", "2026-09-19T25:00:00Z"})
        EXPECT_EQ(at(bad), fileDate) << bad;
    EXPECT_FALSE(parse(R"({"goal":"g"})")->updated); // no file date either
}

TEST(AgentStatusReader, ReadingTheFile) {
    GitSandbox sandbox;
    const QString root = sandbox.path();
    const QString file = root + "/.agent-status.json";
    EXPECT_TRUE(AgentStatusReader::state(root).isNone());

    GitSandbox::write(file, R"({"goal":"ship","state":"in_progress"})");
    auto s = AgentStatusReader::state(root);
    ASSERT_TRUE(s.progress());
    EXPECT_EQ(s.progress()->goal, QStringLiteral("ship"));
    EXPECT_EQ(s.progress()->updated, QFileInfo(file).lastModified().toUTC());

    GitSandbox::write(file, "{\"goal\":\"g\"" + QByteArray(1024 * 1024, ' ') + "}");
    EXPECT_TRUE(AgentStatusReader::state(root).isUnreadable()); // over 1 MiB

    QFile::remove(file);
    QDir().mkpath(file);
    EXPECT_TRUE(AgentStatusReader::state(root).isNone()); // a folder in its place
    QDir(file).removeRecursively();

    // A FIFO left by someone: present but no progress, and reading it must not block.
    ASSERT_EQ(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(AgentStatusReader::state(root).isUnreadable());
}
