/*
 * Draws the app table's column titles and turns a left press and release on the same title into
 * `columnClicked`. Each title's area comes from AppsTableLayout over the whole widget rect, the
 * same calculation the rows use, so titles sit over their figures. The sorted column's title takes
 * the text colour and an arrow; the other titles use the moonlight text colour. `setSortOrder`
 * only stores the order and repaints, and the header never changes the order by itself.
 */
#include "ui/window/pages/AppsTableHeader.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/Theme.h"
#include "ui/window/pages/AppsTableLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Together with a 4-point gap, this is the room kept at the trailing side of a sorted number
// column.
constexpr qreal kArrow = 7; // the sort arrow's width
} // namespace

AppsTableHeader::AppsTableHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void AppsTableHeader::setSortOrder(const WindowAppsModel::SortOrder& order) {
    order_ = order;
    update();
}

QRect AppsTableHeader::columnRect(WindowAppsModel::Column column) const {
    return AppsTableLayout::column(column, rect());
}

QSize AppsTableHeader::sizeHint() const {
    return {AppsTableLayout::minimumWidth(), height};
}

std::optional<WindowAppsModel::Column> AppsTableHeader::columnAt(const QPoint& at) const {
    // Each column's area is tried in turn; a point in an inset or a gap between columns finds
    // none.
    for (const auto& c : WindowAppsModel::columns())
        if (columnRect(c.column).contains(at)) return c.column;
    return std::nullopt;
}

void AppsTableHeader::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a title is remembered; any other press clears `pressed_`, so a later
    // release is never matched with an older press.
    pressed_ =
        event->button() == Qt::LeftButton ? columnAt(event->position().toPoint()) : std::nullopt;
    if (pressed_)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void AppsTableHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Copied and cleared first, so every release ends the press, even one that does not count as a
    // click.
    const auto pressed = pressed_;
    pressed_.reset();
    if (event->button() != Qt::LeftButton || !pressed) return QWidget::mouseReleaseEvent(event);
    // A click is a press and a release on the same title.
    if (columnAt(event->position().toPoint()) == pressed) emit columnClicked(*pressed);
}

void AppsTableHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QFont font = PanelFont::make(11, FontWeight::medium);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& c : WindowAppsModel::columns()) {
        QRectF area = columnRect(c.column);
        const bool sorted = c.column == order_.column;
        const bool leading = c.column == WindowAppsModel::Column::name;
        p.setPen(sorted ? theme.text() : theme.color(PaletteColor::moonText));
        // Number columns put their title at the trailing edge, like their figures.
        const qreal textWidth = metrics.horizontalAdvance(c.title);
        // Example: a sorted number column whose area ends at 300, with a title 40 wide, puts the
        // text at 249 to 289 and the arrow at 293 to 300, flush with the trailing edge.
        const qreal arrowRoom = sorted ? kArrow + 4 : 0;
        QRectF text = area;
        // The name column keeps its title at the leading edge; only number columns move the text's
        // left side.
        if (!leading) text.setLeft(area.right() - textWidth - arrowRoom);
        text.setWidth(textWidth);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, c.title);
        if (!sorted) continue;
        const qreal x = text.right() + 4;
        const qreal mid = area.center().y();
        QPainterPath arrow;
        // An open chevron 4 points tall, centred on the header's middle: apex up when ascending,
        // apex down when descending.
        if (order_.ascending) {
            arrow.moveTo(x, mid + 2);
            arrow.lineTo(x + kArrow / 2, mid - 2);
            arrow.lineTo(x + kArrow, mid + 2);
        } else {
            arrow.moveTo(x, mid - 2);
            arrow.lineTo(x + kArrow / 2, mid + 2);
            arrow.lineTo(x + kArrow, mid - 2);
        }
        p.setPen(QPen(theme.color(PaletteColor::moonText), 1.4, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }
    // Offset half a point so the 1-point line covers exactly the last pixel row of the fixed
    // height.
    p.setPen(QPen(theme.primary(0.08), 1));
    p.drawLine(QPointF(0, height - 0.5), QPointF(width(), height - 0.5));
}
