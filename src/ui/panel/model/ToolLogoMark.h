#pragma once
// Which mark a tool's logo tile carries: a monogram for the kinds kept neutral, the brand's
// image when it can be had, else a symbol.

#include "process/ToolBrands.h"
#include "ui/panel/model/PaletteColor.h"

#include <functional>
#include <optional>
#include <QString>

struct ToolLogoMark {
    enum class Kind { letter, image, symbol };

    Kind kind = Kind::symbol;
    QString letter;                        // letter: the kind's first character, upper-cased
    QString asset;                         // image: the logo asset
    bool full = false;                     // image: keeps its own colours
    std::optional<ToolBrands::Color> tint; // image: the brand's colour; none means textWarm
    QString symbol;                        // symbol: the symbol name

    bool operator==(const ToolLogoMark&) const = default;

    // `neutralAll` makes every kind of the logo table a monogram; `hasImage` says whether an
    // asset's image can be had (it is asked only when the image would be drawn).
    static ToolLogoMark choose(const QString& kind, bool neutralAll,
                               const std::function<bool(const QString& asset)>& hasImage);
};
