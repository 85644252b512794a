// The usage history: naming workloads, the recent busiest samples, hourly buckets with their
// hour boundary and day-long pruning, saving at most every five minutes and loading again.

#include "machine/UsageHistory.h"

#include "machine/AppIcons.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeDesktopApps.h"
#include "platform/fake/FakeProcessTable.h"
#include "record/Rounding.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kKey = QStringLiteral("usageHours.v1");

Workload app(const QString& title, double cpu, double watts = 0) {
    Workload w;
    w.kind = Workload::Kind::app;
    w.title = title;
    w.lead = title;
    w.cpu = cpu;
    w.watts = watts;
    return w;
}

Workload worktree(const QString& title, const QString& lead, std::optional<QString> root = {}) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.lead = lead;
    w.root = std::move(root);
    return w;
}

QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

class UsageHistoryTest : public ::testing::Test {
protected:
    UsageHistoryTest() {
        platform::Defaults::standard().remove(kKey);
        UsageHistory::forgetBranches();
        AppIcons::forgetAll();
    }
    ~UsageHistoryTest() override {
        platform::Defaults::standard().remove(kKey);
        AppIcons::forgetAll();
    }
    static std::optional<QByteArray> saved() { return platform::Defaults::standard().data(kKey); }
};

} // namespace

TEST_F(UsageHistoryTest, NamesWorkloads) {
    GitSandbox git;
    ASSERT_TRUE(git.isValid());
    const QString repo = git.init("proj");
    GitSandbox::write(repo + "/README", "hello");
    GitSandbox::commitAll(repo, "first");
    const QString linked = git.at("fix-login-a1b2c3d");
    GitSandbox::git(repo, {"worktree", "add", "-b", "fix/login", linked});

    Workload split = app("Editor", 5);
    split.folder = QStringLiteral("/home/x/code/site");
    EXPECT_EQ(UsageHistory::name(split), QStringLiteral("Editor · site"));
    EXPECT_EQ(UsageHistory::name(app("Editor", 5)), QStringLiteral("Editor"));

    // A version mark at the end of the lead is left out before the tool is looked up.
    EXPECT_EQ(UsageHistory::name(worktree("fix-login-a1b2c3d", "claude (v1.0.3)", linked)),
              QStringLiteral("Claude · fix/login"));
    // A main checkout has a .git folder: no branch, so the worktree's own name.
    EXPECT_EQ(UsageHistory::name(worktree("proj", "mytool (beta)", repo)),
              QStringLiteral("mytool · proj"));
    EXPECT_EQ(UsageHistory::name(worktree("agent-3f9a2c1", "node")),
              QStringLiteral("Node · agent worktree"));
    EXPECT_EQ(UsageHistory::name(worktree("fix-1234567", "node")), QStringLiteral("Node · fix"));

    // The branch is learnt once per root.
    GitSandbox::git(linked, {"checkout", "-q", "-b", "other"});
    EXPECT_EQ(UsageHistory::name(worktree("fix-login-a1b2c3d", "claude", linked)),
              QStringLiteral("Claude · fix/login"));
    UsageHistory::forgetBranches();
    EXPECT_EQ(UsageHistory::name(worktree("fix-login-a1b2c3d", "claude", linked)),
              QStringLiteral("Claude · other"));
}

TEST_F(UsageHistoryTest, KeepsTheFiveBusiestOfEachSample) {
    UsageHistory history(at("2024-05-01T10:00:00Z"));
    std::vector<Workload> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(app(QString("a%1").arg(i), i));
    // High power but under 1 % CPU: not among the busiest, but booked all the same.
    seven.push_back(app("hot", 0.9, 20));
    history.record(seven, 15, false, at("2024-05-01T10:00:00Z"));
    history.record({app("idle", 0.99)}, 15, false, at("2024-05-01T10:00:15Z"));

    ASSERT_EQ(history.recent().size(), 2u);
    std::vector<QString> names;
    for (const auto& e : history.recent()[0])
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<QString>{"a7", "a6", "a5", "a4", "a3"}));
    EXPECT_TRUE(history.recent()[1].empty());
    EXPECT_DOUBLE_EQ(history.hours().back().joules.at("hot"), 300);

    for (int i = 0; i < 130; ++i)
        history.record({app("x", 2)}, 15, false, at("2024-05-01T10:01:00Z").addSecs(i * 15));
    EXPECT_EQ(history.recent().size(), 120u);
}

