#include "workspace/WorktreeName.h"

#include <gtest/gtest.h>

TEST(WorktreeName, DropsOnlyAGeneratedHexSuffix) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"feature-x", "feature-x"},
        {"agent-1234abcd", std::nullopt}, // nothing but "agent" is left
        {"fix-login-a1b2c3", "fix-login"},
        {"cafe-deadbeef", "cafe-deadbeef"},       // no digit in the suffix
        {"fix-A1B2C3D4", "fix-A1B2C3D4"},         // upper-case hex is a real word
        {"build-12345", "build-12345"},           // five characters only
        {"-123456", std::nullopt},                // nothing left at all
        {"a1b2c3d4", "a1b2c3d4"},                 // no hyphen
        {"fix-123456-login", "fix-123456-login"}, // only at the end
        {"agent", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(WorktreeName::meaningful(name), expected) << name.toStdString();
}
