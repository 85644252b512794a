#include "ui/panel/ToolLogoCache.h"

#include "process/ToolLogoSVG.h"

#include <QSvgRenderer>

ToolLogoCache::ToolLogoCache(Source source) : source_(std::move(source)) {}
ToolLogoCache::~ToolLogoCache() = default;

ToolLogoCache& ToolLogoCache::shared() {
    static ToolLogoCache cache([](const QString& asset) -> std::optional<QString> {
        const auto& table = ToolLogoSVG::base64();
        const auto it = table.find(asset);
        if (it == table.end()) return std::nullopt;
        return it->second;
    });
    return cache;
}

QSvgRenderer* ToolLogoCache::image(const QString& asset) {
    if (auto it = images_.find(asset); it != images_.end()) return it->second.get();
    const std::optional<QString> text = source_ ? source_(asset) : std::nullopt;
    if (!text) return nullptr;
    ++decodes_;
    const auto decoded =
        QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Latin-1 conversion turns anything outside it into '?', which the strict decoder refuses.
    if (!decoded || decoded.decoded.isEmpty()) return nullptr;
    auto svg = std::make_unique<QSvgRenderer>(decoded.decoded);
    if (!svg->isValid()) return nullptr;
    return images_.emplace(asset, std::move(svg)).first->second.get();
}
