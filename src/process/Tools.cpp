/*
 * Holds the tool catalogue: a fixed list followed by one entry per AgentCatalog entry with
 * executable names, built on first use of all(). Every other table is a function-local static
 * derived from all(), directly or through frameworks() and automation(), so each is computed once
 * and keeps catalogue order. match() lowercases a command line, splits it into blank-separated
 * words, takes the executable from the first word and path tokens from all words, then tries the
 * given tools in order.
 */
#include "process/Tools.h"

#include "process/Blanks.h"

#include "agents/AgentCatalog.h"
#include "platform/PlatformFacts.h"

namespace Tools {
namespace {

using C = Category;
constexpr Traits hasLogo = Traits::hasLogo;
constexpr Traits interpreter = Traits::interpreter;
constexpr Traits byTarget = Traits::namedByTarget;

std::vector<Tool> buildAll() {
    // Order matters: match() returns the first hit and byExecutable() keeps the first tool for a
    // shared executable name.
    std::vector<Tool> tools = {
        {"Storybook", C::framework, {}, {"storybook"}, hasLogo},
        {"Mastra", C::framework, {}, {"mastra"}, hasLogo},
        {"Next.js", C::framework, {}, {"next-server", "/.next/", "next dev", "next/dist"}, hasLogo},
        {"Tests", C::framework, {}, {"vitest", "jest"}, hasLogo},
        {"Vite", C::framework, {}, {"vite"}, hasLogo},
        {"Expo", C::framework, {}, {"expo/bin/cli", "expo start", "metro"}, hasLogo},
        {"Webpack", C::framework, {}, {"webpack"}, hasLogo},
        {"TypeScript", C::framework, {"tsc"}, {"tsgo", "tsserver", "tsc"}, {}},
        {"esbuild", C::framework, {}, {"esbuild"}, {}},
        {"Playwright", C::automation, {}, {"playwright", "ms-playwright"}, {}},
        {"Node", C::runtime, {"node"}, {}, interpreter | byTarget},
        {"Bun", C::runtime, {"bun"}, {}, hasLogo | interpreter | byTarget},
        {"deno", C::runtime, {"deno"}, {}, interpreter | byTarget},
        {"python", C::runtime, {"python", "python3"}, {}, interpreter | byTarget},
        {"ruby", C::runtime, {"ruby"}, {}, interpreter},
        {"perl", C::runtime, {"perl"}, {}, interpreter},
        {"java", C::runtime, {"java"}, {}, {}},
        {"php", C::runtime, {"php"}, {}, {}},
        {"Shell", C::shell, {"bash", "sh", "zsh", "fish"}, {}, interpreter},
        {"pnpm", C::packageManager, {"pnpm"}, {}, {}},
        {"npm", C::packageManager, {"npm", "npx"}, {}, {}},
        {"Yarn", C::packageManager, {"yarn"}, {}, {}},
    };
    // Agents come after the fixed tools, so a fixed tool keeps any executable name it shares with
    // an agent.
    for (const AgentCatalog::Entry& e : AgentCatalog::entries())
        if (!e.executables.isEmpty()) tools.push_back({e.name, C::agent, e.executables, {}, {}});
    return tools;
}

std::vector<Tool> ofCategory(Category c) {
    std::vector<Tool> out;
    for (const Tool& t : all())
        if (t.category == c) out.push_back(t);
    return out;
}

// With the default empty traits contains() is always true, so every tool's name is returned.
std::set<QString> namesOf(const std::vector<Tool>& tools, Traits traits = {}) {
    std::set<QString> out;
    for (const Tool& t : tools)
        if (t.traits.contains(traits)) out.insert(t.name);
    return out;
}

// The token form used by matching: no leading "@" or "." and no script extension, so
// "@storybook" is storybook, ".bin" is bin and "vite.js" is vite.
QString normalized(QStringView token) {
    // Any run of leading '@' and '.' is stripped, so "..@x" becomes "x".
    qsizetype start = 0;
    while (start < token.size() && (token[start] == u'@' || token[start] == u'.'))
        ++start;
    QStringView rest = token.mid(start);
    // Only one suffix is removed: "a.ts.js" becomes "a.ts".
    for (QStringView suffix : {u".js", u".mjs", u".cjs", u".ts"}) {
        if (rest.endsWith(suffix)) {
            rest.chop(suffix.size());
            break;
        }
    }
    return rest.toString();
}

} // namespace

const std::vector<Tool>& all() {
    static const std::vector<Tool> tools = buildAll();
    return tools;
}

const std::vector<Tool>& frameworks() {
    static const std::vector<Tool> tools = ofCategory(C::framework);
    return tools;
}

const std::vector<Tool>& automation() {
    static const std::vector<Tool> tools = ofCategory(C::automation);
    return tools;
}

const std::vector<Tool>& byMarkers() {
    static const std::vector<Tool> tools = [] {
        // Frameworks come first, so match() prefers a framework when an automation tool also
        // matches.
        std::vector<Tool> out = frameworks();
        out.insert(out.end(), automation().begin(), automation().end());
        return out;
    }();
    return tools;
}

const std::set<QString>& withLogo() {
    static const std::set<QString> names = namesOf(all(), hasLogo);
    return names;
}

const std::set<QString>& frameworkNames() {
    static const std::set<QString> names = namesOf(frameworks());
    return names;
}

const std::set<QString>& interpreters() {
    static const std::set<QString> names = executables(interpreter);
    return names;
}

const std::set<QString>& namedByTarget() {
    static const std::set<QString> names = executables(Traits::namedByTarget);
    return names;
}

const std::map<QString, Tool>& byExecutable() {
    static const std::map<QString, Tool> table = [] {
        std::map<QString, Tool> out;
        for (const Tool& t : all())
            for (const QString& x : t.executables)
                out.try_emplace(x, t);
        return out;
    }();
    return table;
}

QString catalogueName(const QString& executable) {
    // A name the catalogue already knows is kept as is, even when it looks versioned.
    if (byExecutable().count(executable)) return executable;
    const QString bare = PlatformFacts::withoutVersion(executable);
    // The stripped form is used only when stripping changed the name and the result is an
    // interpreter executable; otherwise the name comes back unchanged.
    return bare != executable && interpreters().count(bare) ? bare : executable;
}

std::set<QString> executables(Traits traits) {
    std::set<QString> out;
    for (const Tool& t : all())
        if (t.traits.contains(traits)) out.insert(t.executables.begin(), t.executables.end());
    return out;
}

std::optional<Tool> match(const QString& command, const std::vector<Tool>& tools) {
    // Markers and executables are stored lower case, so the command is matched lower case too.
    const QString lower = command.toLower();
    QStringList words;
    {
        qsizetype i = 0;
        while (i < lower.size()) {
            while (i < lower.size() && Blanks::isBlank(lower[i]))
                ++i;
            const qsizetype start = i;
            while (i < lower.size() && !Blanks::isBlank(lower[i]))
                ++i;
            // Runs of blanks yield no empty words.
            if (i > start) words << lower.mid(start, i - start);
        }
    }

    // With no words, exe stays the whole lowered command; otherwise it is the last path piece of
    // the first word, e.g. "/usr/bin/node app.js" gives "node".
    QString exe = lower;
    std::set<QString> tokens;
    if (!words.isEmpty()) {
        const QStringList first = words.first().split(u'/', Qt::SkipEmptyParts);
        if (!first.isEmpty()) exe = first.last();
    }
    for (const QString& word : words) {
        // The folder right after "worktrees" is a worktree's own name, which says nothing
        // about the tool that runs in it.
        bool skip = false;
        for (QStringView piece : QStringView(word).split(u'/', Qt::SkipEmptyParts)) {
            const bool isWorktrees = piece == u"worktrees";
            // The piece after "worktrees" is skipped, so "/w/worktrees/vite-fix/app" yields w,
            // worktrees and app but not vite-fix.
            if (!skip) tokens.insert(normalized(piece));
            skip = isWorktrees;
        }
    }

    for (const Tool& tool : tools) {
        for (const QString& marker : tool.markers) {
            // A marker with a space or slash, such as "next dev", is found as a substring of the
            // whole command.
            if (marker.contains(u' ') || marker.contains(u'/')) {
                if (lower.contains(marker)) return tool;
                continue;
            }
            // Every token that starts with the marker and a dash sorts at or after that prefix.
            if (tokens.count(marker)) return tool;
            const QString dashed = marker + u'-';
            auto it = tokens.lower_bound(dashed);
            // lower_bound finds the first token at or after "vite-", so "vite-node" matches marker
            // "vite" without scanning every token.
            if (it != tokens.end() && it->startsWith(dashed)) return tool;
        }
        // The executable is tried only after all of this tool's markers, and must equal exe
        // exactly.
        if (tool.executables.contains(exe)) return tool;
    }
    return std::nullopt;
}

} // namespace Tools
