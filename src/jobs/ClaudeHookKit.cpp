/*
 * Adds, detects and removes the program's hook in Claude Code's settings.json. state() reports
 * Absent, NotInstalled, Installed or Blocked. Before it looks for our hook, it checks in turn the
 * read status, strict JSON, duplicate keys, a non-object "hooks" and write permission. install()
 * and remove() rebuild the text with addHooks and removeHooks on the format-preserving editor, and
 * refuse any result that would turn a strictly valid file invalid before calling write. Our hooks
 * are found by `marker` appearing in their text, not by their position in the file.
 */
#include "jobs/ClaudeHookKit.h"

#include "jobs/ClaudeCodeHooks.h"
#include "jobs/JSONTextEdit.h"
#include "jobs/SettingsFile.h"
#include "platform/StrictJSON.h"

#include <QFileInfo>
#include <QJsonArray>

const QString ClaudeHookKit::id = QStringLiteral("claude");
const QStringList ClaudeHookKit::events = {
    QStringLiteral("UserPromptSubmit"),
    QStringLiteral("PermissionRequest"),
    QStringLiteral("PostToolUse"),
    QStringLiteral("Notification"),
    QStringLiteral("Stop"),
    QStringLiteral("StopFailure"),
    QStringLiteral("SessionEnd"),
};

const QString ClaudeHookKit::notPlainJson =
    QStringLiteral("settings.json isn't plain JSON, so it's left alone");
// Built from notRead with the unreadable status, so it reads the same as the message notRead gives
// elsewhere.
const QString ClaudeHookKit::unreadable =
    *notRead(SettingsFile::Read::Status::unreadable, QStringLiteral("settings.json"));
const QString ClaudeHookKit::twoHooks =
    QStringLiteral("settings.json has two \"hooks\" keys, so it's left alone");
const QString ClaudeHookKit::hooksNotObject =
    QStringLiteral("settings.json has a \"hooks\" that isn't an object, so it's left alone");
const QString ClaudeHookKit::readOnly =
    QStringLiteral("settings.json is read-only, so it's left alone");

