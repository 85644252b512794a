#include "platform/MachineIdentity.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {
const QRegularExpression kEightHex(QStringLiteral("^[0-9a-f]{8}$"));
}

TEST(MachineIdentity, MachineIDKeepsAStoredStringAndMakesOneOtherwise) {
    struct Case {
        const char* label;
        std::optional<QVariant> stored;
        std::optional<QString> expected; // none: a new id is made and stored
    };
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
        platform::MemoryDefaults defaults;
        if (c.stored) defaults.set("machineID", *c.stored);
        const QString id = MachineIdentity::machineID(defaults);
        if (c.expected) {
            EXPECT_EQ(id, *c.expected);
        } else {
            EXPECT_TRUE(kEightHex.match(id).hasMatch()) << id.toStdString();
            EXPECT_EQ(defaults.stringValue("machineID"), id);
            EXPECT_EQ(MachineIdentity::machineID(defaults), id); // made once, then read back
        }
    }
}

TEST(MachineIdentity, MachineIDIsWorkedOutOncePerProcess) {
    const QString first = MachineIdentity::machineID();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(platform::Defaults::standard().stringValue("machineID"), first);
    platform::Defaults::standard().set("machineID", QStringLiteral("changed-later"));
    EXPECT_EQ(MachineIdentity::machineID(), first);
    platform::Defaults::standard().set("machineID", first);
}
