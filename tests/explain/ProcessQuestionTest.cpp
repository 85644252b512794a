// The process question: what the model is told about a row, and the fixed quit advice.

#include "explain/ProcessQuestion.h"
#include "machine/ProcessRow.h"

#include <gtest/gtest.h>

namespace {

// The lines of the facts text.
QStringList lines(const ProcessQuestion& q) {
    // facts() puts one fact on each line with no newline after the last, as the expected text in
    // FactsOfAFullRow shows, so this split gives exactly one entry per line.
    return q.facts().split(u'\n');
}

// Only the name is set, so each test adds just the fields it checks. With everything else at its
// default, the facts are the name line, the no-app line and the memory line: three lines, as the
// tool cases below count.
ProcessQuestion named(const QString& name) {
    ProcessQuestion q;
    q.name = name;
    return q;
}

} // namespace

// The row's fields arrive under other names: icon becomes bundleID, cli becomes viaLauncher, pkg
// becomes package and procs becomes processes. The row's place reaches nothing in the facts.
TEST(ProcessQuestionTest, TakesItsFieldsFromTheRow) {
    ProcessRow row;
    row.title = "Google Chrome";
    row.members = {"Google Chrome Helper (Renderer)", "Google Chrome"};
    row.icon = "com.google.Chrome";
    row.cli = false;
    row.origin = "user";
    row.dir = "~/code/shop";
    row.tool = "Vite";
    row.pkg = "shop-web";
    row.place = "shop · main";
    row.cpu = 130;
    row.gb = 2.25;
    row.procs = 14;
    row.parts = std::vector<AppPart>{{"pages", 90, 1.2, 9}};

    ProcessQuestion q(row);
    EXPECT_EQ(q.name, "Google Chrome");
    EXPECT_EQ(q.bundleID, "com.google.Chrome");
    EXPECT_FALSE(q.viaLauncher);
    EXPECT_EQ(q.origin, "user");
    EXPECT_EQ(q.dir, "~/code/shop");
    EXPECT_EQ(q.tool, "Vite");
    EXPECT_EQ(q.package, "shop-web");
    EXPECT_EQ(q.cpu, 130);
    EXPECT_DOUBLE_EQ(q.gb, 2.25);
    EXPECT_EQ(q.processes, 14);
    EXPECT_EQ(q.lead, "Google Chrome Helper (Renderer)"); // the first member stands in
    EXPECT_EQ(q.parts, row.parts);
    EXPECT_FALSE(q.facts().contains("shop · main")); // the place is not used

    // An explicit lead wins over the first member. With neither a lead nor any members, the
    // question has no lead at all.
    row.lead = "Google Chrome";
    EXPECT_EQ(ProcessQuestion(row).lead, "Google Chrome");
    row.lead.reset();
    row.members.clear();
    EXPECT_FALSE(ProcessQuestion(row).lead);

    // Any field makes another question.
    ProcessQuestion other = q;
    EXPECT_EQ(other, q);
    EXPECT_EQ(other.hash(), q.hash());
    other.cpu = 131;
    EXPECT_NE(other, q);
    other = q;
    // Equality reaches into the parts list: this edits only a field of the first part, and that
    // alone makes the copy unequal.
    other.parts->front().n = 10;
    EXPECT_NE(other, q);
}

// The lines come in a fixed order: name, where it comes from, tool, package, folder, heaviest
// process, count, the parts with their closing hint, CPU, then memory. GB figures keep one
// decimal, so 0.25 shows as 0.2, 1.04 as 1.0 and 1.25 as 1.2. The part pages gets the renderer
// wording, gpu-ish is shown as other helper processes, and a count of 1 is written in the
// singular.
TEST(ProcessQuestionTest, FactsOfAFullRow) {
    ProcessQuestion q = named("node");
    q.origin = "user";
    q.tool = "Next.js";
    q.package = "shop-web";
    q.dir = "~/code/shop";
    q.lead = "next-server";
    q.processes = 3;
    q.parts = std::vector<AppPart>{{"pages", 41, 0.25, 1}, {"gpu-ish", 9, 1.04, 3}};
    q.cpu = 50;
    q.gb = 1.25;
    EXPECT_EQ(q.facts(),
              "Process name: node\n"
              "It is not an app and not part of macOS: it runs from a user folder, so the person "
              "or a developer tool started it (for example a web dev server, a build or a "
              "script).\n"
              "It is Next.js (the process itself is named node).\n"
              "It belongs to the JavaScript package \"shop-web\" (from its package.json).\n"
              "It is running in the folder ~/code/shop, which usually names the project it "
              "belongs to.\n"
              "The heaviest process inside it is next-server.\n"
              "It is 3 processes together.\n"
              "Inside it, by what each helper process does:\n"
              "- web pages and tabs (renderer processes): 41% CPU, 0.2 GB, 1 process\n"
              "- other helper processes: 9% CPU, 1.0 GB, 3 processes\n"
              "Busy web pages mean a heavy page or tab; busy graphics usually means video, "
              "animation or a WebGL page; busy extensions means a browser extension; busy "
              "network means downloads or uploads.\n"
              "CPU right now: 50% of one core (100% = one full core).\n"
              "Memory: 1.2 GB.");
}

