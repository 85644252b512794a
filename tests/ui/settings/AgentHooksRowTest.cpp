// The agent hooks row: its words and button by state, and the row over real agent settings in
// a private home.

#include "ui/settings/AgentHooksRow.h"
#include "jobs/ClaudeHookKit.h"
#include "jobs/CodexHookKit.h"
#include "platform/Runtime.h"
#include "SettingsRig.h"
#include "support/WaitUntil.h"
#include "ui/settings/SettingsView.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

using Button = AgentHooksRowModel::Button;
using S = AgentHooks::State;

TEST(AgentHooksRowModel, LineAndButtonByState) {
    const S on = AgentHooks::Installed{}, off = AgentHooks::NotInstalled{},
            gone = AgentHooks::Absent{}, blocked = AgentHooks::Blocked{"it's odd"};
    struct Case {
        S claude, codex;
        QString line;
        std::optional<Button> button;
    } cases[] = {
        {on, off, "Claude Code: on \u00B7 Codex: off", Button::remove},
        {off, on, "Claude Code: off \u00B7 Codex: on", Button::remove},
        {off, gone, "Claude Code: off", Button::setUp},
        {gone, off, "Codex: off", Button::setUp},
        {blocked, off, "Claude Code: it's odd \u00B7 Codex: off", Button::setUp},
        {blocked, on, "Claude Code: it's odd \u00B7 Codex: on", Button::remove},
        {blocked, gone, "Claude Code: it's odd", std::nullopt},
        {blocked, blocked, "Claude Code: it's odd \u00B7 Codex: it's odd", std::nullopt},
        {gone, gone, "Neither Claude Code nor Codex is set up on this computer", std::nullopt},
    };
    for (const Case& c : cases) {
        const AgentHooksRowModel m =
            AgentHooksRowModel::make({{"claude", c.claude}, {"codex", c.codex}}, false);
        EXPECT_EQ(m.statusLine, c.line);
        EXPECT_EQ(m.action, c.button) << c.line.toStdString();
        EXPECT_EQ(m.paragraph, AgentHooksRowModel::explanation);
        EXPECT_FALSE(
            AgentHooksRowModel::make({{"claude", c.claude}, {"codex", c.codex}}, true).paragraph);
    }
    EXPECT_EQ(AgentHooksRowModel::label(Button::remove), "Remove");

    // With no button, how an agent that is not here comes to be set up: where it keeps its
    // settings, and that Set Up follows once it has run.
    const AgentHooksRowModel::Folders moved{{"codex", "/srv/codex"}};
    const struct {
        S claude, codex;
        std::optional<QString> hint;
    } hints[] = {
        {gone, gone,
         "Claude Code and Codex each make their settings folder (~/.claude, /srv/codex) the "
         "first time they run. Set Up appears here once one does."},
        {blocked, gone,
         "Codex makes its settings folder (/srv/codex) the first time it runs. Set Up appears "
         "here once it does."},
        {blocked, blocked, std::nullopt},
        {off, gone, std::nullopt}, // Set Up is there already
        {on, gone, std::nullopt},  // only Remove: setting Codex up is not one press away
    };
    for (const auto& h : hints) {
        const AgentHooks::Status status{{"claude", h.claude}, {"codex", h.codex}};
        EXPECT_EQ(AgentHooksRowModel::make(status, false, moved).hint, h.hint);
        EXPECT_FALSE(AgentHooksRowModel::make(status, true, moved).hint);
    }
    EXPECT_EQ(AgentHooksRowModel::label(Button::setUp), "Set Up");
}

struct HooksRow : ::testing::Test {
    SettingsRig rig;
    TempHome& home() { return rig.home; }

    // The row, shown, as the window shows it, once the files it had read are read.
    std::unique_ptr<AgentHooksRow> show(bool compact = false) {
        auto row = std::make_unique<AgentHooksRow>(rig.model(), compact);
        showAgain(*row);
        return row;
    }
    void showAgain(AgentHooksRow& row) {
        row.show();
        EXPECT_TRUE(waitUntil([&] { return !rig.model().readingHooks(); }));
    }
};

TEST_F(HooksRow, ReadsTheAgentsSettingsEachTimeItIsShown) {
    auto row = show();
    EXPECT_EQ(row->statusLabel()->text(),
              "Neither Claude Code nor Codex is set up on this computer");
    EXPECT_TRUE(row->button()->isHidden());
    EXPECT_FALSE(row->hintLabel()->isHidden());
    EXPECT_TRUE(row->hintLabel()->text().contains("(~/.claude, ~/.codex)"))
        << row->hintLabel()->text().toStdString();

    // Both agents appear by hand while the row is hidden; showing it again reads them.
    row->hide();
    QDir().mkpath(home().file(".claude"));
    QDir().mkpath(home().file(".codex"));
    showAgain(*row);
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: off \u00B7 Codex: off");
    EXPECT_FALSE(row->button()->isHidden());
    EXPECT_EQ(row->button()->text(), "Set Up");
    EXPECT_TRUE(row->hintLabel()->isHidden());

    row->button()->click();
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: on \u00B7 Codex: on");
    EXPECT_EQ(row->button()->text(), "Remove");
    EXPECT_TRUE(QFile::exists(home().file(".claude/settings.json")));

    // One agent unhooked by hand: "Remove" still wins and takes out the other.
    row->hide();
    QFile::remove(home().file(".codex/config.toml"));
    showAgain(*row);
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: on \u00B7 Codex: off");
    EXPECT_EQ(row->button()->text(), "Remove");
    row->button()->click();
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: off \u00B7 Codex: off");
    EXPECT_EQ(row->button()->text(), "Set Up");
}

