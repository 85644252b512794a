/*
 * Checks how a machine's identity is chosen and kept. A non-empty stored string is used as it is;
 * anything else is replaced by a new eight-hex-digit id, which is written back to the settings.
 * The first test uses in-memory settings. The last two use JSON-file settings in a temporary home:
 * in one, saving always fails; in the other, a wrongly typed stored value must be copied aside
 * before it is overwritten. One test uses the process-wide id, which stays fixed after its first
 * call even when the standard settings change later.
 */
#include "cloud/CloudSync.h"

#include "platform/Defaults.h"
#include "platform/MachineIdentity.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Anchored at both ends, so a fresh id must be exactly eight lowercase hexadecimal digits and
// nothing longer.
const QRegularExpression kEightHex(QStringLiteral("^[0-9a-f]{8}$"));
}

TEST(CloudSync, MachineIDKeepsAStoredStringAndMakesOneOtherwise) {
    struct Case {
        const char* label;
        std::optional<QVariant> stored;
        std::optional<QString> expected; // none: a new id is made and stored
    };
    // Only a non-empty string counts as stored: the number 5 and the empty string are handled like
    // nothing stored, so a new id replaces them.
    const std::vector<Case> cases = {
        {"short stored id", QVariant(QStringLiteral("abc")), QStringLiteral("abc")},
        {"long stored id", QVariant(QStringLiteral("Mac-Of-Someone-01")),
         QStringLiteral("Mac-Of-Someone-01")},
        {"nothing stored", std::nullopt, std::nullopt},
        {"a number stored", QVariant(5), std::nullopt},
        {"an empty string stored", QVariant(QString()), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets new in-memory settings, so one case's stored id cannot leak into the
        // next.
        platform::MemoryDefaults defaults;
        if (c.stored) defaults.set("machineID", *c.stored);
        const QString id = MachineIdentity::machineID(defaults);
        if (c.expected) {
            EXPECT_EQ(id, *c.expected);
        } else {
            EXPECT_TRUE(kEightHex.match(id).hasMatch()) << id.toStdString();
            EXPECT_EQ(defaults.stringValue("machineID"), id);
            // A second call on the same settings must give back the stored id instead of making
            // another, which shows the new id was written.
            EXPECT_EQ(MachineIdentity::machineID(defaults), id); // made once, then read back
        }
    }
}

TEST(CloudSync, MachineIDIsWorkedOutOncePerProcess) {
    const QString first = MachineIdentity::machineID();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(platform::Defaults::standard().stringValue("machineID"), first);
    // The stored value changes behind the id already worked out, yet the next call must still give
    // the first result.
    platform::Defaults::standard().set("machineID", QStringLiteral("changed-later"));
    EXPECT_EQ(MachineIdentity::machineID(), first);
    // Puts the first id back, so the shared standard settings are left as this test found them.
    platform::Defaults::standard().set("machineID", first);
}

namespace {

// Lists the files beside path whose names are its file name plus a .damaged- suffix; for app.json,
// any app.json.damaged-something file matches.
QStringList damagedCopies(const QString& path) {
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + ".damaged-*"}, QDir::Files);
}

} // namespace

TEST(CloudSync, SettingsThatCannotBeSavedKeepOneMachine) {
    TempHome home;
    const QString machineIdFile =
        home.write("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    // Derives an id from the given machine-id file and data folder; the later checks expect every
    // call to give the same value.
    const auto fresh = [&] {
        return MachineIdentity::stable({machineIdFile}, home.file("data"), 1000);
    };
    const QString path = platform::JsonFileDefaults::pathForDomain("app.tolvenor.test");
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be

    QStringList ids;
    for (int start = 0; start < 3; ++start) {
        // Opening settings where a folder stands may complain on stderr, so that output is
        // captured and thrown away.
        testing::internal::CaptureStderr();
        platform::JsonFileDefaults defaults(path);
        testing::internal::GetCapturedStderr();
        ids << MachineIdentity::machineID(defaults, fresh);
        // Saving must fail each time because the path is a folder, so every pass starts with
        // nothing stored.
        EXPECT_FALSE(defaults.flush());
    }
    EXPECT_EQ(ids.size(), 3);
    // removeDuplicates returns how many entries it dropped; 2 of 3 means all three starts got the
    // same id, so the machine stays one machine even though nothing was saved.
    EXPECT_EQ(ids.removeDuplicates(), 2) << ids.join(' ').toStdString();
    EXPECT_TRUE(kEightHex.match(ids.first()).hasMatch());
    EXPECT_TRUE(QFileInfo(path).isDir());

    // Once the settings can hold it, the same identity is saved, and kept from then on.
    ASSERT_TRUE(QDir(path).removeRecursively());
    {
        platform::JsonFileDefaults defaults(path);
        // With the folder gone, this call stores the derived id, and settings opened again on the
        // same path must find it there.
        EXPECT_EQ(MachineIdentity::machineID(defaults, fresh), ids.first());
    }
    platform::JsonFileDefaults defaults(path);
    EXPECT_EQ(defaults.stringValue("machineID"), ids.first());
    // A different generator is offered here; getting the stored id back shows that a stored id
    // wins over making a new one.
    EXPECT_EQ(MachineIdentity::machineID(defaults, [] { return QStringLiteral("00000000"); }),
              ids.first());
}

TEST(CloudSync, AWronglyTypedMachineIDIsKeptAsideBeforeItIsReplaced) {
    TempHome home;
    // machineID is stored tagged as an int, so it is not a stored string and must be replaced,
    // while launchAtLogin must survive.
    const QByteArray before =
        R"({"machineID":{"type":"int","value":"12345678"},"launchAtLogin":{"type":"bool","value":true}})";
    const QString path = home.write(".config/Tolvenor/app.json", before);
    {
        platform::JsonFileDefaults defaults(path);
        EXPECT_EQ(MachineIdentity::machineID(defaults, [] { return QStringLiteral("abcdef01"); }),
                  "abcdef01");
        testing::internal::CaptureStderr();
        // Writing the file replaces the broken contents; the original bytes must already be copied
        // aside by then.
        EXPECT_TRUE(defaults.flush());
        testing::internal::GetCapturedStderr();
    }
    const QStringList copies = damagedCopies(path);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(path).absolutePath() + "/" + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The set-aside copy must be the file exactly as it was before it was replaced.
    EXPECT_EQ(copy.readAll(), before);
    platform::JsonFileDefaults again(path);
    EXPECT_EQ(again.stringValue("machineID"), "abcdef01");
    // Settings reopened from disk hold the new id and still keep the unrelated bool.
    EXPECT_EQ(again.boolValue("launchAtLogin"), true);
}