TEST_F(UsageHistoryTest, BooksEnergyAndCPUTimeIntoHourlyBuckets) {
    UsageHistory history(at("2024-05-01T10:00:00Z"));
    const std::vector<Workload> sample{app("Editor", 50, 4), app("quiet", 0.5, 0),
                                       app("off", 0, 0)};
    history.record(sample, 15, false, at("2024-05-01T10:59:59Z"));
    history.record(sample, 15, true, at("2024-05-01T11:00:00Z"));

    ASSERT_EQ(history.hours().size(), 2u);
    const UsageHistory::Hour& ten = history.hours()[0];
    const UsageHistory::Hour& eleven = history.hours()[1];
    EXPECT_EQ(ten.start, at("2024-05-01T10:00:00Z").toSecsSinceEpoch());
    EXPECT_EQ(eleven.start, at("2024-05-01T11:00:00Z").toSecsSinceEpoch());
    EXPECT_DOUBLE_EQ(ten.joules.at("Editor"), 60);
    EXPECT_DOUBLE_EQ(ten.cpuSeconds.at("Editor"), 7.5);
    EXPECT_TRUE(ten.batteryJoules.empty());
    EXPECT_DOUBLE_EQ(eleven.batteryJoules.at("Editor"), 60);
    // No power but some CPU: entered with 0 joules; neither: not entered at all.
    EXPECT_DOUBLE_EQ(ten.joules.at("quiet"), 0);
    EXPECT_DOUBLE_EQ(ten.cpuSeconds.at("quiet"), 0.075);
    EXPECT_FALSE(ten.joules.count("off"));
    EXPECT_FALSE(ten.cpuSeconds.count("off"));

    // Two workloads of one name add into the same entries.
    history.record({app("Editor", 10, 1), app("Editor", 10, 1)}, 10, false,
                   at("2024-05-01T11:30:00Z"));
    EXPECT_DOUBLE_EQ(history.hours()[1].joules.at("Editor"), 80);

    // A day after the first bucket began, it is gone at the next sample.
    history.record(sample, 15, false, at("2024-05-02T10:00:00Z"));
    ASSERT_EQ(history.hours().size(), 2u);
    EXPECT_EQ(history.hours()[0].start, eleven.start);

    // A reading that is not a number is not booked.
    Workload broken = app("broken", 5, std::nan(""));
    history.record({broken}, 15, false, at("2024-05-02T10:00:15Z"));
    EXPECT_FALSE(history.hours().back().joules.count("broken"));
    EXPECT_TRUE(history.recent().back().empty());
}

TEST_F(UsageHistoryTest, RemembersTheIconOfAnAppWorkload) {
    platform::FakeProcessTable table;
    platform::FakeDesktopApps apps;
    platform::ProcessTable::install(&table);
    platform::DesktopApps::install(&apps);
    apps.putApp("/usr/bin/term", {"org.example.Term", "Term", true});
    platform::FakeProcessTable::Process p;
    p.identity.ppid = 1;
    p.path = QStringLiteral("/usr/bin/term");
    table.put(100, p);

    UsageHistory history(at("2024-05-01T10:00:00Z"));
    Workload term = app("Term", 5, 1);
    term.pids = {100};
    Workload tree = worktree("fix-1234567", "node");
    tree.cpu = 5;
    tree.pids = {100};
    history.record({term, tree}, 15, false, at("2024-05-01T10:00:00Z"));
    EXPECT_EQ(history.icons(), (std::map<QString, QString>{{"Term", "org.example.Term"}}));

    platform::ProcessTable::install(nullptr);
    platform::DesktopApps::install(nullptr);
}

TEST_F(UsageHistoryTest, SavesAtMostEveryFiveMinutesAndLoadsAgain) {
    const QDateTime start = at("2024-05-01T10:00:00Z");
    UsageHistory history(start);
    history.record({app("Editor", 50, 4)}, 15, true, start);
    const std::optional<QByteArray> first = saved();
    ASSERT_TRUE(first); // the first sample saves at once
    history.record({app("Editor", 50, 4)}, 15, true, start.addSecs(300));
    EXPECT_EQ(saved(), first);
    history.record({app("Editor", 50, 4)}, 15, true, start.addSecs(301));
    EXPECT_NE(saved(), first);

    // The saved form: start in seconds since 2001, the three maps.
    const QJsonArray array = QJsonDocument::fromJson(*saved()).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array[0].toObject().value("start").toDouble(), 736250400.0);
    EXPECT_DOUBLE_EQ(array[0].toObject().value("joules").toObject().value("Editor").toDouble(),
                     180);

    UsageHistory reloaded(start.addSecs(400));
    EXPECT_EQ(reloaded.hours(), history.hours());
    EXPECT_TRUE(reloaded.recent().empty());
    // A day later the saved hour is too old to load.
    EXPECT_TRUE(UsageHistory(start.addSecs(86400)).hours().empty());
    // A restart saves with its first sample, however recent the last save was.
    reloaded.record({app("Mail", 5, 1)}, 15, false, start.addSecs(400));
    EXPECT_TRUE(QJsonDocument::fromJson(*saved()).toJson().contains("Mail"));
}

