/*
 * Answers the home folder with trailing slashes dropped, the support folder built on it, and
 * whether a path starts with a system prefix whose level is within the asked scope.
 */
#include "platform/Paths.h"

#include "platform/Environment.h"

#include <array>

namespace Paths {
namespace {

struct Row {
    const char16_t* prefix;
    uint8_t level;
};

constexpr std::array<Row, 12> systemPrefixes{{
    {u"/System/", 0},
    {u"/usr/libexec/", 0},
    {u"/usr/sbin/", 1},
    {u"/sbin/", 1},
    {u"/usr/bin/", 2},
    {u"/bin/", 2},
    {u"/Library/Apple/", 2},
    {u"/usr/", 3},
    {u"/Library/", 3},
    {u"/Applications/", 3},
    {u"/private/", 3},
    {u"/opt/homebrew/Cellar/", 3},
}};

} // namespace

QString home() {
    QString h = platform::Environment::current().home();
    while (h.size() > 1 && h.endsWith(u'/')) h.chop(1);
    return h;
}

bool isSystem(const QString& path, SystemScope scope) {
    const auto limit = static_cast<uint8_t>(scope);
    for (const Row& row : systemPrefixes) {
        // With admin (1), "/usr/bin/ls" matches no row at or below level 1, so it is not a system
        // path.
        if (row.level > limit) continue;
        if (path.startsWith(QStringView(row.prefix), Qt::CaseSensitive)) return true;
    }
    return false;
}

QString supportFolder() { return home() + QStringLiteral("/Library/Application Support/Tolvenor"); }

} // namespace Paths
