#pragma once
// The product's mark, a square picture stretched to `size` points; an empty frame of that
// size when the picture did not decode. Hidden from assistive tools.

#include <optional>
#include <QImage>
#include <QWidget>

class BrandMark : public QWidget {
    Q_OBJECT
public:
    // The shared mark of the program.
    explicit BrandMark(qreal size, QWidget* parent = nullptr);
    // A given picture (none for an empty frame).
    BrandMark(qreal size, std::optional<QImage> image, QWidget* parent = nullptr);

    bool hasImage() const { return image_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};
