// Equality, hashing and the JSON form of the records inside the snapshot, and of the changed-
// file list that travels on its own.

#include "record/AppInfo.h"
#include "record/DevServerInfo.h"
#include "record/FileChangeInfo.h"
#include "record/RepoInfo.h"
#include "record/WorkloadInfo.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

// Optional fields keep absent apart from an empty list, zero or false, both in equality and in the
// hash. In JSON an absent gone is left out, while an explicit false is written.
TEST(WireRecords, AbsentDiffersFromEmptyZeroAndFalse) {
    AppInfo a{.title = "Safari", .cpu = 3, .gb = 1.2, .procs = 4, .lead = "Safari"};
    AppInfo b = a;
    b.parts = std::vector<AppPart>{};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    RepoInfo r{.name = "shop", .branch = "main", .ahead = 1, .behind = 0, .dirty = 2};
    RepoInfo fetched = r;
    fetched.fetchedMin = 0;
    EXPECT_NE(r, fetched);
    EXPECT_NE(qHash(r), qHash(fetched));

    WorkloadInfo w{.title = "x", .kind = "worktree", .lead = "node"};
    WorkloadInfo flagged = w;
    flagged.gone = false;
    EXPECT_NE(w, flagged);
    EXPECT_FALSE(w.toJson()->contains("gone"));
    EXPECT_EQ(flagged.toJson()->value("gone"), QJsonValue(false));
}

TEST(WireRecords, EqualRecordsHashAlike) {
    AppInfo a{.title = "node", .cpu = 0, .gb = 0.0, .procs = 1, .lead = "node"};
    AppInfo b = a;
    // -0.0 == 0.0 is true, yet the two have different bits. So the hash must follow value
    // equality, not the raw bytes.
    b.gb = -0.0; // equal by value, so it must hash alike
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    a.parts = std::vector<AppPart>{{"pages", 1, 0.5, 2}, {"app", 0, 0.1, 1}};
    b.parts = a.parts;
    // The seed 7 is passed through, and equal lists of parts still hash alike.
    EXPECT_EQ(qHash(a, 7), qHash(b, 7));
    std::swap((*b.parts)[0], (*b.parts)[1]); // order matters in lists
    EXPECT_NE(a, b);
}

// The compact output lists keys in sorted order because QJsonObject keeps them sorted. The absent
// add and del of the second file are left out, and reading the array back gives equal records.
TEST(WireRecords, ChangedFilesTravelAsOneArray) {
    const std::vector<FileChangeInfo> files{
        {.path = "src/cart.ts", .status = "modified", .add = 12, .del = 3},
        {.path = "notes.md", .status = "new"},
    };
    const auto json = FileChangeInfo::listToJson(files);
    ASSERT_TRUE(json);
    EXPECT_EQ(QJsonDocument(*json).toJson(QJsonDocument::Compact),
              R"([{"add":12,"del":3,"path":"src/cart.ts","status":"modified"},)"
              R"({"path":"notes.md","status":"new"}])");
    EXPECT_EQ(FileChangeInfo::listFromJson(*json), files);

    QString error;
    // A bad element's error names its index and field. A non-array input fails as a whole with a
    // fixed message.
    EXPECT_FALSE(FileChangeInfo::listFromJson(QJsonArray{QJsonObject{{"path", "a"}}}, &error));
    EXPECT_EQ(error, QStringLiteral("[0].status: missing"));
    EXPECT_FALSE(FileChangeInfo::listFromJson(QJsonObject{}, &error));
    EXPECT_EQ(error, QStringLiteral("expected a list"));
}

// DevServerInfo::strain applies the same thresholds to the rounded figures it carries. A paused
// flag of false does not silence it, and 0.4 to 1.4 counts as the full 1.0 GB of growth. Sentences
// are checked only where a case gives one.
TEST(WireRecords, DevServerStrainReadsTheRoundedWireFigures) {
    struct Case {
        double gb;
        std::optional<double> gbWas;
        std::optional<qint64> gbWasMin, busyMin;
        qint64 cpu;
        std::optional<bool> paused;
        std::optional<QString> value, sentence;
    };
    const Case cases[] = {
        {1.9, 1.2, 45, {}, 0, {}, {}, {}},
        {2.2,
         1.2,
         45,
         {},
         0,
         {},
         "2.2 GB",
         "From 1.2 GB to 2.2 GB in the last 45m. Restarting it gives the memory back."},
        {1.4, 0.4, 20, {}, 0, {}, "1.4 GB", {}}, // exactly 1.0 GB of growth
        {5.5, 4.0, 30, {}, 0, {}, {}, {}},       // 1.5 more, but not 1.5 times
        {2.2, 1.2, {}, {}, 0, {}, {}, {}},       // no age, no strain
        {2.2, 1.2, 45, 30, 150, true, {}, {}},   // paused says nothing
        {2.2, 1.2, 45, 30, 150, false, "2.2 GB", {}},
        {0.5,
         {},
         {},
         10,
         100,
         {},
         "100%",
         "It has kept a full core busy for 10m. Pausing or restarting it stops the heat."},
        {0.5, {}, {}, 9, 100, {}, {}, {}},
        {0.5, {}, {}, 10, 99, {}, {}, {}},
        {0.5,
         {},
         {},
         130,
         180,
         {},
         "180%",
         "It has kept a full core busy for 2h. Pausing or restarting it stops the heat."},
    };
    for (const Case& c : cases) {
        // Kind, ports and directory stay fixed; only the strain inputs vary.
        DevServerInfo s{.kind = "Vite", .ports = {5173}, .dir = "~/a", .gb = c.gb, .cpu = c.cpu};
        s.gbWas = c.gbWas;
        s.gbWasMin = c.gbWasMin;
        s.busyMin = c.busyMin;
        s.paused = c.paused;
        const auto strain = s.strain();
        EXPECT_EQ(strain.has_value(), c.value.has_value()) << c.gb << " " << c.cpu;
        // A mismatch in presence is already reported above, so there is nothing further to
        // compare.
        if (!strain || !c.value) continue;
        EXPECT_EQ(strain->value, *c.value);
        if (c.sentence) {
            EXPECT_EQ(strain->sentence, *c.sentence);
        }
    }
}
