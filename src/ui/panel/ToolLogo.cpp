/*
 * Draws a developer tool's logo as a faint rounded square with a letter, a rasterised SVG asset or
 * a symbol on it, according to the mark chosen for the tool's kind. The static paint draws into
 * any rectangle, so other views can draw tiles without a widget. paintEvent calls it with the
 * widget's size, its tree's Theme and the shared cache. Availability of an image is tested against
 * the same cache that later rasterises it, so the mark and the drawing agree on which assets
 * decode.
 */
#include "ui/panel/ToolLogo.h"

#include "ui/panel/DeviceImage.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogoCache.h"

#include <cmath>
#include <QPainter>

namespace {

// The tile is the primary colour at this opacity: a faint black wash in light, a faint white one
// in dark.
constexpr qreal kTileOpacity = 0.07;

} // namespace

ToolLogo::ToolLogo(const QString& kind, qreal size, QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size) {
    // The widget is only ever its sizeHint, a square of size_.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolLogo::setKind(const QString& kind) {
    // Setting the same kind again causes no redraw.
    if (kind == kind_) return;
    kind_ = kind;
    update();
}

QSize ToolLogo::sizeHint() const {
    // Rounded up so a fractional size is never clipped: 22.5 gives a 23 by 23 widget.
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
    // The tile is the largest square centred in `tile`: a 40 by 30 rectangle gives a 30 by 30
    // square, 5 in from each side.
    const qreal size = std::min(tile.width(), tile.height());
    const QRectF square(tile.center() - QPointF(size, size) / 2, QSizeF(size, size));
    // The render hint, font and pen set below are undone by the restore at the end, so callers
    // drawing several tiles keep their painter state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(RoundedShape::continuous(square, cornerRadius(size)),
                     theme.primary(kTileOpacity));

    // Chosen again at every paint, so a kind whose asset starts decoding later gets its image on
    // the next redraw.
    const ToolLogoMark m = mark(kind, cache);
    switch (m.kind) {
    case ToolLogoMark::Kind::letter:
        // The letter is half the tile's side, in the bold rounded design.
        painter.setFont(PanelFont::make(0.5 * size, FontWeight::bold, FontDesign::rounded));
        painter.setPen(theme.color(PaletteColor::moonText));
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, m.letter);
        break;
    case ToolLogoMark::Kind::image: {
        // Fitted into the tile less 0.2 of padding on every side, drawn at the device's
        // resolution.
        const QRectF box = square.adjusted(0.2 * size, 0.2 * size, -0.2 * size, -0.2 * size);
        // The raster is made in device pixels for this painter's scale, then marked with that
        // ratio so it fills `box` in logical units.
        const qreal scale = DeviceImage::scale(painter);
        // No tint when the mark keeps its own colours. Otherwise the mark's own RGB or, lacking
        // one, the warm text colour.
        std::optional<QColor> tint;
        if (!m.full)
            tint = m.tint ? QColor::fromRgbF(float(m.tint->red), float(m.tint->green),
                                             float(m.tint->blue))
                          : theme.color(PaletteColor::textWarm);
        QImage image = cache.raster(m.asset, DeviceImage::pixels(box.size(), scale), tint);
        // A null raster (asset not decodable or box empty) leaves only the bare tile.
        if (image.isNull()) break;
        image.setDevicePixelRatio(scale);
        DeviceImage::drawCentred(painter, box, image);
        break;
    }
    case ToolLogoMark::Kind::symbol:
        // The symbol's box is 0.42 of the tile, centred on it.
        SymbolIcon::paint(painter, SymbolIcon::box(square.center(), 0.42 * size), m.symbol,
                          theme.color(PaletteColor::moonText));
        break;
    }
    painter.restore();
}

void ToolLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The tile is drawn in a size_ square at the origin, not over the whole widget rectangle.
    paint(p, QRectF(QPointF(0, 0), QSizeF(size_, size_)), kind_, Theme::of(this),
          ToolLogoCache::shared());
}
