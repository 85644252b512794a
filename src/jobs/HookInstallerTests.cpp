/*
 * Runs the installer end to end inside a temporary home, passing each outcome to check. Fixture
 * Claude settings and a Codex config are installed, installed again, fed events through the real
 * helper, and removed. The steps share one AgentHooks and its files, so their order matters: the
 * second install expects the first one's bytes, the spool reads what the helper just wrote, and
 * removal must give back C1 exactly. Later cases reuse the same files with H2 and C2.
 */
#include "jobs/HookInstallerTests.h"

#include "jobs/AgentHooks.h"
#include "jobs/ClaudeHookKit.h"
#include "jobs/CodexHookKit.h"
#include "jobs/HookSpool.h"
#include "platform/StrictJSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

namespace HookInstallerTests {
namespace {

// Claude settings holding one user hook of its own under Notification, which install and remove
// must both leave in place.
const QByteArray S1 =
    "{\"model\": \"opus\", \"hooks\": {\"Notification\": [{\"hooks\": [{\"type\": "
    "\"command\", \"command\": \"say hi\"}]}]}}";
// A Codex config with a table, so our notify must go before [profiles.fast]. Removal must give
// back these exact bytes, including the empty line above the table.
const QByteArray C1 = "model = \"o3\"\n\n[profiles.fast]\nmodel = \"o4-mini\"\n";
// A hand-edited settings file with 4-space indent, arrays both spread out and inline, and a second
// event holding a foreign hook. Install may only insert bytes into it.
const QByteArray H2 =
    "{\n"
    "    \"permissions\": {\"allow\": [\"Bash(ls:*)\"], \"deny\": []},\n"
    "    \"model\": \"opus\",\n"
    "    \"hooks\": {\n"
    "        \"Notification\": [\n"
    "            {\n"
    "                \"hooks\": [ { \"type\": \"command\", \"command\": \"say hi\" } ]\n"
    "            }\n"
    "        ],\n"
    "        \"PreToolUse\": [{\"matcher\": \"Bash\", \"hooks\": [{\"type\": \"command\", "
    "\"command\": \"echo pre\"}]}]\n"
    "    },\n"
    "    \"alwaysThinkingEnabled\": true\n"
    "}\n";
const QByteArray O1 = "{\"b\":1,\"a\":{\"x\":[1,2]}}";
// A notify that does not carry our marker, so the Codex install must be blocked and the file left
// as it is.
const QByteArray C2 = "notify = [\"/usr/local/bin/their-notifier\"]\nmodel = \"o3\"\n";
const QByteArray claudeEvent =
    "{\"session_id\":\"s\",\"hook_event_name\":\"Stop\",\"cwd\":\"/tmp\"}";
// Minimal payloads for the helper run. Claude's goes on standard input and Codex's as an argument,
// as runHelper is called below.
const QByteArray codexEvent =
    "{\"type\":\"agent-turn-complete\",\"thread-id\":\"t\",\"cwd\":\"/tmp\"}";

// A file that can't be opened reads as empty, so byte comparisons against it fail instead of
// stopping the run.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A failed open is silent, and a later check then sees the old content.
void put(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

// Content that isn't a JSON object becomes an empty object, so lookups into it find nothing.
QJsonObject settingsOf(const QString& path) {
    return StrictJSON::object(bytesOf(path)).value_or(QJsonObject());
}

// Gives an empty string for a group that lacks this shape, because each missing step yields an
// empty value.
QString firstCommand(const QJsonValue& group) {
    return group.toObject()
        .value(QStringLiteral("hooks"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("command"))
        .toString();
}

// Greedy scan: each byte of needle is matched by the next equal byte of hay, so true means hay is
// needle with bytes only inserted. For example, "ac" in "abc" matches a, skips b, matches c, and j
// reaches 2.
bool isSubsequence(const QByteArray& needle, const QByteArray& hay) {
    qsizetype j = 0;
    for (qsizetype i = 0; i < hay.size() && j < needle.size(); ++i)
        if (hay[i] == needle[j]) ++j;
    return j == needle.size();
}

} // namespace

bool installerTests(const std::function<void(const QString&, bool)>& check) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tolvenor-selftest-XXXXXX"));
    // Every step below writes under this home, and the helper runs with HOME set to it, so it must
    // lie inside the system temporary folder.
    if (!dir.isValid() || !dir.path().startsWith(QDir::tempPath())) {
        check(QStringLiteral("installer runs in a temp home"), false);
        return false;
    }
    const QString home = dir.path();
    const AgentHooks hooks(home, std::nullopt);
    const QString settings = hooks.settingsFile(ClaudeHookKit::id);
    const QString config = hooks.settingsFile(CodexHookKit::id);
    // A fixed instant, because backup names end in its seconds since the epoch. Each later step
    // adds seconds so that its backup name differs.
    const QDateTime T = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    QDir().mkpath(hooks.folder(ClaudeHookKit::id));
    QDir().mkpath(hooks.folder(CodexHookKit::id));
    put(settings, S1);
    put(config, C1);

    const AgentHooks::Outcome first = hooks.install(T);
    QJsonObject s = settingsOf(settings);
    QJsonObject events = s.value(QStringLiteral("hooks")).toObject();
    bool userHook = false;
    for (const QJsonValue& g : events.value(QStringLiteral("Notification")).toArray())
        if (firstCommand(g) == QStringLiteral("say hi")) userHook = true;
    check(QStringLiteral("install: the user's own hook is still there"), userHook);
    check(QStringLiteral("install: other settings kept"),
          s.value(QStringLiteral("model")).toString() == QStringLiteral("opus"));
    bool allOurs = true;
    for (const QString& event : ClaudeHookKit::events) {
        bool here = false;
        for (const QJsonValue& g : events.value(event).toArray()) {
            const QJsonObject hook =
                g.toObject().value(QStringLiteral("hooks")).toArray().at(0).toObject();
            if (hook.value(QStringLiteral("command")).toString().contains(AgentHooks::marker) &&
                hook.value(QStringLiteral("async")).toBool(false))
                here = true;
        }
        allOurs = allOurs && here;
    }
    check(QStringLiteral("install: ours on all %1 events, async").arg(ClaudeHookKit::events.size()),
          allOurs);
    // Two backups mean both files existed and were changed, and each of them must also open for
    // reading.
    bool backedUp = first && first.report->backups.size() == 2;
    if (backedUp)
        for (const QString& b : first.report->backups) {
            QFile f(b);
            backedUp = backedUp && f.open(QIODevice::ReadOnly);
        }
    check(QStringLiteral("install: both files backed up first"), backedUp);
    const QByteArray configBytes = bytesOf(config);
    const QString configText = QString::fromUtf8(configBytes);
    const auto notify = CodexHookKit::notifyLine(configBytes);
    // The first "notify" in the text is our key, since neither C1 nor our comment line contains
    // that word.
    check(QStringLiteral("install: codex notify is top-level, before [profiles.fast]"),
          notify && notify->contains(AgentHooks::marker) &&
              configText.indexOf(QStringLiteral("notify")) <
                  configText.indexOf(QStringLiteral("[profiles.fast]")));
    check(QStringLiteral("status: installed"), isInstalled(hooks.state(ClaudeHookKit::id)) &&
                                                   isInstalled(hooks.state(CodexHookKit::id)));

    const QByteArray settingsBefore = bytesOf(settings);
    const QByteArray configBefore = bytesOf(config);
    // The same content a minute later: write returns before any backup when the bytes already
    // match, so no write or backup may be reported.
    const AgentHooks::Outcome again = hooks.install(T.addSecs(60));
    check(QStringLiteral("install again: nothing changes, no new backup"),
          again && again.report->written.isEmpty() && again.report->backups.isEmpty() &&
              bytesOf(settings) == settingsBefore && bytesOf(config) == configBefore);

    // Runs the helper through /bin/sh with only HOME and PATH set, so it writes into the temporary
    // home. It passes on a normal exit with code 0 and nothing on standard output within 10
    // seconds, and a hung helper is killed.
    auto runHelper = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral("/bin/sh"), QStringList{hooks.helperPath()} + args);
        bool passed = false;
        if (p.waitForStarted(5000)) {
            p.write(input);
            p.closeWriteChannel();
            if (p.waitForFinished(10000))
                passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                         p.readAllStandardOutput().isEmpty();
            else
                p.kill(), p.waitForFinished(1000);
        }
        check(QStringLiteral("helper ") + args.value(0) +
                  QStringLiteral(": exits 0 and prints nothing"),
              passed);
    };
    runHelper({QStringLiteral("claude")}, claudeEvent);
    // The Codex event goes as the argument after "codex", with nothing on standard input.
    runHelper({QStringLiteral("codex"), QString::fromUtf8(codexEvent)}, {});

