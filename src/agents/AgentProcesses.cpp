#include "agents/AgentProcesses.h"

#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"

#include <algorithm>
#include <mutex>
#include <QHash>
#include <QStringList>

namespace {

QString baseName(const QString& path) {
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    return (slash < 0 ? view : view.mid(slash + 1)).toString();
}

const AgentCatalog::Entry* byExecutableName(const QString& name) {
    if (name.isEmpty()) return nullptr;
    for (const AgentCatalog::Entry& entry : AgentCatalog::entries())
        if (entry.executables.contains(name)) return &entry;
    return nullptr;
}

// A pattern without a space inside `lower` (a path or a package name, lower-cased).
const AgentCatalog::Entry* byPathPattern(const QString& lower) {
    if (lower.isEmpty()) return nullptr;
    for (const AgentCatalog::Entry& entry : AgentCatalog::entries())
        for (const QString& pattern : entry.patterns)
            if (!pattern.contains(u' ') && lower.contains(pattern)) return &entry;
    return nullptr;
}

// What a runner runs: a script, a module or a package, named by path or by name.
const AgentCatalog::Entry* bySubject(const QString& subject) {
    if (const AgentCatalog::Entry* e = byExecutableName(baseName(subject))) return e;
    return byPathPattern(subject.toLower());
}

enum class Runner { none, script, package, python, env };

Runner runnerOf(const QString& program) {
    const QString name = PlatformFacts::withoutVersion(baseName(program));
    static const QStringList scripts{QStringLiteral("node"), QStringLiteral("nodejs"),
                                     QStringLiteral("deno"), QStringLiteral("sh"),
                                     QStringLiteral("bash"), QStringLiteral("dash"),
                                     QStringLiteral("zsh")};
    // npm's own scripts are what node runs for `npx` and `npm exec` until they retitle.
    static const QStringList packages{
        QStringLiteral("npx"),  QStringLiteral("bunx"),       QStringLiteral("pnpx"),
        QStringLiteral("npm"),  QStringLiteral("pnpm"),       QStringLiteral("yarn"),
        QStringLiteral("bun"),  QStringLiteral("uvx"),        QStringLiteral("uv"),
        QStringLiteral("pipx"), QStringLiteral("npx-cli.js"), QStringLiteral("npm-cli.js")};
    if (scripts.contains(name)) return Runner::script;
    if (packages.contains(name)) return Runner::package;
    if (name == u"python") return Runner::python;
    if (name == u"env") return Runner::env;
    return Runner::none;
}

// Options whose value is the next word, so that the value is not taken for the script.
bool takesValue(const QString& option) {
    static const QStringList options{QStringLiteral("-r"),
                                     QStringLiteral("--require"),
                                     QStringLiteral("--import"),
                                     QStringLiteral("--loader"),
                                     QStringLiteral("--experimental-loader"),
                                     QStringLiteral("-C"),
                                     QStringLiteral("--conditions"),
                                     QStringLiteral("--cwd"),
                                     QStringLiteral("--prefix"),
                                     QStringLiteral("--cache"),
                                     QStringLiteral("--registry"),
                                     QStringLiteral("-W"),
                                     QStringLiteral("-X"),
                                     QStringLiteral("-O"),
                                     QStringLiteral("--from"),
                                     QStringLiteral("--python"),
                                     QStringLiteral("--with")};
    return options.contains(option);
}

// Subcommands of the package managers that run a package or a script named after them.
bool isRunVerb(const QString& word) {
    static const QStringList verbs{QStringLiteral("exec"),       QStringLiteral("x"),
                                   QStringLiteral("dlx"),        QStringLiteral("run"),
                                   QStringLiteral("run-script"), QStringLiteral("tool")};
    return verbs.contains(word);
}

const AgentCatalog::Entry* behindRunner(const QStringList& words, qsizetype from, int depth);

// The agent run by the program `words[at]` with its arguments after it.
const AgentCatalog::Entry* byProgram(const QStringList& words, qsizetype at, int depth) {
    const QString& program = words[at];
    if (const AgentCatalog::Entry* e = byExecutableName(baseName(program))) return e;
    if (const AgentCatalog::Entry* e = byPathPattern(program.toLower())) return e;
    // "ollama run": a pattern of two words is the program's name and its first argument.
    if (at + 1 < words.size()) {
        const QString lead = (baseName(program) + u' ' + words[at + 1]).toLower();
        for (const AgentCatalog::Entry& entry : AgentCatalog::entries())
            for (const QString& pattern : entry.patterns)
                if (pattern.contains(u' ') && lead.startsWith(pattern)) return &entry;
    }
    return depth < 3 ? behindRunner(words, at, depth + 1) : nullptr;
}

const AgentCatalog::Entry* behindRunner(const QStringList& words, qsizetype at, int depth) {
    const Runner runner = runnerOf(words[at]);
    if (runner == Runner::none) return nullptr;
    bool verbSeen = false;
    for (qsizetype i = at + 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == u"--") continue;
        if (word.startsWith(u'-')) {
            // Code given on the command line runs no script of an agent.
            if (word == u"-e" || word == u"--eval" || word == u"-c" || word == u"--call" ||
                word == u"--print")
                return nullptr;
            const bool package = word == u"-p" || word == u"--package";
            if (package && runner == Runner::package && i + 1 < words.size()) {
                if (const AgentCatalog::Entry* e = bySubject(words[i + 1])) return e;
                ++i;
                continue;
            }
            if (word == u"-m" && runner == Runner::python)
                return i + 1 < words.size() ? bySubject(words[i + 1]) : nullptr;
            if (word == u"-p" && runner == Runner::script) return nullptr; // node -p: code
            if (takesValue(word)) ++i;
            continue;
        }
        if (runner == Runner::env) {
            if (word.contains(u'=')) continue; // NAME=value
            return byProgram(words, i, depth);
        }
        if (runner == Runner::package && !verbSeen && isRunVerb(word)) {
            verbSeen = true;
            continue;
        }
        // A runner started by another (`node …/npx-cli.js …`, `sh …/npx …`).
        if (runnerOf(word) != Runner::none && depth < 3) return behindRunner(words, i, depth + 1);
        return bySubject(word);
    }
    return nullptr;
}

} // namespace

