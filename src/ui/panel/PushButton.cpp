/*
 * Draws a push button as a rounded plate in one of two sizes, with an optional symbol before its
 * label. As the default it is filled with the default face; otherwise it sits on a plain bezel.
 * One metrics table feeds both sizeHint and paintEvent, so the measured width matches the drawn
 * content. A symbol change triggers a relayout; the other setters only repaint.
 */
#include "ui/panel/PushButton.h"

#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {

struct Metrics {
    int height;
    qreal text;
    int padding;
    qreal radius;
};

// Height, font points, side padding and corner radius; for example, large gives 28 high, 13-point
// text, 14 padding on each side and radius 7.
Metrics metrics(PushButton::Size size) {
    if (size == PushButton::Size::large) return {28, 13, 14, 7};
    return {22, 12, 9, 6};
}

constexpr int kSymbolGap = 6;

} // namespace

PushButton::PushButton(const QString& title, Size size, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
    setText(title);
    setAccessibleName(title);
    setFont(PanelFont::make(metrics(size).text, FontWeight::medium));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PushButton::setDefault(bool isDefault) {
    if (default_ == isDefault) return;
    default_ = isDefault;
    update();
}

void PushButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void PushButton::setLeading(bool leading) {
    leading_ = leading;
    update();
}

FilledButton::Face PushButton::filled(Scheme scheme) {
    // White on the dark scheme's lighter moonlight is too faint to read comfortably.
    const QColor fill = Theme(scheme).color(PaletteColor::moonlight);
    return {fill, labelOn(fill)};
}

std::optional<FilledButton::Face> PushButton::filledFace(Scheme scheme) const {
    if (!default_) return std::nullopt;
    return filled(scheme);
}

QSize PushButton::sizeHint() const {
    const Metrics m = metrics(size_);
    int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 * m.padding;
    if (!symbol_.isEmpty()) width += int(std::ceil(SymbolIcon::side(m.text))) + kSymbolGap;
    // A large button is at least 72 wide: a 40-wide label with padding 14 on each side gives 68,
    // which is raised to 72.
    return {std::max(width, size_ == Size::large ? 72 : 0), m.height};
}

QSize PushButton::minimumSizeHint() const {
    return sizeHint();
}

void PushButton::paintEvent(QPaintEvent*) {
    const Metrics m = metrics(size_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
    const QPainterPath shape = RoundedShape::continuous(plate, m.radius);
    QColor ink = isEnabled() ? theme.text() : theme.primary(0.3);
    if (const auto face = filledFace(theme.scheme())) {
        p.fillPath(shape, isDown() ? pressedFill(*face) : face->fill);
        ink = face->label;
    } else {
        PanelButton::paintBezel(p, theme, plate, m.radius, isDown(), hasFocus());
    }
    // The focus ring is drawn only on the default button, one pixel outside the plate, with the
    // radius grown by one so the curves stay parallel.
    if (default_ && hasFocus()) {
        p.setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundedShape::continuous(plate.adjusted(-1, -1, 1, 1), m.radius + 1));
    }

    const QFontMetrics fm(font());
    const qreal symbolSide = symbol_.isEmpty() ? 0 : SymbolIcon::side(m.text);
    const qreal content =
        fm.horizontalAdvance(text()) + (symbolSide > 0 ? symbolSide + kSymbolGap : 0);
    // When leading, the content starts at the padding; otherwise the symbol and label are centred
    // as one block, e.g. 60-wide content on a 100-wide plate starts 30 left of centre.
    qreal x = leading_ ? plate.left() + m.padding : plate.center().x() - content / 2;
    if (symbolSide > 0) {
        SymbolIcon::paint(p, QRectF(x, plate.center().y() - symbolSide / 2, symbolSide, symbolSide),
                          symbol_, ink);
        x += symbolSide + kSymbolGap;
    }
    p.setFont(font());
    p.setPen(ink);
    // The text box runs from x to the plate's right edge, so the left-aligned label begins just
    // after the symbol and its gap.
    p.drawText(QRectF(x, plate.top(), plate.right() - x, plate.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
