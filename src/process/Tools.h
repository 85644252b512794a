#pragma once
// The fixed catalogue of developer tools recognised in a command line or an executable name:
// dev-server frameworks and build tools, browser automation, runtimes, shells, package
// managers and the coding agents. Tables are built once, thread-safely, and never change.

#include <map>
#include <optional>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

namespace Tools {

enum class Category { framework, automation, runtime, shell, packageManager, agent };

// A set of flags stored as bits of an integer.
struct Traits {
    unsigned bits = 0;

    // Shown with its brand logo.
    static const Traits hasLogo;
    // Callers look past the executable to the script it runs.
    static const Traits interpreter;
    // A process of this executable is named after the target in its arguments.
    static const Traits namedByTarget;

    constexpr bool contains(Traits other) const { return (bits & other.bits) == other.bits; }
    constexpr Traits operator|(Traits other) const { return {bits | other.bits}; }
    bool operator==(const Traits&) const = default;
};
inline constexpr Traits Traits::hasLogo{1};
inline constexpr Traits Traits::interpreter{2};
inline constexpr Traits Traits::namedByTarget{8};

struct Tool {
    QString name; // display name; also the logo key
    Category category = Category::framework;
    QStringList executables; // lower-case file names, matched exactly
    QStringList markers;     // lower-case fragments recognised in a command line
    Traits traits;

    bool operator==(const Tool&) const = default;
};

// The 22 fixed tools followed by one tool per agent that has executable names.
const std::vector<Tool>& all();
const std::vector<Tool>& frameworks();
const std::vector<Tool>& automation();
// Frameworks then automation: for when only marker-recognised tools matter.
const std::vector<Tool>& byMarkers();
const std::set<QString>& withLogo();
const std::set<QString>& frameworkNames();
// Executables of the interpreters (node, bun, ..., bash, sh, zsh, fish).
const std::set<QString>& interpreters();
// Executables named by their target (node, bun, deno, python, python3).
const std::set<QString>& namedByTarget();
// Every executable of every tool; the first tool in catalogue order keeps a shared name.
const std::map<QString, Tool>& byExecutable();

// The catalogue's name for an executable: a versioned interpreter that a distribution installs
// (python3.11, ruby3.1, node18) reads as the interpreter it is; any other name is itself.
QString catalogueName(const QString& executable);

// The executables of all tools whose traits include every given flag.
std::set<QString> executables(Traits traits);

// The first tool of `tools` that the command line runs: within a tool its markers are tried
// before its executables, and the list order decides between tools.
std::optional<Tool> match(const QString& command, const std::vector<Tool>& tools);

} // namespace Tools
