/*
 * Checks the migration that moves the old support folder to its current name, tightens its modes,
 * and rewrites agent settings and a codex notify config that still name the old hook helper,
 * reporting what it moved and rewrote. Each test builds a throwaway home with TempHome, calls
 * LegacyNames::migrate with a fixed instant, then inspects bytes, modes and what AgentHooks sees
 * afterwards. Together they pin down that nothing is written when nothing refers to the old name,
 * that a rewrite is withheld when its backup cannot be made, and that a helper an earlier install
 * left is refreshed in place.
 */
#include "jobs/LegacyNames.h"

#include "FileOwner.h"
#include "jobs/AgentHooks.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Fixed instant handed to migrate; its epoch seconds become the suffix of backup names, as the
// -2000000000 backup paths below expect.
const QDateTime T = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// Whole contents of a file, or an empty array when it cannot be opened, so a missing file compares
// unequal to real content instead of aborting the test.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Permission bits only (masked to 07777, dropping the file-type bits), or 0 when stat fails, so a
// missing path never matches an expected mode such as 0700.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Settings whose Stop hook runs the helper from the old support folder under home; this is the
// command migrate must recognise and rewrite. The path is single-quoted because it contains a
// space.
QByteArray oldSettings(const QString& home) {
    return ("{\"hooks\":{\"Stop\":[{\"hooks\":[{\"type\":\"command\",\"command\":\"'" + home +
            "/Library/Application Support/Sondrel/hooks/sondrel-agent-event' claude\"}]}]}}")
        .toUtf8();
}

} // namespace

TEST(LegacyNames, SelfTestPasses) {
    EXPECT_TRUE(LegacyNames::selfTest());
}

