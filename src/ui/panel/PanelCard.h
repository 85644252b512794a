#pragma once
// The plate that nearly every block of the panel sits on: a faint rounded plate behind the
// content and a hairline border over it, both in the scheme's primary colour at low opacity so
// that they read on the light and the dark panel alike. The card adds no padding: the content
// brings its own, and the plate follows the content's size exactly.

#include <QWidget>

class QPainter;
class Theme;

class PanelCard : public QWidget {
    Q_OBJECT
public:
    // Takes `content` into the card (the card becomes its parent).
    PanelCard(QWidget* content, qreal radius, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    qreal radius() const { return radius_; }

    // The plate as one opaque colour over the window's background.
    static QColor plateOverWindow(const Theme& theme);
    // The two layers, for widgets that paint a card themselves.
    static void paintPlate(QPainter& painter, const QRectF& rect, qreal radius, const Theme& theme);
    // Stroked inside the plate's edge: a 1-point line whose outer edge is the plate's edge.
    static void paintBorder(QPainter& painter, const QRectF& rect, qreal radius,
                            const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QWidget* content_;
    QWidget* border_ = nullptr;
    qreal radius_;
};
