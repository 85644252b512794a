// Preferences migration: the one-time copy from the former identifier's defaults domain.

#include "app/PreferencesMigration.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

// TempHome gives each test a private home, so the old domain's file is written there.
// MemoryDefaults is the store the migration copies into.
class PreferencesMigrationTest : public ::testing::Test {
protected:
    // Clears the bundle overrides so that one test's identifier never carries into the next test.
    ~PreferencesMigrationTest() override { Bundle::setOverridesForTesting(std::nullopt); }

    // The former app's domain, as a file of the defaults store in the test's home.
    void writeOldDomain(const QVariantMap& values) {
        // replaceAll leaves the old domain's file holding exactly the given values.
        platform::JsonFileDefaults(platform::JsonFileDefaults::pathForDomain("dev.pexil.mundle"))
            .replaceAll(values);
    }

    TempHome home;
    platform::MemoryDefaults defaults;
};

} // namespace

// Nine old keys are offered and guardrailThreshold is already set in the current store, so migrate
// reports 9 − 1 = 8 copied keys.
TEST_F(PreferencesMigrationTest, CopiesMissingKeysOnceWithTheirTypes) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    defaults.set("guardrailThreshold", 30);
    const QVariantMap old{
        {"guardrailThreshold", 10},
        {"keepScreenOn", true},
        {"interval", 15},
        {"ratio", 0.25},
        {"name", QStringLiteral("studio")},
        {"list", QVariantList{1, "two"}},
        {"map", QVariantMap{{"a", false}}},
        {"seen", when},
        {"blob", QByteArray("\x00\x01", 2)},
    };
    EXPECT_EQ(PreferencesMigration::migrate(defaults, old), 8);
    EXPECT_EQ(defaults.intValue("guardrailThreshold"), 30); // the current app's value stays
    EXPECT_EQ(defaults.boolValue("keepScreenOn"), true);
    EXPECT_EQ(defaults.intValue("interval"), 15);
    EXPECT_FALSE(defaults.boolValue("interval")); // an integer stays an integer
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.25);
    EXPECT_EQ(defaults.list("list"), (QVariantList{1, "two"}));
    EXPECT_EQ(defaults.map("map"), (QVariantMap{{"a", false}}));
    EXPECT_EQ(defaults.date("seen"), when);
    EXPECT_EQ(defaults.data("blob"), QByteArray("\x00\x01", 2));
    // Besides the copied keys, migrate stores this marker as true.
    EXPECT_EQ(defaults.boolValue("migratedFromPexilMundle"), true);

    // With the marker already present, a second migrate copies nothing and returns 0, even for a
    // key the store does not yet have.
    EXPECT_EQ(PreferencesMigration::migrate(defaults, QVariantMap{{"late", 1}}), 0);
    EXPECT_FALSE(defaults.object("late"));
}

TEST_F(PreferencesMigrationTest, FirstLaunchWithoutAnOldDomainEndsTheMigration) {
    // The fresh home holds no old domain file, so runIfNeeded writes only the marker and the store
    // ends up with exactly one entry.
    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleIdentifier", "app.tolvenor.mac"}});
    PreferencesMigration::runIfNeeded(defaults);
    EXPECT_EQ(defaults.boolValue("migratedFromPexilMundle"), true);
    EXPECT_EQ(defaults.dictionary().size(), 1);

    // An old domain that turns up later is ignored.
    writeOldDomain({{"token", "zuv"}});
    PreferencesMigration::runIfNeeded(defaults);
    EXPECT_FALSE(defaults.object("token"));
}

// With a missing identifier, a non-text identifier or exactly the old identifier, nothing is
// copied and no marker is written. The comparison is case-sensitive, so "Dev.Pexil.Mundle" counts
// as another identifier and copies.
TEST_F(PreferencesMigrationTest, RunsOnlyUnderAnotherBundleIdentifier) {
    writeOldDomain({{"token", "zuv"}, {"keepScreenOn", true}});
    struct Case {
        const char* name;
        std::optional<QVariant> identifier;
        bool copies;
    } cases[] = {
        {"no identifier", std::nullopt, false},
        {"identifier not text", QVariant(5), false},
        {"the old identifier itself", QVariant("dev.pexil.mundle"), false},
        {"the old identifier in other case", QVariant("Dev.Pexil.Mundle"), true},
        {"the app's identifier", QVariant("app.tolvenor.mac"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new store, so a marker left by an earlier case cannot block this case's
        // copy.
        platform::MemoryDefaults fresh;
        Bundle::setOverridesForTesting(
            c.identifier ? QVariantMap{{"CFBundleIdentifier", *c.identifier}} : QVariantMap{});
        PreferencesMigration::runIfNeeded(fresh);
        EXPECT_EQ(fresh.stringValue("token").has_value(), c.copies);
        EXPECT_EQ(fresh.boolValue("keepScreenOn").has_value(), c.copies);
        EXPECT_EQ(fresh.object("migratedFromPexilMundle").has_value(), c.copies);
    }
}

TEST_F(PreferencesMigrationTest, SelfTestPassesAndLeavesNoScratchDomain) {
    testing::internal::CaptureStdout();
    const bool passed = PreferencesMigration::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << out;
    // The self test should print exactly six lines with this PASS prefix.
    EXPECT_EQ(QString::fromStdString(out).count(QStringLiteral("PASS prefs migration: ")), 6);
    // Its scratch domain lives in a private temporary folder, never in the person's settings
    // folder, which it does not even make.
    EXPECT_FALSE(QFileInfo::exists(home.file(".config/Tolvenor")));
}
