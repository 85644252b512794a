#include "ui/panel/ToolLogo.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogoCache.h"

#include <cmath>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr qreal kTileOpacity = 0.07;

// The brand image in one colour: drawn into a layer at the device's resolution, then keeping
// only its shape.
void paintTemplate(QPainter& painter, QSvgRenderer& svg, const QRectF& target,
                   const QColor& color) {
    const QTransform& t = painter.deviceTransform();
    const qreal scale = std::max<qreal>(1, std::hypot(t.m11(), t.m12()));
    const QSize px(std::max(1, int(std::ceil(target.width() * scale))),
                   std::max(1, int(std::ceil(target.height() * scale))));
    QImage layer(px, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        svg.render(&lp, QRectF(QPointF(0, 0), QSizeF(px)));
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(layer.rect(), color);
    }
    layer.setDevicePixelRatio(scale);
    painter.drawImage(target, layer);
}

} // namespace

ToolLogo::ToolLogo(const QString& kind, qreal size, QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolLogo::setKind(const QString& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    update();
}

QSize ToolLogo::sizeHint() const {
    const int s = int(std::ceil(size_));
    return {s, s};
}

ToolLogoMark ToolLogo::mark(const QString& kind, ToolLogoCache& cache) {
    return ToolLogoMark::choose(kind, ToolBrands::neutralAll(), [&](const QString& asset) {
        return cache.image(asset) != nullptr;
    });
}

void ToolLogo::paint(QPainter& painter, const QRectF& tile, const QString& kind, const Theme& theme,
                     ToolLogoCache& cache) {
    const qreal size = std::min(tile.width(), tile.height());
    const QRectF square(tile.center() - QPointF(size, size) / 2, QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(RoundedShape::continuous(square, cornerRadius(size)),
                     theme.primary(kTileOpacity));

    const ToolLogoMark m = mark(kind, cache);
    switch (m.kind) {
    case ToolLogoMark::Kind::letter:
        painter.setFont(PanelFont::make(0.5 * size, FontWeight::bold, FontDesign::rounded));
        painter.setPen(theme.color(PaletteColor::moonText));
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, m.letter);
        break;
    case ToolLogoMark::Kind::image: {
        QSvgRenderer* svg = cache.image(m.asset);
        if (!svg) break;
        const QRectF box = square.adjusted(0.2 * size, 0.2 * size, -0.2 * size, -0.2 * size);
        QSizeF natural = svg->viewBoxF().size();
        if (natural.isEmpty()) natural = box.size();
        const QSizeF fitted = natural.scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
        if (m.full) {
            svg->render(&painter, target);
        } else {
            const QColor tint = m.tint ? QColor::fromRgbF(float(m.tint->red), float(m.tint->green),
                                                          float(m.tint->blue))
                                       : theme.color(PaletteColor::textWarm);
            paintTemplate(painter, *svg, target, tint);
        }
        break;
    }
    case ToolLogoMark::Kind::symbol:
        SymbolIcon::paint(painter, SymbolIcon::box(square.center(), 0.42 * size), m.symbol,
                          theme.color(PaletteColor::moonText));
        break;
    }
    painter.restore();
}

void ToolLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size_, size_)), kind_, Theme::of(this),
          ToolLogoCache::shared());
}