TEST_F(UsageHistoryTest, ASavedValueThatDoesNotDecodeLoadsNothing) {
    const QDateTime now = at("2024-05-01T10:30:00Z");
    const QByteArray good =
        R"([{"start":736250400,"joules":{"a":1},"batteryJoules":{},"cpuSeconds":{"a":2},"extra":1}])";
    const QByteArray cases[] = {
        R"([{"start":736250400,"joules":{"a":1},"cpuSeconds":{"a":2}}])", // no batteryJoules
        R"([{"start":"736250400","joules":{},"batteryJoules":{},"cpuSeconds":{}}])",
        R"([{"start":736250400,"joules":{"a":"1"},"batteryJoules":{},"cpuSeconds":{}}])",
        R"({"start":736250400})",
        "not json",
    };
    auto& defaults = platform::Defaults::standard();
    defaults.set(kKey, good);
    ASSERT_EQ(UsageHistory(now).hours().size(), 1u);
    for (const QByteArray& bad : cases) {
        defaults.set(kKey, bad);
        EXPECT_TRUE(UsageHistory(now).hours().empty()) << bad.constData();
    }
    // The right text under the wrong type is not a saved history either.
    defaults.set(kKey, QString::fromUtf8(good));
    EXPECT_TRUE(UsageHistory(now).hours().empty());
}

TEST_F(UsageHistoryTest, RecentPayloadRoundsPerEntry) {
    UsageHistory history(at("2024-05-01T10:00:00Z"));
    history.record({app("Editor", 42.5, 3.25), app("idle", 0.2, 9)}, 15, false,
                   at("2024-05-01T10:00:00Z"));
    history.record({app("idle", 0.2)}, 15, false, at("2024-05-01T10:00:15Z"));
    const std::vector<TopSample> recent = history.recentPayload();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].n, std::vector<QString>{"Editor"});
    EXPECT_EQ(recent[0].c, std::vector<qint64>{43});
    EXPECT_EQ(recent[0].w, std::vector<double>{3.3});
    // An empty sample still says so, with an empty power list.
    EXPECT_TRUE(recent[1].n.empty());
    EXPECT_TRUE(recent[1].c.empty());
    EXPECT_EQ(recent[1].w, std::vector<double>{});
}

TEST_F(UsageHistoryTest, DayPayload) {
    const QDateTime start = at("2024-05-01T10:20:00Z");
    UsageHistory empty(start);
    const UsageDay none = empty.dayPayload(start);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.hours, 1);
    EXPECT_EQ(none.totalWh, 0);
    EXPECT_EQ(none.batteryWh, 0);

    // Energy in joules and CPU time in seconds chosen for the rounding edges: elapsed 1 s,
    // so watts are joules and cpu percent is a hundredth of the CPU seconds.
    UsageHistory history(start);
    struct Named {
        const char* name;
        double joules, cpuSeconds;
    };
    const Named named[] = {{"hour", 3600, 90}, {"eighteen", 18, 30}, {"seventeen", 17, 29}};
    for (const Named& n : named)
        history.record({app(n.name, n.cpuSeconds * 100, n.joules)}, 1, n.joules == 18, start);
    for (int i = 0; i < 11; ++i)
        history.record({app(QString("small%1").arg(i), 0, 1)}, 1, false, start);
    const UsageDay day = history.dayPayload(at("2024-05-01T12:00:01Z"));

    ASSERT_EQ(day.items.size(), 12u);
    EXPECT_EQ(day.items[0].n, QStringLiteral("hour"));
    EXPECT_EQ(day.items[0].wh, 1.0);
    EXPECT_EQ(day.items[0].cpuMin, 2);
    EXPECT_EQ(day.items[0].bwh, 0.0);
    EXPECT_EQ(day.items[1].n, QStringLiteral("eighteen"));
    EXPECT_EQ(day.items[1].wh, 0.01); // a half rounds away from zero
    EXPECT_EQ(day.items[1].bwh, 0.01);
    EXPECT_EQ(day.items[1].cpuMin, 1);
    EXPECT_EQ(day.items[2].n, QStringLiteral("seventeen"));
    EXPECT_EQ(day.items[2].wh, 0.0);
    EXPECT_EQ(day.items[2].cpuMin, 0);
    // Fourteen names: two of the small ones are not listed, but every joule is counted.
    EXPECT_EQ(day.totalWh, Rounding::hundredth((3600 + 18 + 17 + 11) / 3600.0));
    EXPECT_EQ(day.batteryWh, 0.01);
    // From 10:00 to 12:00:01 is a little over two hours: three.
    EXPECT_EQ(day.hours, 3);
}
