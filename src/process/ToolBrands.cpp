/*
 * Maps tool names to logo assets, each with an optional tint and a flag, and finds a name either
 * exactly or case-insensitively through a small alias table. It also lists which brands are drawn
 * neutral, and symbol names for device kinds. Every table is a function-local static, built once
 * on first use.
 */
#include "process/ToolBrands.h"

#include "platform/Environment.h"

namespace ToolBrands {
namespace {

// Keys are lowercase because `logo` looks them up with the lowered name; each value has to be a
// key of `logos` to resolve to a logo.
const std::map<QString, QString>& aliases() {
    static const std::map<QString, QString> table = {
        {"claude code", "Claude"},
        {"next-server", "Next.js"},
    };
    return table;
}

} // namespace

// Looked up exactly first, so the spelling of these keys is what `logo` returns; "python" and
// "python3" share one asset.
const std::map<QString, Brand>& logos() {
    using C = Color;
    static const std::map<QString, Brand> table = {
        {"Next.js", {"tool-nextdotjs", std::nullopt, false}},
        {"Expo", {"tool-expo", std::nullopt, false}},
        {"Storybook", {"tool-storybook", C{1.0, 0.28, 0.52}, false}},
        {"Bun", {"tool-bun", std::nullopt, true}},
        {"Node", {"tool-nodedotjs", C{0.37, 0.63, 0.31}, false}},
        {"Vite", {"tool-vite", C{0.39, 0.42, 1.0}, false}},
        {"Webpack", {"tool-webpack", C{0.55, 0.84, 0.98}, false}},
        {"TypeScript", {"tool-typescript", C{0.19, 0.47, 0.78}, false}},
        {"esbuild", {"tool-esbuild", C{1.0, 0.81, 0.0}, false}},
        {"pnpm", {"tool-pnpm", C{0.96, 0.57, 0.13}, false}},
        {"npm", {"tool-npm", C{0.8, 0.22, 0.22}, false}},
        {"Yarn", {"tool-yarn", C{0.17, 0.56, 0.75}, false}},
        {"Claude", {"tool-claude", C{0.85, 0.47, 0.34}, false}},
        {"Tests", {"tool-vitest", C{0.43, 0.62, 0.09}, false}},
        {"python", {"tool-python", C{0.22, 0.46, 0.67}, false}},
        {"python3", {"tool-python", C{0.22, 0.46, 0.67}, false}},
        {"deno", {"tool-deno", std::nullopt, false}},
        {"ruby", {"tool-ruby", C{0.8, 0.2, 0.18}, false}},
        {"docker", {"tool-docker", C{0.14, 0.59, 0.93}, false}},
        {"postgres", {"tool-postgresql", C{0.25, 0.41, 0.88}, false}},
        {"redis-server", {"tool-redis", C{1.0, 0.27, 0.22}, false}},
        {"GitHub", {"tool-github", std::nullopt, false}},
    };
    return table;
}

// Entries name keys of the logo table by their exact spelling.
const std::set<QString>& neutralKinds() {
    static const std::set<QString> kinds = {"Claude",     "docker",  "GitHub",
                                            "TypeScript", "Next.js", "redis-server"};
    return kinds;
}

// Only the exact text "1" counts, so "true", "yes" or " 1" leave the setting off.
bool isNeutralSetting(const std::optional<QString>& value) {
    return value && *value == u"1";
}

// Read once on first call, so changing the environment afterwards has no effect for the rest of
// the run.
bool neutralAll() {
    static const bool neutral = isNeutralSetting(
        platform::Environment::current().value(QStringLiteral("TOLVENOR_NEUTRAL_LOGOS")));
    return neutral;
}

const std::map<QString, QString>& symbols() {
    static const std::map<QString, QString> table = {
        {"Simulator", "iphone"},
        {"Android", "candybarphone"},
    };
    return table;
}

// Three steps: an exact key returns the name as given, then a lowercased alias returns its target,
// then a case-insensitive scan returns the table's own spelling. For example, "RUBY" is not a key
// or an alias but matches "ruby" in the scan. An absent or unknown name gives nothing.
std::optional<QString> logo(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    const auto& table = logos();
    if (table.count(*name)) return name;
    const QString lower = name->toLower();
    if (auto it = aliases().find(lower); it != aliases().end()) return it->second;
    for (const auto& [key, brand] : table)
        if (key.toLower() == lower) return key;
    return std::nullopt;
}

} // namespace ToolBrands
