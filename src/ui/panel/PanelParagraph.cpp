#include "ui/panel/PanelParagraph.h"

#include "ui/panel/LongWords.h"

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

QStringList PanelParagraph::wrapped(const QString& text, int width, int upTo,
                                    QList<bool>* runOn) const {
    QStringList out;
    const QFontMetricsF metrics(font());
    const int line = std::max(1, width);
    // A word wider than a few lines is cut to them first (in the paragraph's elide mode), so
    // that no more of it is laid out than could show; a word wider than one line then starts
    // where it stands and runs on across the lines, broken wherever a line ends, rather than
    // being moved whole onto a line of its own.
    const int wordLines = std::max(maxLines_, kWordLines);
    const QString fitted = LongWords::breakable(
        LongWords::fitted(text, metrics, qreal(line) * wordLines, elide_), metrics, line);
    QTextLayout layout(fitted, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype restSize = 0; // characters in the lines from the `upTo`th on
    for (;;) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(line);
        QString shown = fitted.mid(textLine.textStart(), textLine.textLength());
        // A line that ends inside a word (not at a space or a line's end) runs on into the next.
        if (runOn) runOn->append(!shown.isEmpty() && !shown.back().isSpace());
        out << shown.remove(LongWords::softBreak).trimmed();
        if (upTo <= 0 || out.size() < upTo) continue;
        // No glyph is narrower than a pixel: once the rest holds more characters than the line
        // has pixels, more of it would be cut away unseen.
        restSize += out.last().size() + 1;
        if (out.size() > upTo && restSize > width + 1) break;
    }
    layout.endLayout();
    return out;
}

QStringList PanelParagraph::lines(int width) const {
    if (text_.isEmpty()) return {};
    // Cut at its end, the last line allowed shows only the start of the rest, so the rest is
    // laid out no further than that start.
    const int upTo = maxLines_ > 0 && elide_ != Qt::ElideMiddle ? maxLines_ : 0;
    QList<bool> runOn;
    const QStringList all = wrapped(text_, width, upTo, &runOn);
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
    // The last line allowed holds the rest, cut at its end: the lines after it joined as they
    // read, a word that runs on from one line to the next kept whole.
    QStringList out = all.mid(0, maxLines_ - 1);
    QString rest;
    for (qsizetype i = maxLines_ - 1; i < all.size(); ++i) {
        rest += all[i];
        if (i + 1 < all.size() && !runOn.value(i)) rest += u' ';
    }
    out << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, std::max(1, width));
    return out;
}

QSize PanelParagraph::sizeHint() const {
    const QMargins m = contentsMargins();
    const QFontMetricsF fm(font());
    // A text of more characters than the natural width has pixels is wider than it: no need
    // to measure all of it.
    const int natural =
        text_.size() > kNaturalWidth
            ? kNaturalWidth
            : std::min(kNaturalWidth, int(std::ceil(fm.horizontalAdvance(text_))) + 1);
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
