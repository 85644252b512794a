/*
 * Checks how a tool's kind becomes a logo mark (a letter, an image or a symbol), how the logo
 * cache decodes base64 SVG assets, and the tile's corner radius. CountingCache wraps a
 * ToolLogoCache whose loader reads from a local map and counts the lookups, so the tests can tell
 * a cached hit from a fresh fetch. The always and never predicates are the image-availability test
 * handed to choose.
 */
#include "ui/panel/ToolLogo.h"
#include "process/ToolBrands.h"
#include "process/ToolLogoSVG.h"
#include "ui/panel/ToolLogoCache.h"
#include "ui/panel/model/ToolLogoMark.h"

#include <gtest/gtest.h>
#include <map>
#include <QSvgRenderer>

using Kind = ToolLogoMark::Kind;

namespace {

// A cache over a table of our own, counting how often it was asked for a text.
struct CountingCache {
    // The loader captures this and reads table through it at call time, so later edits to the map,
    // such as mending a broken entry, reach the cache.
    explicit CountingCache(std::map<QString, QString> table)
        : table(std::move(table)), cache([this](const QString& asset) -> std::optional<QString> {
              ++asked;
              auto it = this->table.find(asset);
              if (it == this->table.end()) return std::nullopt;
              return it->second;
          }) {}
    // Declared before cache, so it is built first and destroyed last, outliving the loader that
    // refers to it.
    std::map<QString, QString> table;
    // The number of loader calls, which the tests compare with decodes to show that hits never
    // reach the loader.
    int asked = 0;
    ToolLogoCache cache;
};

const auto always = [](const QString&) { return true; };
const auto never = [](const QString&) { return false; };

} // namespace

TEST(ToolLogoMark, MonogramImageOrSymbol) {
    struct Case {
        QString kind;
        bool neutralAll, imageAvailable;
        Kind mark;
        QString detail; // the letter, asset or symbol
    };
    // Neutral kinds always get their first letter. Logo kinds get their image when one is
    // available, a letter when neutralAll is set, and the terminal symbol when there is no image.
    // Device kinds keep their own symbol in every case. Unknown, empty or differently cased keys
    // fall back to terminal.
    const std::vector<Case> cases = {
        {"Next.js", false, true, Kind::letter, "N"}, // a neutral kind
        {"docker", false, true, Kind::letter, "D"},
        {"redis-server", false, true, Kind::letter, "R"},
        {"Vite", true, true, Kind::letter, "V"}, // every kind when neutral
        {"Vite", false, true, Kind::image, "tool-vite"},
        {"Bun", false, true, Kind::image, "tool-bun"},
        {"Vite", false, false, Kind::symbol, "terminal"}, // no image: never an empty tile
        {"Android", false, true, Kind::symbol, "candybarphone"},
        {"Android", true, true, Kind::symbol, "candybarphone"}, // not a logo: no monogram
        {"Simulator", false, true, Kind::symbol, "iphone"},
        {"terminal", false, true, Kind::symbol, "terminal"}, // unknown kind
        {"", false, true, Kind::symbol, "terminal"},
        {"next.js", false, true, Kind::symbol, "terminal"}, // keys match exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const ToolLogoMark m = c.imageAvailable ? ToolLogoMark::choose(c.kind, c.neutralAll, always)
                                                : ToolLogoMark::choose(c.kind, c.neutralAll, never);
        EXPECT_EQ(m.kind, c.mark);
        const QString detail = m.kind == Kind::letter  ? m.letter
                               : m.kind == Kind::image ? m.asset
                                                       : m.symbol;
        EXPECT_EQ(detail, c.detail);
    }
    // full and tint come from the brand table: one brand fills the whole tile, another is tinted
    // with its brand colour, and a third has no tint.
    const ToolLogoMark bun = ToolLogoMark::choose("Bun", false, always);
    EXPECT_TRUE(bun.full);
    const ToolLogoMark vite = ToolLogoMark::choose("Vite", false, always);
    EXPECT_FALSE(vite.full);
    EXPECT_EQ(vite.tint, ToolBrands::logos().at("Vite").color);
    EXPECT_FALSE(ToolLogoMark::choose("Expo", false, always).tint); // drawn in textWarm
}