namespace AgentProcesses {

const AgentCatalog::Entry* agentOf(const QString& executablePath, const QString& shortName,
                                   const QStringList& arguments) {
    // The same processes are asked about every few seconds, by the agent watcher and by each
    // session detector, and nearly all of them are no agent: an answer is worked out once per
    // program and command line. The catalogue's entries live as long as the program.
    static std::mutex mutex;
    static QHash<QString, const AgentCatalog::Entry*> known;
    constexpr qsizetype kKnownLimit = 8192;
    // No part of the key holds a NUL (the kernel separates arguments with it), so NULs keep
    // the parts, and each argument, apart.
    qsizetype length = executablePath.size() + shortName.size() + 2;
    for (const QString& argument : arguments)
        length += argument.size() + 1;
    QString key;
    key.reserve(length);
    key.append(executablePath).append(QChar(0)).append(shortName).append(QChar(0));
    for (const QString& argument : arguments)
        key.append(argument).append(QChar(0));
    {
        std::lock_guard lock(mutex);
        if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    }
    const AgentCatalog::Entry* found = [&]() -> const AgentCatalog::Entry* {
        if (const AgentCatalog::Entry* e = AgentCatalog::agentForExecutablePath(executablePath))
            return e;
        if (const AgentCatalog::Entry* e = byExecutableName(shortName)) return e;
        QStringList words = arguments;
        words.removeAll(QString()); // an empty argument names nothing
        if (words.isEmpty()) return nullptr;
        if (const AgentCatalog::Entry* e = byProgram(words, 0, 0)) return e;
        // A process that retitled itself ("npm exec @anthr…") wrote its title over its
        // arguments: one argument, with the words apart by spaces.
        if (words.size() == 1 && words.front().contains(u' '))
            return byProgram(words.front().split(u' ', Qt::SkipEmptyParts), 0, 0);
        return nullptr;
    }();
    std::lock_guard lock(mutex);
    // Bounded: a table that turned over many times starts again.
    if (known.size() >= kKnownLimit) known.clear();
    known.insert(key, found);
    return found;
}

QStringList argumentsOf(const platform::ProcessReading& reading) {
    if (reading.arguments) return *reading.arguments;
    return reading.command.value_or(QString()).split(u' ', Qt::SkipEmptyParts);
}

std::vector<QString> folders(const platform::ProcessPass& pass, const QString& agent,
                             int32_t skipPid) {
    std::vector<QString> out;
    for (const platform::ProcessReading& r : pass.processes) {
        if (r.pid == skipPid || !r.cwd || r.cwd->isEmpty()) continue;
        const AgentCatalog::Entry* entry =
            agentOf(r.path.value_or(QString()), r.shortName.value_or(QString()), argumentsOf(r));
        if (!entry || entry->id != agent) continue;
        if (std::find(out.begin(), out.end(), *r.cwd) == out.end()) out.push_back(*r.cwd);
    }
    return out;
}

} // namespace AgentProcesses
