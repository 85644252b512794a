#include "machine/MemoryMonitor.h"

#include "platform/fake/FakeProcessTable.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

TEST(MemoryMonitorPathName, NamesFromTheExecutablePath) {
    const QString kernel = QStringLiteral("kname");
    struct Case {
        const char* path;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner", "Outer"},
        {"/Applications/Some Editor.app/Contents/MacOS/editor", "Some Editor"},
        {"/x/.app/y", ""},
        {"/usr/local/bin/tool", "tool"},
        {"/home/o/share/tool/versions/1.4.2", "tool"},
        {"/versions/1.4.2", "versions"},
        {"/1.4.2", "1.4.2"},
        {"/opt/tool/1.4.2", "tool"},
        {"/opt/tool/1.4.2b", "1.4.2b"},
        // Numbers of other scripts count as digits too (Arabic-Indic and superscript).
        {"/opt/tool/\u0661.\u0662", "tool"},
        {"/opt/tool/\u00b2", "tool"},
        {"//usr//bin///node", "node"},
        {"/opt/tool/(deleted)", kernel},
        {"/opt/tool/deleted", kernel},
        {"/", kernel},
        {"", kernel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryMonitor::pathName(QString::fromUtf8(c.path), kernel), c.expected) << c.path;
    EXPECT_EQ(MemoryMonitor::pathName(std::nullopt, kernel), kernel);
    EXPECT_EQ(MemoryMonitor::pathName(std::nullopt, std::nullopt), std::nullopt);
}

TEST(MemoryMonitorPathName, FallsBackToTheKernelNameOfTheProcess) {
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    platform::FakeProcessTable::Process bundled;
    bundled.path = QStringLiteral("/Applications/Foo.app/Contents/MacOS/Foo");
    bundled.identity.shortName = QStringLiteral("Foo");
    table.put(10, bundled);
    platform::FakeProcessTable::Process pathless;
    pathless.identity.shortName = QStringLiteral("kworkerish");
    table.put(11, pathless);
    platform::FakeProcessTable::Process odd;
    odd.path = QStringLiteral("/tmp/(odd)");
    odd.identity.shortName = QStringLiteral("odd");
    table.put(12, odd);

    EXPECT_EQ(MemoryMonitor::pathName(10), QStringLiteral("Foo"));
    EXPECT_EQ(MemoryMonitor::pathName(11), QStringLiteral("kworkerish"));
    EXPECT_EQ(MemoryMonitor::pathName(12), QStringLiteral("odd"));
    EXPECT_EQ(MemoryMonitor::pathName(13), std::nullopt); // no such process
    platform::ProcessTable::install(nullptr);
}

TEST(MemoryMonitorPathName, ReadsARealProcess) {
    ChildProcess child("/bin/sleep", {"30"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(MemoryMonitor::pathName(child.pid()), QStringLiteral("sleep"));
    const int32_t pid = child.pid();
    child.killAndReap();
    EXPECT_EQ(MemoryMonitor::pathName(pid), std::nullopt);
}
