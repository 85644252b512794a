#include "jobs/AgentHooks.h"

#include "process/Blanks.h"

#include "jobs/JSONTextEdit.h"
#include "jobs/SettingsFile.h"
#include "platform/StrictJSON.h"
#include "platform/Environment.h"
#include "platform/Runtime.h"
#include "platform/Paths.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <sys/stat.h>
#include <syslog.h>

const QString AgentHooks::marker = QStringLiteral("tolvenor-agent-event");
const QString AgentHooks::codexComment =
    QStringLiteral("# Tolvenor agent status (remove it from the app's Settings)");
const QStringList AgentHooks::claudeEvents = {
    QStringLiteral("UserPromptSubmit"),
    QStringLiteral("PermissionRequest"),
    QStringLiteral("PostToolUse"),
    QStringLiteral("Notification"),
    QStringLiteral("Stop"),
    QStringLiteral("StopFailure"),
    QStringLiteral("SessionEnd"),
};
const QString AgentHooks::helperScript = QStringLiteral(
    "#!/bin/sh\n"
    "# Tolvenor: agent status. Drops the event for the app to read; prints nothing,\n"
    "# answers nothing, never blocks. Remove from the app's Settings.\n"
    "d=\"$HOME/Library/Application Support/Tolvenor/agent-events\"\n"
    "mkdir -p \"$d\" 2>/dev/null || exit 0\n"
    "agent=\"$1\"; shift\n"
    "t=\"$d/.$agent-$$-$(date +%s).tmp\"\n"
    "if [ \"$agent\" = codex ]; then\n"
    "  for last in \"$@\"; do :; done\n"
    "  printf '%s' \"$last\" > \"$t\" 2>/dev/null\n"
    "else\n"
    "  cat > \"$t\" 2>/dev/null\n"
    "fi\n"
    "mv \"$t\" \"$d/$agent-$(date +%s)-$$.json\" 2>/dev/null\n"
    "exit 0");

const QString AgentHooks::claudeNotPlainJson =
    QStringLiteral("settings.json isn't plain JSON, so it's left alone");
const QString AgentHooks::claudeUnreadable =
    QStringLiteral("settings.json can't be read, so it's left alone");
const QString AgentHooks::codexOtherNotify =
    QStringLiteral("another notify program is set, so it's left as is");
const QString AgentHooks::codexUnreadable =
    QStringLiteral("config.toml can't be read, so it's left alone");
const QString AgentHooks::claudeTwoHooks =
    QStringLiteral("settings.json has two \"hooks\" keys, so it's left alone");
const QString AgentHooks::claudeHooksNotObject =
    QStringLiteral("settings.json has a \"hooks\" that isn't an object, so it's left alone");
const QString AgentHooks::claudeReadOnly =
    QStringLiteral("settings.json is read-only, so it's left alone");
const QString AgentHooks::codexReadOnly =
    QStringLiteral("config.toml is read-only, so it's left alone");

