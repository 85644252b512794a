/*
 * Exercises AgentHooks end to end in throwaway home folders: install(T) adds hook entries to the
 * "claude" settings.json and the "codex" config.toml and writes a helper script, remove() takes
 * them out again, and state()/status() report each agent as absent, installed, not installed or
 * blocked with a reason. Most tests write a settings file, install, check the exact bytes, modes,
 * backups and folder contents, then remove and expect the original bytes back. Files the installer
 * must not edit (malformed, unreadable, too large, read-only, not regular) are checked to come
 * back unwritten with no backup beside them. The HelperRun tests and feedThroughPipe run the
 * installed helper as a child process to check how it spools events.
 */
#include "jobs/AgentHooks.h"

#include "FileOwner.h"
#include "jobs/ClaudeHookKit.h"
#include "jobs/CodexHookKit.h"
#include "jobs/HookInstallerTests.h"
#include "jobs/JSONTextEdit.h"
#include "jobs/SettingsFile.h"
#include "platform/Paths.h"
#include "platform/Runtime.h"
#include "platform/StrictJSON.h"
#include "support/TempHome.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixed install time; its seconds since the epoch, 2000000000, reappear as the suffix of backup
// file names in the backup and symlink tests.
const QDateTime T = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// A settings.json holding the person's own Notification hook, so install must add beside it and
// remove must give these exact bytes back.
const QByteArray S1 =
    "{\"model\": \"opus\", \"hooks\": {\"Notification\": [{\"hooks\": [{\"type\": "
    "\"command\", \"command\": \"say hi\"}]}]}}";
// A config.toml with a top-level key followed by a table; the notify line has to go in front of
// "[profiles.fast]" to stay at the top level.
const QByteArray C1 = "model = \"o3\"\n\n[profiles.fast]\nmodel = \"o4-mini\"\n";

// Empty when the file cannot be opened, so a missing file compares equal to an empty one.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Masks the mode to the permission, setuid, setgid and sticky bits; 0 when stat fails, which no
// expected mode in these tests equals.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Empty for any state that is not blocked, so comparing with a non-empty reason also checks that
// the agent is blocked.
QString reasonOf(const AgentHooks::State& s) {
    const auto* b = blockedState(s);
    return b ? b->reason : QString();
}

// Runs `program` with HOME and PATH only, feeding `input`; true when it exits 0 silently.
bool runQuietly(const QString& home, const QStringList& args, const QByteArray& input) {
    QProcess p;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    // Only system folders on PATH, so the helper cannot lean on tools from the person's own PATH.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    p.setProcessEnvironment(env);
    // `args` go to /bin/sh as given: either a script path with its arguments, or "-c" and a
    // command line to be run as a shell would.
    p.start(QStringLiteral("/bin/sh"), args);
    // A process that fails to start within 5 s or to finish within 10 s counts as a failure rather
    // than stalling the test.
    if (!p.waitForStarted(5000)) return false;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) return false;
    // Any output at all on standard output or error fails the check, as does a non-zero exit or a
    // crash.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           p.readAllStandardOutput().isEmpty() && p.readAllStandardError().isEmpty();
}

// One agent's settings (`relative` in a fresh home) that must not be touched: the state gives
// `reason`, install reports it, and neither install nor remove writes the file or a backup.
void expectLeftAlone(const QString& relative, const QByteArray& bytes, const QString& reason) {
    // A fresh home for each call, so the cases passed in never see each other's files.
    TempHome home;
    const QString file = home.write(relative, bytes);
    const AgentHooks hooks(home.path(), std::nullopt);
    // The agent is chosen from the path: anything under ".claude" is "claude", every other path
    // "codex".
    const QString agent = relative.startsWith(".claude") ? "claude" : "codex";
    EXPECT_EQ(reasonOf(hooks.state(agent)), reason);
    const auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.report->blocked, QStringList{reason});
    EXPECT_TRUE(outcome.report->written.isEmpty());
    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    EXPECT_EQ(bytesOf(file), bytes);
    // Exactly one file in the folder means the settings file itself, with no backup or temporary
    // file left beside it.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Sorted by name, so a "claude-" event file comes before a "codex-" one, which the tests index by.