    HookSpool spool(hooks.spoolFolder());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto claude = spool.take(QStringLiteral("claude"), now);
    const auto codex = spool.take(QStringLiteral("codex"), now);
    check(QStringLiteral("spool: the helper's events arrive, one each"),
          claude.size() == 1 && codex.size() == 1 &&
              claude[0].payload.value(QStringLiteral("hook_event_name")).toString() ==
                  QStringLiteral("Stop") &&
              codex[0].payload.value(QStringLiteral("type")).toString() ==
                  QStringLiteral("agent-turn-complete"));
    const QDir spoolDir(hooks.spoolFolder());
    // A missing spool folder counts as one entry left over, so the check fails in that case.
    const qsizetype left =
        spoolDir.exists()
            ? spoolDir
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size()
            : 1;
    check(QStringLiteral("spool: read events are deleted"), left == 0);

    hooks.remove(T.addSecs(120));
    s = settingsOf(settings);
    check(QStringLiteral("remove: ours gone everywhere"), !ClaudeHookKit::hasOurs(s));
    events = s.value(QStringLiteral("hooks")).toObject();
    check(QStringLiteral("remove: the user's hook stays, empty events dropped"),
          events.size() == 1 &&
              events.value(QStringLiteral("Notification")).toArray().size() == 1 &&
              s.value(QStringLiteral("model")).toString() == QStringLiteral("opus"));
    // Install put our comment, our notify and an empty line before the table, and removal must
    // take out exactly those bytes.
    check(QStringLiteral("remove: codex config back to exactly what it was"),
          bytesOf(config) == C1);
    check(QStringLiteral("remove: helper gone"), !QFileInfo::exists(hooks.helperPath()));

