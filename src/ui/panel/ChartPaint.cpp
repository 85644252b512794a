#include "ui/panel/ChartPaint.h"

#include "ui/panel/Theme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QLineF>

namespace ChartPaint {
namespace {

constexpr qreal kAlpha = 0.5;
constexpr qreal kTiny = 1e-12;

qreal distancePow(const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    return std::pow(d.x() * d.x() + d.y() * d.y(), kAlpha / 2);
}

// The Bézier control points of segment i → i + 1: its neighbours i - 1 and i + 2 shape it (the
// end points stand in for the missing neighbour at either end). None for a segment of no
// length.
std::optional<std::pair<QPointF, QPointF>> controls(const std::vector<QPointF>& p, size_t i) {
    const QPointF& p0 = p[i == 0 ? 0 : i - 1];
    const QPointF& p1 = p[i];
    const QPointF& p2 = p[i + 1];
    const QPointF& p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
    const qreal d1 = distancePow(p0, p1), d2 = distancePow(p1, p2), d3 = distancePow(p2, p3);
    if (d2 <= kTiny) return std::nullopt;
    QPointF c1 = p1, c2 = p2;
    if (d1 > kTiny) {
        const qreal a = 2 * d1 * d1 + 3 * d1 * d2 + d2 * d2;
        const qreal n = 3 * d1 * (d1 + d2);
        c1 = (p1 * a - p0 * (d2 * d2) + p2 * (d1 * d1)) / n;
    }
    if (d3 > kTiny) {
        const qreal b = 2 * d3 * d3 + 3 * d3 * d2 + d2 * d2;
        const qreal m = 3 * d3 * (d3 + d2);
        c2 = (p2 * b + p1 * (d3 * d3) - p3 * (d2 * d2)) / m;
    }
    return std::pair{c1, c2};
}

} // namespace

QPolygonF smoothPolygon(const std::vector<QPointF>& p, qreal tolerance) {
    QPolygonF out;
    if (p.empty()) return out;
    out.reserve(qsizetype(p.size()) * 4);
    out << p.front();
    if (p.size() == 2) out << p[1];
    if (p.size() <= 2) return out;
    const qreal tol = std::max(tolerance, 0.01);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const QPointF& a = p[i];
        const QPointF& b = p[i + 1];
        const auto c = controls(p, i);
        if (!c) continue;
        // As many equal steps as keep the chords within `tolerance` of the curve: the curve's
        // distance from the chord a-b is a cubic whose second differences bound how far it
        // strays from its own chords. (Only the distance across the chord counts: a straight
        // run needs no steps, however unevenly the curve moves along it.)
        const QLineF chord(a, b);
        const QPointF across = QPointF(-chord.dy(), chord.dx()) / chord.length();
        const auto off = [&](const QPointF& v) { return QPointF::dotProduct(v - a, across); };
        const qreal o1 = off(c->first), o2 = off(c->second);
        const qreal bend = std::max(std::abs(-2 * o1 + o2), std::abs(o1 - 2 * o2));
        const int pieces = std::clamp(int(std::ceil(std::sqrt(0.75 * bend / tol))), 1, 64);
        for (int k = 1; k < pieces; ++k) {
            const qreal t = qreal(k) / pieces, u = 1 - t;
            out << a * (u * u * u) + c->first * (3 * u * u * t) + c->second * (3 * u * t * t) +
                       b * (t * t * t);
        }
        out << b;
    }
    return out;
}

QPolygonF ribbon(const QPolygonF& curve, qreal width) {
    // The points without repeats: a piece of no length has no direction.
    QPolygonF p;
    p.reserve(curve.size());
    for (const QPointF& pt : curve)
        if (p.isEmpty() || QLineF(p.back(), pt).length() > kTiny) p << pt;
    if (p.size() < 2 || !(width > 0)) return {};

    const qreal half = width / 2;
    const auto unit = [](const QPointF& v) {
        const qreal l = std::hypot(v.x(), v.y());
        return v / l;
    };
    const auto normal = [](const QPointF& d) { return QPointF(-d.y(), d.x()); };
    // The offset of each vertex towards the left of the direction of travel: along the
    // segment's normal at the ends, along the mitre in between (at most four half widths,
    // where a very sharp turn would send the mitre far away).
    std::vector<QPointF> offsets(size_t(p.size()));
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF nIn =
            normal(unit(p[std::max<qsizetype>(i, 1)] - p[std::max<qsizetype>(i, 1) - 1]));
        const QPointF nOut =
            normal(unit(p[std::min(i + 1, p.size() - 1)] - p[std::min(i + 1, p.size() - 1) - 1]));
        const QPointF sum = nIn + nOut;
        const qreal sumLength = std::hypot(sum.x(), sum.y());
        if (sumLength < kTiny) {
            offsets[size_t(i)] = nOut * half;
            continue;
        }
        const QPointF miter = sum / sumLength;
        const qreal cosine = miter.x() * nOut.x() + miter.y() * nOut.y();
        offsets[size_t(i)] = miter * (half / std::max(cosine, 0.25));
    }

    // Round caps: half circles around the two ends.
    constexpr int kCapSteps = 8;
    const auto cap = [&](QPolygonF& out, const QPointF& centre, const QPointF& from) {
        // From `from` (an offset) half way round, turning clockwise in screen terms.
        const qreal start = std::atan2(from.y(), from.x());
        for (int k = 1; k < kCapSteps; ++k) {
            const qreal a = start - M_PI * k / kCapSteps;
            out << centre + QPointF(std::cos(a), std::sin(a)) * half;
        }
    };

    QPolygonF out;
    out.reserve(p.size() * 2 + 2 * kCapSteps);
    for (qsizetype i = 0; i < p.size(); ++i)
        out << p[i] + offsets[size_t(i)];
    const QPointF endNormal = normal(unit(p.back() - p[p.size() - 2])) * half;
    cap(out, p.back(), endNormal);
    for (qsizetype i = p.size() - 1; i >= 0; --i)
        out << p[i] - offsets[size_t(i)];
    const QPointF startNormal = normal(unit(p[1] - p[0])) * half;
    cap(out, p.front(), -startNormal);
    return out;
}

QPolygonF areaPolygon(const QPolygonF& curve, qreal floorY) {
    if (curve.size() < 2) return {};
    QPolygonF area = curve;
    area << QPointF(curve.back().x(), floorY) << QPointF(curve.front().x(), floorY);
    return area;
}

QLinearGradient lineGradient(const std::vector<GradientStop>& stops, const Theme& theme, qreal top,
                             qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    const qreal hair = 1e-6;
    qreal previous = -1;
    QGradientStops out;
    for (const GradientStop& s : stops) {
        qreal at = std::clamp(s.location, 0.0, 1.0);
        if (at <= previous) at = std::min(1.0, previous + hair);
        // A stop pushed past the end would replace the last colour; the last one wins anyway.
        if (!out.isEmpty() && at <= out.back().first)
            out.back().second = theme.color(s.color);
        else
            out.push_back({at, theme.color(s.color)});
        previous = at;
    }
    if (out.isEmpty()) out.push_back({0, theme.primary()});
    g.setStops(out);
    return g;
}

QLinearGradient fade(const QColor& color, qreal topOpacity, qreal bottomOpacity, qreal top,
                     qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    QColor a = color, b = color;
    a.setAlphaF(float(color.alphaF() * topOpacity));
    b.setAlphaF(float(color.alphaF() * bottomOpacity));
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

} // namespace ChartPaint