QStringList spoolFiles(const AgentHooks& hooks) {
    return QDir(hooks.spoolFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Standard error of the process while it lives, readable afterwards.
class StderrCapture {
public:
    // QTemporaryFile fills in the XXXXXX part with a unique name and removes the file when the
    // capture goes.
    StderrCapture() : file_(QDir::tempPath() + "/tolvenor-stderr-XXXXXX") {
        file_.open();
        // Flushing first sends text already buffered for stderr to the real stream instead of into
        // the capture file.
        std::fflush(stderr);
        // A duplicate of the original descriptor 2, kept so restore() can put it back after dup2
        // points 2 at the file.
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    // Restores even when text() is never called, so a test that fails early does not leave stderr
    // going to the file.
    ~StderrCapture() { restore(); }
    QByteArray text() {
        // Restoring before reading flushes what was captured into the file and stops later output
        // from being appended to it.
        restore();
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    void restore() {
        // saved_ is -1 once restored, so the destructor after text() does nothing.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

TEST(AgentHooks, InstallerSelfTestCasesAllPass) {
    std::vector<std::pair<QString, bool>> cases;
    // The callback is called once per self-test case with its name and result, in the order the
    // cases run.
    const bool ran = HookInstallerTests::installerTests(
        [&](const QString& name, bool passed) { cases.emplace_back(name, passed); });
    EXPECT_TRUE(ran);
    // The count and the two names pin both how many cases run and the order of the first and
    // third.
    EXPECT_EQ(cases.size(), 22u);
    for (const auto& [name, passed] : cases)
        EXPECT_TRUE(passed) << name.toStdString();
    EXPECT_EQ(cases.front().first, QStringLiteral("install: the user's own hook is still there"));
    EXPECT_EQ(cases[2].first, QStringLiteral("install: ours on all 7 events, async"));
}

TEST(AgentHooks, LiveRoadInATempHome) {
    TempHome home;
    const QString settings = home.write(".claude/settings.json", S1);
    const QString config = home.write(".codex/config.toml", C1);
    // live() takes its folders from the process environment, which TempHome points at its own
    // folder, so the support folder matches Paths::supportFolder().
    const AgentHooks hooks = AgentHooks::live();
    EXPECT_EQ(hooks.supportFolder(), Paths::supportFolder());

    const auto first = hooks.install(T);
    ASSERT_TRUE(first) << first.error.toStdString();
    // Both files are reported as written, settings.json before config.toml.
    EXPECT_EQ(first.report->written, QStringList({settings, config}));
    EXPECT_EQ(bytesOf(hooks.helperPath()), AgentHooks::helperScript.toUtf8());
    // The helper is executable for all, while the support and spool folders are private to the
    // owner.
    EXPECT_EQ(modeOf(hooks.helperPath()), mode_t(0755));
    EXPECT_EQ(modeOf(hooks.supportFolder()), mode_t(0700));
    EXPECT_EQ(modeOf(hooks.spoolFolder()), mode_t(0700));
    EXPECT_EQ(hooks.status(), (AgentHooks::Status{{"claude", AgentHooks::Installed{}},
                                                  {"codex", AgentHooks::Installed{}}}));

    const QByteArray installedSettings = bytesOf(settings);
    // A second install finds the hooks already there: an empty report and settings.json unchanged
    // byte for byte.
    const auto second = hooks.install(T.addSecs(5));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second.report, AgentHooks::Report{});
    EXPECT_EQ(bytesOf(settings), installedSettings);

    const QByteArray claudeEvent = "{\"hook_event_name\":\"Stop\"}\n";
    const QByteArray codexEvent = "{\"type\":\"agent-turn-complete\"}";
    // The "claude" helper reads its event from standard input; the "codex" one is given the event
    // as the argument after "first" with nothing on stdin.
    EXPECT_TRUE(runQuietly(home.path(), {hooks.helperPath(), "claude"}, claudeEvent));
    EXPECT_TRUE(runQuietly(home.path(), {hooks.helperPath(), "codex", "first", codexEvent}, {}));
    const QStringList files = spoolFiles(hooks);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    // Spool names are the agent, two runs of digits and ".json"; the two events must land in two
    // separate files with their bytes unchanged.
    const QRegularExpression claudeName("^claude-[0-9]+-[0-9]+\\.json$");
    const QRegularExpression codexName("^codex-[0-9]+-[0-9]+\\.json$");
    EXPECT_TRUE(claudeName.match(files[0]).hasMatch()) << files[0].toStdString();
    EXPECT_TRUE(codexName.match(files[1]).hasMatch()) << files[1].toStdString();
    EXPECT_EQ(bytesOf(hooks.spoolFolder() + "/" + files[0]), claudeEvent);
    EXPECT_EQ(bytesOf(hooks.spoolFolder() + "/" + files[1]), codexEvent);

    // Removal restores both files to the bytes they had before install and deletes the helper, so
    // both agents read as not installed.
    const auto removed = hooks.remove(T.addSecs(10));
    ASSERT_TRUE(removed);
    EXPECT_EQ(bytesOf(settings), S1);
    EXPECT_EQ(bytesOf(config), C1);
    EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
    EXPECT_EQ(hooks.status(), (AgentHooks::Status{{"claude", AgentHooks::NotInstalled{}},
                                                  {"codex", AgentHooks::NotInstalled{}}}));
}

TEST(AgentHooks, MissingSettingsFileIsCreatedInTheDocumentedLayout) {
    TempHome home;
    // Only the .claude folder exists, so claude gets a new settings.json while codex, without a
    // folder, stays absent.
    QDir().mkpath(home.file(".claude"));
    const AgentHooks hooks(home.path(), std::nullopt);
    EXPECT_TRUE(isAbsent(hooks.state("codex")));

    const auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.report->written, QStringList{hooks.settingsFile("claude")});
    // A file that did not exist has nothing to back up.
    EXPECT_TRUE(outcome.report->backups.isEmpty());

    // One hook group: the shell-quoted helper path followed by " claude", run asynchronously with
    // a 5 s timeout, exactly as the expected text below spells it.
    const QString element = QStringLiteral("{\"hooks\": [{\"type\": \"command\", \"command\": ") +
                            JSONTextEdit::quote("'" + hooks.helperPath() + "' claude") +
                            QStringLiteral(", \"async\": true, \"timeout\": 5}]}");
    QStringList events;
    for (const QString& e : ClaudeHookKit::events)
        events << "    \"" + e + "\": [\n      " + element + "\n    ]";
    const QString expected = "{\n  \"hooks\": {\n" + events.join(",\n") + "\n  }\n}\n";
    EXPECT_EQ(QString::fromUtf8(bytesOf(hooks.settingsFile("claude"))), expected);

    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    // Removal leaves an empty object rather than deleting the file it created.
    EXPECT_EQ(bytesOf(hooks.settingsFile("claude")), QByteArray("{}\n"));
}

TEST(AgentHooks, HelperPathWithQuotesIsQuotedForTheShell) {
    TempHome temp;
    // A home folder holding both an apostrophe and double quotes, which the shell command and the
    // TOML string must each quote their own way.
    const QString home = temp.path() + "/it's \"a\" home";
    QDir().mkpath(home + "/.claude");
    QDir().mkpath(home + "/.codex");
    const AgentHooks hooks(home, std::nullopt);
    QString expected = hooks.helperPath();
    // Inside single quotes a ' is written as '\'': close, an escaped quote, reopen. So "it's"
    // becomes 'it'\''s'.
    expected.replace("'", "'\\''");
    EXPECT_EQ(hooks.command("claude"), "'" + expected + "' claude");
    // With a plain home the helper sits under Library/Application Support in the support folder's
    // hooks folder, wrapped in single quotes.
    EXPECT_EQ(AgentHooks(temp.path(), std::nullopt).command("claude"),
              "'" + temp.path() +
                  "/Library/Application Support/Tolvenor/hooks/tolvenor-agent-event' claude");

    ASSERT_TRUE(hooks.install(T));
    const auto settings = StrictJSON::object(bytesOf(hooks.settingsFile("claude")));
    ASSERT_TRUE(settings);
    // Takes hooks.Stop[0].hooks[0].command, the command string the install wrote for the Stop
    // event.
    const QString command = settings->value("hooks")
                                .toObject()
                                .value("Stop")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value("hooks")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value("command")
                                .toString();
    // The command as Claude Code runs it: through a shell.
    EXPECT_TRUE(runQuietly(home, {"-c", command}, "{\"hook_event_name\":\"Stop\"}"));
    // One spooled event shows that the shell found the helper through all the quoting.
    EXPECT_EQ(spoolFiles(hooks).size(), 1);

    const QString codex = QString::fromUtf8(bytesOf(hooks.settingsFile("codex")));
    // In the TOML basic string each " in the path is written as \", while the apostrophe needs no
    // escape.
    EXPECT_TRUE(codex.contains("notify = [\"" + temp.path() +
                               "/it's \\\"a\\\" home/Library/Application Support/Tolvenor/hooks/"
                               "tolvenor-agent-event\", \"codex\"]"))
        << codex.toStdString();
    EXPECT_TRUE(CodexHookKit::addNotify("", "/a\\b\nc")
                    .value_or("")
                    .contains("notify = [\"/a\\\\b\\u000ac\", \"codex\"]"));
}

TEST(AgentHooks, SettingsThatAreNotPlainJsonAreLeftAlone) {
    // Empty, blank, a top-level array or string, comments, a trailing comma, a bad escape, a
    // byte-order mark, an invalid UTF-8 byte and a number ending in a dot: each is outside strict
    // JSON.
    const QByteArray cases[] = {
        "",
        "  \n\t",
        "[1]",
        "\"s\"",
        "// mine\n{}",
        "{\"a\": 1} /* c */",
        "{\"a\": 1,}",
        "{\"a\": \"\\q\"}",
        "\xEF\xBB\xBF{}",
        "{\"a\": \"\xFF\"}",
        "{\"a\": 1.}",
    };
    for (const QByteArray& content : cases) {
        TempHome home;
        const QString settings = home.write(".claude/settings.json", content);
        const AgentHooks hooks(home.path(), std::nullopt);
        EXPECT_EQ(reasonOf(hooks.state("claude")), ClaudeHookKit::notPlainJson)
            << content.constData();
        const auto outcome = hooks.install(T);
        ASSERT_TRUE(outcome) << content.constData();
        EXPECT_EQ(outcome.report->blocked, QStringList{ClaudeHookKit::notPlainJson});
        EXPECT_TRUE(outcome.report->written.isEmpty());
        EXPECT_EQ(bytesOf(settings), content);
        // The folder holds the settings file alone, so no backup was made for a file that is left
        // as it is.
        EXPECT_EQ(QDir(home.file(".claude")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(AgentHooks, SettingsThatCannotTakeOurHooksSafelyAreBlocked) {
    // Our command already sits in the second of two "hooks" keys, yet the file is still blocked
    // for having two keys rather than being read as installed.
    const QByteArray installedInSecond =
        "{\"hooks\": {},\n \"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", "
        "\"command\": \"x/tolvenor-agent-event claude\"}]}]}}";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"two hooks keys", "{\"hooks\": {}, \"model\": \"x\", \"hooks\": {}}",
         ClaudeHookKit::twoHooks},
        {"two hooks keys, ours in the second", installedInSecond, ClaudeHookKit::twoHooks},
        {"two event keys", "{\"hooks\": {\"Stop\": [], \"Stop\": []}}",
         "settings.json has two \"Stop\" keys in \"hooks\", so it's left alone"},
        {"hooks array", "{\"hooks\": []}", ClaudeHookKit::hooksNotObject},
        {"hooks array of one", "{\"hooks\": [1]}", ClaudeHookKit::hooksNotObject},
        {"hooks null", "{\"hooks\": null}", ClaudeHookKit::hooksNotObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLeftAlone(".claude/settings.json", c.bytes, c.reason);
    }
}

TEST(AgentHooks, ReadOnlySettingsAreBlockedEvenWhenTheyCouldBeWritten) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    const QString settings = home.write(".claude/settings.json", S1);
    const QString config = home.write(".codex/config.toml", C1);
    for (const QString& file : {settings, config})
        ::chmod(QFile::encodeName(file).constData(), 0444);
    EXPECT_EQ(reasonOf(hooks.state("claude")), ClaudeHookKit::readOnly);
    EXPECT_EQ(reasonOf(hooks.state("codex")), CodexHookKit::readOnly);
    auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.report->blocked,
              QStringList({ClaudeHookKit::readOnly, CodexHookKit::readOnly}));
    EXPECT_TRUE(outcome.report->written.isEmpty());
    EXPECT_EQ(bytesOf(settings), S1);
    EXPECT_EQ(bytesOf(config), C1);
    // The mode is kept as it was, not just the bytes.
    EXPECT_EQ(modeOf(settings), mode_t(0444));

    // Made read-only after our hooks went in: removal leaves it alone too.
    for (const QString& file : {settings, config})
        ::chmod(QFile::encodeName(file).constData(), 0644);
    // With write access back the install goes in; the file is then made read-only again before
    // removal.
    ASSERT_TRUE(hooks.install(T));
    const QByteArray installed = bytesOf(settings);
    ::chmod(QFile::encodeName(settings).constData(), 0444);
    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    EXPECT_EQ(bytesOf(settings), installed);
    // Removal writes nothing to the read-only file and leaves its mode at 0444.
    EXPECT_EQ(modeOf(settings), mode_t(0444));
}

TEST(AgentHooks, ShapesThatCannotTakeOurHooksStayUnchanged) {
    TempHome home;
    const QString settings = home.file(".claude/settings.json");
    const AgentHooks hooks(home.path(), std::nullopt);
    AgentHooks::Outcome outcome;

    // A Stop entry that is an object, not an array, cannot take our group beside it.
    const QByteArray eventObject = "{\"hooks\": {\"Stop\": {\"x\": 1}}}";
    home.write(".claude/settings.json", eventObject);
    outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    const auto parsed = StrictJSON::object(bytesOf(settings));
    ASSERT_TRUE(parsed);
    const QJsonObject events = parsed->value("hooks").toObject();
    EXPECT_EQ(events.value("Stop").toObject(), QJsonObject({{"x", 1}}));
    // Seven events in all: the person's Stop object is kept as it was and the other events get our
    // hooks, which is enough for the state to read installed.
    EXPECT_EQ(events.size(), 7);
    EXPECT_TRUE(isInstalled(hooks.state("claude")));
    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    // Removal takes out what was added and gives back the file's original bytes.
    EXPECT_EQ(bytesOf(settings), eventObject);
}

TEST(AgentHooks, LayoutsRoundTripByteForByte) {
    const QByteArray cases[] = {
        "{\"b\":1,\"a\":{\"x\":[1,2]}}",
        "{\r\n  \"model\": \"x\",\r\n  \"hooks\": {\r\n    \"Stop\": [\r\n      {\"hooks\": "
        "[{\"type\": \"command\", \"command\": \"say hi\"}]}\r\n    ]\r\n  }\r\n}\r\n",
        "{\n\t\"model\": \"x\"\n}",
        "{\n    \"hooks\": {}\n}\n",
        "{}",
    };
    for (const QByteArray& original : cases) {
        TempHome home;
        const QString settings = home.write(".claude/settings.json", original);
        const AgentHooks hooks(home.path(), std::nullopt);
        ASSERT_TRUE(hooks.install(T)) << original.constData();
        const QByteArray installed = bytesOf(settings);
        EXPECT_TRUE(StrictJSON::isValid(installed)) << installed.constData();
        // The same count of carriage returns before and after shows that every line break the
        // install adds is a bare line feed, even in a CRLF file.
        EXPECT_EQ(installed.count('\r'), original.count('\r')) << "inserted breaks are line feeds";
        if (!original.contains('\n')) {
            // A file on one line stays on one line after install.
            EXPECT_FALSE(installed.contains('\n'));
        }
        EXPECT_TRUE(isInstalled(hooks.state("claude")));
        ASSERT_TRUE(hooks.remove(T.addSecs(1)));
        const QByteArray back = bytesOf(settings);
        // An object that was empty comes back with nothing between its brackets.
        if (original == "{\n    \"hooks\": {}\n}\n") {
            // The person's empty "hooks" member does not survive removal in this one case, leaving
            // "{}\n".
            EXPECT_EQ(back, QByteArray("{}\n"));
        } else {
            EXPECT_EQ(back, original);
        }
    }
}

TEST(AgentHooks, UnreadableSettingsAreBlockedAndNeverWritten) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    // A folder at each settings path: both agents read as unreadable and the folders stay as they
    // are.
    QDir().mkpath(hooks.settingsFile("claude")); // a folder where the file should be
    QDir().mkpath(hooks.settingsFile("codex"));
    EXPECT_EQ(reasonOf(hooks.state("claude")), ClaudeHookKit::unreadable);
    EXPECT_EQ(reasonOf(hooks.state("codex")), CodexHookKit::unreadable);
    auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.report->blocked,
              QStringList({ClaudeHookKit::unreadable, CodexHookKit::unreadable}));
    EXPECT_TRUE(QFileInfo(hooks.settingsFile("claude")).isDir());

    QDir(hooks.settingsFile("claude")).removeRecursively();
    QDir(hooks.settingsFile("codex")).removeRecursively();
    // A dangling symbolic link: it reads as unreadable, and nothing is created at the place it
    // points to.
    QFile::link(home.file("nowhere/settings.json"), hooks.settingsFile("claude"));
    home.write(".codex/config.toml", "model = \"\xFF\"\n");
    EXPECT_EQ(reasonOf(hooks.state("claude")), ClaudeHookKit::unreadable);
    EXPECT_EQ(reasonOf(hooks.state("codex")), CodexHookKit::notToml(1));
    outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome.report->written.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file("nowhere")));
    EXPECT_EQ(bytesOf(hooks.settingsFile("codex")), QByteArray("model = \"\xFF\"\n"));

    QFile::remove(hooks.settingsFile("claude"));
    home.write(".claude/settings.json", S1);
    home.write(".codex/config.toml", C1);
    ::chmod(QFile::encodeName(hooks.settingsFile("claude")).constData(), 0);
    ::chmod(QFile::encodeName(hooks.settingsFile("codex")).constData(), 0);
    {
        // Owner of the home for this scope; the test is skipped when modes do not apply, since the
        // files would then read normally.
        FileOwner owner(home.path());
        if (!owner.modesApply()) GTEST_SKIP() << "file modes do not apply to this process";
        EXPECT_EQ(reasonOf(hooks.state("claude")), ClaudeHookKit::unreadable);
        EXPECT_EQ(reasonOf(hooks.state("codex")), CodexHookKit::unreadable);
        outcome = hooks.install(T);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome.report->written.isEmpty());
    }
    ::chmod(QFile::encodeName(hooks.settingsFile("claude")).constData(), 0600);
    ::chmod(QFile::encodeName(hooks.settingsFile("codex")).constData(), 0600);
    EXPECT_EQ(bytesOf(hooks.settingsFile("claude")), S1);
    EXPECT_EQ(bytesOf(hooks.settingsFile("codex")), C1);
}

