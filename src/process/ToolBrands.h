#pragma once
// The data behind a tool's logo tile: which kinds have a brand mark, its image and colour,
// which kinds are always drawn as a neutral monogram, a few aliases and symbol fallbacks.
// Built once, thread-safely; never changes.

#include <map>
#include <optional>
#include <QString>
#include <set>

namespace ToolBrands {

// An sRGB colour with opacity 1.
struct Color {
    double red = 0, green = 0, blue = 0;
    bool operator==(const Color&) const = default;
};

struct Brand {
    QString asset;              // key into ToolLogoSVG::base64()
    std::optional<Color> color; // tint of a one-colour mark; absent: the neutral text colour
    bool full = false;          // drawn in its own colours rather than tinted

    bool operator==(const Brand&) const = default;
};

// Kind name (case-sensitive) to brand: the 22 kinds with a brand mark.
const std::map<QString, Brand>& logos();

// Kinds always drawn as a monogram instead of their brand mark.
const std::set<QString>& neutralKinds();

// True when TOLVENOR_NEUTRAL_LOGOS was exactly "1" at first use: every kind is then drawn as a
// monogram. Later changes to the variable have no effect.
bool neutralAll();
// The rule behind neutralAll(), for one value of the variable.
bool isNeutralSetting(const std::optional<QString>& value);

// Kind to the system symbol drawn for kinds without a brand mark.
const std::map<QString, QString>& symbols();
// The symbol of a kind with neither a mark nor a symbol of its own.
inline constexpr const char* defaultSymbol = "terminal";

// The logo key for a free name: the name itself when it is a key, else its alias ("claude
// code", "next-server"), else the key equal to it ignoring case. None otherwise.
std::optional<QString> logo(const std::optional<QString>& name);

} // namespace ToolBrands
