/*
 * Checks the helpers that turn application titles and executable paths into display names. It
 * covers the junk test for titles, usable's trim and fallback, splitFolder's home-bounded folder
 * check, pathName and prettyName over many path shapes, and nameOf's reuse of a name by program
 * stamp. Path cases run on literal strings, while the pid overloads read either a fake process
 * table installed for one test or a real child process.
 */
#include "process/ProcessNames.h"

#include "platform/fake/FakeProcessTable.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace ProcessNames;

TEST(ProcessNames, SelfTestPasses) {
    TempHome home;
    // Captures the self-test's stdout: it must print 22 lines, none of them failures, including
    // the line for a URL in a title.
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
    // A title may run to 60 characters, or to 40 once it has two words. A :// makes even a
    // one-word title junk, yet the = and / of a first word are ignored. In a later word, a --flag
    // or a ? makes the title junk.
    const Case cases[] = {
        {QString(60, 'a'), false},
        {QString(61, 'a'), true},
        {"ab " + QString(37, 'c'), false}, // 40 characters, two words
        {"ab " + QString(38, 'c'), true},  // 41 characters
        {"a=b plain", false},              // the first word is never tested
        {"/usr/bin/x plain", false},
        {"x://y", true},
        {"tool --flag", true},
        {"tool a?b", true},
        // Characters as a person counts them: 60 flags of two code points each are 60 characters.
        {QString("🇫🇷").repeated(60), false},
        {QString("🇫🇷").repeated(61), true},
    };
    // Each case prints its title on failure, since several titles differ only in length.
    for (const Case& c : cases)
        EXPECT_EQ(isJunk(c.title), c.junk) << c.title.toStdString();
}

TEST(ProcessNames, UsableTrimsAndFallsBack) {
    // Surrounding whitespace and the newline are trimmed.
    EXPECT_EQ(usable(QStringLiteral("  postgres \n"), std::nullopt), QStringLiteral("postgres"));
    // The title is junk, so the name comes from the path, whose trailing slash is ignored.
    EXPECT_EQ(usable(QStringLiteral("tool --x"), QStringLiteral("/usr/bin/tool/")),
              QStringLiteral("tool"));
    // When both the title and the path fall short, there is no name at all.
    EXPECT_FALSE(usable(QStringLiteral("http://x"), "/opt/" + QString(61, 'z')));
}

TEST(ProcessNames, SplitFolderIsUnchangedAndBounded) {
    TempHome home;
    const QString h = home.path();
    // A folder under home/code comes back exactly as given, doubled slashes included. An
    // executable in /usr/sbin, a folder under home/Library, home itself or no folder all give
    // nothing.
    EXPECT_EQ(splitFolder("/usr/bin/python3", h + "/code/a//"), h + "/code/a//");
    EXPECT_FALSE(splitFolder("/usr/sbin/x", h + "/code/a"));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h + "/Library/x"));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h));
    EXPECT_FALSE(splitFolder("/usr/bin/python3", h + "x/code")); // a sibling, not inside home
    EXPECT_FALSE(splitFolder("/usr/bin/python3", std::nullopt));
}

TEST(ProcessNamesPathName, NamesFromTheExecutablePath) {
    const QString kernel = QStringLiteral("kname");
    struct Case {
        const char* path;
        std::optional<QString> expected;
    };
    // The outermost .app bundle names the process, and a bare .app gives an empty name. A last
    // part made only of digits and dots yields to its folder, and a versions folder is skipped
    // too, unless nothing stands above it. Deleted markers, the root and an empty path fall back
    // to the kernel name.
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
        EXPECT_EQ(ProcessNames::pathName(QString::fromUtf8(c.path), kernel), c.expected) << c.path;
    EXPECT_EQ(ProcessNames::pathName(std::nullopt, kernel), kernel);
    EXPECT_EQ(ProcessNames::pathName(std::nullopt, std::nullopt), std::nullopt);
}

TEST(ProcessNamesPathName, FallsBackToTheKernelNameOfTheProcess) {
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

    // A path naming nothing usable, or a missing path, falls back to the short name. A pid the
    // table lacks gives no name.
    EXPECT_EQ(ProcessNames::pathName(10), QStringLiteral("Foo"));
    EXPECT_EQ(ProcessNames::pathName(11), QStringLiteral("kworkerish"));
    EXPECT_EQ(ProcessNames::pathName(12), QStringLiteral("odd"));
    EXPECT_EQ(ProcessNames::pathName(13), std::nullopt); // no such process
    platform::ProcessTable::install(nullptr);
}

TEST(ProcessNamesPathName, ReadsARealProcess) {
    ChildProcess child("/bin/sleep", {"30"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(ProcessNames::pathName(child.pid()), QStringLiteral("sleep"));
    const int32_t pid = child.pid();
    // Once the child is reaped its pid no longer reads, so there is no name.
    child.killAndReap();
    EXPECT_EQ(ProcessNames::pathName(pid), std::nullopt);
}

TEST(ProcessNamesPrettyName, NamesFromTheExecutablePath) {
    // Unlike pathName, a versions folder is kept, the .app suffix is matched case-sensitively, and
    // input without a usable last part comes back unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/Applications/Foo.app/Contents/MacOS/Foo", "Foo"},
        {"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner", "Outer"},
        {"/usr/local/bin/node", "node"},
        {"/opt/tool/2.1.0", "tool"},
        {"/home/o/.local/share/claude/versions/1.0.3", "versions"},
        {"/opt/tool/\u0661\u0662", "tool"}, // Arabic-Indic digits are numbers too
        {"/opt/tool/\U0001D7D9.1", "tool"}, // so is a digit outside the basic plane
        {"/opt/tool/2.1.0-beta", "2.1.0-beta"},
        {"2.1.0", "2.1.0"}, // a lone version has no folder to name it
        {"node", "node"},
        {"///", "///"},
        {"", ""},
        {"/x/Foo.APP/Contents/MacOS/foo", "foo"},
        {"/usr/bin//python3/", "python3"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ProcessNames::prettyName(path), name) << path.toStdString();
}

TEST(ProcessNames, AProcessIsNamedOncePerProgramTheTableReads) {
    platform::ProcessReading r;
    r.pid = 77;
    r.path = QStringLiteral("/usr/lib/postgresql/15/bin/postgres");
    r.shortName = QStringLiteral("postgres");
    // nameOf works the name out as pathName plus usable, then reuses it for as long as the program
    // stamp stays the same.
    r.programStamp = (uint64_t(1) << 62) + 500; // far above the real table's
    EXPECT_EQ(nameOf(r), usable(pathName(r.path, r.shortName), r.path));
    EXPECT_EQ(nameOf(r), QStringLiteral("postgres"));
    // The same stamp stands for the same program: the name is not worked out again.
    r.path = QStringLiteral("/usr/bin/node");
    // The stamp is unchanged, so the earlier name is returned even though the path now names
    // another program.
    EXPECT_EQ(nameOf(r), QStringLiteral("postgres"));
    // A new program, or a table that gives no stamps, is named anew.
    r.programStamp += 1;
    // A new stamp makes nameOf name the process again.
    EXPECT_EQ(nameOf(r), QStringLiteral("node"));
    // Stamp 0 is never reused, so each path under it gets its own name.
    r.programStamp = 0;
    r.path = QStringLiteral("/usr/bin/ruby");
    EXPECT_EQ(nameOf(r), QStringLiteral("ruby"));
    r.path = QStringLiteral("/usr/bin/python3");
    EXPECT_EQ(nameOf(r), QStringLiteral("python3"));
}