namespace {

// Why the agent's settings cannot take our hooks safely, judged on their text: a key given
// twice is read by the agent as its last copy while an edit would change the first, and a
// "hooks" that is not an object has nowhere to put them.
std::optional<QString> shapeProblem(const QByteArray& bytes) {
    // Text the editor cannot parse, or whose root is not an object, reports no problem here;
    // state() only gets here after StrictJSON has accepted an object.
    const auto root = JSONTextEdit(bytes).parse();
    const JSONTextEdit::Object* object = root ? root->object() : nullptr;
    if (!object) return std::nullopt;
    const JSONTextEdit::Node* hooks = nullptr;
    for (const JSONTextEdit::Member& m : object->members) {
        if (m.key != u"hooks") continue;
        if (hooks) return ClaudeHookKit::twoHooks;
        hooks = &m.value;
    }
    if (!hooks) return std::nullopt;
    const JSONTextEdit::Object* events = hooks->object();
    if (!events) return ClaudeHookKit::hooksNotObject;
    // Duplicate event names inside "hooks", such as two "Stop" keys, are caught with a linear scan
    // and named in the message.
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

} // namespace

HookKit::State ClaudeHookKit::state(const Place& place) const {
    // Without the agent's folder there is nothing to install into, so the file is not even read.
    if (!QFileInfo(folder(place)).isDir()) return Absent{};
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    if (r.status == SettingsFile::Read::Status::missing) return NotInstalled{};
    if (auto blocked = notReadState(r.status, fileName(), place)) return *blocked;
    const auto settings = StrictJSON::object(r.bytes);
    if (!settings) return Blocked{notPlainJson};
    if (auto problem = shapeProblem(r.bytes)) return Blocked{*problem};
    // Write permission is checked only after the content checks, so a read-only file with a bad
    // shape reports its shape problem.
    if (isReadOnly(file)) return Blocked{readOnly};
    // Installed as soon as any command under any event contains the marker, even when some of the
    // seven events lack it.
    if (hasOurs(*settings)) return Installed{};
    // A file the hooks would take past the read bound says so now, rather than after a press.
    if (const auto edited = addHooks(r.bytes, place.command(id))) {
        if (auto why = tooLargeAfterEdit(edited->size(), fileName())) return Blocked{*why};
    }
    return NotInstalled{};
}

void ClaudeHookKit::install(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    // Only a missing file starts empty: one that exists but cannot be read is never replaced.
    if (auto why = notRead(r.status, file)) throw Failure{*why};
    QByteArray text = r.bytes;
    // An empty or whitespace-only file becomes an empty object that counts as strict, so the
    // validity check below still applies to it.
    bool wasStrict = StrictJSON::isValid(text);
    if (text.trimmed().isEmpty()) {
        text = QByteArrayLiteral("{\n}\n");
        wasStrict = true;
    }
    const auto edited = addHooks(text, place.command(id));
    if (!edited) throw Failure{file + QStringLiteral(" could not be parsed as JSON")};
    // The edit only inserts; should it ever leave a valid file invalid, keep the file as it is.
    if (wasStrict && !StrictJSON::isValid(*edited))
        throw Failure{file + QStringLiteral(" would not stay valid JSON, so it's left alone")};
    write(*edited, file, report, now);
}

void ClaudeHookKit::remove(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    // A missing or unreadable file has nothing to remove: unlike install, this returns quietly and
    // throws nothing.
    if (r.status != SettingsFile::Read::Status::ok) return;
    const auto edited = removeHooks(r.bytes);
    if (!edited) throw Failure{file + QStringLiteral(" could not be parsed as JSON")};
    // Only a file that was strictly valid before must stay valid; any other file is written as
    // edited.
    if (StrictJSON::isValid(r.bytes) && !StrictJSON::isValid(*edited))
        throw Failure{file + QStringLiteral(" would not stay valid JSON, so it's left alone")};
    write(*edited, file, report, now);
}

std::shared_ptr<SpoolDetector> ClaudeHookKit::detector(std::shared_ptr<HookSpool> spool) const {
    return std::make_shared<ClaudeCodeHooks>(std::move(spool));
}

// ---- text helpers -------------------------------------------------------------------------

bool ClaudeHookKit::hasOurs(const QJsonObject& settings) {
    const QJsonValue hooks = settings.value(QStringLiteral("hooks"));
    if (!hooks.isObject()) return false;
    const QJsonObject events = hooks.toObject();
    // Walks event arrays, then groups, then each group's inner "hooks" array, then the command
    // strings, skipping any level whose shape does not match.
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

std::optional<QByteArray> ClaudeHookKit::addHooks(const QByteArray& text, const QString& command) {
    // One group holding one asynchronous command with a 5-second timeout; the command text is
    // quoted as a JSON string.
    const QString element = QStringLiteral("{\"hooks\": [{\"type\": \"command\", \"command\": ") +
                            JSONTextEdit::quote(command) +
                            QStringLiteral(", \"async\": true, \"timeout\": 5}]}");
    const QByteArray markerBytes = marker.toUtf8();
    JSONTextEdit doc(text);
    // Read before any edit, so that newly inserted arrays follow the file's own indentation.
    const QString unit = doc.indentUnit();

    auto root = doc.parse();
    if (!root) return std::nullopt;
    // A missing "hooks" key is added as {} first. A "hooks" that exists but is not an object is
    // skipped for every event, so nothing is added to it.
    if (!root->member(QStringLiteral("hooks")))
        doc.insertMember(*root, QStringLiteral("hooks"),
                         [](const QString&) { return QStringLiteral("{}"); });

    for (const QString& event : events) {
        // Reparsed on each pass, so every edit works on positions taken from the current text
        // rather than from text that has since been changed.
        root = doc.parse();
        if (!root || !root->object()) return std::nullopt;
        const auto hooksMember = root->member(QStringLiteral("hooks"));
        if (!hooksMember) return std::nullopt;
        const JSONTextEdit::Node& hooks = hooksMember->second->value;
        if (!hooks.object()) continue;
        if (const auto eventMember = hooks.member(event)) {
            const JSONTextEdit::Node& value = eventMember->second->value;
            // When any element of the event's array already contains the marker, nothing is
            // appended, so a second install adds nothing to that event.
            bool ours = false;
            if (const auto* array = value.array())
                for (const auto& e : array->elements)
                    if (doc.slice(e.start, e.end).contains(markerBytes)) ours = true;
            if (!ours) doc.appendElement(value, element);
        } else {
            doc.insertMember(hooks, event, [&](const QString& indent) {
                // With an empty indent the array stays on one line. For example, indent "    " and
                // unit "  " give "[", then the element on its own line at six spaces, then "]" at
                // four.
                if (indent.isEmpty()) return u'[' + element + u']';
                return QStringLiteral("[\n") + indent + unit + element + u'\n' + indent + u']';
            });
        }
    }
    return doc.bytes();
}

std::optional<QByteArray> ClaudeHookKit::removeHooks(const QByteArray& text) {
    const QByteArray markerBytes = marker.toUtf8();
    JSONTextEdit doc(text);
    bool removed = false;
    // Each pass removes at most one hook or group and then reparses, until a pass finds nothing
    // more to remove.
    for (;;) {
        const auto root = doc.parse();
        if (!root) return std::nullopt;
        const auto hooksMember = root->member(QStringLiteral("hooks"));
        if (!hooksMember) break;
        const JSONTextEdit::Node& hooks = hooksMember->second->value;
        const JSONTextEdit::Object* events = hooks.object();
        // An empty or non-object "hooks" is dropped only when this call removed something, so a
        // person's own empty "hooks" stays while the {} that addHooks inserted goes.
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
                // When a group mixes our hooks with the person's, only the first of our hook
                // objects is removed on this pass; the next pass finds any others.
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
                        // The marker appears in the group, but not inside any hook object of its
                        // inner list, so the group is left as it is.
                        if (ourHook < 0) continue; // the marker is elsewhere: not our hook
                        doc.removeElement(list, ourHook);
                        found = true;
                        break;
                    }
                }
                // A group holding only our hooks, or no inner hook array, goes whole; when it was
                // the event's only group, the event's key goes with it.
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
