/*
 * Checks the brand tables behind tool logos: which asset and tint each tool kind uses, which kinds
 * are drawn neutrally, which symbol names stand in for tools without a logo, and how a free-form
 * tool name is mapped to a logo key. It also decodes every embedded SVG mark and renders it at
 * 48×48 to show that each one has a title and, apart from Bun, fills its drawn area with one
 * colour, so a tint can replace it.
 */
#include "process/ToolBrands.h"
#include "process/ToolLogoSVG.h"
#include "process/Tools.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

using namespace ToolBrands;

TEST(ToolBrands, Tables) {
    // Each Brand holds an asset name, an optional tint and a full flag; Bun has no tint because it
    // keeps its own colours.
    EXPECT_EQ(logos().size(), 22u);
    EXPECT_EQ(logos().at("Bun"), (Brand{"tool-bun", std::nullopt, true}));
    EXPECT_EQ(logos().at("Vite"), (Brand{"tool-vite", Color{0.39, 0.42, 1.0}, false}));
    EXPECT_EQ(logos().at("python").asset, logos().at("python3").asset);
    // The full flag is set for Bun and for no other kind.
    for (const auto& [kind, brand] : logos())
        EXPECT_EQ(brand.full, kind == "Bun") << kind.toStdString();
    // Every tool shown with its logo has a brand entry.
    for (const QString& name : Tools::withLogo())
        EXPECT_EQ(logos().count(name), name == "Mastra" ? 0u : 1u) << name.toStdString();

    // Each of these six kinds must also appear in the logo table, as the loop below checks.
    EXPECT_EQ(neutralKinds(), (std::set<QString>{"Claude", "docker", "GitHub", "TypeScript",
                                                 "Next.js", "redis-server"}));
    for (const QString& kind : neutralKinds())
        EXPECT_TRUE(logos().count(kind));
    EXPECT_EQ(symbols().at("Simulator"), "iphone");
    EXPECT_EQ(symbols().at("Android"), "candybarphone");
    // Tools with no entry here have no symbol of their own; defaultSymbol names the fallback.
    EXPECT_FALSE(symbols().count("make"));
    EXPECT_STREQ(defaultSymbol, "terminal");
}

TEST(ToolBrands, NeutralSettingIsExactlyOne) {
    // Only the exact string "1" turns the setting on; empty text, words, a leading zero or space,
    // and an absent value are all off.
    EXPECT_TRUE(isNeutralSetting(QStringLiteral("1")));
    for (const char* v : {"", "true", "yes", "01", " 1", "0"})
        EXPECT_FALSE(isNeutralSetting(QString::fromUtf8(v))) << v;
    EXPECT_FALSE(isNeutralSetting(std::nullopt));
}

TEST(ToolBrands, LogoNamed) {
    struct Case {
        std::optional<QString> name;
        std::optional<QString> key;
    };
    // Matching ignores case and maps aliases such as "claude code" to Claude and "next-server" to
    // Next.js. "python3" keeps its own key, and unknown, empty or absent names give none, even
    // "rust", although a tool-rust asset exists.
    const Case cases[] = {
        {"Vite", "Vite"},
        {"claude code", "Claude"},
        {"Claude Code", "Claude"},
        {"CLAUDE CODE", "Claude"},
        {"next-server", "Next.js"},
        {"NODE", "Node"},
        {"typescript", "TypeScript"},
        {"GITHUB", "GitHub"},
        {"python3", "python3"},
        {"rust", std::nullopt},
        {"make", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logo(c.name), c.key) << c.name.value_or("<none>").toStdString();
}

// The marks are drawn as templates (every covered pixel one colour, so a tint replaces it),
// except the Bun drawing, which keeps its own colours.
TEST(ToolLogoSVG, MarksAreOurOwnTintableImages) {
    const auto& table = ToolLogoSVG::base64();
    EXPECT_EQ(table.size(), 24u);
    for (const auto& [kind, brand] : logos())
        EXPECT_TRUE(table.count(brand.asset)) << brand.asset.toStdString();
    for (const char* extra : {"tool-go", "tool-jest", "tool-rust"})
        EXPECT_TRUE(table.count(extra));
    // An unknown asset name yields empty bytes rather than an error.
    EXPECT_TRUE(ToolLogoSVG::svg("tool-nope").isEmpty());

    static const QRegularExpression title("<title>[^<]+</title>");
    for (const auto& [asset, encoded] : table) {
        SCOPED_TRACE(asset.toStdString());
        const QByteArray svg = ToolLogoSVG::svg(asset);
        // svg() must return the exact bytes of the stored base64, so re-encoding them reproduces
        // the table entry.
        EXPECT_EQ(QString::fromLatin1(svg.toBase64()), encoded);
        EXPECT_TRUE(QString::fromUtf8(svg).contains(title));
        QSvgRenderer renderer(svg);
        ASSERT_TRUE(renderer.isValid());

        // The image starts transparent so that only pixels the mark paints can count as covered.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        std::set<QRgb> colours;
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                // Anti-aliased edges are partly transparent and would add blended colours, so only
                // fully opaque pixels are counted.
                if (c.alpha() < 255) continue;
                ++covered;
                colours.insert(c.rgb());
            }
        // 48*48/5 is 460 in integer arithmetic, so a mark must cover more than 460 of the 2304
        // pixels but not all of them.
        EXPECT_GT(covered, 48 * 48 / 5);
        EXPECT_LT(covered, 48 * 48);
        if (asset == "tool-bun") {
            // Bun is drawn in an 80×70 box from 12 paths in at least four colours; every other
            // mark is one path in a 24×24 box with a single colour.
            EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 80, 70));
            EXPECT_EQ(svg.count("<path"), 12);
            EXPECT_GE(colours.size(), 4u);
        } else {
            EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 24, 24));
            EXPECT_EQ(svg.count("<path"), 1);
            EXPECT_EQ(colours.size(), 1u);
        }
    }
}
