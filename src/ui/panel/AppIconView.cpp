/*
 * Draws an app's icon tile. The constructor looks the icon up once from the bundle identifier.
 * model() turns the identifier, the command-line flag and whether an icon was found into the
 * drawing choices. The static paint() draws either the image or a rounded placeholder with a
 * terminal symbol, then the optional badge. sizeHint() adds the badge's overhang so the badge is
 * not clipped.
 */
#include "ui/panel/AppIconView.h"

#include "machine/AppIcons.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

namespace {

// The badge's frame for a square of side `s` whose bottom-right corner is at the origin.
QRectF badgeFrame(qreal s) {
    // Whatever the symbol's side, the frame's right edge lands at 0.18·s and its bottom at 0.14·s.
    // For example, with s = 40 the badge reaches 7.2 past the right edge and 5.6 below the bottom.
    const qreal side = SymbolIcon::side(0.32 * s) + 2 * 0.06 * s;
    return QRectF(-side + 0.18 * s, -side + 0.14 * s, side, side);
}

} // namespace

AppIconView::AppIconView(std::optional<QString> bundleID, bool cli, qreal size, QWidget* parent)
    : QWidget(parent), bundleID_(std::move(bundleID)), cli_(cli), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    icon_ = icon(bundleID_);
}

std::optional<QImage> AppIconView::icon(const std::optional<QString>& bundleID) {
    if (!bundleID) return std::nullopt;
    return AppIcons::image(*bundleID);
}

ProcessIconModel AppIconView::model() const {
    return ProcessIconModel::appIcon(bundleID_, cli_, icon_.has_value());
}

QSizeF AppIconView::badgeOverhang(qreal size) {
    const QRectF f = badgeFrame(size);
    // Clamped at zero, so the overhang can only add space, never take it away.
    return {std::max<qreal>(0, f.right()), std::max<qreal>(0, f.bottom())};
}

QSize AppIconView::sizeHint() const {
    const QSizeF over = badgeOverhang(size_);
    // For example, size 40 gives an overhang of 7.2 by 5.6, and ceil turns the hint into 48 by 46.
    return {int(std::ceil(size_ + over.width())), int(std::ceil(size_ + over.height()))};
}

QColor AppIconView::placeholder(const Theme& theme) {
    return theme.primary(0.08);
}

void AppIconView::paint(QPainter& painter, const QRectF& square, const ProcessIconModel& model,
                        const QImage& icon, const Theme& theme) {
    // The shorter side drives every proportion, so a non-square rectangle still gets the corner
    // radius, symbol and badge sized consistently.
    const qreal s = std::min(square.width(), square.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is drawn only when the model does not ask for a placeholder and the image is not
    // null; failing either, the tile is drawn.
    if (!model.placeholder && !icon.isNull()) {
        painter.drawImage(square, icon);
    } else {
        painter.fillPath(RoundedShape::continuous(square, 0.24 * s), placeholder(theme));
        SymbolIcon::paint(painter, SymbolIcon::box(square.center(), 0.45 * s),
                          QStringLiteral("terminal"), theme.color(PaletteColor::moonText));
    }
    if (model.badge) {
        const QRectF frame = badgeFrame(s).translated(square.bottomRight());
        const Theme badge = theme.onBadgeChip(painter, RoundedShape::continuous(frame, 0.1 * s));
        SymbolIcon::paint(painter, SymbolIcon::box(frame.center(), 0.32 * s),
                          QStringLiteral("terminal.fill"), badge.color(PaletteColor::textWarm));
    }
    painter.restore();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The square sits at the origin with side size_, so the badge's overhang falls into the room
    // sizeHint() reserves to the right and below.
    paint(p, QRectF(0, 0, size_, size_), model(), icon_.value_or(QImage()), Theme::of(this));
}
