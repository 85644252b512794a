/*
 * Turns the base64 SVG text that the Source gives for an asset into a renderer kept per asset, and
 * draws renderers into images cached by asset, pixel size and tint. raster goes through image, so
 * the first raster of an asset is what decodes it. Failed decodes are not stored, so they are
 * retried and counted each time. shared() builds the process-wide instance on first call, over
 * ToolLogoSVG's table.
 */
#include "ui/panel/ToolLogoCache.h"

#include "process/ToolLogoSVG.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
// Sizes and colours in use are few; this bound only guards against a caller that varies them.
constexpr size_t kMaxRasters = 256;
} // namespace

ToolLogoCache::ToolLogoCache(Source source) : source_(std::move(source)) {}
ToolLogoCache::~ToolLogoCache() = default;

ToolLogoCache& ToolLogoCache::shared() {
    // A function-local static, created on the first call; the source answers none for an asset the
    // table lacks.
    static ToolLogoCache cache([](const QString& asset) -> std::optional<QString> {
        const auto& table = ToolLogoSVG::base64();
        const auto it = table.find(asset);
        if (it == table.end()) return std::nullopt;
        return it->second;
    });
    return cache;
}

QSvgRenderer* ToolLogoCache::image(const QString& asset) {
    // A hit returns at once, without asking the source or counting a decode.
    if (auto it = images_.find(asset); it != images_.end()) return it->second.get();
    // An empty Source function is treated as having no asset.
    const std::optional<QString> text = source_ ? source_(asset) : std::nullopt;
    if (!text) return nullptr;
    // Counted before decoding, so a failed try counts too.
    ++decodes_;
    const auto decoded =
        QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Latin-1 conversion turns anything outside it into '?', which the strict decoder refuses.
    if (!decoded || decoded.decoded.isEmpty()) return nullptr;
    // An invalid SVG is not stored, so the next call decodes it again.
    auto svg = std::make_unique<QSvgRenderer>(decoded.decoded);
    if (!svg->isValid()) return nullptr;
    // The map owns the renderer; the returned pointer stays valid as long as the cache, since map
    // nodes do not move.
    return images_.emplace(asset, std::move(svg)).first->second.get();
}

QImage ToolLogoCache::raster(const QString& asset, const QSize& pixels,
                             const std::optional<QColor>& tint) {
    // An empty size yields a null image before any decoding is done.
    if (pixels.isEmpty()) return {};
    // An untinted raster is keyed with colour 0.
    const auto key =
        std::make_tuple(asset, pixels.width(), pixels.height(), tint ? tint->rgba() : QRgb(0));
    if (auto it = rasters_.find(key); it != rasters_.end()) return it->second;
    QSvgRenderer* svg = image(asset);
    if (!svg) return {};
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF natural = svg->viewBoxF().size();
        // Without a view box the SVG is drawn at the full pixel size.
        if (natural.isEmpty()) natural = QSizeF(pixels);
        // Fitted and centred: a 100 by 50 view box in 40 by 40 pixels becomes 40 by 20, 10 pixels
        // down.
        const QSizeF fitted = natural.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        svg->render(&p, QRectF(QPointF((pixels.width() - fitted.width()) / 2,
                                       (pixels.height() - fitted.height()) / 2),
                               fitted));
        if (tint) {
            // Keep the shape, take the colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.rect(), *tint);
        }
    }
    // At the bound the whole raster cache is emptied rather than trimmed one entry at a time.
    if (rasters_.size() >= kMaxRasters) rasters_.clear();
    rasters_.emplace(key, out);
    return out;
}
