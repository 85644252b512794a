#include "agents/AgentProcesses.h"

#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "platform/StampMemo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <QCryptographicHash>
#include <QStringList>
#include <unordered_map>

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

// The words a recogniser walks, left to right. `reached` tells whether it looked at the last of
// them, or asked past it: where the process table cut a command line, the last argument holds
// the cut mark, and an answer that never looked there is the whole line's answer too.
class Words {
public:
    explicit Words(const QStringList& list) : list_(list) {}
    const QString& operator[](qsizetype i) const {
        note(i);
        return list_[i];
    }
    // Whether there is a word `i`.
    bool has(qsizetype i) const {
        note(i);
        return i < list_.size();
    }
    bool reached() const { return reached_; }

private:
    void note(qsizetype i) const {
        if (i >= list_.size() - 1) reached_ = true;
    }
    const QStringList& list_;
    mutable bool reached_ = false;
};

const AgentCatalog::Entry* behindRunner(const Words& words, qsizetype from, int depth);

// The agent run by the program `words[at]` with its arguments after it.
const AgentCatalog::Entry* byProgram(const Words& words, qsizetype at, int depth) {
    const QString& program = words[at];
    if (const AgentCatalog::Entry* e = byExecutableName(baseName(program))) return e;
    if (const AgentCatalog::Entry* e = byPathPattern(program.toLower())) return e;
    // "ollama run": a pattern of two words is the program's name and its first argument.
    if (words.has(at + 1)) {
        const QString lead = (baseName(program) + u' ' + words[at + 1]).toLower();
        for (const AgentCatalog::Entry& entry : AgentCatalog::entries())
            for (const QString& pattern : entry.patterns)
                if (pattern.contains(u' ') && lead.startsWith(pattern)) return &entry;
    }
    return depth < 3 ? behindRunner(words, at, depth + 1) : nullptr;
}

const AgentCatalog::Entry* behindRunner(const Words& words, qsizetype at, int depth) {
    const Runner runner = runnerOf(words[at]);
    if (runner == Runner::none) return nullptr;
    bool verbSeen = false;
    for (qsizetype i = at + 1; words.has(i); ++i) {
        const QString& word = words[i];
        if (word == u"--") continue;
        if (word.startsWith(u'-')) {
            // Code given on the command line runs no script of an agent.
            if (word == u"-e" || word == u"--eval" || word == u"-c" || word == u"--call" ||
                word == u"--print")
                return nullptr;
            const bool package = word == u"-p" || word == u"--package";
            if (package && runner == Runner::package && words.has(i + 1)) {
                if (const AgentCatalog::Entry* e = bySubject(words[i + 1])) return e;
                ++i;
                continue;
            }
            if (word == u"-m" && runner == Runner::python)
                return words.has(i + 1) ? bySubject(words[i + 1]) : nullptr;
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

// A digest of a program and its arguments: the key the recogniser knows an answer by.
using Digest = std::array<quint64, 2>;

struct DigestHash {
    size_t operator()(const Digest& d) const {
        return size_t(d[0] ^ (d[1] * 0x9e3779b97f4a7c15ull));
    }
};

Digest digestOf(const QString& executablePath, const QString& shortName,
                const QStringList& arguments) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // No part holds a NUL (the kernel separates arguments with it), so NULs keep the parts, and
    // each argument, apart.
    static const char16_t separator = 0;
    const auto add = [&hash](const QString& text) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.constData()),
                                    text.size() * qsizetype(sizeof(QChar))));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&separator), sizeof separator));
    };
    add(executablePath);
    add(shortName);
    for (const QString& argument : arguments)
        add(argument);
    const QByteArrayView result = hash.resultView();
    Digest d{};
    std::memcpy(d.data(), result.data(), sizeof d);
    return d;
}

// The recogniser's answers by digest, in entries of a fixed size: at most half of `memoBytes`,
// after which it starts again (the table turned over many times).
class DigestMemo {
public:
    std::optional<const AgentCatalog::Entry*> find(const Digest& key) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }
    void keep(const Digest& key, const AgentCatalog::Entry* entry) {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMaxEntries) entries_.clear();
        entries_.emplace(key, entry);
    }
    size_t bytes() {
        std::lock_guard lock(mutex_);
        return entries_.size() * kEntryBytes;
    }

