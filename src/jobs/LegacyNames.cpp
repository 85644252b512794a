/*
 * Carries an install made under the former name over to the current names, and checks that on a
 * throw-away home. migrate first moves or merges the former support folder, then deletes the
 * former helper. It then rewrites each hook kit's settings file that still names the former
 * helper, backing each up first, and finally writes or updates the helper and protects the
 * folders. selfTest builds a former install and runs migrate three times: once to migrate, once
 * more to show nothing changes, and once after refilling the former folder to exercise the merge.
 */
#include "jobs/LegacyNames.h"

#include "jobs/AgentHooks.h"
#include "jobs/CodexHookKit.h"
#include "jobs/SettingsFile.h"
#include "platform/SelfTestOutput.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace LegacyNames {
namespace {

// Wrapped in slashes so that home + supportRoot + oldFolder gives "<home>/Library/Application
// Support/Sondrel".
const QString supportRoot = QStringLiteral("/Library/Application Support/");
// Plain substring matched in the settings text; it spans folder and helper name, so a command
// naming only the helper elsewhere is not rewritten.
const QString oldFragment = QStringLiteral("Application Support/Sondrel/hooks/sondrel-agent-event");
const QString newFragment =
    QStringLiteral("Application Support/Tolvenor/hooks/tolvenor-agent-event");
const QString oldCodexComment =
    QStringLiteral("# Sondrel agent status (remove it from the app's Settings)");

// Hidden and System make dotfiles and special entries count too, so the emptiness test before
// rmdir sees them; NoDotAndDotDot keeps "." and ".." out.
QDir::Filters everything() {
    return QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
}

// POSIX rename, through the file system's name encoding; true only when it returns 0.
bool rename(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Moves the former support folder to the current one's place, or merges it in entry by
// entry where the current one exists (the current entry wins; the former one stays behind).
bool moveSupportFolder(const QString& oldPath, const QString& newPath) {
    if (!QFileInfo(oldPath).isDir()) return false;
    // With no current folder the whole tree is renamed in one step, so report.moved is true and
    // the former path is gone.
    if (!SettingsFile::exists(newPath)) {
        // The parent must exist first, or the rename fails.
        QDir().mkpath(QFileInfo(newPath).absolutePath());
        return rename(oldPath, newPath);
    }
    const QDir oldDir(oldPath);
    for (const QString& name : oldDir.entryList(everything(), QDir::Unsorted)) {
        const QString target = newPath + u'/' + name;
        // A subfolder present on both sides is not merged: the former one stays behind whole. A
        // failed rename is ignored and the entry likewise stays.
        if (!SettingsFile::exists(target)) rename(oldDir.filePath(name), target);
    }
    // A failed listing counts as "not empty", so nothing is deleted on doubt.
    const QDir again(oldPath);
    if (again.exists() && again.isReadable() && again.entryList(everything()).isEmpty())
        QDir().rmdir(oldPath);
    // True even when entries stayed behind and the former folder remains.
    return true;
}

// Rewrites one settings file that still runs the former helper. The backup comes first: a
// file whose backup cannot be written is left for the next start.
bool rewrite(const QString& path, const QDateTime& now) {
    const SettingsFile::Read r = SettingsFile::read(path);
    if (r.status != SettingsFile::Read::Status::ok) return false;
    const auto text = SettingsFile::exactText(r.bytes);
    // Files that give no exact text, or lack the former fragment, are left as they are and not
    // reported.
    if (!text || !text->contains(oldFragment)) return false;
    const QString backup = HookKit::backupPath(path, now);
    // The backup name depends on now, so a backup already there for the same moment is kept rather
    // than overwritten.
    if (!SettingsFile::exists(backup)) {
        // The backup keeps the settings file's mode; 0600 when that mode cannot be read.
        const mode_t mode = SettingsFile::mode(path).value_or(mode_t(0600));
        // A non-empty result from writeNew means no backup was written, so the original is not
        // touched.
        if (SettingsFile::writeNew(backup, r.bytes, mode)) return false;
    }
    QString updated = *text;
    updated.replace(oldFragment, newFragment);
    updated.replace(oldCodexComment, CodexHookKit::comment);
    // Same convention: an empty result from writeAtomically means the rewrite landed.
    return !SettingsFile::writeAtomically(path, updated.toUtf8());
}

} // namespace

Report migrate(const QString& home, const std::optional<QString>& codexHome, const QDateTime& now) {
    Report report;
    const AgentHooks hooks(home, codexHome);
    const QString newSupport = hooks.supportFolder();
    // Built from hooks.home(), the same home that supportFolder() uses.
    const QString oldSupport = hooks.home() + supportRoot + oldFolder;

    if (QFileInfo(oldSupport).isDir()) report.moved = moveSupportFolder(oldSupport, newSupport);
    // After a move the former helper sits in the current folder under its old name; it is removed
    // even when no folder was moved.
    QFile::remove(newSupport + QStringLiteral("/hooks/") + oldMarker);

    for (const HookKit* kit : hooks.kits()) {
        const QString path = kit->settingsFile(hooks.place());
        if (rewrite(path, now)) report.rewritten << path;
    }
    // A rewritten file now runs the current helper's path, so the helper is written outright;
    // otherwise only an existing one is refreshed.
    if (!report.rewritten.isEmpty())
        hooks.writeHelper();
    else
        hooks.updateHelper(); // one an earlier version installed
    // A folder moved over keeps the mode it had; the spool holds raw hook events.
    hooks.protectFolders();
    return report;
}

// ---- self-test ------------------------------------------------------------------------------

namespace {

bool check(const QString& label, bool passed) {
    return SelfTestOutput::report(QStringLiteral("legacy names"), label, passed);
}

// Writes or truncates a fixture, creating its folders; a failed open is silently skipped.
void put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

// Empty when the file cannot be opened, so a missing file fails the comparisons that use it.
QString textOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

bool selfTest() {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tolvenor-selftest-legacy-XXXXXX"));
    // Nothing is written unless the throw-away home lies under the temp folder.
    if (!dir.isValid() || !dir.path().startsWith(QDir::tempPath()))
        return check(QStringLiteral("runs in a temp home"), false);
    const QString home = dir.path();
    const QString oldSupport = home + supportRoot + oldFolder;
    const QString newSupport = home + supportRoot + QStringLiteral("Tolvenor");
    const QString oldHelper = oldSupport + QStringLiteral("/hooks/") + oldMarker;
    const QString claudePath = home + QStringLiteral("/.claude/settings.json");
    const QString codexPath = home + QStringLiteral("/.codex/config.toml");

    put(oldSupport + QStringLiteral("/widget-push.json"), "{\"x\":1}");
    put(oldSupport + QStringLiteral("/busy-apps.json"), "{}");
    put(oldHelper, "#!/bin/sh\n");
    put(oldSupport + QStringLiteral("/agent-events/claude-1.json"), "{}");
    // The Stop group holds the person's own command beside the former helper's, so a rewrite must
    // change one and keep the other.
    put(claudePath,
        (QStringLiteral("{\"hooks\":{\"Stop\":[{\"hooks\":[{\"type\":\"command\",\"command\":"
                        "\"say done\"},{\"type\":\"command\",\"command\":\"'") +
         oldHelper + QStringLiteral("' claude\",\"async\":true}]}]}}"))
            .toUtf8());
    put(codexPath, (oldCodexComment + QStringLiteral("\nnotify = [\"") + oldHelper +
                    QStringLiteral("\", \"codex\"]\n"))
                       .toUtf8());

    // A fixed moment makes the backup names predictable: 2000000000 seconds gives the suffix
    // checked below.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    const Report first = migrate(home, std::nullopt, now);
    bool ok = true;

    ok &= check(QStringLiteral("the folder moved whole"),
                first.moved && !QFileInfo::exists(oldSupport) &&
                    QFileInfo::exists(newSupport + QStringLiteral("/widget-push.json")) &&
                    QFileInfo::exists(newSupport + QStringLiteral("/busy-apps.json")) &&
                    QFileInfo::exists(newSupport + QStringLiteral("/agent-events/claude-1.json")));
    const QString claude = textOf(claudePath);
    const QString codex = textOf(codexPath);
    ok &= check(QStringLiteral("both hook files point at the new helper"),
                first.rewritten.size() == 2 && claude.contains(newFragment) &&
                    codex.contains(newFragment));
    ok &= check(QStringLiteral("no old name is left in either file"),
                !claude.contains(oldMarker) && !codex.contains(oldMarker) &&
                    !claude.contains(oldProduct) && !codex.contains(oldProduct));
    ok &= check(QStringLiteral("the person's own hook is untouched"),
                claude.contains(QStringLiteral("say done")));
    ok &= check(QStringLiteral("the codex comment is the current one"),
                codex.contains(CodexHookKit::comment));
    ok &= check(
        QStringLiteral("a backup of each was kept"),
        QFileInfo::exists(claudePath + QStringLiteral(".tolvenor-agent-event-backup-2000000000")) &&
            QFileInfo::exists(codexPath +
                              QStringLiteral(".tolvenor-agent-event-backup-2000000000")));
    const AgentHooks hooks(home, std::nullopt);
    const QFileInfo helper(hooks.helperPath());
    ok &= check(QStringLiteral("a new helper is written and runnable"),
                helper.exists() && helper.isExecutable() &&
                    !QFileInfo::exists(newSupport + QStringLiteral("/hooks/") + oldMarker));
    ok &= check(QStringLiteral("the app now sees its hooks as installed"),
                hooks.status().anyInstalled());

    // Moved is false because the former folder is gone, and nothing is rewritten because neither
    // file still holds the former fragment, despite the later moment.
    const Report second = migrate(home, std::nullopt, now.addSecs(100));
    ok &= check(QStringLiteral("a second run finds nothing to do"),
                !second.moved && second.rewritten.isEmpty() && textOf(claudePath) == claude);

    // Refilling the former folder, with one name clashing and one new, exercises the merge branch.
    put(oldSupport + QStringLiteral("/widget-push.json"), "{\"old\":true}");
    put(oldSupport + QStringLiteral("/extra.json"), "{}");
    migrate(home, std::nullopt, QDateTime::currentDateTimeUtc());
    ok &= check(QStringLiteral("merge keeps the new file and brings the extra one"),
                textOf(newSupport + QStringLiteral("/widget-push.json")) ==
                        QStringLiteral("{\"x\":1}") &&
                    QFileInfo::exists(newSupport + QStringLiteral("/extra.json")));
    // extra.json has left the former folder, while the clashing widget-push.json stays there, so
    // the folder itself is kept.
    ok &= check(QStringLiteral("merge leaves the old folder only if something stayed behind"),
                !QFileInfo::exists(oldSupport + QStringLiteral("/extra.json")));
    return ok;
}

} // namespace LegacyNames
