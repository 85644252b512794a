#pragma once
// The decoded logo images, one per asset, kept for the life of the process: a logo's SVG text
// is decoded once and every tile of that asset, at any size, draws from the same image. An
// asset that cannot be had (no text, text that is not clean base64, bytes that are no SVG
// document) is not remembered, so the next drawing tries again. Main thread only.
//
// Beside the decoded images it keeps what they were last drawn as (per asset, pixel size and
// colour), so that redrawing a list of rows does not draw the vector image again each time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QColor>
#include <QImage>
#include <QString>
#include <tuple>

class QSvgRenderer;

class ToolLogoCache {
public:
    // The base64 text of an asset's SVG document; none when there is no such asset.
    using Source = std::function<std::optional<QString>(const QString& asset)>;

    explicit ToolLogoCache(Source source);
    ~ToolLogoCache();
    ToolLogoCache(const ToolLogoCache&) = delete;
    ToolLogoCache& operator=(const ToolLogoCache&) = delete;

    // The one cache the views use, over the logos compiled into the program.
    static ToolLogoCache& shared();

    // The asset's image, decoding it on first use; null when it cannot be had.
    QSvgRenderer* image(const QString& asset);
    // The asset's image drawn to `pixels`, its aspect kept and centred, in one colour (`tint`)
    // or in its own colours (none); a null image when the asset cannot be had.
    QImage raster(const QString& asset, const QSize& pixels, const std::optional<QColor>& tint);
    bool contains(const QString& asset) const { return images_.count(asset) > 0; }
    int size() const { return int(images_.size()); }
    // How many times a text was decoded: once per cached asset, plus every failed try.
    int decodes() const { return decodes_; }

private:
    Source source_;
    std::map<QString, std::unique_ptr<QSvgRenderer>> images_;
    // (asset, width, height, colour or 0) to the drawn image; emptied when it grows large.
    std::map<std::tuple<QString, int, int, QRgb>, QImage> rasters_;
    int decodes_ = 0;
};