private:
    // A map node (key, value, link, cached hash, the allocator's header) and its bucket.
    static constexpr size_t kEntryBytes =
        sizeof(Digest) + sizeof(const AgentCatalog::Entry*) + 5 * sizeof(void*);
    static constexpr size_t kMaxEntries = AgentProcesses::memoBytes / 2 / kEntryBytes;

    std::mutex mutex_;
    std::unordered_map<Digest, const AgentCatalog::Entry*, DigestHash> entries_;
};

// Never destroyed: pool threads may still ask while the program exits.
DigestMemo& byDigest() {
    static DigestMemo* memo = new DigestMemo;
    return *memo;
}

platform::StampMemo<const AgentCatalog::Entry*>& byStamp() {
    static auto* memo =
        new platform::StampMemo<const AgentCatalog::Entry*>(AgentProcesses::memoBytes / 2);
    return *memo;
}

// The agent of a program and its arguments, worked out (see `agentOf`); `reached` as `Words`
// tells it.
const AgentCatalog::Entry* recognise(const QString& executablePath, const QString& shortName,
                                     const QStringList& arguments, bool& reached) {
    reached = false;
    if (const AgentCatalog::Entry* e = AgentCatalog::agentForExecutablePath(executablePath))
        return e;
    if (const AgentCatalog::Entry* e = byExecutableName(shortName)) return e;
    QStringList list = arguments;
    list.removeAll(QString()); // an empty argument names nothing
    if (list.isEmpty()) return nullptr;
    const Words words(list);
    const AgentCatalog::Entry* found = byProgram(words, 0, 0);
    // A process that retitled itself ("npm exec @anthr…") wrote its title over its arguments:
    // one argument, with the words apart by spaces.
    if (!found && list.size() == 1 && list.front().contains(u' ')) {
        const QStringList title = list.front().split(u' ', Qt::SkipEmptyParts);
        found = byProgram(Words(title), 0, 0);
    }
    reached = words.reached();
    return found;
}

} // namespace

namespace AgentProcesses {

const AgentCatalog::Entry* agentOf(const QString& executablePath, const QString& shortName,
                                   const QStringList& arguments) {
    // The same programs are asked about again and again (by the agent watcher, by each session
    // detector, and for every process of a build that runs one compiler a thousand times), and
    // nearly all are no agent: an answer is worked out once per program and arguments.
    const Digest key = digestOf(executablePath, shortName, arguments);
    if (const auto known = byDigest().find(key)) return *known;
    bool reached = false;
    const AgentCatalog::Entry* found = recognise(executablePath, shortName, arguments, reached);
    byDigest().keep(key, found);
    return found;
}

const AgentCatalog::Entry* agentOf(const platform::ProcessReading& reading) {
    if (const auto known = byStamp().find(reading.pid, reading.programStamp)) return *known;
    const QString path = reading.path.value_or(QString());
    const QString shortName = reading.shortName.value_or(QString());
    const AgentCatalog::Entry* found = nullptr;
    if (!reading.commandCut) {
        found = agentOf(path, shortName, argumentsOf(reading));
    } else {
        // Only where the walk got to the cut (the script after a long run of options) does the
        // rest of the line count: then it is read whole.
        bool reached = false;
        found = recognise(path, shortName, argumentsOf(reading), reached);
        platform::WholeCommand whole;
        if (reached && platform::ProcessTable::current().wholeCommand(
                           reading.pid, reading.programStamp, whole, true))
            found = recognise(path, shortName, whole.arguments, reached);
    }
    byStamp().keep(reading.pid, reading.programStamp, found);
    return found;
}

const AgentCatalog::Entry* knownAgentOf(const platform::ProcessReading& reading) {
    if (const auto known = byStamp().find(reading.pid, reading.programStamp)) return *known;
    if (!reading.commandCut) return agentOf(reading);
    bool reached = false;
    const AgentCatalog::Entry* found =
        recognise(reading.path.value_or(QString()), reading.shortName.value_or(QString()),
                  argumentsOf(reading), reached);
    // An answer the rest of the line may change is left to a reader off the UI thread.
    if (!reached) byStamp().keep(reading.pid, reading.programStamp, found);
    return found;
}

size_t keptBytes() {
    return byDigest().bytes() + byStamp().bytes();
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
        const AgentCatalog::Entry* entry = knownAgentOf(r);
        if (!entry || entry->id != agent) continue;
        if (std::find(out.begin(), out.end(), *r.cwd) == out.end()) out.push_back(*r.cwd);
    }
    return out;
}

} // namespace AgentProcesses
