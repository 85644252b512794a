/*
 * Picks a logo tile's mark. A kind in the logo table becomes a monogram when it is neutral, or the
 * brand image when hasImage confirms it. Everything else, unknown kinds included, gets a symbol.
 */
#include "ui/panel/model/ToolLogoMark.h"

ToolLogoMark ToolLogoMark::choose(const QString& kind, bool neutralAll,
                                  const std::function<bool(const QString&)>& hasImage) {
    ToolLogoMark mark;
    const auto& logos = ToolBrands::logos();
    const auto brand = logos.find(kind);
    if (brand != logos.end()) {
        if (neutralAll || ToolBrands::neutralKinds().count(kind)) {
            mark.kind = Kind::letter;
            mark.letter = kind.left(1).toUpper();
            return mark;
        }
        // An empty hasImage counts as no image, so the mark falls through to the symbol.
        if (hasImage && hasImage(brand->second.asset)) {
            mark.kind = Kind::image;
            mark.asset = brand->second.asset;
            mark.full = brand->second.full;
            mark.tint = brand->second.color;
            return mark;
        }
    }
    mark.kind = Kind::symbol;
    const auto& symbols = ToolBrands::symbols();
    const auto symbol = symbols.find(kind);
    // A kind with no entry in the symbol table gets the default symbol.
    mark.symbol =
        symbol != symbols.end() ? symbol->second : QString::fromLatin1(ToolBrands::defaultSymbol);
    return mark;
}
