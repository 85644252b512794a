#include "ui/panel/PanelLabel.h"

#include "ui/panel/LongWords.h"

#include <cmath>
#include <QPainter>

PanelLabel::PanelLabel(const QString& text, qreal size, FontWeight weight, QWidget* parent)
    : PanelText(text, size, weight, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PanelLabel::setFontStyle(qreal size, FontWeight weight, FontDesign design) {
    setFont(PanelFont::make(size, weight, design));
    updateGeometry();
    update();
}

void PanelLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    // A label whose mode was set is meant to be cut when short of room (the text checks of
    // the views read this); until then it cuts at its end only as a last resort.
    setProperty("elidesByDesign", mode != Qt::ElideNone);
    updateGeometry();
    update();
}

void PanelLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PanelLabel::setWordWrap(bool wrap) {
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    // A wrapped paragraph takes the height its lines need at the width it gets; a fixed
    // height would cut it to one line.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int PanelLabel::textFlags() const {
    return int(alignment_) | (wrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize PanelLabel::sizeHint() const {
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    const qreal width = fm.horizontalAdvance(text_);
    const int w = int(std::ceil(width)) + m.left() + m.right();
    const int h = int(std::ceil(fm.height())) + m.top() + m.bottom();
    return {w, h};
}

QSize PanelLabel::minimumSizeHint() const {
    // A cut or wrapped text may shrink to almost nothing; one that overflows may not.
    if (elide_ == Qt::ElideNone && !wrap_) return sizeHint();
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), sizeHint().height()};
}

QString PanelLabel::wrappedText(int width) const {
    // Wrapping breaks only between words: a longer word would run past the edge, laid out whole.
    return LongWords::fitted(text_, QFontMetricsF(font()), width, elide_);
}

int PanelLabel::heightForWidth(int width) const {
    if (!wrap_) return sizeHint().height();
    const QMargins m = contentsMargins();
    const QFontMetricsF fm(font());
    const int inner = std::max(1, width - m.left() - m.right());
    const QRectF r = fm.boundingRect(QRectF(0, 0, inner, 1e6), textFlags(), wrappedText(inner));
    return int(std::ceil(std::max(r.height(), fm.height()))) + m.top() + m.bottom();
}

void PanelLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(ink());
    const QRect r = contentsRect();
    QString shown = text_;
    if (wrap_)
        shown = wrappedText(r.width());
    else if (elide_ != Qt::ElideNone)
        shown = QFontMetrics(font()).elidedText(text_, elide_, r.width());
    p.drawText(r, textFlags(), shown);
}
