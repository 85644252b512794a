/*
 * Checks DesktopEntry::parse against desktop-file text and the program() helper built on its Exec
 * field. Only the group named [Desktop Entry] is read: keys before it, in action groups or in an
 * absent group leave nothing, and parse then returns an empty result, so each test asserts
 * presence before reading fields. The Exec value is split into arguments with quoting and escapes
 * applied, and program() picks the command out of that list, stepping past an env prefix.
 */
#include "platform/linux/DesktopEntry.h"

#include <gtest/gtest.h>

using platform::DesktopEntry;

TEST(DesktopEntry, ReadsTheDesktopEntryGroupOnly) {
    // CRLF line ends, a leading comment, spaces around '=', a localized key, a repeated Name and a
    // later action group all appear here; the action group's Exec and Name must not replace the
    // entry's own.
    const auto e = DesktopEntry::parse("# comment\r\n"
                                       "[Desktop Entry]\r\n"
                                       "Type=Application\r\n"
                                       "Name = Text\\sEditor\r\n"
                                       "Name[de]=Texteditor\r\n"
                                       "Name=Second Name\r\n"
                                       "Icon=org.example.Editor\r\n"
                                       "TryExec=editor\r\n"
                                       "StartupWMClass=Editor\r\n"
                                       "NoDisplay=true\r\n"
                                       "Exec=editor %U\r\n"
                                       "\r\n"
                                       "[Desktop Action new]\r\n"
                                       "Exec=other --new\r\n"
                                       "Name=New Window\r\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, "Application");
    EXPECT_EQ(e->name, "Text Editor"); // the first value; localized keys are other keys
    EXPECT_EQ(e->icon, "org.example.Editor");
    EXPECT_EQ(e->tryExec, "editor");
    EXPECT_EQ(e->startupWMClass, "Editor");
    EXPECT_TRUE(e->noDisplay);
    EXPECT_FALSE(e->hidden);
    // Field codes such as %U are kept as arguments of their own, and program() still gives the
    // first word.
    EXPECT_EQ(e->exec, (QStringList{"editor", "%U"}));
    EXPECT_EQ(e->program(), "editor");
}

TEST(DesktopEntry, WithoutItsGroupThereIsNoEntry) {
    EXPECT_FALSE(DesktopEntry::parse(""));
    // Keys with no group header before them belong to no group and are not read.
    EXPECT_FALSE(DesktopEntry::parse("Name=x\nExec=y\n"));
    // A group of another name does not count as the entry's group.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Action x]\nExec=y\n"));
    // A group holding only Hidden=true still yields an entry, with the flag set.
    const auto hidden = DesktopEntry::parse("[Desktop Entry]\nHidden=true\n");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}

TEST(DesktopEntry, ExecQuotingAndTheProgram) {
    struct Case {
        const char* line;
        QStringList args;
        QString program;
    };
    // program() skips env, its VAR=value words and its options with their arguments: "-u X A=1
    // tool" gives "tool". When nothing follows the env part, or Exec is empty, program() is empty.
    // In the last row the file text holds backslash-t, which the string escape turns into a tab,
    // so the words split into "spaced" and "out".
    const Case cases[] = {
        {R"(Exec="/opt/My App/bin/app" --flag %F)",
         {"/opt/My App/bin/app", "--flag", "%F"},
         "/opt/My App/bin/app"},
        // Inside quotes a backslash escapes '"', '`', '$' and '\'; the string escape "\\" comes
        // first, so the file writes four backslashes for one.
        {R"(Exec="say \\"hi\\"" "a\\\\b")", {R"(say "hi")", R"(a\b)"}, R"(say "hi")"},
        {"Exec=env GDK_BACKEND=x11 LANG=C /usr/bin/tool --x",
         {"env", "GDK_BACKEND=x11", "LANG=C", "/usr/bin/tool", "--x"},
         "/usr/bin/tool"},
        {"Exec=/usr/bin/env -u X A=1 tool", {"/usr/bin/env", "-u", "X", "A=1", "tool"}, "tool"},
        {"Exec=env A=1", {"env", "A=1"}, ""},
        {"Exec=", {}, ""},
        {"Exec=  spaced\\tout  ", {"spaced", "out"}, "spaced"},
    };
    for (const Case& c : cases) {
        // Each line is wrapped in a bare group header so parse yields an entry; the streamed line
        // names the failing case.
        const auto e = DesktopEntry::parse(QStringLiteral("[Desktop Entry]\n") + c.line + "\n");
        ASSERT_TRUE(e) << c.line;
        EXPECT_EQ(e->exec, c.args) << c.line;
        EXPECT_EQ(e->program(), c.program) << c.line;
    }
}
