// Logo tiles: 100 tiles of one asset at 14 and at 28 points (drawn at 2x), each tile drawn
// from a cold cache (its SVG text decoded for that tile, as if nothing were kept) against the
// warm process-wide cache (decoded once, before the timing). Prints the cold/warm ratio.

#include "process/ToolLogoSVG.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"
#include "ui/panel/ToolLogoCache.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kTiles = 100;
const QString kKind = QStringLiteral("Vite");

std::optional<QString> compiledLogo(const QString& asset) {
    const auto& table = ToolLogoSVG::base64();
    const auto it = table.find(asset);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// A 2x canvas for ten by ten tiles, made once outside the timing.
QImage canvasFor(int size) {
    QImage canvas(10 * size * 2, 10 * size * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::white);
    return canvas;
}

// Draws the tiles in a grid on the canvas; `cacheFor` gives the cache for each tile.
template <typename CacheFor> void drawTiles(QImage& canvas, int size, CacheFor&& cacheFor) {
    QPainter p(&canvas);
    const Theme theme(Scheme::light);
    for (int i = 0; i < kTiles; ++i)
        ToolLogo::paint(p, QRectF((i % 10) * size, (i / 10) * size, size, size), kKind, theme,
                        cacheFor());
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
}

void BM_TilesCold(benchmark::State& state) {
    const int size = int(state.range(0));
    std::unique_ptr<ToolLogoCache> cache;
    QImage canvas = canvasFor(size);
    for (auto _ : state)
        drawTiles(canvas, size, [&]() -> ToolLogoCache& {
            cache = std::make_unique<ToolLogoCache>(compiledLogo);
            return *cache;
        });
    state.SetItemsProcessed(state.iterations() * kTiles);
}

void BM_TilesWarm(benchmark::State& state) {
    const int size = int(state.range(0));
    ToolLogoCache& shared = ToolLogoCache::shared();
    shared.image(QStringLiteral("tool-vite"));
    QImage canvas = canvasFor(size);
    for (auto _ : state)
        drawTiles(canvas, size, [&]() -> ToolLogoCache& { return shared; });
    state.SetItemsProcessed(state.iterations() * kTiles);
    state.counters["decodes"] = shared.decodes();
}

BENCHMARK(BM_TilesCold)->Arg(14)->Arg(28)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesWarm)->Arg(14)->Arg(28)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"14", "28"}) {
        const double cold = reporter.times[std::string("BM_TilesCold/") + size];
        const double warm = reporter.times[std::string("BM_TilesWarm/") + size];
        if (cold > 0 && warm > 0)
            std::printf("%d tiles at %s pt, cold cache / warm cache: %.1fx\n", kTiles, size,
                        cold / warm);
    }
    benchmark::Shutdown();
    return 0;
}
