// The check of the command line that runs before anything starts: the program's own switches
// and their values, Qt's switches, and what is refused; and the help, which must list what the
// README lists.

#include "app/DebugCLI.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <set>

using Verdict = DebugCLI::CommandLine::Verdict;

namespace {

struct Case {
    QStringList arguments;
    Verdict verdict;
    QString unknown = {};
};

} // namespace

TEST(CommandLine, TellsSwitchesValuesAndQtsOwnApart) {
    const Case cases[] = {
        {{}, Verdict::run},
        // Words that are no switch are left alone.
        {{"hello"}, Verdict::run},
        {{"--help"}, Verdict::help},
        {{"--version"}, Verdict::version},
        {{"--selftest", "--help"}, Verdict::help},
        {{"--no-such-switch"}, Verdict::unknownSwitch, "--no-such-switch"},
        {{"-x"}, Verdict::unknownSwitch, "-x"},
        {{"--selftest=1"}, Verdict::unknownSwitch, "--selftest=1"},
        // A mistake is said even beside --help.
        {{"--help", "--hepl"}, Verdict::unknownSwitch, "--hepl"},
        // Required values are values whatever they look like.
        {{"--run-command", "/hold/on"}, Verdict::run},
        {{"--run-command", "--anything"}, Verdict::run},
        {{"--send-command", "-id-", "--action"}, Verdict::run},
        {{"--send-command", "id", "/test", "--bogus"}, Verdict::unknownSwitch, "--bogus"},
        // An optional value is taken unless it looks like a switch; a number never does.
        {{"--probe-jobs", "30"}, Verdict::run},
        {{"--probe-jobs", "-1"}, Verdict::run},
        {{"--probe-jobs", "--bogus"}, Verdict::unknownSwitch, "--bogus"},
        {{"--render-menu", "out.png", "--dark"}, Verdict::run},
        {{"--render-menu", "--dark"}, Verdict::run},
        {{"--render-panel", "--all", "/tmp/gallery"}, Verdict::run},
        {{"--render-menubar", "strips", "--darkk"}, Verdict::unknownSwitch, "--darkk"},
        // Qt's own, with their values, one dash or two, and the "=" forms.
        {{"-platform", "xcb", "-style", "fusion"}, Verdict::run},
        {{"--platform", "offscreen", "--display", ":1"}, Verdict::run},
        {{"-style=fusion", "-stylesheet=a.qss", "-qmljsdebugger=port:1234"}, Verdict::run},
        {{"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"}, Verdict::run},
        {{"-geometry", "10x10", "-title", "t", "-name", "n", "-font", "f", "-bg", "red"},
         Verdict::run},
        {{"-qwindowgeometry", "-1+0", "-qwindowtitle", "--help"}, Verdict::run},
        {{"-reverse", "--version"}, Verdict::version},
        {{"-reverse", "-platfrom", "xcb"}, Verdict::unknownSwitch, "-platfrom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const DebugCLI::CommandLine got = DebugCLI::check(c.arguments);
        EXPECT_EQ(got.verdict, c.verdict);
        EXPECT_EQ(got.unknown, c.unknown);
    }
}

TEST(CommandLine, TheHelpListsEverySwitchTheReadmeListsOneLineEach) {
    QFile readme(QStringLiteral(TOLVENOR_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The README's table of switches: rows that begin with a switch in backticks.
    std::set<QString> documented;
    static const QRegularExpression row(QStringLiteral("^\\| `(--[a-z-]+)"));
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n'))
        if (const auto m = row.match(line); m.hasMatch()) documented.insert(m.captured(1));
    ASSERT_GE(documented.size(), 15u);

    std::set<QString> listed;
    const QStringList lines = DebugCLI::helpText().split(u'\n');
    for (const QString& line : lines) {
        static const QRegularExpression entry(QStringLiteral("^  (--[a-z-]+)"));
        if (const auto m = entry.match(line); m.hasMatch()) {
            EXPECT_TRUE(listed.insert(m.captured(1)).second) << "twice: " << line.toStdString();
            EXPECT_LE(line.size(), 110) << line.toStdString();
        }
    }
    EXPECT_EQ(listed, documented);

    // The jobs among them are the switches that run beside a running copy.
    for (const QString& name : listed) {
        const bool info = name == "--help" || name == "--version";
        EXPECT_EQ(DebugCLI::switchRequested({name}), !info) << name.toStdString();
    }
}
