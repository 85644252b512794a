/*
 * Names the tool behind each process from its command line, and sums each worktree key's processes
 * into per-tool groups and listening ports. classify tries, in order, the marker table, the agent
 * catalogue, an interpreter's script and the executable table, and otherwise falls back to the
 * executable's own name. The pid overload keeps its answers in a WholeLineAnswers with a byte
 * budget. gather reads commands and listening ports once for the union of all pids, then builds
 * each key's groups and servers from them. selfTest checks classify and Browsers::name against a
 * table of command lines.
 */
#include "workspace/WorktreeProcesses.h"

#include "agents/AgentCatalog.h"
#include "platform/SelfTestOutput.h"
#include "platform/WholeLineAnswers.h"
#include "process/Shell.h"
#include "process/Tools.h"
#include "workspace/Browsers.h"
#include "workspace/Listening.h"

#include <algorithm>
#include <QStringList>
#include <set>

namespace WorktreeProcesses {
namespace {

// 1024 × 1024 × 1024, turning footprint bytes into GiB.
constexpr double kBytesPerGiB = 1073741824.0;

// Trailing slashes are ignored ("/usr/bin/node/" gives node); a path with no components comes back
// unchanged.
QString lastComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

std::optional<QString> agentName(const QString& executableName) {
    const AgentCatalog::Entry* agent = AgentCatalog::agentForExecutable(executableName);
    if (!agent) return std::nullopt;
    return agent->name;
}

} // namespace

// An app bundle's executable path may contain spaces, so it is cut at the first space after the
// bundle's executable folder instead of the first space in the line.
// "/applications/claude.app/contents/macos/claude" has none after it and is kept whole. Any other
// command yields its first word.
QString executable(const QString& command) {
    static const QString bundle = QStringLiteral(".app/contents/macos/");
    const qsizetype at = command.indexOf(bundle, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const qsizetype nameStart = at + bundle.size();
        const qsizetype space = command.indexOf(u' ', nameStart);
        return command.left(space < 0 ? command.size() : space);
    }
    const QStringList words = command.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? command : words.first();
}

QString classify(const QString& command) {
    // Lower-casing first makes every later match case-insensitive, and makes the fallback name
    // lower case too.
    const QString line = command.toLower();
    const QString exe = executable(line);
    // A versioned interpreter (python3.11) is named as the interpreter it is.
    const QString name = Tools::catalogueName(lastComponent(exe));

    // The whole line is tried against markers first, so "node …/storybook/…" is named Storybook
    // rather than Node.
    if (auto tool = Tools::match(line, Tools::byMarkers())) return tool->name;
    if (auto agent = agentName(name)) return *agent;

    if (Tools::interpreters().count(name)) {
        // Only the script itself is tried: the first word after the executable that is not
        // an option.
        const QStringList words = line.mid(exe.size()).split(u' ', Qt::SkipEmptyParts);
        for (const QString& word : words) {
            if (word.startsWith(u'-')) continue;
            // "node /opt/homebrew/bin/codex exec" gives the word codex, whose last component is a
            // known agent. Any other first script ends the search.
            if (auto agent = agentName(lastComponent(word))) return *agent;
            break;
        }
    }

    const auto& byExecutable = Tools::byExecutable();
    if (auto it = byExecutable.find(name); it != byExecutable.end()) {
        const Tools::Tool& tool = it->second;
        // A runtime counts only when its own name is the executable's name ("node" gives Node). A
        // package manager counts whatever its name.
        if (tool.category == Tools::Category::runtime && tool.name.toLower() == name)
            return tool.name;
        if (tool.category == Tools::Category::packageManager) return tool.name;
    }
    // At most 24 characters; "/usr/bin/export-thing --x" gives "export-thing".
    return name.left(24);
}

QString classify(int32_t pid, const QString& command) {
    // A tool's name is a short word: a few thousand of them fit.
    static auto* answers = new platform::WholeLineAnswers<QString>(
        256 * 1024, [](const QString& tool) { return size_t(tool.size()) * sizeof(QChar); });
    return answers->of(pid, command, [](const QString& line) { return classify(line); });
}

std::map<QString, WorktreeDetail> gather(const std::map<QString, std::vector<int32_t>>& pidsByKey,
                                         const std::map<int32_t, ProcRecord>& records) {
    // A pid may appear under several keys; gathering the union means commands and ports are read
    // once each.
    std::set<int32_t> all;
    for (const auto& [key, pids] : pidsByKey)
        all.insert(pids.begin(), pids.end());
    // With no pids anywhere the result is empty, even for keys listed with empty vectors.
    // Otherwise such keys get an empty detail.
    if (all.empty()) return {};

    const std::vector<int32_t> pidList(all.begin(), all.end());
    const std::map<int32_t, QString> commands = Shell::commands(pidList);
    const Listening::Result listening = Listening::scan(pidList);

    std::map<QString, WorktreeDetail> out;
    for (const auto& [key, pids] : pidsByKey) {
        std::vector<WorktreeDetail::Group> groups;
        struct Noted {
            QString label;
            int port;
            double gb;
        };
        std::vector<Noted> noted;
        for (int32_t pid : pids) {
            const auto record = records.find(pid);
            const bool hasRecord = record != records.end();
            QString tool;
            // A pid without a captured command is named from its record's process name, or from an
            // empty command if it has no record.
            if (auto it = commands.find(pid); it != commands.end())
                tool = classify(pid, it->second);
            else
                tool = classify(hasRecord ? record->second.name : QString());
            // A footprint of 536870912 bytes gives 0.5 GiB. Without a record, the process counts
            // with no memory and no CPU.
            const double gb = hasRecord ? double(record->second.footprint) / kBytesPerGiB : 0;
            const double cpu = hasRecord ? record->second.cpu : 0;

            // Groups start in first-seen order; a linear search is enough for the few tools a
            // worktree runs.
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.label == tool; });
            if (group == groups.end()) {
                groups.push_back({tool, 0, 0, 0});
                group = groups.end() - 1;
            }
            group->count += 1;
            group->cpu += cpu;
            group->gb += gb;

            // Each port of a listening process is noted with that process's own footprint.
            if (auto it = listening.ports.find(pid); it != listening.ports.end())
                for (int port : it->second)
                    noted.push_back({tool, port, gb});
        }
        // Stable, so groups tied on both CPU and memory keep their first-seen order.
        std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            if (a.cpu != b.cpu) return a.cpu > b.cpu;
            return a.gb > b.gb;
        });

        // One row per port and tool, ordered as text ("10000|..." before "3000|...").
        std::set<QString> texts;
        for (const Noted& n : noted)
            texts.insert(QString::number(n.port) + u'|' + n.label);
        std::vector<WorktreeDetail::Server> servers;
        for (const QString& text : texts) {
            // The text is split back into port and label.
            const QStringList parts = text.split(u'|', Qt::SkipEmptyParts);
            if (parts.size() != 2) continue;
            bool ok = false;
            const int port = parts[0].toInt(&ok, 10);
            if (!ok) continue;
            double gb = 0;
            // The footprint is taken from the first noted entry on this port, whichever tool noted
            // it.
            for (const Noted& n : noted) {
                if (n.port == port) {
                    gb = n.gb;
                    break;
                }
            }
            servers.push_back({parts[1], port, gb});
        }
        out[key] = WorktreeDetail{std::move(groups), std::move(servers)};
    }
    return out;
}