namespace {

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A TOML basic string's content: backslash and quotation mark escaped, and control
// characters as \uXXXX so no path can break the line.
QString tomlBasicString(const QString& s) {
    QString out;
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

// The person marked the file read-only: a rename would replace it anyway (and root may write
// it regardless), so the mode itself is the answer.
bool readOnly(const QString& file) {
    const auto mode = SettingsFile::mode(file);
    return mode && (*mode & S_IWUSR) == 0;
}

// Why the agent's settings cannot take our hooks safely, judged on their text: a key given
// twice is read by the agent as its last copy while an edit would change the first, and a
// "hooks" that is not an object has nowhere to put them.
std::optional<QString> claudeShapeProblem(const QByteArray& bytes) {
    const auto root = JSONTextEdit(bytes).parse();
    const JSONTextEdit::Object* object = root ? root->object() : nullptr;
    if (!object) return std::nullopt;
    const JSONTextEdit::Node* hooks = nullptr;
    for (const JSONTextEdit::Member& m : object->members) {
        if (m.key != u"hooks") continue;
        if (hooks) return AgentHooks::claudeTwoHooks;
        hooks = &m.value;
    }
    if (!hooks) return std::nullopt;
    const JSONTextEdit::Object* events = hooks->object();
    if (!events) return AgentHooks::claudeHooksNotObject;
    QStringList seen;
    for (const JSONTextEdit::Member& m : events->members) {
        if (seen.contains(m.key))
            return QStringLiteral("settings.json has two \"%1\" keys in \"hooks\", so it's left "
                                  "alone")
                .arg(m.key);
        seen << m.key;
    }
    return std::nullopt;
}

void logLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    ::syslog(LOG_ERR, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace

AgentHooks::AgentHooks(QString home, std::optional<QString> codexHome)
    : home_(withoutTrailingSlashes(std::move(home))) {
    if (codexHome) codexHome_ = withoutTrailingSlashes(*codexHome);
}

AgentHooks AgentHooks::live() {
    std::optional<QString> codex;
    const auto value = platform::Environment::current().value(QStringLiteral("CODEX_HOME"));
    if (value && !value->isEmpty()) codex = QDir::cleanPath(QFileInfo(*value).absoluteFilePath());
    return AgentHooks(Paths::home(), codex);
}

QString AgentHooks::supportFolder() const {
    return home_ + QStringLiteral("/Library/Application Support/Tolvenor");
}
QString AgentHooks::spoolFolder() const {
    return supportFolder() + QStringLiteral("/agent-events");
}
QString AgentHooks::helperPath() const {
    return supportFolder() + QStringLiteral("/hooks/") + marker;
}
QString AgentHooks::claudeFolder() const {
    return home_ + QStringLiteral("/.claude");
}
QString AgentHooks::claudeSettings() const {
    return claudeFolder() + QStringLiteral("/settings.json");
}
QString AgentHooks::codexFolder() const {
    return codexHome_ ? *codexHome_ : home_ + QStringLiteral("/.codex");
}
QString AgentHooks::codexConfig() const {
    return codexFolder() + QStringLiteral("/config.toml");
}

QString AgentHooks::backupPath(const QString& file, const QDateTime& now) {
    return file + QStringLiteral(".tolvenor-agent-event-backup-") +
           QString::number(now.toSecsSinceEpoch());
}

QString AgentHooks::command(const QString& agent) const {
    QString path = helperPath();
    // Inside single quotes only the quote itself needs care: close, escaped quote, reopen.
    path.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + path + QStringLiteral("' ") + agent;
}

// ---- states -------------------------------------------------------------------------------

AgentHooks::State AgentHooks::claudeState() const {
    if (!QFileInfo(claudeFolder()).isDir()) return Absent{};
    const SettingsFile::Read r = SettingsFile::read(claudeSettings());
    if (r.status == SettingsFile::Read::Status::missing) return NotInstalled{};
    if (r.status == SettingsFile::Read::Status::unreadable) return Blocked{claudeUnreadable};
    const auto settings = StrictJSON::object(r.bytes);
    if (!settings) return Blocked{claudeNotPlainJson};
    if (auto problem = claudeShapeProblem(r.bytes)) return Blocked{*problem};
    if (readOnly(claudeSettings())) return Blocked{claudeReadOnly};
    return claudeHasOurs(*settings) ? State(Installed{}) : State(NotInstalled{});
}

AgentHooks::State AgentHooks::codexState() const {
    if (!QFileInfo(codexFolder()).isDir()) return Absent{};
    const SettingsFile::Read r = SettingsFile::read(codexConfig());
    QString text;
    if (r.status == SettingsFile::Read::Status::unreadable) return Blocked{codexUnreadable};
    if (r.status == SettingsFile::Read::Status::ok) {
        const auto exact = SettingsFile::exactText(r.bytes);
        if (!exact) return Blocked{codexUnreadable};
        text = *exact;
        if (readOnly(codexConfig())) return Blocked{codexReadOnly};
    }
    const auto line = codexNotifyLine(text);
    if (!line) return NotInstalled{};
    if (line->contains(marker)) return Installed{};
    return Blocked{codexOtherNotify};
}

// ---- text helpers -------------------------------------------------------------------------

bool AgentHooks::claudeHasOurs(const QJsonObject& settings) {
    const QJsonValue hooks = settings.value(QStringLiteral("hooks"));
    if (!hooks.isObject()) return false;
    const QJsonObject events = hooks.toObject();
    for (auto it = events.begin(); it != events.end(); ++it) {
        if (!it.value().isArray()) continue;
        for (const QJsonValue& group : it.value().toArray()) {
            const QJsonValue inner = group.toObject().value(QStringLiteral("hooks"));
            if (!inner.isArray()) continue;
            for (const QJsonValue& hook : inner.toArray()) {
                const QJsonValue cmd = hook.toObject().value(QStringLiteral("command"));
                if (cmd.isString() && cmd.toString().contains(marker)) return true;
            }
        }
    }
    return false;
}

std::optional<QString> AgentHooks::codexNotifyLine(const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QStringView line = Blanks::trimmed(raw);
        if (line.startsWith(u'[')) return std::nullopt;
        if (line.startsWith(QStringLiteral("notify")) &&
            Blanks::trimmed(line.mid(6)).startsWith(u'='))
            return line.toString();
    }
    return std::nullopt;
}

std::optional<QByteArray> AgentHooks::addClaude(const QByteArray& text, const QString& command) {
    const QString element = QStringLiteral("{\"hooks\": [{\"type\": \"command\", \"command\": ") +
                            JSONTextEdit::quote(command) +
                            QStringLiteral(", \"async\": true, \"timeout\": 5}]}");
    const QByteArray markerBytes = marker.toUtf8();
    JSONTextEdit doc(text);
    const QString unit = doc.indentUnit();

    auto root = doc.parse();
    if (!root) return std::nullopt;
    if (!root->member(QStringLiteral("hooks")))
        doc.insertMember(*root, QStringLiteral("hooks"),
                         [](const QString&) { return QStringLiteral("{}"); });

    for (const QString& event : claudeEvents) {
        root = doc.parse();
        if (!root || !root->object()) return std::nullopt;
        const auto hooksMember = root->member(QStringLiteral("hooks"));
        if (!hooksMember) return std::nullopt;
        const JSONTextEdit::Node& hooks = hooksMember->second->value;
        if (!hooks.object()) continue;
        if (const auto eventMember = hooks.member(event)) {
            const JSONTextEdit::Node& value = eventMember->second->value;
            bool ours = false;
            if (const auto* array = value.array())
                for (const auto& e : array->elements)
                    if (doc.slice(e.start, e.end).contains(markerBytes)) ours = true;
            if (!ours) doc.appendElement(value, element);
        } else {
            doc.insertMember(hooks, event, [&](const QString& indent) {
                if (indent.isEmpty()) return u'[' + element + u']';
                return QStringLiteral("[\n") + indent + unit + element + u'\n' + indent + u']';
            });
        }
    }
    return doc.bytes();
}

std::optional<QByteArray> AgentHooks::removeClaude(const QByteArray& text) {
    const QByteArray markerBytes = marker.toUtf8();
    JSONTextEdit doc(text);
    bool removed = false;
    for (;;) {
        const auto root = doc.parse();
        if (!root) return std::nullopt;
        const auto hooksMember = root->member(QStringLiteral("hooks"));
        if (!hooksMember) break;
        const JSONTextEdit::Node& hooks = hooksMember->second->value;
        const JSONTextEdit::Object* events = hooks.object();
        if (!events || events->members.empty()) {
            if (removed) doc.removeMember(*root, hooksMember->first);
            break;
        }
        bool found = false;
        for (size_t i = 0; i < events->members.size() && !found; ++i) {
            const JSONTextEdit::Node& value = events->members[i].value;
            const JSONTextEdit::Array* groups = value.array();
            if (!groups) continue;
            for (size_t j = 0; j < groups->elements.size() && !found; ++j) {
                const JSONTextEdit::Element& group = groups->elements[j];
                if (!doc.slice(group.start, group.end).contains(markerBytes)) continue;
                // A group that also holds the person's own hooks keeps them: only our hook
                // objects go, and the group goes only once nothing of theirs is left.
                const auto inner = group.value.member(QStringLiteral("hooks"));
                if (inner && inner->second->value.array()) {
                    const JSONTextEdit::Node& list = inner->second->value;
                    int ourHook = -1;
                    bool theirs = false;
                    const auto& hookElements = list.array()->elements;
                    for (size_t k = 0; k < hookElements.size(); ++k) {
                        const bool mine = doc.slice(hookElements[k].start, hookElements[k].end)
                                              .contains(markerBytes);
                        if (mine && ourHook < 0) ourHook = int(k);
                        if (!mine) theirs = true;
                    }
                    if (theirs) {
                        if (ourHook < 0) continue; // the marker is elsewhere: not our hook
                        doc.removeElement(list, ourHook);
                        found = true;
                        break;
                    }
                }
                if (groups->elements.size() == 1)
                    doc.removeMember(hooks, int(i));
                else
                    doc.removeElement(value, int(j));
                found = true;
            }
        }
        if (!found) break;
        removed = true;
    }
    return doc.bytes();
}

QString AgentHooks::addCodex(const QString& text, const QString& helper) {
    const QString notify =
        QStringLiteral("notify = [\"") + tomlBasicString(helper) + QStringLiteral("\", \"codex\"]");
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (Blanks::trimmed(lines[i]).startsWith(u'[')) {
            header = i;
            break;
        }
    if (header >= 0) {
        lines.insert(header, QString());
        lines.insert(header, notify);
        lines.insert(header, codexComment);
    } else {
        qsizetype at = lines.size();
        if (!lines.isEmpty() && lines.last().isEmpty()) at = lines.size() - 1;
        lines.insert(at, notify);
        lines.insert(at, codexComment);
    }
    QString out = lines.join(u'\n');
    if (!out.endsWith(u'\n')) out += u'\n';
    return out;
}

QString AgentHooks::removeCodex(const QString& text) {
    if (text.isEmpty()) return text;
    QStringList lines = text.split(u'\n');
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(marker) &&
            Blanks::trimmed(lines[i]).startsWith(QStringLiteral("notify"))) {
            found = i;
            break;
        }
    if (found < 0) return text;
    lines.removeAt(found);
    qsizetype at = found;
    if (found > 0 && lines[found - 1] == codexComment) {
        lines.removeAt(found - 1);
        at = found - 1;
    }
    if (at < lines.size() && lines[at].isEmpty() && at + 1 < lines.size() &&
        Blanks::trimmed(lines[at + 1]).startsWith(u'['))
        lines.removeAt(at);
    return lines.join(u'\n');
}

// ---- install and remove ---------------------------------------------------------------------

std::optional<QString> AgentHooks::writeHelper() const {
    if (auto e = SettingsFile::makeFolder(supportFolder(), mode_t(0700))) return e;
    if (auto e = SettingsFile::makeFolder(spoolFolder(), mode_t(0700))) return e;
    if (auto e = SettingsFile::makeFolder(QFileInfo(helperPath()).absolutePath())) return e;
    return SettingsFile::writeAtomically(helperPath(), helperScript.toUtf8(), mode_t(0755));
}

void AgentHooks::protectFolders() const {
    for (const QString& folder : {supportFolder(), spoolFolder()})
        if (QFileInfo(folder).isDir())
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void AgentHooks::write(const QByteArray& data, const QString& file, Report& report,
                       const QDateTime& now) const {
    const SettingsFile::Read current = SettingsFile::read(file);
    if (current.status == SettingsFile::Read::Status::ok && current.bytes == data) return;
    if (current.status == SettingsFile::Read::Status::unreadable)
        throw Failure{file + QStringLiteral(" can't be read, so it's left alone")};
    if (current.status == SettingsFile::Read::Status::ok && readOnly(file))
        throw Failure{file + QStringLiteral(" is read-only, so it's left alone")};
    if (current.status == SettingsFile::Read::Status::missing) {
        if (auto e = SettingsFile::makeFolder(QFileInfo(file).absolutePath())) throw Failure{*e};
    } else {
        const QString backup = backupPath(file, now);
        if (!SettingsFile::exists(backup)) {
            const mode_t mode = SettingsFile::mode(file).value_or(mode_t(0600));
            if (auto e = SettingsFile::writeNew(backup, current.bytes, mode)) throw Failure{*e};
        }
        report.backups << backup;
    }
    if (auto e = SettingsFile::writeAtomically(file, data)) throw Failure{*e};
    report.written << file;
}

void AgentHooks::installClaude(Report& report, const QDateTime& now) const {
    const QString file = claudeSettings();
    const SettingsFile::Read r = SettingsFile::read(file);
    // Only a missing file starts empty: one that exists but cannot be read is never replaced.
    if (r.status == SettingsFile::Read::Status::unreadable)
        throw Failure{file + u' ' + claudeUnreadable};
    QByteArray text = r.bytes;
    bool wasStrict = StrictJSON::isValid(text);
    if (text.trimmed().isEmpty()) {
        text = QByteArrayLiteral("{\n}\n");
        wasStrict = true;
    }
    const auto edited = addClaude(text, command(QStringLiteral("claude")));
    if (!edited) throw Failure{file + QStringLiteral(" could not be parsed as JSON")};
    // The edit only inserts; should it ever leave a valid file invalid, keep the file as it is.
    if (wasStrict && !StrictJSON::isValid(*edited))
        throw Failure{file + QStringLiteral(" would not stay valid JSON, so it's left alone")};
    write(*edited, file, report, now);
}

void AgentHooks::installCodex(Report& report, const QDateTime& now) const {
    const QString file = codexConfig();
    const SettingsFile::Read r = SettingsFile::read(file);
    QString text;
    if (r.status == SettingsFile::Read::Status::unreadable)
        throw Failure{file + u' ' + codexUnreadable};
    if (r.status == SettingsFile::Read::Status::ok) {
        const auto exact = SettingsFile::exactText(r.bytes);
        if (!exact) throw Failure{file + u' ' + codexUnreadable};
        text = *exact;
    }
    write(addCodex(text, helperPath()).toUtf8(), file, report, now);
}

void AgentHooks::removeClaudeFile(Report& report, const QDateTime& now) const {
    const QString file = claudeSettings();
    const SettingsFile::Read r = SettingsFile::read(file);
    if (r.status != SettingsFile::Read::Status::ok) return;
    const auto edited = removeClaude(r.bytes);
    if (!edited) throw Failure{file + QStringLiteral(" could not be parsed as JSON")};
    if (StrictJSON::isValid(r.bytes) && !StrictJSON::isValid(*edited))
        throw Failure{file + QStringLiteral(" would not stay valid JSON, so it's left alone")};
    write(*edited, file, report, now);
}

void AgentHooks::removeCodexFile(Report& report, const QDateTime& now) const {
    const QString file = codexConfig();
    const SettingsFile::Read r = SettingsFile::read(file);
    if (r.status != SettingsFile::Read::Status::ok) return;
    const auto text = SettingsFile::exactText(r.bytes);
    if (!text) return;
    write(removeCodex(*text).toUtf8(), file, report, now);
}

AgentHooks::Outcome AgentHooks::install(const QDateTime& now) const {
    if (auto e = writeHelper()) return {std::nullopt, *e};
    Report report;
    try {
        const State claude = claudeState();
        if (isNotInstalled(claude))
            installClaude(report, now);
        else if (const Blocked* b = blockedState(claude))
            report.blocked << b->reason;
        const State codex = codexState();
        if (isNotInstalled(codex))
            installCodex(report, now);
        else if (const Blocked* b = blockedState(codex))
            report.blocked << b->reason;
    } catch (const Failure& f) {
        return {std::nullopt, f.description};
    }
    return {report, {}};
}

AgentHooks::Outcome AgentHooks::remove(const QDateTime& now) const {
    Report report;
    try {
        if (isInstalled(claudeState())) removeClaudeFile(report, now);
        if (isInstalled(codexState())) removeCodexFile(report, now);
    } catch (const Failure& f) {
        return {std::nullopt, f.description};
    }
    QFile::remove(helperPath());
    return {report, {}};
}

AgentHooks::Outcome AgentHooks::installReporting(const QDateTime& now) const {
    if (Runtime::inert) return {Report{}, {}};
    Outcome outcome = install(now);
    if (!outcome) logLine(QStringLiteral("agent hooks install failed: ") + outcome.error);
    return outcome;
}

AgentHooks::Outcome AgentHooks::removeReporting(const QDateTime& now) const {
    if (Runtime::inert) return {Report{}, {}};
    Outcome outcome = remove(now);
    if (!outcome) logLine(QStringLiteral("agent hooks removal failed: ") + outcome.error);
    return outcome;
}