TEST_F(HooksRow, SettingsThatAreNotJSONAreBlockedWithTheirReason) {
    home().write(".claude/settings.json", "{ \"hooks\": { // a comment\n} }\n");
    auto row = show();
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: " + ClaudeHookKit::notPlainJson);
    EXPECT_TRUE(row->button()->isHidden());
    EXPECT_TRUE(std::holds_alternative<AgentHooks::Blocked>(rig.model().hooks().of("claude")));
}

TEST_F(HooksRow, ACodexConfigThatIsNotTomlShowsWhereItBreaks) {
    home().write(".codex/config.toml", "model = \"o3\"\nmodel = \"o4\"\n");
    auto row = show();
    EXPECT_EQ(row->statusLabel()->text(), "Codex: " + CodexHookKit::notToml(2));
    EXPECT_TRUE(row->button()->isHidden());
}

TEST_F(HooksRow, AnEmptyCodexHomeMeansTheUsualFolder) {
    QDir().mkpath(home().file(".codex"));
    home().env().setValue("CODEX_HOME", QString());
    auto row = show();
    EXPECT_EQ(row->statusLabel()->text(), "Codex: off");

    // A CODEX_HOME that names a folder is where Codex is looked for.
    row->hide();
    home().env().setValue("CODEX_HOME", home().file("elsewhere"));
    showAgain(*row);
    EXPECT_EQ(row->statusLabel()->text(),
              "Neither Claude Code nor Codex is set up on this computer");
}

TEST_F(HooksRow, AFailedInstallIsLoggedAndTheRowShowsTheFilesAsTheyAre) {
    QDir().mkpath(home().file(".claude"));
    // The support folder cannot be made: a file stands where it goes.
    home().write("Library/Application Support/Tolvenor", "in the way");
    auto row = show();
    ASSERT_EQ(row->button()->text(), "Set Up");
    testing::internal::CaptureStderr();
    row->button()->click();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("agent hooks install failed: "), std::string::npos) << err;
    EXPECT_EQ(row->statusLabel()->text(), "Claude Code: off");
    EXPECT_EQ(row->button()->text(), "Set Up");
    EXPECT_FALSE(QFile::exists(home().file(".claude/settings.json")));
}

TEST_F(HooksRow, ARemovalAFileTooLargeToReadHoldsUpSaysWhatToDo) {
    QDir().mkpath(home().file(".claude"));
    QDir().mkpath(home().file(".codex"));
    auto row = show();
    row->button()->click();
    ASSERT_EQ(row->statusLabel()->text(), "Claude Code: on \u00B7 Codex: on");
    const QString settings = home().file(".claude/settings.json");
    const QString helper = AgentHooks::live().helperPath();

    // The person's settings grew past what the program reads: the hooks stay in them, and so
    // does the helper they name; the row says how to get them out.
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray grown = f.readAll();
    grown.insert(1, "\"notes\": \"" + QByteArray(5'000'000, 'n') + "\", ");
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(grown), grown.size());
    f.close();
    row->button()->click();
    const QString line =
        "Claude Code: settings.json is too large to read, so it's left alone; to take its hooks "
        "out, make it smaller than 4 MiB and press Remove, or take them out by hand \u00B7 Codex: "
        "off";
    EXPECT_EQ(row->statusLabel()->text(), line);
    EXPECT_EQ(row->button()->text(), "Set Up");
    EXPECT_TRUE(QFileInfo(helper).isExecutable());

    // In the settings window the whole line shows, wrapped within the window.
    SettingsView view(rig.model(), 900);
    view.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto* shown = view.findChild<QLabel*>("hooksLine");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), line);
    EXPECT_LE(shown->mapTo(&view, QPoint(shown->width(), 0)).x(), SettingsView::width);
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
}

TEST_F(HooksRow, CompactLeavesOutTheParagraphAndInertTouchesNoFile) {
    auto full = show(false);
    auto compact = show(true);
    EXPECT_NE(full->findChild<QLabel*>("hooksParagraph"), nullptr);
    EXPECT_EQ(compact->findChild<QLabel*>("hooksParagraph"), nullptr);

    QDir().mkpath(home().file(".claude"));
    rig.model().setHooks({{"claude", AgentHooks::Installed{}}, {"codex", AgentHooks::Absent{}}});
    Runtime::inert = true;
    compact->hide();
    showAgain(*compact);
    Runtime::inert = false;
    // Inert: the row shows what the model holds, not what the files say.
    EXPECT_EQ(compact->statusLabel()->text(), "Claude Code: on");
}

} // namespace