TEST(ToolLogoMark, NeutralLogosSettingIsExactlyOne) {
    // Only the exact string "1" turns neutral logos on. Padding, other true-sounding words, an
    // empty value and an absent one all leave them off.
    EXPECT_TRUE(ToolBrands::isNeutralSetting(QStringLiteral("1")));
    for (const char* v : {"0", "true", " 1", "yes", ""})
        EXPECT_FALSE(ToolBrands::isNeutralSetting(QString::fromLatin1(v))) << v;
    EXPECT_FALSE(ToolBrands::isNeutralSetting(std::nullopt));
}

TEST(ToolLogoCache, DecodesEachAssetOnceAndNeverCachesAFailure) {
    const QString good = QString::fromLatin1(ToolLogoSVG::svg("tool-vite").toBase64());
    ASSERT_FALSE(good.isEmpty());
    // One valid asset and four broken ones: a stray character inside the base64, a newline inside
    // it, valid base64 of text that is not SVG, and an empty string. tool-missing is absent from
    // the map altogether.
    CountingCache c({{"tool-good", good},
                     {"tool-badchars", good.left(20) + "!" + good.mid(20)},
                     {"tool-newline", good.left(20) + "\n" + good.mid(20)},
                     {"tool-notsvg", QString::fromLatin1(QByteArray("not an svg").toBase64())},
                     {"tool-empty", ""}});

    QSvgRenderer* first = c.cache.image("tool-good");
    ASSERT_NE(first, nullptr);
    // A second request returns the same renderer, with still only one decode and one lookup.
    EXPECT_EQ(c.cache.image("tool-good"), first);
    EXPECT_EQ(c.cache.decodes(), 1);
    EXPECT_EQ(c.asked, 1);

    for (const char* asset :
         {"tool-badchars", "tool-newline", "tool-notsvg", "tool-empty", "tool-missing"}) {
        SCOPED_TRACE(asset);
        const int before = c.asked;
        EXPECT_EQ(c.cache.image(asset), nullptr);
        EXPECT_FALSE(c.cache.contains(asset));
        EXPECT_EQ(c.cache.image(asset), nullptr); // tried again
        // Failures are never stored, so each of the two requests asks the loader again.
        EXPECT_EQ(c.asked, before + 2);
    }
    EXPECT_EQ(c.cache.size(), 1);

    // Mended later, the same asset is picked up at the next drawing.
    c.table["tool-notsvg"] = good;
    // Once its text is mended, the same name decodes and becomes the second entry.
    EXPECT_NE(c.cache.image("tool-notsvg"), nullptr);
    EXPECT_EQ(c.cache.size(), 2);
}

TEST(ToolLogoCache, EveryCompiledLogoDecodes) {
    ToolLogoCache& shared = ToolLogoCache::shared();
    // Every asset compiled into ToolLogoSVG must decode through the shared cache, and each branded
    // kind must then get a letter or an image, never the fallback symbol.
    for (const auto& [asset, text] : ToolLogoSVG::base64())
        EXPECT_NE(shared.image(asset), nullptr) << asset.toStdString();
    // A logo kind whose mark is an image draws it (none falls back for want of a text).
    for (const auto& [kind, brand] : ToolBrands::logos())
        EXPECT_NE(ToolLogoMark::choose(kind, false,
                                       [&](const QString& a) { return shared.image(a) != nullptr; })
                      .kind,
                  Kind::symbol)
            << kind.toStdString();
}

TEST(ToolLogo, CornerRadiusScalesWithTheTile) {
    // The radius is 0.24 of the side: 14 × 0.24 = 3.36 and 28 × 0.24 = 6.72.
    EXPECT_DOUBLE_EQ(ToolLogo::cornerRadius(14), 3.36);
    EXPECT_DOUBLE_EQ(ToolLogo::cornerRadius(28), 6.72);
}