// No old folder and no old reference: the report stays empty and nothing new appears.
TEST(LegacyNames, NothingToDoWritesNothing) {
    TempHome home;
    const QString settings = home.write(".claude/settings.json", "{\"model\":\"x\"}");
    const auto report = LegacyNames::migrate(home.path(), std::nullopt, T);
    EXPECT_EQ(report, LegacyNames::Report{});
    EXPECT_FALSE(QFileInfo::exists(home.file("Library")));
    // Hidden files are counted too, so any dot-named backup would show; only the original
    // settings.json may remain.
    EXPECT_EQ(QDir(home.file(".claude")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The old folder starts at 0755, settings are a relative symlink to a 0600 file in dotfiles, and a
// codex config under CODEX_HOME names the old helper.
TEST(LegacyNames, MovedFolderBecomesPrivateAndRewritesKeepModeAndLinks) {
    TempHome home;
    home.write("Library/Application Support/Sondrel/agent-events/claude-1.json", "{}");
    ::chmod(QFile::encodeName(home.file("Library/Application Support/Sondrel")).constData(), 0755);
    const QString target = home.write("dotfiles/claude.json", oldSettings(home.path()));
    ::chmod(QFile::encodeName(target).constData(), 0600);
    QDir().mkpath(home.file(".claude"));
    // Relative link: the rewrite has to go through to dotfiles/claude.json while the link itself
    // stays a link.
    QFile::link("../dotfiles/claude.json", home.file(".claude/settings.json"));
    // AgentHooks::live() reads this variable back to give migrate its codex home.
    home.env().setValue("CODEX_HOME", home.file("codex-home"));
    const QString config =
        home.write("codex-home/config.toml", "notify = [\"" + home.path().toUtf8() +
                                                 "/Library/Application Support/Sondrel/hooks/"
                                                 "sondrel-agent-event\", \"codex\"]\n");

    const auto report = LegacyNames::migrate(home.path(), AgentHooks::live().codexHome(), T);
    EXPECT_TRUE(report.moved);
    // The link path is reported, not its target, with settings before the codex config.
    EXPECT_EQ(report.rewritten, QStringList({home.file(".claude/settings.json"), config}));
    const AgentHooks hooks = AgentHooks::live();
    // Both the moved folder and its spool end owner-only, whatever mode they had before.
    EXPECT_EQ(modeOf(hooks.supportFolder()), mode_t(0700));
    EXPECT_EQ(modeOf(hooks.spoolFolder()), mode_t(0700));
    EXPECT_TRUE(QFileInfo(home.file(".claude/settings.json")).isSymLink());
    // The target keeps 0600 after the rewrite; the backup beside the link gets the same mode and
    // holds the bytes from before the rewrite.
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(modeOf(home.file(".claude/settings.json.tolvenor-agent-event-backup-2000000000")),
              mode_t(0600));
    EXPECT_EQ(bytesOf(home.file(".claude/settings.json.tolvenor-agent-event-backup-2000000000")),
              oldSettings(home.path()));
    EXPECT_TRUE(isInstalled(hooks.state("claude")));
    EXPECT_TRUE(isInstalled(hooks.state("codex")));
}

// Moving alone still fixes the modes, and no helper is created when none existed.
TEST(LegacyNames, AMovedFolderIsMadePrivateEvenWithNothingToRewrite) {
    TempHome home;
    const QString old = home.file("Library/Application Support/Sondrel");
    home.write("Library/Application Support/Sondrel/agent-events/claude-1.json", "{}");
    ::chmod(QFile::encodeName(old).constData(), 0755);
    ::chmod(QFile::encodeName(old + "/agent-events").constData(), 0755);
    const auto report = LegacyNames::migrate(home.path(), std::nullopt, T);
    EXPECT_TRUE(report.moved);
    EXPECT_TRUE(report.rewritten.isEmpty());
    // Built from the home path with no codex home, so it looks where migrate put the folder.
    const AgentHooks hooks(home.path(), std::nullopt);
    EXPECT_EQ(modeOf(hooks.supportFolder()), mode_t(0700));
    EXPECT_EQ(modeOf(hooks.spoolFolder()), mode_t(0700));
    EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
}

TEST(LegacyNames, NoRewriteWithoutItsBackup) {
    // The link's folder is read-only, so the backup beside it fails; the file it names could
    // be rewritten, but is not without its backup.
    TempHome home;
    const QString target = home.write("dotfiles/claude.json", oldSettings(home.path()));
    QDir().mkpath(home.file(".claude"));
    QFile::link("../dotfiles/claude.json", home.file(".claude/settings.json"));
    ::chmod(QFile::encodeName(home.file(".claude")).constData(), 0555);
    LegacyNames::Report report;
    {
        FileOwner owner(home.path());
        // If modes do not restrict this process, the read-only folder would not stop the backup,
        // so the case cannot be shown.
        if (!owner.modesApply()) GTEST_SKIP() << "file modes do not apply to this process";
        report = LegacyNames::migrate(home.path(), std::nullopt, T);
    }
    ::chmod(QFile::encodeName(home.file(".claude")).constData(), 0755);
    EXPECT_TRUE(report.rewritten.isEmpty());
    // The target's bytes are unchanged: the rewrite was withheld entirely, not partly done.
    EXPECT_EQ(bytesOf(target), oldSettings(home.path()));
}

TEST(LegacyNames, SettingsThatWouldNotSurviveAsTextAreSkipped) {
    TempHome home;
    // A UTF-8 byte-order mark in front of otherwise matching settings; the file is expected back
    // byte for byte, unrewritten.
    const QByteArray content = "\xEF\xBB\xBF" + oldSettings(home.path());
    const QString settings = home.write(".claude/settings.json", content);
    const auto report = LegacyNames::migrate(home.path(), std::nullopt, T);
    EXPECT_TRUE(report.rewritten.isEmpty());
    EXPECT_EQ(bytesOf(settings), content);
}

// migrate creates no helper of its own, but overwrites one found at the current folder's path with
// the current script and executable mode.
TEST(LegacyNames, AHelperAnEarlierVersionInstalledIsBroughtUpToDate) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    // None installed: none made.
    LegacyNames::migrate(home.path(), std::nullopt, T);
    EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));

    // A stale helper with non-executable mode 0644; after migrate its bytes equal helperScript and
    // its mode is 0755.
    const QString helper =
        home.write("Library/Application Support/Tolvenor/hooks/tolvenor-agent-event",
                   "#!/bin/sh\ncat > \"$t\"\n");
    ::chmod(QFile::encodeName(helper).constData(), 0644);
    LegacyNames::migrate(home.path(), std::nullopt, T);
    EXPECT_EQ(bytesOf(helper), AgentHooks::helperScript.toUtf8());
    EXPECT_EQ(modeOf(helper), mode_t(0755));
}
