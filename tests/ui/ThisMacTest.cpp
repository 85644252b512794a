/*
 * Checks how the computer's shown name is cleaned from its host name, how an override replaces it,
 * and how the device kind is chosen from the battery, the name and the model identifier.
 */
#include "ui/panel/model/ThisMac.h"

#include <gtest/gtest.h>

// Both the curly and the straight apostrophe-s are dropped wherever they occur, and an empty host
// name becomes "This computer".
TEST(ThisMac, NameDropsPossessivesAndFallsBackToThisMac) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Lab\u2019s MacBook Pro"), "Lab MacBook Pro"},
        {"Lab's MacBook Pro", "Lab MacBook Pro"},
        {QStringLiteral("Ann\u2019s and Bob's box"), "Ann and Bob box"},
        {"build-box", "build-box"},
        {"", "This computer"},
    };
    for (const auto& [host, shown] : cases)
        EXPECT_EQ(ThisMac::cleanName(host), shown) << host.toStdString();
}

TEST(ThisMac, OverrideIsShownUncleaned) {
    // An override is shown exactly as given, apostrophe included, and kind reads it too: its
    // Studio gives studio unless a battery makes it a laptop.
    ThisMac::setNameOverride(QStringLiteral("Ada's Studio Rack"));
    EXPECT_EQ(ThisMac::name(), "Ada's Studio Rack");
    EXPECT_EQ(ThisMac::kind(false), DeviceKind::studio);
    EXPECT_EQ(ThisMac::kind(true), DeviceKind::laptop);
    // Clearing the override returns to the cleaned host name.
    ThisMac::setNameOverride(std::nullopt);
    EXPECT_EQ(ThisMac::name(), ThisMac::cleanName(ThisMac::hostName()));
}

TEST(ThisMac, KindFromBatteryNameAndModel) {
    struct Case {
        bool battery;
        QString name, model;
        DeviceKind kind;
    };
    // The cases show the precedence. A battery wins over everything, then "studio" anywhere in the
    // name, matched whatever its case. Next come the name and model patterns that map to display
    // or tower, and mini is what remains. The display test on the name is a plain substring test,
    // while the model identifier must begin with its pattern.
    const std::vector<Case> cases = {
        {true, "Studio Rack", "iMac21,1", DeviceKind::laptop},
        {false, "Studio Rack", "", DeviceKind::studio},
        {false, "Desk", "iMac21,1", DeviceKind::display},
        {false, "Kimachi", "", DeviceKind::display}, // a plain substring test
        {false, "Desk", "MacPro7,1", DeviceKind::tower},
        {false, "Lab Mac Pro", "", DeviceKind::tower},
        {false, "studio imac", "MacPro7,1", DeviceKind::studio},
        {false, "Desk", "Macmini9,1", DeviceKind::mini},
        {false, "Desk", "", DeviceKind::mini},
        {false, "Desk", "xiMac", DeviceKind::mini}, // the model must start with it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThisMac::kind(c.battery, c.name, c.model), c.kind)
            << c.name.toStdString() << " / " << c.model.toStdString();
}
