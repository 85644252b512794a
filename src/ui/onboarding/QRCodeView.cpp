/*
 * Turns a text into a QR code image with libqrencode and paints it on a white rounded card.
 * `setText` re-encodes at once and stores the image, and the paint stretches it into the padded
 * inner square. When encoding fails, a "qrcode" symbol is drawn in the same square, and a faint
 * border finishes the card in both cases.
 */
#include "ui/onboarding/QRCodeView.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <QPainter>
#include <qrencode.h>

namespace {
constexpr qreal kPadding = 10;
constexpr qreal kRadius = 12;
} // namespace

QRCodeView::QRCodeView(const QString& text, qreal side, QWidget* parent)
    : QWidget(parent), side_(side) {
    // The widget is the code's side plus padding on both sides, rounded; a 140-point side gives
    // 160 × 160.
    const int outer = int(std::lround(side_ + 2 * kPadding));
    setFixedSize(outer, outer);
    setAccessibleName(QStringLiteral("QR code for the iPhone app"));
    setText(text);
}

void QRCodeView::setText(const QString& text) {
    text_ = text;
    code_ = image(text_);
    update();
}

std::optional<QImage> QRCodeView::image(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Empty text yields no code and so the placeholder.
    if (bytes.isEmpty()) return std::nullopt;
    // Version 0 lets the library choose the smallest version that fits the bytes, in 8-bit mode at
    // level M.
    QRcode* code = QRcode_encodeData(int(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code) return std::nullopt;
    const int modules = code->width;
    // One square of pixels per module; a 25-module code gives a 200 × 200 image.
    QImage out(modules * pixelsPerModule, modules * pixelsPerModule, QImage::Format_Grayscale8);
    // An image that cannot be allocated still frees the code before returning.
    if (out.isNull()) {
        QRcode_free(code);
        return std::nullopt;
    }
    out.fill(Qt::white);
    QPainter p(&out);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            // The lowest bit of each module's byte says whether it is dark.
            if (code->data[y * modules + x] & 1)
                p.fillRect(x * pixelsPerModule, y * pixelsPerModule, pixelsPerModule,
                           pixelsPerModule, Qt::black);
    // Painting ends before the image is returned, so it is complete when copied out.
    p.end();
    QRcode_free(code);
    return out;
}

QSize QRCodeView::sizeHint() const {
    return size();
}

void QRCodeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QRectF card = QRectF(rect());
    // The card itself is always white, so the code keeps its contrast in the dark scheme.
    p.fillPath(RoundedShape::continuous(card, kRadius), Qt::white);
    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (code_) {
        // Sharp module edges at any scale: no smoothing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawImage(inner, *code_);
    } else {
        // The placeholder is black at about 85 percent opacity.
        SymbolIcon::paint(p, inner, QStringLiteral("qrcode"), QColor(0, 0, 0, 217));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.primary(0.10), 1));
    p.setBrush(Qt::NoBrush);
    // The stroke is inset half a point with a radius half a point smaller, so its full width lies
    // inside the card.
    p.drawPath(RoundedShape::continuous(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}