bool selfTest() {
    struct Row {
        const char* label;
        const char* input;
        const char* answer; // null: no answer
        bool browser;
    };
    // Browser rows are checked through Browsers::name, the others through classify; a null answer
    // expects no name.
    static const Row rows[] = {
        {"storybook",
         "node ./node_modules/.bin/../storybook/dist/bin/dispatcher.js dev -p 7604 --no-open --ci",
         "Storybook", false},
        {"next server", "next-server (v16.2.6)", "Next.js", false},
        {"next postcss", "node /x/apps/web/.next/dev/build/postcss.js 60768", "Next.js", false},
        {"tsgo", "/x/node_modules/@typescript/native-preview-darwin-arm64/lib/tsgo --lsp",
         "TypeScript", false},
        {"esbuild", "/x/@esbuild/darwin-arm64/bin/esbuild --service=0.27.7 --ping", "esbuild",
         false},
        {"claude",
         "/Users/o/Library/Application Support/Claude/claude-code/2.1.271/claude.app/Contents/"
         "MacOS/claude --output-format stream-json",
         "Claude", false},
        {"expo", "node /x/node_modules/.bin/../expo/bin/cli start", "Expo", false},
        {"plain node", "node script.js", "Node", false},
        {"mastra in a claude worktree",
         "/x/node /Users/o/code/app/.claude/worktrees/foo-1/apps/agents/.mastra/output/index.mjs",
         "Mastra", false},
        {"worktree path is not claude", "node /Users/o/code/app/.claude/worktrees/foo-1/server.js",
         "Node", false},
        {"bun", "bun run src/server.ts", "Bun", false},
        {"npm exec expo", "npm exec expo start --port 8091 --clear", "Expo", false},
        {"export is not expo", "/usr/bin/export-thing --x", "export-thing", false},
        {"vitest is tests, not vite", "node /x/node_modules/vitest/dist/workers/forks.js", "Tests",
         false},
        {"vite", "node /x/node_modules/.bin/vite --port 5173", "Vite", false},
        {"a worktree named for a tool is not that tool",
         "node /Users/o/code/app/.claude/worktrees/vite-upgrade/server.js", "Node", false},
        {"jest worker", "node /x/node_modules/jest-worker/build/workers/processChild.js", "Tests",
         false},
        {"metro, not metronome", "node /x/metronome/cli.js", "Node", false},
        {"tsserver",
         "node /x/node_modules/typescript/lib/tsserver.js --useInferredProjectPerProjectRoot",
         "TypeScript", false},
        {"the Claude app by its binary", "/Applications/Claude.app/Contents/MacOS/Claude", "Claude",
         false},
        {"codex run by node", "node /opt/homebrew/bin/codex exec", "Codex", false},
        {"playwright daemon",
         "/x/bin/node /x/lib/node_modules/@playwright/cli/node_modules/playwright-core/lib/entry/"
         "cliDaemon.js axe",
         "Playwright", false},
        {"a Playwright-downloaded browser",
         "/Users/o/Library/Caches/ms-playwright/chromium_headless_shell-1228/"
         "chrome-headless-shell-mac-arm64/chrome-headless-shell --headless",
         "Playwright", false},
        {"browser: Playwright's headless shell",
         "/Users/o/Library/Caches/ms-playwright/chromium_headless_shell-1228/"
         "chrome-headless-shell-mac-arm64/chrome-headless-shell",
         "Chrome headless shell", true},
        {"browser: Playwright's Chromium",
         "/Users/o/Library/Caches/ms-playwright/chromium-1228/chrome-mac-arm64/Google Chrome for "
         "Testing.app/Contents/MacOS/Google Chrome for Testing",
         "Chromium", true},
        {"browser: Playwright's WebKit",
         "/Users/o/Library/Caches/ms-playwright/webkit-2272/Playwright.app/Contents/MacOS/"
         "Playwright",
         "WebKit", true},
        {"browser: installed Chrome",
         "/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome "
         "Framework.framework/Helpers/Google Chrome Helper.app/Contents/MacOS/Google Chrome "
         "Helper",
         "Chrome", true},
        {"browser: node is none", "/opt/homebrew/bin/node", nullptr, true},
    };

    bool all = true;
    for (const Row& row : rows) {
        const QString input = QString::fromUtf8(row.input);
        const std::optional<QString> got =
            row.browser ? Browsers::name(input) : std::optional(classify(input));
        const std::optional<QString> want =
            row.answer ? std::optional(QString::fromUtf8(row.answer)) : std::nullopt;
        const bool passed = got == want;
        // A failed row also shows what came back, or "nil" for no answer.
        const QString tail =
            passed ? QStringLiteral(" ")
                   : QStringLiteral(" (got ") + got.value_or(QStringLiteral("nil")) + u')';
        all &= SelfTestOutput::report(QStringLiteral("classify"),
                                      QString::fromUtf8(row.label) + tail, passed);
    }

    // The && means AgentCatalog::selfTest runs only when every row above passed.
    const bool catalog = all && AgentCatalog::selfTest();
    // An empty pid list must yield no listening ports.
    const bool noPorts = Listening::scan(std::vector<int32_t>{}).ports.empty();
    SelfTestOutput::report(QString(), QStringLiteral("no pids -> no ports"), noPorts);
    return catalog && noPorts;
}

} // namespace WorktreeProcesses
