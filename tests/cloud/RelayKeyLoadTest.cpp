// Loading or creating the account's relay key on a real store, with failures injected.
#include "cloud/CloudRig.h"
#include "cloud/RelayKey.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

using platform::CloudError;
using platform::CloudRecord;
using Op = platform::InjectingCloudContainer::Op;

// The outcome of one relay key call: either a key that was found or made, or an error; text gives
// the error's described form, or an empty string when there is none.
struct Loaded {
    std::optional<QString> key;
    std::optional<RelayKey::Error> error;
    QString text() const { return error ? RelayKey::describe(*error) : QString(); }
};

class RelayKeyLoad : public ::testing::Test {
protected:
    // Runs loadOrCreate on the rig's private database and waits for its callback; if none comes,
    // the failed wait is recorded and an empty result is returned.
    Loaded load() {
        std::optional<Loaded> out;
        RelayKey::loadOrCreate(
            &rig.cloud->privateDatabase(),
            [&](const std::optional<QString>& key, const std::optional<RelayKey::Error>& error) {
                out = Loaded{key, error};
            });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(Loaded{});
    }

    // Like load, but restore offers a known key to save when the database holds none.
    Loaded restore(const QString& key) {
        std::optional<Loaded> out;
        RelayKey::restore(
            &rig.cloud->privateDatabase(), key,
            [&](const std::optional<QString>& found, const std::optional<RelayKey::Error>& error) {
                out = Loaded{found, error};
            });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(Loaded{});
    }

    // A relay-key record typed MachineStatus, as the tests store it; nullopt leaves the json field
    // out.
    static CloudRecord keyRecord(const std::optional<QString>& json) {
        CloudRecord record("MachineStatus", "relay-key");
        if (json) record.set("json", *json);
        return record;
    }

    CloudRig rig;
};

// Forty-three characters, the length a created key has; the broken-record cases show that a
// 42-character key is unreadable.
const QString kOther = QString(43, u'o');

} // namespace

TEST_F(RelayKeyLoad, TheFirstLoadCreatesTheRecordAndLaterLoadsReadIt) {
    // One second back, so a ts written within the same second still counts as not earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Loaded first = load();
    ASSERT_TRUE(first.key) << first.text().toStdString();
    EXPECT_EQ(first.key->size(), 43);
    // A first load finds nothing and then saves: one fetch, then one modify.
    EXPECT_EQ(rig.cloud->calls(), (QStringList{"fetch relay-key", "modify relay-key"}));
    const auto record = rig.cloud->read("relay-key");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordType(), "MachineStatus");
    EXPECT_EQ(record->string("json"), RelayKey::encode(*first.key));
    ASSERT_TRUE(record->date("ts"));
    EXPECT_GE(*record->date("ts"), before);
    // The record holds only json and ts.
    EXPECT_EQ(record->fields().size(), 2u);

    rig.cloud->clearCalls();
    EXPECT_EQ(load().key, first.key);
    // A second load reads the saved key back with a single fetch and writes nothing.
    EXPECT_EQ(rig.cloud->calls(), QStringList{"fetch relay-key"});
}

TEST_F(RelayKeyLoad, ABrokenRecordIsUnreadableAndLeftAlone) {
    // Each case is a record that exists but cannot give a key.
    const std::vector<std::pair<const char*, CloudRecord>> cases = {
        {"not JSON", keyRecord(QStringLiteral("nonsense"))},
        {"no key member", keyRecord(QStringLiteral("{\"v\":1}"))},
        {"42 characters", keyRecord(RelayKey::encode(QString(42, u'k')))},
        {"no json field", keyRecord(std::nullopt)},
        {"json not a string",
         [] {
             CloudRecord r("MachineStatus", "relay-key");
             r.set("json", QStringList{RelayKey::encode(kOther)});
             return r;
         }()},
    };
    for (const auto& [label, record] : cases) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(rig.cloud->seed(record));
        const auto stored = rig.cloud->read("relay-key");
        rig.cloud->clearCalls();
        const Loaded loaded = load();
        EXPECT_FALSE(loaded.key);
        EXPECT_EQ(loaded.text(), "the iCloud record is unreadable");
        EXPECT_EQ(rig.cloud->calls(), QStringList{"fetch relay-key"});
        // The broken record is left exactly as it was seeded; no new key replaces it.
        EXPECT_EQ(rig.cloud->read("relay-key"), stored);
    }
}

