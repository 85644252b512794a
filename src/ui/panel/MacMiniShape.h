#pragma once
// The small desktop computer drawn by hand (no symbol draws it): a lid seen from the front
// above a base band with a power light. The drawing takes a frame 1.35 times as wide as it is
// high, origin at its top left.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

class MacMiniShape {
public:
    struct Geometry {
        qreal width = 0;     // 1.35 × size
        qreal lineWidth = 0; // 0.08 × size, at least 1
        QPainterPath topFace;
        QPainterPath baseBand;
        QRectF light; // the power light's frame
    };

    static Geometry geometry(qreal size);
    static void paint(QPainter& painter, const QPointF& topLeft, qreal size, const QColor& color);
    static QString accessibilityLabel() { return QStringLiteral("Mac mini"); }
};
