#include "ui/panel/PanelParagraph.h"

#include <cmath>
#include <QPainter>
#include <QTextLayout>

namespace {
// Wide enough for the usual line when nothing says otherwise.
constexpr int kNaturalWidth = 280;
} // namespace

PanelParagraph::PanelParagraph(const QString& text, qreal size, FontWeight weight, QWidget* parent)
    : PanelText(text, size, weight, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PanelParagraph::setMaximumLines(int lines) {
    maxLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

void PanelParagraph::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    update();
}

QStringList PanelParagraph::wrapped(const QString& text, int width) const {
    QStringList out;
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1, width));
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QStringList PanelParagraph::lines(int width) const {
    if (text_.isEmpty()) return {};
    const QStringList all = wrapped(text_, width);
    if (maxLines_ <= 0 || all.size() <= maxLines_) return all;
    if (elide_ == Qt::ElideMiddle) {
        // Keep as much of both ends as still wraps into the lines allowed.
        const QString ellipsis = QStringLiteral("\u2026");
        qsizetype low = 0, high = text_.size();
        QStringList best = wrapped(ellipsis, width);
        while (low < high) {
            const qsizetype keep = (low + high + 1) / 2;
            const QString cut = text_.left(keep - keep / 2) + ellipsis + text_.right(keep / 2);
            const QStringList candidate = wrapped(cut, width);
            if (candidate.size() <= maxLines_) {
                low = keep;
                best = candidate;
            } else {
                high = keep - 1;
            }
        }
        return best;
    }
    // The last line allowed holds the rest, cut at its end.
    QStringList out = all.mid(0, maxLines_ - 1);
    const QString rest = all.mid(maxLines_ - 1).join(u' ');
    out << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, std::max(1, width));
    return out;
}

QSize PanelParagraph::sizeHint() const {
    const QMargins m = contentsMargins();
    const QFontMetricsF fm(font());
    const int natural = std::min(kNaturalWidth, int(std::ceil(fm.horizontalAdvance(text_))) + 1);
    return {natural + m.left() + m.right(), heightForWidth(natural + m.left() + m.right())};
}

QSize PanelParagraph::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + 1, int(std::ceil(QFontMetricsF(font()).height()))};
}

int PanelParagraph::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    const qsizetype n = std::max<qsizetype>(1, lines(width - m.left() - m.right()).size());
    return int(std::ceil(n * lineHeight)) + m.top() + m.bottom();
}

void PanelParagraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(ink());
    const QRect r = contentsRect();
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    qreal y = r.top();
    for (const QString& line : lines(r.width())) {
        p.drawText(QRectF(r.left(), y, r.width(), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}
