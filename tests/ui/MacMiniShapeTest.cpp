#include "ui/panel/MacMiniShape.h"

#include <gtest/gtest.h>

TEST(MacMiniShape, GeometryFollowsTheSize) {
    const MacMiniShape::Geometry g14 = MacMiniShape::geometry(14);
    EXPECT_NEAR(g14.width, 18.9, 1e-9);
    EXPECT_NEAR(g14.lineWidth, 1.12, 1e-9);
    EXPECT_DOUBLE_EQ(MacMiniShape::geometry(10).lineWidth, 1.0); // the lower bound

    // Everything lies inside the W × s frame once the outline's half width is added.
    for (qreal s : {10.0, 14.0, 40.0}) {
        const MacMiniShape::Geometry g = MacMiniShape::geometry(s);
        const QRectF frame(0, 0, g.width, s);
        const qreal m = g.lineWidth / 2;
        for (const QPainterPath& path : {g.topFace, g.baseBand}) {
            const QRectF outer = path.boundingRect().adjusted(-m, -m, m, m);
            EXPECT_TRUE(frame.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(outer))
                << s << ": " << outer.left() << "," << outer.top() << " " << outer.right() << ","
                << outer.bottom();
        }
        EXPECT_TRUE(g.baseBand.boundingRect().contains(g.light)) << s;
        // The base band is centred on the light's height: 0.52 s + 0.38 s / 2 = 0.71 s.
        EXPECT_NEAR(g.light.center().y(), 0.71 * s, 1e-9);
        // The top face spans the band's width at its bottom (less its rounded corners) and
        // runs from 0.14 s down to the band.
        const QRectF top = g.topFace.boundingRect();
        EXPECT_GE(top.left(), m - 1e-9);
        EXPECT_LE(top.left(), m + 0.05 * g.width);
        EXPECT_NEAR(top.left() + top.right(), g.width, 1e-3); // symmetric
        EXPECT_NEAR(top.top(), 0.14 * s, 1e-6);
        EXPECT_NEAR(top.bottom(), 0.52 * s, 1e-6);
    }
}
