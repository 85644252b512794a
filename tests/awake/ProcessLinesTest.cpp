#include "awake/ProcessLines.h"

#include <gtest/gtest.h>

TEST(ProcessLines, ReadsPidAndRestAndSkipsWhatIsNotALine) {
    const QString listing = QStringLiteral("    1 /sbin/init /sbin/init splash\n"
                                           "\n"
                                           "  314   /usr/bin/node  node server.js\n"
                                           "PID COMMAND\n"
                                           "\t42 /bin/tab leading tab is not a space\n"
                                           "99999999999 /too/big x\n"
                                           "-7 /negative x\n"
                                           "777 /our/own/process\n"
                                           "12x /not/a/number\n"
                                           "55\n"
                                           "56 \n");
    const auto lines = ProcessLines::parse(listing, 777);
    struct Expected {
        int32_t pid;
        const char* rest;
    };
    const std::vector<Expected> expected = {
        {1, "/sbin/init /sbin/init splash"},
        {314, "/usr/bin/node  node server.js"},
        {-7, "/negative x"},
        {55, ""},
        {56, ""},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].pid, expected[i].pid);
        EXPECT_EQ(lines[i].rest, QString::fromLatin1(expected[i].rest));
    }
    EXPECT_TRUE(ProcessLines::parse(QString(), 1).empty());
}

TEST(ProcessLines, ExecutableIsTheFirstWordWithEscapesUndone) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/usr/bin/node node server.js", "/usr/bin/node"},
        {"  /usr/bin/node  ", "/usr/bin/node"},
        {"/opt/Visual\\040Studio\\040Code.app/code --x", "/opt/Visual Studio Code.app/code"},
        {"/tmp/a\\134040b x", "/tmp/a\\040b"}, // a real backslash before "040"
        {"/tmp/a\\134\\040b x", "/tmp/a\\ b"},
        {"/tmp/a\\x y", "/tmp/a\\x"}, // not an escape: kept
        {"", ""},
    };
    for (const auto& [rest, exe] : cases)
        EXPECT_EQ(ProcessLines::executable(QString::fromLatin1(rest)), QString::fromLatin1(exe))
            << rest;
}