// A bundle identifier without a launcher names the app whatever the origin, and with a launcher it
// says the process was started from that app. With no bundle identifier the origin decides, even
// when viaLauncher is set. Only the exact strings system and simulator get their own wording, so
// System falls to the no-app line.
TEST(ProcessQuestionTest, TheSecondLineAndTheToolLine) {
    const QString app = "It belongs to the app with bundle identifier com.x.y.";
    const QString launched = "It is not an app itself; it was started from the app com.x.y (for "
                             "example a command-line tool run in a terminal or editor).";
    const QString system =
        "It is not an app: it runs from macOS's own system folders, so it is part of macOS.";
    const QString simulator =
        "It is an iPhone system service running inside the iOS Simulator (part of Xcode, for "
        "app developers), not part of macOS itself.";
    const QString none = "It is not part of any app.";
    const struct {
        const char* name;
        std::optional<QString> bundleID;
        bool viaLauncher;
        std::optional<QString> origin;
        QString expected;
    } cases[] = {
        {"app", "com.x.y", false, "system", app},
        {"launched from an app", "com.x.y", true, "user", launched},
        {"system", std::nullopt, false, "system", system},
        {"launched, no app: origin decides", std::nullopt, true, "system", system},
        {"simulator", std::nullopt, false, "simulator", simulator},
        {"no origin", std::nullopt, false, std::nullopt, none},
        {"another origin", std::nullopt, false, "System", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessQuestion q = named("p");
        q.bundleID = c.bundleID;
        q.viaLauncher = c.viaLauncher;
        q.origin = c.origin;
        // value(1) gives an empty string when there is no second line, so a missing line fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(lines(q).value(1), c.expected);
    }

    // A tool equal to the process name adds no line. The tool Node on a process named node gets
    // its own sentence, and any other differing tool gets the sentence that names both.
    const struct {
        const char* name;
        const char* tool;
        const char* expected; // the third line, or none
    } tools[] = {
        {"node", "Node", "It is a Node.js program."},
        {"Node", "Node", nullptr},
        {"vite", "vite", nullptr},
        {"node", "Vite", "It is Vite (the process itself is named node)."},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ProcessQuestion q = named(t.name);
        q.tool = QString::fromLatin1(t.tool);
        const QStringList l = lines(q);
        // The facts here are the name line, the second line, the tool line if any and the memory
        // line, so the tool line is third of four or is absent from three.
        if (t.expected) {
            ASSERT_EQ(l.size(), 4);
            EXPECT_EQ(l[2], t.expected);
        } else {
            EXPECT_EQ(l.size(), 3);
        }
    }
}

TEST(ProcessQuestionTest, LinesThatDropOut) {
    ProcessQuestion q = named("Safari");
    q.lead = "Safari";                // the row's own name: no heaviest-process line
    q.processes = 1;                  // one process: no count line
    q.parts = std::vector<AppPart>{}; // empty: no parts lines at all
    // 0.04 GB rounds to 0.0, yet the memory line stays, and it stays last even once the count line
    // appears.
    q.gb = 0.04;
    EXPECT_EQ(lines(q), (QStringList{"Process name: Safari", "It is not part of any app.",
                                     "Memory: 0.0 GB."}));
    q.processes = 2;
    EXPECT_TRUE(lines(q).contains("It is 2 processes together."));
    EXPECT_EQ(lines(q).last(), "Memory: 0.0 GB.");
    // With cpu at its default there is no CPU line, but 0 adds one, so an unset value and zero
    // read differently. The CPU line sits just before the memory line.
    q.cpu = 0;
    EXPECT_EQ(lines(q).value(lines(q).size() - 2),
              "CPU right now: 0% of one core (100% = one full core).");
}

// Advice is chosen in order: a launcher first, whatever the bundle or origin, then a bundle
// identifier, even in the system folders, then the exact origins system, simulator and user.
// Anything else, USER included, gets the cautious fallback. Unlike the facts' second line, a
// launcher with no bundle identifier outranks an origin of system here.
TEST(ProcessQuestionTest, QuitAdviceByRule) {
    const QString terminal = "It was started from a terminal or editor. Stopping it ends whatever "
                             "it is running there, so only stop it if you know what that is.";
    const QString app = "It's an app: quit it the usual way. Save anything open in it first.";
    const struct {
        const char* name;
        std::optional<QString> bundleID;
        bool viaLauncher;
        std::optional<QString> origin;
        QString advice;
    } cases[] = {
        {"launched from an app", "com.x", true, "user", terminal},
        {"launched, no app", std::nullopt, true, "system", terminal},
        {"app in the system folders", "com.apple.Safari", false, "system", app},
        {"system", std::nullopt, false, "system",
         "It's part of macOS. Quitting it rarely helps: macOS starts it again. It usually "
         "settles by itself."},
        {"simulator", std::nullopt, false, "simulator",
         "It belongs to an iPhone running in Xcode's Simulator. Quitting the Simulator stops "
         "it."},
        {"user", std::nullopt, false, "user",
         "It isn't part of macOS: something you or one of your tools started, like a dev server "
         "or a script. Stopping it ends what it's doing, and it won't come back on its own."},
        {"no origin", std::nullopt, false, std::nullopt,
         "It isn't part of an app, so quit it only if you know what started it."},
        {"origin in another case", std::nullopt, false, "USER",
         "It isn't part of an app, so quit it only if you know what started it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessQuestion q = named("p");
        q.bundleID = c.bundleID;
        q.viaLauncher = c.viaLauncher;
        q.origin = c.origin;
        EXPECT_EQ(q.quitAdvice(), c.advice);
    }
}
