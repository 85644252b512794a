#pragma once
// A QR code on a white card: the code of a text, stretched with sharp module edges to a square
// of `side` points, 10 points of white around it (the code's quiet zone). When no code can be
// made, the "qrcode" symbol stands in its place on the same card.

#include <optional>
#include <QImage>
#include <QWidget>

class QRCodeView : public QWidget {
    Q_OBJECT
public:
    QRCodeView(const QString& text, qreal side, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // The code shown; none while the placeholder stands in.
    const std::optional<QImage>& code() const { return code_; }

    // The QR code of `text`'s UTF-8 bytes at error-correction level M, 8 by 8 pixels per
    // module, black on white, without a quiet zone; none when the text cannot be encoded
    // (empty, or too long for any QR code).
    static std::optional<QImage> image(const QString& text);
    static constexpr int pixelsPerModule = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    qreal side_;
    std::optional<QImage> code_;
};
