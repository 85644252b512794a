/*
 * Tests how ProcessRow::rows turns a status snapshot into display rows. App records that share an
 * icon merge into one row. Command-line processes and names that look like identifiers stay as
 * rows of their own. Memory records add rows only for processes that no app row already shows. The
 * file also checks row ids, how each row picks its subtitle, and how CPUUse::rows pairs sample
 * names with their CPU use and optional watts. Local structs mirror only the snapshot fields the
 * rows read, and app() and proc() build minimal records from them.
 */
#include "machine/ProcessRow.h"
#include "record/CPUUse.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace {

// Records with the fields the rows read, shaped as the status snapshot holds them.
struct App {
    QString title;
    int64_t cpu = 0;
    double gb = 0;
    int64_t procs = 1;
    QString lead;
    std::optional<QString> icon;
    // The tests leave this unset, set it false or set it true, and the merge test expects a false
    // row from a mix of unset and false.
    std::optional<bool> cli;
    std::optional<QString> appName, origin, dir, proc, tool, pkg, place;
    std::optional<std::vector<AppPart>> parts;
};
struct Proc {
    QString name;
    double gb = 0;
    std::optional<QString> icon;
    std::optional<bool> cli;
    std::optional<QString> origin, dir, proc, tool, pkg, place;
};
struct Status {
    // Optional, so WithoutAppsOnlyMemoryRows can leave it unset and get memory rows only.
    std::optional<std::vector<App>> apps;
    struct {
        std::vector<Proc> top;
    } ram;
};
struct Sample {
    std::vector<QString> n;
    std::vector<int64_t> c;
    // n, c and w are parallel lists. The tests give fewer CPU values and watts than names to check
    // how the missing entries are filled.
    std::optional<std::vector<double>> w;
};

App app(const QString& title, int64_t cpu, double gb, int64_t procs) {
    App a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.procs = procs;
    // The lead starts as the title, and the merged row is expected to keep the first record's
    // lead.
    a.lead = title;
    return a;
}

Proc proc(const QString& name, double gb) {
    Proc p;
    p.name = name;
    p.gb = gb;
    return p;
}

std::vector<QString> titles(const std::vector<ProcessRow>& rows) {
    std::vector<QString> out;
    for (const ProcessRow& r : rows)
        out.push_back(r.title);
    return out;
}

} // namespace

TEST(ProcessRow, AppsSharingAnIconMergeUnderTheAppsName) {
    Status s;
    App chrome = app("Chrome", 40, 2.0, 10);
    chrome.icon = "com.google.Chrome";
    chrome.appName = "Google Chrome";
    chrome.parts = std::vector<AppPart>{{"pages", 30, 1.5, 8}, {"app", 10, 0.5, 2}};
    App ext1 = app("Chrome Ext", 5, 0.25, 2);
    ext1.icon = "com.google.Chrome";
    ext1.cli = false;
    App ext2 = app("Chrome Other", 1, 0.5, 1);
    ext2.icon = "com.google.Chrome";
    ext2.appName = "Something Else";
    s.apps = std::vector<App>{chrome, ext1, ext2};

    const auto rows = ProcessRow::rows(s);
    // All three records share one icon, so they collapse into a single row.
    ASSERT_EQ(rows.size(), 1u);
    const ProcessRow& r = rows[0];
    // The title comes from the first record's appName, so ext2's "Something Else" is ignored.
    EXPECT_EQ(r.title, "Google Chrome");
    EXPECT_EQ(r.members, (std::vector<QString>{"Chrome", "Chrome Ext", "Chrome Other"}));
    // The merged values are sums: CPU 40+5+1=46, memory 2.0+0.25+0.5=2.75 GB and processes
    // 10+2+1=13. The parts come from the first record only.
    EXPECT_EQ(r.cpu, 46);
    EXPECT_DOUBLE_EQ(r.gb, 2.75);
    EXPECT_EQ(r.procs, 13);
    EXPECT_EQ(r.lead, "Chrome");
    EXPECT_EQ(r.parts, chrome.parts);
    EXPECT_FALSE(r.cli);
    EXPECT_EQ(r.subtitle(), "pages 30% · app 10%");
}

TEST(ProcessRow, CommandLineProcessesAndUnusableNamesStandAlone) {
    Status s;
    App a = app("node", 10, 1, 1);
    a.icon = "org.gnome.Terminal";
    a.cli = true;
    a.appName = "Terminal";
    App b = app("python3", 5, 1, 1);
    b.icon = "org.gnome.Terminal";
    b.cli = true;
    App dotted = app("Slack", 1, 0.1, 1);
    dotted.icon = "com.tinyspeck.slack";
    dotted.appName = "com.tinyspeck.slackmacgap"; // a dot and no space: an identifier
    App plain = app("zed", 1, 0.1, 1);
    plain.icon = "dev.zed.Zed";
    plain.appName = "Zed"; // no dot: usable
    App same = app("Code", 1, 0.1, 1);
    same.icon = "code";
    same.appName = "Code"; // equal to the title: no members
    s.apps = std::vector<App>{a, b, dotted, plain, same};

    const auto rows = ProcessRow::rows(s);
    // "Slack" keeps its title because its dotted appName is rejected. "Zed" replaces the title
    // "zed", which becomes a member. "Code" equals its title, so it gets no members.
    EXPECT_EQ(titles(rows), (std::vector<QString>{"node", "python3", "Slack", "Zed", "Code"}));
    EXPECT_TRUE(rows[0].cli);
    EXPECT_TRUE(rows[0].members.empty()); // a command-line row never takes the app's name
    EXPECT_EQ(rows[3].members, (std::vector<QString>{"zed"}));
    EXPECT_TRUE(rows[4].members.empty());

    EXPECT_TRUE(ProcessRow::usableAppName("Google Chrome"));
    EXPECT_TRUE(ProcessRow::usableAppName("Zed"));
    // A name with a dot still passes when it also has spaces.
    EXPECT_TRUE(ProcessRow::usableAppName("Visual Studio Code 1.2"));
    EXPECT_FALSE(ProcessRow::usableAppName("com.example.App"));
}

