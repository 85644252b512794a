/*
 * Draws text segments on a rounded track, with the selected segment on a lighter pill. Clicks and
 * the Left and Right keys only emit `picked`; the selection moves only when the owner calls
 * setSelected. Segment geometry is recomputed by segmentRect from natural widths plus an equal
 * share of spare room, and painting and hit-testing both use it. filledFace reports the selected
 * pill and its label colour for use elsewhere.
 */
#include "ui/panel/SegmentedControl.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kHeight = 22;
constexpr qreal kInset = 2;
constexpr qreal kRadius = 6;
constexpr qreal kTextSize = 12;
constexpr int kTextPadding = 10;

QColor track(const Theme& theme) {
    return theme.primary(theme.isDark() ? 0.1 : 0.06);
}

QColor pill(const Theme& theme) {
    return theme.isDark() ? QColor(255, 255, 255, 56) : QColor(Qt::white);
}
} // namespace

SegmentedControl::SegmentedControl(const QString& label, const QStringList& segments,
                                   QWidget* parent)
    : QWidget(parent), segments_(segments) {
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedControl::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    update();
}

std::vector<qreal> SegmentedControl::naturalWidths() const {
    // Measured in the selected weight, so that selecting a segment never needs more room.
    const QFontMetricsF fm(PanelFont::make(kTextSize, FontWeight::medium));
    std::vector<qreal> widths;
    for (const QString& s : segments_)
        widths.push_back(fm.horizontalAdvance(s) + 2 * kTextPadding);
    return widths;
}

QSize SegmentedControl::sizeHint() const {
    qreal total = 2 * kInset;
    for (qreal w : naturalWidths())
        total += w;
    // Two 50-wide segments plus an inset of 2 on each side give a hint 104 wide and 22 high.
    return {int(std::ceil(total)), kHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    return sizeHint();
}

std::optional<FilledButton::Face> SegmentedControl::filledFace(Scheme scheme) const {
    // With no selection (the starting -1) or an index past the end there is no face, and no
    // segment is drawn with the filled label colour.
    if (selected_ < 0 || selected_ >= int(segments_.size())) return std::nullopt;
    const Theme theme(scheme);
    // The usual text colour is see-through and greyed on the dark scheme's lit pill to below
    // 4.5:1, so the selected label is full white there; on the light scheme's white pill the
    // usual text reads well.
    const QColor plate = pill(theme);
    const QColor label = theme.isDark() ? theme.primary() : theme.text();
    // The plate colour combines the pill with the track beneath it into one colour, as the header
    // describes.
    return Face{over(plate, track(theme)), label};
}

QRectF SegmentedControl::segmentRect(int index) const {
    // Each segment as wide as its label needs, the room left over shared out equally.
    const std::vector<qreal> widths = naturalWidths();
    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    qreal natural = 0;
    for (qreal w : widths)
        natural += w;
    const qreal extra =
        widths.empty() ? 0 : std::max<qreal>(0, inner.width() - natural) / widths.size();
    qreal left = inner.left();
    for (int i = 0; i < index && i < int(widths.size()); ++i)
        left += widths[i] + extra;
    // An index past the end gives a rect of zero width, placed after the last segment.
    const qreal w = index < int(widths.size()) ? widths[index] + extra : 0;
    return QRectF(left, inner.top(), w, inner.height());
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    p.fillPath(RoundedShape::continuous(rect(), kRadius), track(theme));
    const std::optional<Face> face = filledFace(theme.scheme());

    for (int i = 0; i < int(segments_.size()); ++i) {
        const QRectF r = segmentRect(i);
        const bool on = i == selected_;
        if (on) {
            // The pill's radius is reduced by the inset so its corners stay parallel to the
            // track's.
            const QPainterPath shape = RoundedShape::continuous(r, kRadius - kInset);
            if (!theme.isDark()) p.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, 28));
            p.fillPath(shape, pill(theme));
        } else if (i > 0 && i != selected_ + 1) {
            // A faint divider between two unselected segments.
            p.setPen(QPen(theme.primary(0.12), 1));
            p.drawLine(QPointF(r.left(), r.top() + 4), QPointF(r.left(), r.bottom() - 4));
        }
        p.setFont(PanelFont::make(kTextSize, on ? FontWeight::medium : FontWeight::regular));
        // Only the selected label takes the face's label colour; all the others use the theme's
        // usual text colour.
        p.setPen(on && face ? face->label : theme.text());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, segments_[i]);
    }
    if (hasFocus()) {
        p.setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring is inset by one pixel so its 2-pixel pen stays inside the widget.
        p.drawPath(RoundedShape::continuous(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius));
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    for (int i = 0; i < int(segments_.size()); ++i) {
        // A press on the inset margin or beyond the segments matches no rect and emits nothing.
        if (segmentRect(i).contains(event->position())) {
            emit picked(i);
            return;
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int n = int(segments_.size());
    if (n == 0) return QWidget::keyPressEvent(event);
    // The arrows step from the current selection and stop at either end. With no selection (-1),
    // Right asks for segment 0 and Left falls through to the base handler.
    if (event->key() == Qt::Key_Left && selected_ > 0) {
        emit picked(selected_ - 1);
    } else if (event->key() == Qt::Key_Right && selected_ < n - 1) {
        emit picked(selected_ + 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}