    put(settings, H2);
    // H2 replaces the settings file after a removal, so this install starts from a file holding
    // none of ours.
    hooks.install(T.addSecs(200));
    const QByteArray N = bytesOf(settings);
    const auto parsed = StrictJSON::object(N);
    check(QStringLiteral("hand-edited: still valid JSON with ours added"),
          parsed && ClaudeHookKit::hasOurs(*parsed));
    check(
        QStringLiteral("hand-edited: install only inserts (key order, indent, newline untouched)"),
        isSubsequence(H2, N));
    const QList<QByteArray> originalLines = H2.split('\n');
    bool linesOk = true;
    // Each line of the new file that isn't already a line of H2 must carry the marker, be a
    // bracket or a line starting with a key, or be the say-hi hook laid out anew.
    for (const QByteArray& line : N.split('\n')) {
        if (originalLines.contains(line)) continue;
        const QByteArray t = line.trimmed();
        const bool fine = line.contains(AgentHooks::marker.toUtf8()) || t.startsWith('"') ||
                          t == "]" || t == "]," || t == "}" || t == "}," || t == "{}" ||
                          line.contains("\"say hi\"");
        linesOk = linesOk && fine;
    }
    check(QStringLiteral("hand-edited: every inserted line is ours or its brackets"), linesOk);
    // Our Stop entry must sit at the file's own 8-space nesting depth.
    check(QStringLiteral("hand-edited: indent follows the file (4 spaces)"),
          N.contains("\n        \"Stop\": [\n            {\"hooks\""));
    hooks.remove(T.addSecs(260));
    check(QStringLiteral("hand-edited: install then remove round-trips byte-for-byte"),
          bytesOf(settings) == H2);

    // Pure text functions, with no files involved: a one-line input must come back without any
    // line feed and round-trip to O1 exactly.
    const auto added =
        ClaudeHookKit::addHooks(O1, QStringLiteral("'/h/tolvenor-agent-event' claude"));
    const auto removed = added ? ClaudeHookKit::removeHooks(*added) : std::nullopt;
    check(QStringLiteral("one-line settings stay one line and round-trip"),
          added && !added->contains('\n') && removed && *removed == O1);

    put(config, C2);
    const AgentHooks::Outcome theirs = hooks.install(T.addSecs(180));
    // Blocked means one reason in the report and the file's bytes unchanged.
    check(QStringLiteral("codex with its own notify: left untouched, said why"),
          bytesOf(config) == C2 && theirs && theirs.report->blocked.size() == 1);
    // Returns true whatever the checks found, because failures travel only through check.
    return true;
}

} // namespace HookInstallerTests