TEST(ProcessRow, MemoryRowsLeaveOutWhatAppRowsShow) {
    Status s;
    App editor = app("Editor", 10, 1, 3);
    editor.icon = "editor";
    editor.appName = "Text Editor";
    App server = app("Vite", 20, 0.5, 2);
    server.proc = "node";
    server.dir = "~/code/web";
    s.apps = std::vector<App>{editor, server};

    Proc byMember = proc("Editor", 0.8);     // a member of a row without a folder
    Proc byTitle = proc("Text Editor", 0.7); // that row's title
    Proc withDir = proc("Editor", 0.6);      // has a folder: compared with the app keys only
    withDir.dir = "~/elsewhere";
    Proc sameProc = proc("Vite dev", 0.5); // same proc and folder as an app: left out
    sameProc.proc = "node";
    sameProc.dir = "~/code/web";
    Proc otherDir = proc("Vite dev", 0.4);
    otherDir.proc = "node";
    otherDir.dir = "~/code/api";
    otherDir.cli = true;
    otherDir.pkg = "api";
    Proc vite = proc("Vite", 0.3); // the title of a row with a folder: not "shown"
    s.ram.top = {byMember, byTitle, withDir, sameProc, otherDir, vite};

    const auto rows = ProcessRow::rows(s);
    // After the two app rows, byMember and byTitle are dropped because they match the member and
    // title of a row without a folder. sameProc is dropped because it matches an app's proc and
    // folder. withDir, otherDir and "Vite" stay, so a row's title counts as shown only when that
    // row has no folder.
    EXPECT_EQ(titles(rows),
              (std::vector<QString>{"Text Editor", "Vite", "Editor", "Vite dev", "Vite"}));
    const ProcessRow& mem = rows[3];
    EXPECT_FALSE(mem.cpu);
    EXPECT_EQ(mem.procs, 1);
    EXPECT_TRUE(mem.cli);
    EXPECT_EQ(mem.dir, "~/code/api");
    EXPECT_FALSE(mem.lead);
    EXPECT_FALSE(mem.parts);
    // The pkg comes before the folder in the subtitle.
    EXPECT_EQ(mem.subtitle(), "api");
}

TEST(ProcessRow, WithoutAppsOnlyMemoryRows) {
    Status s;
    s.ram.top = {proc("postgres", 1.2), proc("java", 0.9)};
    const auto rows = ProcessRow::rows(s);
    ASSERT_EQ(rows.size(), 2u);
    for (const ProcessRow& r : rows) {
        // With no app record to take from, each memory row has one process and no CPU value.
        EXPECT_EQ(r.procs, 1);
        EXPECT_FALSE(r.cpu);
    }
}

TEST(ProcessRow, IdAndSubtitle) {
    ProcessRow a;
    a.title = "Code";
    a.icon = "code";
    a.dir = "~/x";
    ProcessRow b = a;
    b.gb = 3;
    EXPECT_EQ(a.id(), b.id());
    // The id joins the title, icon and folder, so memory size does not change it.
    EXPECT_EQ(a.id(), "Codecode~/x");

    ProcessRow r;
    // The subtitle prefers two or more parts, then members joined by ", ", then place, then pkg,
    // then the folder. With none of these there is no subtitle.
    EXPECT_FALSE(r.subtitle());
    r.dir = "~/code/app";
    EXPECT_EQ(r.subtitle(), "~/code/app");
    r.pkg = "app";
    EXPECT_EQ(r.subtitle(), "app");
    r.place = "app · main";
    EXPECT_EQ(r.subtitle(), "app · main");
    r.members = {"one", "two"};
    EXPECT_EQ(r.subtitle(), "one, two");
    r.parts = std::vector<AppPart>{{"app", 12, 1, 1}}; // gives no line
    EXPECT_EQ(r.subtitle(), "one, two");
    r.parts = std::vector<AppPart>{{"app", 12, 1, 1}, {"pages", 2, 1, 1}};
    EXPECT_EQ(r.subtitle(), "app 12% · pages 2%");
}

TEST(CPUUse, RowsOfASample) {
    Sample s{{"Chrome", "node", "Xcode"}, {40, 7}, std::nullopt};
    // The names set the row count: the third name has no CPU value and gets 0, and watts stay
    // empty while w is unset.
    EXPECT_EQ(CPUUse::rows(s), (std::vector<CPUUse>{{"Chrome", 40, std::nullopt},
                                                    {"node", 7, std::nullopt},
                                                    {"Xcode", 0, std::nullopt}}));
    s.w = std::vector<double>{3.5, 0.2};
    const auto rows = CPUUse::rows(s);
    EXPECT_EQ(rows[0].watts, 3.5);
    EXPECT_EQ(rows[1].watts, 0.2);
    EXPECT_FALSE(rows[2].watts);

    std::unordered_set<CPUUse> set(rows.begin(), rows.end());
    set.insert(rows[0]);
    // Inserting rows[0] again does not grow the set, because equal CPUUse values hash and compare
    // alike.
    EXPECT_EQ(set.size(), 3u);
}