TEST_F(RelayKeyLoad, TheFirstComputerToSaveGivesTheKey) {
    // Another computer saves its key between this one's fetch and save.
    rig.cloud->interpose(Op::modify, "relay-key", [&](auto proceed) {
        rig.cloud->seed(keyRecord(RelayKey::encode(kOther)));
        proceed();
    });
    const Loaded loaded = load();
    // This computer's save loses to the record already there, and that record's key is returned
    // instead of its own.
    EXPECT_EQ(loaded.key, kOther) << loaded.text().toStdString();
    EXPECT_EQ(rig.cloud->read("relay-key")->string("json"), RelayKey::encode(kOther));
}

TEST_F(RelayKeyLoad, SaveFailuresAndConflictsWithoutAKey) {
    struct Case {
        const char* label;
        std::function<void(platform::InjectingCloudContainer&)> inject;
        QString text;
    };
    // The first two cases leave the save without a usable record afterwards; the last two make it
    // fail, either for the single record with code 25 or for the whole operation with code 4.
    const std::vector<Case> cases = {
        {"the other computer's record is broken",
         [](auto& cloud) {
             cloud.interpose(Op::modify, "relay-key", [&cloud](auto proceed) {
                 cloud.seed(keyRecord(QStringLiteral("{}")));
                 proceed();
             });
         },
         "the iCloud record is unreadable"},
        {"no result for the record", [](auto& cloud) { cloud.dropRecordResult("relay-key", 1); },
         "the iCloud record is unreadable"},
        {"the record fails on its own", [](auto& cloud) { cloud.failRecord("relay-key", 25, 1); },
         "iCloud storage full"},
        {"the save fails as a whole",
         [](auto& cloud) { cloud.failOperation(Op::modify, 4, "relay-key", 1); }, "offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each case, so one case's interposition and faults cannot reach the next,
        // and each starts with no record.
        CloudRig fresh;
        c.inject(*fresh.cloud);
        std::optional<Loaded> out;
        RelayKey::loadOrCreate(&fresh.cloud->privateDatabase(),
                               [&](const auto& key, const auto& error) {
                                   out = Loaded{key, error};
                               });
        ASSERT_TRUE(waitUntil([&] { return out.has_value(); }));
        EXPECT_FALSE(out->key);
        EXPECT_EQ(out->text(), c.text);
    }
}

TEST_F(RelayKeyLoad, AFailedFetchCreatesNothingAndIsDescribed) {
    struct Case {
        std::optional<int> code;
        QString text;
    };
    // Codes 3 and 4 both read as offline, codes without their own text are named by number, and an
    // error of the other kind carries its own text.
    const std::vector<Case> cases = {
        {3, "offline"},
        {4, "offline"},
        {25, "iCloud storage full"},
        {9, "iCloud not signed in"},
        {7, "CloudKit error 7"},
        {14, "CloudKit error 14"},
        {std::nullopt, "the store cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        rig.cloud->clearFaults();
        rig.cloud->clearCalls();
        if (c.code)
            rig.cloud->failOperation(Op::fetch, *c.code, "relay-key");
        else
            rig.cloud->failOperation(Op::fetch, CloudError::other(c.text), "relay-key");
        // The fault is left in place after one use, yet only one fetch is made and nothing is
        // saved.
        const Loaded loaded = load();
        EXPECT_FALSE(loaded.key);
        EXPECT_EQ(loaded.text(), c.text);
        EXPECT_EQ(rig.cloud->calls(), QStringList{"fetch relay-key"});
    }
    // No failed fetch leads to a save, so the record never appears.
    EXPECT_FALSE(rig.cloud->read("relay-key"));
}

// A database that lost its record gets the key this computer uses, never a new one; one that
// holds a key already (another computer was first) gives that one, and nothing is written.
TEST_F(RelayKeyLoad, RestoringSavesTheKnownKeyUnlessTheDatabaseHoldsOne) {
    const QString mine = QString(43, u'm');
    // The first restore finds nothing and saves the known key, with one fetch followed by one
    // modify.
    EXPECT_EQ(restore(mine).key, mine);
    EXPECT_EQ(rig.cloud->calls(), (QStringList{"fetch relay-key", "modify relay-key"}));
    EXPECT_EQ(rig.cloud->read("relay-key")->string("json"), RelayKey::encode(mine));

    ASSERT_TRUE(rig.cloud->seed(keyRecord(RelayKey::encode(kOther))));
    rig.cloud->clearCalls();
    // With another key already stored, restore returns that key and makes only the fetch.
    EXPECT_EQ(restore(mine).key, kOther);
    EXPECT_EQ(rig.cloud->calls(), QStringList{"fetch relay-key"});
}
