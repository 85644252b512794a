/*
 * Holds the fixed agent table, built once on first use, and derives from it the default pattern
 * list, the executable and path lookups, pattern labels and the newest transcript write per
 * folder. Every lookup walks entries() in table order and returns the first match, so an entry's
 * place decides ties. selfTest checks these rules against sample paths and labels.
 */
#include "agents/AgentCatalog.h"

#include "agents/ClaudeSessions.h"
#include "agents/CodexSessions.h"
#include "platform/SelfTestOutput.h"

#include <algorithm>

namespace AgentCatalog {
namespace {

// The last non-empty part between slashes: "/a/b/" gives "b", "/" and "//" give "/", and an empty
// path stays empty.
QString lastPathComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return path.startsWith(u'/') ? QStringLiteral("/") : path;
    return parts.last();
}

} // namespace

const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {"claude",
         "Claude",
         {"bin/claude", ".claude/remote/ccd-cli", "claude/versions/", "claude-code"},
         {"claude"},
         ClaudeSessions::store()},
        {"codex", "Codex", {"codex"}, {"codex"}, CodexSessions::store()},
        {"aider", "Aider", {"aider"}, {"aider"}, std::nullopt},
        // A bare ollama server is no agent; only "ollama run" in a command line is.
        {"ollama", "ollama", {"ollama run"}, {}, std::nullopt},
        {"gemini", "Gemini", {"gemini-cli", "bin/gemini"}, {"gemini"}, std::nullopt},
        {"opencode", "OpenCode", {"opencode"}, {"opencode"}, std::nullopt},
        {"cursor-agent", "Cursor Agent", {"cursor-agent"}, {"cursor-agent"}, std::nullopt},
        // "bin/goose" rather than "goose", so that mongoose stays out.
        {"goose", "Goose", {"bin/goose"}, {"goose", "goosed"}, std::nullopt},
    };
    return table;
}

const QStringList& defaultPatterns() {
    static const QStringList patterns = [] {
        QStringList out;
        for (const Entry& e : entries())
            out += e.patterns;
        return out;
    }();
    return patterns;
}

const Entry* agentForExecutablePath(const QString& path) {
    if (path.isEmpty()) return nullptr;
    const QString base = lastPathComponent(path);
    // Names compare with the base name as written, patterns with the whole lower-cased path. An
    // earlier entry's pattern beats a later entry's exact name: in "/x/codex/bin/goose" the codex
    // pattern matches before goose's executable is tried.
    const QString lower = path.toLower();
    for (const Entry& e : entries()) {
        if (e.executables.contains(base, Qt::CaseSensitive)) return &e;
        for (const QString& p : e.patterns)
            if (lower.contains(p)) return &e;
    }
    return nullptr;
}

const Entry* agentForExecutable(const QString& name) {
    // Both sides are lower-cased, so "Claude" or "CODEX" finds its entry; the name is not split at
    // slashes.
    const QString lower = name.toLower();
    for (const Entry& e : entries())
        for (const QString& x : e.executables)
            if (x.toLower() == lower) return &e;
    return nullptr;
}

// Three tries in turn: a pattern in the table gives its entry's id, then the first id found inside
// the pattern (case-sensitive), then the last piece between '/', ' ' and '.'. For "~/bin/my-bot"
// no id occurs, the pieces are "~", "bin" and "my-bot", so the label is "my-bot".
QString label(const QString& pattern) {
    for (const Entry& e : entries())
        if (e.patterns.contains(pattern)) return e.id;
    for (const Entry& e : entries())
        if (pattern.contains(e.id, Qt::CaseSensitive)) return e.id;
    QString last;
    QString piece;
    for (QChar c : pattern) {
        if (c == u'/' || c == u' ' || c == u'.') {
            if (!piece.isEmpty()) last = piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) last = piece;
    // A pattern of separators only, such as "/", is its own label.
    return last.isEmpty() ? pattern : last;
}

bool hasSessionStore(const QStringList& ids) {
    for (const QString& id : ids) {
        const auto& table = entries();
        auto it =
            std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.id == id; });
        // Ids not in the table are skipped; an empty list gives false.
        if (it != table.end() && it->sessions) return true;
    }
    return false;
}

std::optional<QDateTime> lastSessionWrite(const QString& folder) {
    std::optional<QDateTime> latest;
    for (const Entry& e : entries()) {
        if (!e.sessions) continue;
        const std::optional<QDateTime> d = e.sessions->lastWrite(folder);
        // The later date wins, an equal one keeps the first found; none when no store has a write
        // for the folder.
        if (d && (!latest || *d > *latest)) latest = d;
    }
    return latest;
}

bool selfTest() {
    const auto name = [](const char* path) -> QString {
        const Entry* e = agentForExecutablePath(QString::fromUtf8(path));
        return e ? e->name : QString();
    };
    const auto id = [](const char* path) -> QString {
        const Entry* e = agentForExecutablePath(QString::fromUtf8(path));
        return e ? e->id : QString();
    };
    const auto none = [](const char* path) {
        return agentForExecutablePath(QString::fromUtf8(path)) == nullptr;
    };

    using Case = std::pair<const char*, std::function<bool()>>;
    const std::vector<Case> cases = {
        {"Claude Code's binary is Claude",
         [&] {
             // The base name "claude" equals the claude entry's executable, so no pattern is
             // needed.
             return name("/Users/o/Library/Application Support/Claude/claude-code/2.1.275/"
                         "claude.app/Contents/MacOS/claude") == u"Claude";
         }},
        {"versioned claude binary",
         [&] { return id("/Users/o/.local/share/claude/versions/2.1.271") == u"claude"; }},
        {"the Claude desktop app is not an agent",
         [&] { return none("/Applications/Claude.app/Contents/MacOS/Claude"); }},
        {"mongoose is not goose", [&] { return none("/x/node_modules/mongoose/bin/x"); }},
        {"goose CLI", [&] { return name("/Users/o/.local/bin/goose") == u"Goose"; }},
        {"cursor-agent",
         [&] {
             // No earlier entry's pattern occurs in this path, so the exact name "cursor-agent"
             // decides.
             return id("/Users/o/.local/share/cursor-agent/versions/2025.1/cursor-agent") ==
                    u"cursor-agent";
         }},
        {"a node script is not an agent", [&] { return none("/opt/homebrew/bin/node"); }},
        {"pattern labels keep their names",
         [] {
             // Each of these is listed in the table, so the first try returns the owning entry's
             // id.
             return label("claude-code") == u"claude" && label("ollama run") == u"ollama" &&
                    label("gemini-cli") == u"gemini" && label("codex") == u"codex";
         }},
        {"a custom pattern names itself", [] { return label("~/bin/my-bot") == u"my-bot"; }},
        {"defaults keep the old ones",
         [] {
             const QStringList& d = defaultPatterns();
             for (const char* p :
                  {"bin/claude", ".claude/remote/ccd-cli", "claude/versions/", "claude-code",
                   "codex", "aider", "ollama run", "gemini-cli", "opencode"})
                 if (!d.contains(QString::fromUtf8(p))) return false;
             return true;
         }},
        {"claude transcript slug",
         [] {
             return ClaudeSessions::projectFolderName("/Users/o/code/app/.claude/worktrees/x-1") ==
                    u"-Users-o-code-app--claude-worktrees-x-1";
         }},
    };

    // The verdict is whatever reportCases returns for the "catalog" group.
    return SelfTestOutput::reportCases(QStringLiteral("catalog"), cases);
}

} // namespace AgentCatalog