TEST(AgentHooks, SettingsTooLargeOrNotAFileAreLeftAloneUnread) {
    struct Case {
        const char* name;
        QString relative;
        // A FIFO stands for a file that is not regular, and resize() makes a sparse file for the
        // too-large case.
        bool pipe; // else a sparse file of 2 GB, which costs no disk
        QString reason;
    };
    const Case cases[] = {
        {"settings.json of 2 GB", ".claude/settings.json", false,
         "settings.json is too large to read, so it's left alone"},
        {"settings.json a pipe", ".claude/settings.json", true,
         "settings.json isn't a regular file, so it's left alone"},
        {"config.toml of 2 GB", ".codex/config.toml", false,
         "config.toml is too large to read, so it's left alone"},
        {"config.toml a pipe", ".codex/config.toml", true,
         "config.toml isn't a regular file, so it's left alone"},
    };
    // 2 GiB plus one byte: 2 << 30 is 2147483648.
    const qint64 huge = (qint64(2) << 30) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString file = home.file(c.relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(huge));
        }
        const AgentHooks hooks(home.path(), std::nullopt);
        const QString agent = c.relative.startsWith(".claude") ? "claude" : "codex";
        EXPECT_EQ(reasonOf(hooks.state(agent)), c.reason);
        const auto installed = hooks.install(T);
        ASSERT_TRUE(installed) << installed.error.toStdString();
        EXPECT_EQ(installed.report->blocked, QStringList{c.reason});
        EXPECT_TRUE(installed.report->written.isEmpty());
        // Removal must leave these files alone too, not only install.
        ASSERT_TRUE(hooks.remove(T.addSecs(1)));

        // Still the same thing, never written, and no backup beside it.
        struct stat st {};
        // lstat reports the path itself, so a FIFO still has to be a FIFO and the sparse file
        // still its full size.
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        if (c.pipe) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(qint64(st.st_size), huge);
        }
        // Every kind of entry is counted, hidden and system ones too, and only the file itself may
        // be there.
        EXPECT_EQ(
            QDir(QFileInfo(file).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(file).fileName()});
    }

    // A file at the cap is read whole; one byte more is too large.
    TempHome home;
    const QString file = home.write("settings.json", "");
    // The bound is inclusive: maxBytes reads whole with status ok, while maxBytes + 1 is tooLarge.
    for (const qint64 size : {SettingsFile::maxBytes, SettingsFile::maxBytes + 1}) {
        ASSERT_TRUE(QFile(file).resize(size));
        const SettingsFile::Read r = SettingsFile::read(file);
        if (size == SettingsFile::maxBytes) {
            EXPECT_EQ(r.status, SettingsFile::Read::Status::ok);
            EXPECT_EQ(r.bytes.size(), size);
        } else {
            EXPECT_EQ(r.status, SettingsFile::Read::Status::tooLarge);
        }
    }
}

