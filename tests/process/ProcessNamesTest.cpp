#include "process/ProcessNames.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace ProcessNames;

TEST(ProcessNames, SelfTestPasses) {
    TempHome home;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(selfTest());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 22);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("PASS names: url in a title\n"), std::string::npos);
}

TEST(ProcessNames, JunkBoundaries) {
    struct Case {
        QString title;
        bool junk;
    };
    const Case cases[] = {
        {QString(60, 'a'), false},
        {QString(61, 'a'), true},
        {"ab " + QString(37, 'c'), false}, // 40 characters, two words
        {"ab " + QString(38, 'c'), true},  // 41 characters
        {"a=b plain", false},               // the first word is never tested
        {"/usr/bin/x plain", false},
        {"x://y", true},
        {"tool --flag", true},
        {"tool a?b", true},
        // Characters as a person counts them: 60 flags of two code points each are 60 characters.
        {QString("🇫🇷").repeated(60), false},
        {QString("🇫🇷").repeated(61), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isJunk(c.title), c.junk) << c.title.toStdString();
}

TEST(ProcessNames, UsableTrimsAndFallsBack) {
    EXPECT_EQ(usable(QStringLiteral("  postgres \n"), std::nullopt), QStringLiteral("postgres"));
    EXPECT_EQ(usable(QStringLiteral("tool --x"), QStringLiteral("/usr/bin/tool/")),
              QStringLiteral("tool"));
    EXPECT_FALSE(usable(QStringLiteral("http://x"), "/opt/" + QString(61, 'z')));
}

TEST(ProcessNames, SplitFolderIsUnchangedAndBounded) {
    TempHome home;
    const QString h = home.path();
    EXPECT_EQ(splitFolder("/usr/bin/python3", h + "/code/a//"), h + "/code/a//");
    EXPECT_FALSE(splitFolder("/usr/sbin/x", h + "/code/a"));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h + "/Library/x"));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h + "x/code")); // a sibling, not inside home
    EXPECT_FALSE(splitFolder("/usr/bin/python3", std::nullopt));
}
