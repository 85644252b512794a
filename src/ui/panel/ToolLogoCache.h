#pragma once
// The decoded logo images, one per asset, kept for the life of the process: a logo's SVG text
// is decoded once and every tile of that asset, at any size, draws from the same image. An
// asset that cannot be had (no text, text that is not clean base64, bytes that are no SVG
// document) is not remembered, so the next drawing tries again. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QString>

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
    bool contains(const QString& asset) const { return images_.count(asset) > 0; }
    int size() const { return int(images_.size()); }
    // How many times a text was decoded: once per cached asset, plus every failed try.
    int decodes() const { return decodes_; }

private:
    Source source_;
    std::map<QString, std::unique_ptr<QSvgRenderer>> images_;
    int decodes_ = 0;
};