TEST(AgentHooks, SetUpNeverMakesAFileTooLargeToReadBack) {
    // A file padded by a member of the person's to `size` bytes, in the layout of `shape`.
    const auto padded = [](const QByteArray& shape, qint64 size) {
        // "PAD" is three bytes, so the padding is size minus the rest of the shape. For the
        // 16-byte one-line shape and size 100, 100 - 13 = 87 n's make a 100-byte file.
        QByteArray out = shape;
        out.replace("PAD", QByteArray(size - (shape.size() - 3), 'n'));
        return out;
    };
    struct Case {
        const char* name;
        QString relative;
        QByteArray shape; // "PAD" stands for the padding
    };
    const Case cases[] = {
        {"settings.json", ".claude/settings.json", "{\n  \"notes\": \"PAD\"\n}\n"},
        {"settings.json on one line", ".claude/settings.json", "{\"notes\": \"PAD\"}"},
        {"config.toml", ".codex/config.toml",
         "notes = \"PAD\"\n\n[profiles.fast]\nmodel = \"x\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString agent = c.relative.startsWith(".claude") ? "claude" : "codex";
        const QString other = agent == "claude" ? "codex" : "claude";
        // What the hooks add to this layout, whatever its padding.
        qint64 growth = 0;
        {
            TempHome home;
            const QString file = home.write(c.relative, padded(c.shape, 100));
            const AgentHooks hooks(home.path(), std::nullopt);
            ASSERT_TRUE(hooks.install(T));
            growth = bytesOf(file).size() - 100;
        }
        ASSERT_GT(growth, 0);
        // One byte too many (max - growth + 1), just under the cap (max - 2), and an exact fit
        // (max - growth); the test at size + growth below decides which outcome each one expects.
        for (const qint64 size : {SettingsFile::maxBytes - growth + 1, SettingsFile::maxBytes - 2,
                                  SettingsFile::maxBytes - growth}) {
            SCOPED_TRACE(size);
            TempHome home;
            const QByteArray bytes = padded(c.shape, size);
            const QString file = home.write(c.relative, bytes);
            // The other agent's folder exists too, so one agent being blocked must not stop the
            // other's install.
            QDir().mkpath(home.file(other == "claude" ? ".claude" : ".codex"));
            const AgentHooks hooks(home.path(), std::nullopt);
            const auto outcome = hooks.install(T);
            ASSERT_TRUE(outcome) << outcome.error.toStdString();
            // The other agent is set up all the same.
            EXPECT_TRUE(isInstalled(hooks.state(other)));
            if (size + growth <= SettingsFile::maxBytes) {
                // An exact fit ends at maxBytes, the size that still reads back whole.
                EXPECT_EQ(bytesOf(file).size(), SettingsFile::maxBytes);
                EXPECT_TRUE(isInstalled(hooks.state(agent)));
                continue;
            }
            const QString reason = QFileInfo(file).fileName() +
                                   " would grow past 4 MiB with the hooks, too large to read back, "
                                   "so it's left alone";
            EXPECT_EQ(reasonOf(hooks.state(agent)), reason);
            EXPECT_EQ(outcome.report->blocked, QStringList{reason});
            EXPECT_FALSE(outcome.report->written.contains(file));
            // A refused file keeps its bytes and gets no backup.
            EXPECT_EQ(bytesOf(file), bytes);
            EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
    }
}

TEST(AgentHooks, RemovalKeepsTheHelperForAFileItCannotRead) {
    struct Case {
        const char* name;
        // Turns the installed settings into what removal meets; false when it cannot here.
        std::function<bool(const QString& file, const QByteArray& installed)> spoil;
        QString reason; // empty: nothing is blocked and the helper goes
        QString advice;
        // Undoes the spoiling so that removal can do its work; none when it has nothing to do.
        std::function<void(const QString& file, const QByteArray& installed)> mend;
        // When set, the case is run inside a FileOwner scope and skipped when modes do not apply.
        bool needsModes = false; // file modes must apply to this thread (see FileOwner)
    };
    const QString tooLarge = "settings.json is too large to read, so it's left alone";
    const Case cases[] = {
        {"grown past 4 MiB, still naming the helper",
         [](const QString& file, const QByteArray& installed) {
             // The person's own member of 5 MB, in front of ours.
             QByteArray grown = installed;
             // Inserted right after the opening brace, ahead of every other member, the 5 MB
             // member puts the file over the cap while it still names the helper.
             grown.insert(1, "\"notes\": \"" + QByteArray(5'000'000, 'n') + "\", ");
             QFile f(file);
             return f.open(QIODevice::WriteOnly) && f.write(grown) == grown.size();
         },
         tooLarge,
         "to take its hooks out, make it smaller than 4 MiB and press Remove, or take them out "
         "by hand",
         [](const QString& file, const QByteArray& installed) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(installed);
         }},
        {"a pipe",
         [](const QString& file, const QByteArray&) {
             // The file is replaced by a FIFO at the same path.
             return QFile::remove(file) && ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
         },
         "settings.json isn't a regular file, so it's left alone",
         "to take its hooks out, put a plain file back in its place and press Remove",
         [](const QString& file, const QByteArray& installed) {
             QFile::remove(file);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(installed);
         }},
        {"deleted by the person: names nothing",
         [](const QString& file, const QByteArray&) { return QFile::remove(file); },
         {},
         {},
         {}},
        // Last: it may have to be skipped.
        {"unreadable for the person",
         [](const QString& file, const QByteArray&) {
             // Mode 0; this case is last because GTEST_SKIP ends the whole test, which would skip
             // any case after it.
             return ::chmod(QFile::encodeName(file).constData(), 0) == 0;
         },
         "settings.json can't be read, so it's left alone",
         "to take its hooks out, make it readable for you and press Remove, or take them out by "
         "hand",
         [](const QString& file, const QByteArray&) {
             ::chmod(QFile::encodeName(file).constData(), 0600);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString settings = home.write(".claude/settings.json", S1);
        const QString config = home.write(".codex/config.toml", C1);
        const AgentHooks hooks(home.path(), std::nullopt);
        ASSERT_TRUE(hooks.install(T));
        const QByteArray installed = bytesOf(settings);
        ASSERT_TRUE(c.spoil(settings, installed));
        // Counts every entry in the claude folder, hidden and system ones too, so a new backup or
        // temporary file would show.
        const auto entries = [&] {
            return QDir(hooks.folder("claude"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList before = entries();
        std::optional<FileOwner> owner;
        if (c.needsModes) {
            // Kept alive through the remove, then reset before the folder is listed and the file
            // mended, so those steps run without the owner's scope.
            owner.emplace(home.path());
            if (!owner->modesApply()) GTEST_SKIP() << "file modes do not apply to this process";
        }
        const auto removed = hooks.remove(T.addSecs(1));
        ASSERT_TRUE(removed) << removed.error.toStdString();
        EXPECT_EQ(bytesOf(config), C1); // the other agent is done with all the same
        if (c.reason.isEmpty()) {
            EXPECT_EQ(removed.report->blocked, QStringList());
            EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
            continue;
        }
        EXPECT_EQ(removed.report->blocked, QStringList{c.reason});
        // The file still names the helper, so removal keeps it executable rather than leaving
        // hooks that point at nothing.
        EXPECT_TRUE(QFileInfo(hooks.helperPath()).isExecutable())
            << "the hooks name a missing helper";
        const AgentHooks::State state = hooks.state("claude");
        ASSERT_TRUE(blockedState(state));
        EXPECT_EQ(blockedState(state)->reason, c.reason);
        EXPECT_EQ(blockedState(state)->advice, c.advice);
        owner.reset();
        // Never written, and no new backup beside it.
        EXPECT_EQ(entries(), before);

        // Once the person has done what the row says, Remove takes the hooks and the helper out.
        c.mend(settings, installed);
        // Mended, the file reads as installed again, and a second removal restores S1 and deletes
        // the helper.
        EXPECT_TRUE(isInstalled(hooks.state("claude")));
        const auto again = hooks.remove(T.addSecs(2));
        ASSERT_TRUE(again);
        EXPECT_EQ(again.report->blocked, QStringList());
        EXPECT_EQ(bytesOf(settings), S1);
        EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
    }
}

// Our comment and notify as the install writes them, ending lines with `eol`.
QByteArray codexLines(const AgentHooks& hooks, const QByteArray& eol = "\n") {
    // The marker comment line, then the notify line, each ending with `eol`, the way install
    // writes them.
    return CodexHookKit::comment.toUtf8() + eol + "notify = [\"" + hooks.helperPath().toUtf8() +
           "\", \"codex\"]" + eol;
}

TEST(AgentHooks, CodexNotifyGoesBeforeTheFirstTableAndComesOutAgain) {
    struct Case {
        const char* name;
        QByteArray config;
        const char* before; // the line our lines go in front of; null: at the end
    };
    const Case cases[] = {
        {"a top-level key, then a table", C1, "[profiles.fast]"},
        // A line of a multi-line string that starts with "[" is no table.
        {"a multi-line string with a [ line",
         "prompt = \"\"\"\nfirst\n[not a table]\nlast\"\"\"\nmodel = \"o3\"\n\n[profiles.fast]\n"
         "model = \"o4-mini\"\n",
         "[profiles.fast]"},
        {"a literal multi-line string with a [ line, no table", "x = '''\n  [y]\n'''\n", nullptr},
        {"an inline table holding brackets", "t = { a = \"[x]\" }\n", nullptr},
        {"an array of tables first", "# mine\n[[servers]]\nname = \"a\"\n", "[[servers]]"},
        {"an indented header after a multi-line array",
         "models = [\n  \"a\",\n  \"[b]\",\n]\n  [t]\nk = 1\n", "  [t]"},
        // A dotted key makes a table on its own line, which is still the top level.
        {"a dotted key before any header", "tui.theme = \"dark\"\n[profiles.fast]\nmodel = 1\n",
         "tui.theme"},
        {"a notify inside a table does not count", "model = \"o3\"\n[tui]\nnotify = [\"/x\"]\n",
         "[tui]"},
        {"keys that merely begin with notify", "notifyx = 1\nnotify_me = true\n", nullptr},
        {"not-a-number stays the same setting", "x = nan\n[t]\n", "[t]"},
        {"empty", "", nullptr},
        {"no final line feed", "model = \"o3\"", nullptr},
        {"a comment last, no final line feed", "model = \"o3\"\n# mine", nullptr},
        {"a table, no final line feed", "model = \"o3\"\n\n[t]\nx = 1", "[t]"},
        {"CRLF", "a = 1\r\n\r\n[t]\r\nb = 2\r\n", "[t]"},
        {"CRLF, a comment last, no final line end", "a = 1\r\n# mine", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString config = home.write(".codex/config.toml", c.config);
        const AgentHooks hooks(home.path(), std::nullopt);
        EXPECT_TRUE(isNotInstalled(hooks.state("codex")));
        const auto outcome = hooks.install(T);
        ASSERT_TRUE(outcome) << outcome.error.toStdString();

        // A file with any CRLF gets CRLF line ends on the lines that are added.
        const QByteArray eol = c.config.contains("\r\n") ? "\r\n" : "\n";
        QByteArray expected = c.config;
        if (c.before) {
            // 0 when the file opens with the header line, or else just past the line feed in front
            // of it. In C1 that line feed is at 13, so the lines go in at 14, followed by a blank
            // line.
            const qsizetype at = c.config.startsWith(c.before)
                                     ? 0
                                     : c.config.indexOf("\n" + QByteArray(c.before)) + 1;
            ASSERT_GT(at, -1);
            expected.insert(at, codexLines(hooks, eol) + eol);
        } else if (!expected.isEmpty() && !expected.endsWith('\n')) {
            // Our lines end the file as it ended: without a line end.
            expected += eol + codexLines(hooks, eol).chopped(eol.size());
        } else {
            expected += codexLines(hooks, eol);
        }
        const QByteArray installed = bytesOf(config);
        EXPECT_EQ(installed, expected);
        // notifyLine finds the notify line the install wrote.
        EXPECT_EQ(CodexHookKit::notifyLine(installed),
                  "notify = [\"" + hooks.helperPath() + "\", \"codex\"]");
        EXPECT_TRUE(isInstalled(hooks.state("codex")));

        ASSERT_TRUE(hooks.remove(T.addSecs(1)));
        // Removal gives back the exact original bytes in every case, including the empty one.
        EXPECT_EQ(bytesOf(config), c.config);
        EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
    }
    // A helper path that TOML cannot hold as given would read back as another program: the
    // edit is refused, and the row says so before anyone presses a button.
    EXPECT_FALSE(CodexHookKit::addNotify("a = 1\n", QString(QChar(0xD800)) + "/h"));
    TempHome temp;
    // A home whose path holds a lone surrogate; its codex folder is made and C1 copied into it.
    const AgentHooks odd(temp.path() + "/" + QChar(0xD800), std::nullopt);
    const QString config = temp.write(".codex/config.toml", C1);
    QDir().mkpath(odd.folder("codex"));
    QFile::copy(config, odd.settingsFile("codex"));
    ASSERT_EQ(bytesOf(odd.settingsFile("codex")), C1);
    // Already blocked before any install, and the install then writes nothing.
    EXPECT_EQ(reasonOf(odd.state("codex")), CodexHookKit::unsafe);
    const auto outcome = odd.install(T);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.report->blocked, QStringList{CodexHookKit::unsafe});
    EXPECT_EQ(bytesOf(odd.settingsFile("codex")), C1);
}

TEST(AgentHooks, CodexConfigsThatMustNotChangeAreLeftByteForByte) {
    struct Case {
        const char* name;
        QByteArray config;
        QString reason;
    };
    const Case cases[] = {
        {"their notify", "notify = [\"/usr/local/bin/their-notifier\"]\nmodel = \"o3\"\n",
         CodexHookKit::otherNotify},
        {"their notify, spaced", "  notify\t=[\"/x\"]\n", CodexHookKit::otherNotify},
        {"their notify, quoted key", "\"notify\" = [\"/usr/bin/my-notifier\"]\n",
         CodexHookKit::otherNotify},
        {"their notify, literal key", "model = \"o3\"\n'notify' = [\"/x\"]\n[t]\n",
         CodexHookKit::otherNotify},
        {"their notify, escaped key", "\"no\\u0074ify\" = [\"/x\"]\n", CodexHookKit::otherNotify},
        {"a key given twice", "model = \"o3\"\nmodel = \"o4\"\n", CodexHookKit::notToml(2)},
        {"an unclosed header", "a = 1\n[profiles\nmodel = 1\n", CodexHookKit::notToml(2)},
        {"an unclosed string", "a = \"\"\"\n[t]\n", CodexHookKit::notToml(2)},
        {"not UTF-8", "model = \"\xFF\"\n", CodexHookKit::notToml(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLeftAlone(".codex/config.toml", c.config, c.reason);
    }
}

TEST(AgentHooks, CodexRemovalKeepsWhatIsThePersonsAndTheHelperItCannotUnhook) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    const QString config = home.write(".codex/config.toml", C1);
    ASSERT_TRUE(hooks.install(T));
    const QByteArray installed = bytesOf(config);

    // Broken by hand after the install: our entry cannot be taken out, so the helper it names
    // stays, and the row says why.
    home.write(".codex/config.toml", installed + "oops\n");
    EXPECT_EQ(reasonOf(hooks.state("codex")), CodexHookKit::notToml(8));
    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    EXPECT_EQ(bytesOf(config), installed + "oops\n");
    // Our entry cannot be taken out of a file that no longer parses, so the helper it names is
    // kept.
    EXPECT_TRUE(QFileInfo::exists(hooks.helperPath()));

    // A comment the person wrote after our value stays where it was.
    QByteArray commented = installed;
    // A comment put after our notify value on the same line.
    commented.replace("\"codex\"]\n", "\"codex\"]  # mine\n");
    home.write(".codex/config.toml", commented);
    EXPECT_TRUE(isInstalled(hooks.state("codex")));
    ASSERT_TRUE(hooks.remove(T.addSecs(2)));
    // The marker and notify lines go, while "# mine" stays on a line of its own between the blank
    // lines.
    EXPECT_EQ(bytesOf(config),
              "model = \"o3\"\n\n# mine\n\n[profiles.fast]\nmodel = \"o4-mini\"\n");
    EXPECT_FALSE(QFileInfo::exists(hooks.helperPath()));
}

TEST(AgentHooks, CodexHomeComesFromTheEnvironment) {
    TempHome home;
    // With CODEX_HOME unset or set to an empty string, the codex folder is .codex in the home.
    EXPECT_EQ(AgentHooks::live().folder("codex"), home.file(".codex"));
    home.env().setValue("CODEX_HOME", QString());
    EXPECT_EQ(AgentHooks::live().folder("codex"), home.file(".codex"));
    home.env().setValue("CODEX_HOME", home.file("elsewhere/codex/"));
    const AgentHooks hooks = AgentHooks::live();
    // A CODEX_HOME with a trailing slash gives the folder without it.
    EXPECT_EQ(hooks.folder("codex"), home.file("elsewhere/codex"));
    // Absent until that folder exists, even though .codex is made next to it.
    EXPECT_TRUE(isAbsent(hooks.state("codex")));
    QDir().mkpath(home.file("elsewhere/codex"));
    QDir().mkpath(home.file(".codex"));
    ASSERT_TRUE(hooks.install(T));
    EXPECT_TRUE(QFileInfo::exists(home.file("elsewhere/codex/config.toml")));
    // Only the CODEX_HOME folder gets a config.toml; the .codex folder is left empty.
    EXPECT_FALSE(QFileInfo::exists(home.file(".codex/config.toml")));
}

TEST(AgentHooks, TwoRewritesInOneSecondShareTheFirstBackup) {
    TempHome home;
    const QString settings = home.write(".claude/settings.json", S1);
    const AgentHooks hooks(home.path(), std::nullopt);
    const auto installed = hooks.install(T);
    // The remove comes 400 ms after the install, still within the same whole second.
    const auto removed = hooks.remove(T.addMSecs(400));
    ASSERT_TRUE(installed);
    ASSERT_TRUE(removed);
    // The backup suffix is the time in whole seconds since the epoch, so the two rewrites get the
    // same name.
    const QString backup = settings + ".tolvenor-agent-event-backup-2000000000";
    EXPECT_EQ(installed.report->backups, QStringList{backup});
    EXPECT_EQ(removed.report->backups, QStringList{backup});
    // The backup keeps the bytes from before install; the removal within the same second does not
    // overwrite it with the installed file.
    EXPECT_EQ(bytesOf(backup), S1);
    EXPECT_EQ(bytesOf(settings), S1);
}

TEST(AgentHooks, FailuresInAReadOnlyFolderLoseNothingAndAreLogged) {
    TempHome home;
    const QString settings = home.write(".claude/settings.json", S1);
    const AgentHooks hooks(home.path(), std::nullopt);
    QDir().mkpath(hooks.supportFolder());
    const QByteArray claudeFolder = QFile::encodeName(hooks.folder("claude"));
    ::chmod(claudeFolder.constData(), 0555);
    AgentHooks::Outcome outcome;
    QByteArray logged;
    {
        FileOwner owner(home.path());
        if (!owner.modesApply()) GTEST_SKIP() << "file modes do not apply to this process";
        StderrCapture capture;
        // installReporting writes its failure to standard error, which the capture collects.
        outcome = hooks.installReporting(T);
        logged = capture.text();
    }
    // The failure is returned as an error, while settings.json keeps its bytes and the folder
    // holds no other file.
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(logged.startsWith("agent hooks install failed: ")) << logged.constData();
    EXPECT_EQ(bytesOf(settings), S1);
    EXPECT_EQ(QDir(hooks.folder("claude")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ::chmod(claudeFolder.constData(), 0755);
    // With write access back, the install succeeds; the folder is then made read-only again for
    // the removal.
    ASSERT_TRUE(hooks.install(T));
    const QByteArray installed = bytesOf(settings);
    ::chmod(claudeFolder.constData(), 0555);
    {
        FileOwner owner(home.path());
        StderrCapture capture;
        // Removal fails the same way and is logged with its own prefix.
        outcome = hooks.removeReporting(T.addSecs(5));
        logged = capture.text();
    }
    ::chmod(claudeFolder.constData(), 0755);
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(logged.startsWith("agent hooks removal failed: ")) << logged.constData();
    EXPECT_EQ(bytesOf(settings), installed);
    // The helper is kept because the settings file still names it.
    EXPECT_TRUE(QFileInfo::exists(hooks.helperPath()));
}

TEST(AgentHooks, RemovalKeepsThePersonsHooksInAMixedGroup) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    // Our command and one of the person's, written as compact JSON the way the settings file holds
    // them.
    const QString ours =
        "{\"type\":\"command\",\"command\":\"'" + hooks.helperPath() + "' claude\"}";
    const QString theirs = "{\"type\":\"command\",\"command\":\"say done\"}";
    // Stop has a group holding both theirs and ours, and a group whose matcher text resembles the
    // helper's name but holds only their command; SessionEnd holds only ours.
    const QString before = "{\"hooks\":{\"Stop\":[{\"hooks\":[" + theirs + "," + ours +
                           "]},{\"matcher\":\"tolvenor-agent-event\",\"hooks\":[" + theirs +
                           "]}],\"SessionEnd\":[{\"hooks\":[" + ours + "]}]}}";
    // Only our command goes: the mixed group keeps theirs, the matcher group is untouched, and
    // SessionEnd, left empty, is dropped along with its key.
    const QString after = "{\"hooks\":{\"Stop\":[{\"hooks\":[" + theirs +
                          "]},{\"matcher\":\"tolvenor-agent-event\",\"hooks\":[" + theirs + "]}]}}";
    const QString settings = home.write(".claude/settings.json", before.toUtf8());
    EXPECT_TRUE(isInstalled(hooks.state("claude")));
    ASSERT_TRUE(hooks.remove(T));
    EXPECT_EQ(QString::fromUtf8(bytesOf(settings)), after);
    EXPECT_TRUE(isNotInstalled(hooks.state("claude")));
}

TEST(AgentHooks, RewritesKeepModeAndGoThroughSymlinks) {
    TempHome home;
    const QString target = home.write("dotfiles/claude.json", S1);
    ::chmod(QFile::encodeName(target).constData(), 0600);
    QDir().mkpath(home.file(".claude"));
    // A relative link: .claude/settings.json points at the file in dotfiles.
    ASSERT_TRUE(QFile::link("../dotfiles/claude.json", home.file(".claude/settings.json")));
    const QString config = home.write(".codex/config.toml", C1);
    ::chmod(QFile::encodeName(config).constData(), 0640);
    const AgentHooks hooks(home.path(), std::nullopt);

    const auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome) << outcome.error.toStdString();
    // The link stays a link, the target gets the hooks, and both targets keep their modes.
    EXPECT_TRUE(QFileInfo(hooks.settingsFile("claude")).isSymLink());
    EXPECT_TRUE(bytesOf(target).contains("tolvenor-agent-event"));
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(modeOf(config), mode_t(0640));
    // The backup is named after the link's path but copies the target's bytes and its 0600 mode;
    // the config backup keeps 0640.
    const QString backup = hooks.settingsFile("claude") + ".tolvenor-agent-event-backup-2000000000";
    EXPECT_EQ(bytesOf(backup), S1);
    EXPECT_EQ(modeOf(backup), mode_t(0600));
    EXPECT_EQ(modeOf(config + ".tolvenor-agent-event-backup-2000000000"), mode_t(0640));

    ASSERT_TRUE(hooks.remove(T.addSecs(1)));
    // Removal also writes through the link, leaving it a link and giving the target back its
    // original bytes.
    EXPECT_TRUE(QFileInfo(hooks.settingsFile("claude")).isSymLink());
    EXPECT_EQ(bytesOf(target), S1);
    EXPECT_EQ(bytesOf(config), C1);
}

TEST(AgentHooks, AbsentAgentsAndInertProcess) {
    TempHome home;
    const AgentHooks hooks(home.path(), std::nullopt);
    // Neither agent's folder exists, so the status has no entries.
    EXPECT_EQ(hooks.status(), AgentHooks::Status{});

    Runtime::inert = true;
    const auto inert = hooks.installReporting(T);
    // Reset before the asserts, so a failure cannot leave inert set for later tests.
    Runtime::inert = false;
    ASSERT_TRUE(inert);
    // While inert, installReporting reports success and does not even create the support folder.
    EXPECT_FALSE(QFileInfo::exists(hooks.supportFolder()));

    const auto outcome = hooks.install(T);
    ASSERT_TRUE(outcome);
    // With no agents there is nothing to write or block, but the helper is still written and
    // executable.
    EXPECT_EQ(*outcome.report, AgentHooks::Report{});
    EXPECT_TRUE(QFileInfo(hooks.helperPath()).isExecutable());
}

namespace {

// The installed helper run as an agent runs it, with a PATH that holds none of its tools.
class HelperRun : public ::testing::Test {
protected:
    // writeHelper gives an empty result on success; each test starts with the helper and the spool
    // folder in place.
    void SetUp() override { ASSERT_FALSE(hooks.writeHelper()); }

    void start(QProcess& p, const QStringList& args) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        // A PATH that names no folder that exists, so any tool the helper looks up on PATH fails
        // to run.
        env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
        p.setProcessEnvironment(env);
        p.start(hooks.helperPath(), args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // Waits (generously: this is about ending at all, not speed) and checks it ended quietly.
    void expectQuietEnd(QProcess& p) {
        ASSERT_TRUE(p.waitForFinished(20000)) << "the helper hangs";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
    }

    TempHome home;
    const AgentHooks hooks{home.path(), std::nullopt};
};

} // namespace

TEST_F(HelperRun, DropsOneEventPrivatelyAndMakesAMissingSpoolPrivate) {
    // Removed while the program runs: the helper makes it again, private to the person.
    ASSERT_TRUE(QDir(hooks.spoolFolder()).removeRecursively());
    // The event, including its "prompt" field, must be spooled exactly as sent.
    const QByteArray claudeEvent = "{\"hook_event_name\":\"Stop\",\"prompt\":\"secret\"}\n";
    QProcess claude;
    start(claude, {"claude"});
    claude.write(claudeEvent);
    claude.closeWriteChannel();
    expectQuietEnd(claude);
    QProcess codex;
    start(codex, {"codex", "first", "{\"type\":\"agent-turn-complete\"}"});
    codex.closeWriteChannel();
    expectQuietEnd(codex);

    // The helper remakes the spool at 0700 and writes each event file at 0600.
    EXPECT_EQ(modeOf(hooks.spoolFolder()), mode_t(0700));
    const QStringList files = spoolFiles(hooks);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    for (const QString& file : files)
        EXPECT_EQ(modeOf(hooks.spoolFolder() + "/" + file), mode_t(0600)) << file.toStdString();
    EXPECT_EQ(bytesOf(hooks.spoolFolder() + "/" + files[0]), claudeEvent);
    EXPECT_EQ(bytesOf(hooks.spoolFolder() + "/" + files[1]), "{\"type\":\"agent-turn-complete\"}");
}

TEST_F(HelperRun, WritesNoEventThroughALinkAtTheSpool) {
    const QString target = home.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir(hooks.spoolFolder()).removeRecursively());
    // A symbolic link stands where the spool folder was, pointing at a folder of the person's.
    ASSERT_TRUE(QFile::link(target, hooks.spoolFolder()));
    QProcess claude;
    start(claude, {"claude"});
    claude.write("{\"hook_event_name\":\"Stop\"}\n");
    claude.closeWriteChannel();
    expectQuietEnd(claude);
    QProcess codex;
    start(codex, {"codex", "{\"type\":\"agent-turn-complete\"}"});
    codex.closeWriteChannel();
    expectQuietEnd(codex);

    // Both runs still end quietly with status 0, nothing is written into the linked folder, and
    // the link stays in place.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(QFileInfo(hooks.spoolFolder()).isSymLink());
}

TEST_F(HelperRun, GivesUpOnAnInputThatNeverEnds) {
    QProcess p;
    start(p, {"claude"});
    // An unfinished event, and the write channel is left open, so the helper never sees the end of
    // its input.
    p.write("{\"hook_event_name\":\"Stop\"");
    ASSERT_TRUE(p.waitForBytesWritten(5000));
    // The input stays open: the helper ends on its own, leaving nothing behind.
    expectQuietEnd(p);
    EXPECT_EQ(spoolFiles(hooks), QStringList());
}

TEST_F(HelperRun, DropsAnInputPastOneMiBAndReadsTheRestAway) {
    QProcess p;
    start(p, {"claude"});
    bool brokenPipe = false;
    // A write error on the helper's stdin would mean it stopped reading before the end.
    QObject::connect(&p, &QProcess::errorOccurred,
                     [&](QProcess::ProcessError e) { brokenPipe |= e == QProcess::WriteError; });
    // A 3 MiB payload (3 << 20 bytes), over the helper's 1 MiB limit.
    const QByteArray input = "{\"pad\":\"" + QByteArray(3 << 20, 'x') + "\"}";
    p.write(input);
    p.closeWriteChannel();
    expectQuietEnd(p);
    EXPECT_FALSE(brokenPipe);
    // Nothing left unwritten means the helper read the whole input although it spooled nothing.
    EXPECT_EQ(p.bytesToWrite(), 0);
    EXPECT_EQ(spoolFiles(hooks), QStringList());
}

namespace {

// How one run of the helper went for the agent that fed it.
struct Fed {
    bool ended = false;      // the helper ended within the wait
    bool brokenPipe = false; // the writer met EPIPE or SIGPIPE
    int status = -1;         // as waitpid gives it
    QByteArray output;       // standard output and error
};

// Runs `helper` as an agent does, HOME set to `home` and a PATH that holds none of its tools,
// writing `input` to its standard input through a real pipe from this thread, and tells
// whether this writer met a broken pipe. SIGPIPE is blocked here while writing, so a broken
// pipe shows as EPIPE and a pending signal rather than ending the tests.
Fed feedThroughPipe(const QString& helper, const QString& home, const QStringList& args,
                    const QByteArray& input) {
    Fed fed;
    int in[2], out[2];
    // Close-on-exec on every pipe end, so the child keeps only the descriptors dup2'd onto 0, 1
    // and 2.
    if (::pipe2(in, O_CLOEXEC) != 0) return fed;
    if (::pipe2(out, O_CLOEXEC) != 0) return fed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Standard output and error share one pipe, so Fed::output holds both.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // The byte arrays own the argument strings; argv only points into them and must not outlive
    // them.
    std::vector<QByteArray> argBytes{QFile::encodeName(helper)};
    for (const QString& a : args)
        argBytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's whole environment is HOME and a PATH with no tools.
    QByteArray homeVar = "HOME=" + QFile::encodeName(home), pathVar = "PATH=/nonexistent";
    char* envp[] = {homeVar.data(), pathVar.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp, so the helper is started by its path and the empty PATH plays
    // no part.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return fed;
    }

    sigset_t pipeSignal, saved;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    // One 20 s deadline covers writing, reading output and waiting for the exit.
    QDeadlineTimer deadline(20000);
    qsizetype written = 0;
    while (written < input.size() && !deadline.hasExpired()) {
        pollfd p{in[1], POLLOUT, 0};
        ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        const ssize_t n =
            ::write(in[1], input.constData() + written, size_t(input.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EPIPE) {
            fed.brokenPipe = true;
            break;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    ::close(in[1]);
    const timespec now{0, 0};
    // A zero timeout picks up a pending SIGPIPE without waiting, and it is taken before the mask
    // is restored so it is never delivered.
    if (::sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) fed.brokenPipe = true;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // Reads until end of file or until the deadline passes.
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0) break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        fed.output.append(buffer, n);
    }
    ::close(out[0]);
    while (!deadline.hasExpired()) {
        // Polls for the exit every 10 ms, without blocking.
        if (::waitpid(pid, &fed.status, WNOHANG) == pid) {
            fed.ended = true;
            break;
        }
        ::usleep(10000);
    }
    if (!fed.ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return fed;
}

} // namespace

TEST_F(HelperRun, ReadsAnEventToItsEndAlsoWhereItWritesNothing) {
    // One megabyte (under the helper's 1 MiB), many times what a pipe holds: a helper that
    // left without reading it would break the agent's pipe.
    const QByteArray event =
        "{\"hook_event_name\":\"Stop\",\"pad\":\"" + QByteArray(1'000'000 - 35, 'x') + "\"}";
    ASSERT_EQ(event.size(), 1'000'000);
    const QString elsewhere = home.file("elsewhere");
    struct Case {
        const char* name;
        std::function<QString()> arrange; // gives the HOME the helper runs with
        bool written;                     // the event arrives in the spool
    };
    const Case cases[] = {
        {"a spool of its own: the event arrives whole", [&] { return home.path(); }, true},
        {"a link at the spool",
         [&] {
             QDir().mkpath(elsewhere);
             QDir(hooks.spoolFolder()).removeRecursively();
             QFile::link(elsewhere, hooks.spoolFolder());
             return home.path();
         },
         false},
        {"no support folder can be made (Library is a file)",
         [&] {
             // Library as a file under another HOME, so the support folder cannot be created.
             home.write("other/Library", "a file");
             return home.file("other");
         },
         false},
        {"the support folder is a file",
         [&] {
             home.write("third/Library/Application Support/Tolvenor", "a file");
             return home.file("third");
         },
         false},
    };
    // The cases run in order and share the home: the link made by the second stays in place for
    // the last two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString runHome = c.arrange();
        const Fed fed = feedThroughPipe(hooks.helperPath(), runHome, {"claude"}, event);
        ASSERT_TRUE(fed.ended) << "the helper hangs";
        EXPECT_FALSE(fed.brokenPipe);
        EXPECT_TRUE(WIFEXITED(fed.status) && WEXITSTATUS(fed.status) == 0);
        EXPECT_EQ(fed.output, QByteArray());
        const QStringList files = spoolFiles(hooks);
        if (c.written) {
            ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
            EXPECT_EQ(bytesOf(hooks.spoolFolder() + "/" + files[0]), event);
            // The spooled file is removed, so later cases check an empty spool.
            QFile::remove(hooks.spoolFolder() + "/" + files[0]);
        } else {
            EXPECT_EQ(files, QStringList());
        }
        // Nothing reaches the linked folder in any case; in the first it does not exist yet and
        // lists empty.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST(AgentHooks, LinksAtTheSupportFoldersKeepTheirTargetsModes) {
    TempHome home;
    QDir().mkpath(home.file("elsewhere/agent-events-of-mine"));
    for (const char* folder : {"elsewhere", "elsewhere/agent-events-of-mine"})
        ASSERT_EQ(::chmod(QFile::encodeName(home.file(folder)).constData(), 0755), 0);
    const QString mine = home.write("elsewhere/agent-events-of-mine/claude-1-1.json", "{}");
    QDir().mkpath(home.file("Library/Application Support"));
    const AgentHooks hooks(home.path(), std::nullopt);
    // The support folder is a link the installed hooks may name: kept, its target's mode too.
    ASSERT_TRUE(QFile::link(home.file("elsewhere"), hooks.supportFolder()));
    ASSERT_TRUE(QFile::link(home.file("elsewhere/agent-events-of-mine"), hooks.spoolFolder()));

    // protectFolders leaves the targets of both links at 0755.
    hooks.protectFolders();
    EXPECT_EQ(modeOf(home.file("elsewhere")), mode_t(0755));
    EXPECT_EQ(modeOf(home.file("elsewhere/agent-events-of-mine")), mode_t(0755));

    // The support-folder link is kept; the spool link is replaced by a private folder of its own,
    // while the folder it pointed at keeps its mode and the person's file.
    ASSERT_FALSE(hooks.writeHelper());
    EXPECT_TRUE(QFileInfo(hooks.supportFolder()).isSymLink());
    EXPECT_EQ(modeOf(home.file("elsewhere")), mode_t(0755));
    // The spool's own path gets a private folder; the folder it named is left whole.
    EXPECT_FALSE(QFileInfo(hooks.spoolFolder()).isSymLink());
    EXPECT_EQ(modeOf(hooks.spoolFolder()), mode_t(0700));
    EXPECT_EQ(modeOf(home.file("elsewhere/agent-events-of-mine")), mode_t(0755));
    EXPECT_EQ(bytesOf(mine), "{}");

    // Nothing is deleted through the linked support folder, the helper included.
    ASSERT_TRUE(hooks.remove(QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(QFileInfo::exists(home.file("elsewhere/hooks/") + HookKit::marker));
}
