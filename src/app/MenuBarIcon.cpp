/*
 * Draws the tray glyph in four states, picks the state from three model flags, and writes preview
 * strips for the --render-menubar switch. `stateFor` ranks the flags, `draw` paints in black and
 * alpha on an 18-unit canvas, and `image` wraps that drawing in a transparent image at a device
 * pixel ratio. `renderIfRequested` tints those images into light and dark strips at 1x and 2x and
 * reports each file written, while `selfTest` checks the ranking.
 */
#include "app/MenuBarIcon.h"

#include "platform/SelfTestOutput.h"

#include <array>
#include <cstdio>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace MenuBarIcon {
namespace {

// One segment of the tube along its axis, from x0 to x1 and h tall, centred on the axis in
// `draw`'s rotated space.
struct Section {
    qreal x0, x1, h;
};
// The segments abut: each starts where the previous one ends.
constexpr std::array<Section, 3> sections{{{0, 4.6, 3.4}, {4.6, 10.4, 4.3}, {10.4, 16.8, 5.4}}};

constexpr std::array<State, 4> allStates{State::quiet, State::working, State::needsYou,
                                         State::broken};

void print(const QString& line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// The order of the tests is the precedence: blocked over waiting, waiting over holding.
State stateFor(bool blocked, bool waitingOnPerson, bool holdingAwake) {
    if (blocked) return State::broken;
    if (waitingOnPerson) return State::needsYou;
    if (holdingAwake) return State::working;
    return State::quiet;
}

QString accessibilityText(State state) {
    switch (state) {
    case State::quiet:
        return QStringLiteral("Tolvenor");
    case State::working:
        return QStringLiteral("Tolvenor: keeping this computer awake");
    case State::needsYou:
        return QStringLiteral("Tolvenor: something is waiting on you");
    case State::broken:
        return QStringLiteral("Tolvenor: stopped keeping this computer awake");
    }
    // Reached only for a value outside the enum.
    return QString();
}

void draw(QPainter& p, State state, Weight weight) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Quiet and broken stroke the tube at `weight.dimAlpha`; working and needsYou at full opacity.
    const bool dim = state == State::quiet || state == State::broken;
    QPen pen(QColor::fromRgbF(0, 0, 0, float(dim ? weight.dimAlpha : 1.0)), weight.line);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // The inner save keeps the rotation to the tube, so the badges below are placed in plain
    // canvas coordinates.
    p.save();
    // Each step works in the space the previous one left: the tube runs from the lower left
    // to the upper right, centred on the canvas.
    p.translate(9, 9);
    p.rotate(-45);
    p.scale(0.95, 0.95);
    p.translate(-9.2, 0);
    // Each segment is centred on the axis: the middle one spans x 4.6 to 10.4 and y -2.15 to 2.15.
    for (const Section& s : sections)
        p.drawRoundedRect(QRectF(s.x0, -s.h / 2, s.x1 - s.x0, s.h), 0.55, 0.55);
    // The end cap begins at 15.2, overlapping the last segment, which runs to 16.8.
    p.drawEllipse(QRectF(15.2, -3.2, 3.2, 6.4));
    p.restore();

    // Neither badge takes the dim alpha: needsYou adds a solid dot at the upper left, broken a
    // cross at the lower right.
    if (state == State::needsYou) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0.6, 0.6, 5.4, 5.4));
    } else if (state == State::broken) {
        QPen cross(Qt::black, 1.7);
        cross.setCapStyle(Qt::RoundCap);
        p.setPen(cross);
        p.drawLine(QPointF(12.7, 12.7), QPointF(16.5, 16.5));
        p.drawLine(QPointF(16.5, 12.7), QPointF(12.7, 16.5));
    }
    p.restore();
}

QImage image(State state, qreal scale, Weight weight) {
    // 18 units times the scale, rounded, at least 1 px: scale 2 gives 36 px, 1.25 gives 23.
    const int px = qMax(1, qRound(18 * scale));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // With the pixel ratio set, `draw` keeps working in 18-unit coordinates at any scale.
    img.setDevicePixelRatio(scale);
    QPainter p(&img);
    draw(p, state, weight);
    p.end();
    return img;
}

std::optional<int> renderIfRequested(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--render-menubar"));
    if (at < 0) return std::nullopt;
    const QString folder =
        at + 1 < arguments.size() ? arguments[at + 1] : QStringLiteral("docs/states/mac/menubar");
    // A folder that cannot be made shows up as failed writes below.
    QDir().mkpath(folder);

    struct Appearance {
        const char* name;
        QColor background;
        QColor glyph;
    };
    const Appearance appearances[] = {
        {"light", QColor::fromRgbF(0.93f, 0.93f, 0.93f), QColor::fromRgbF(0, 0, 0, 0.85f)},
        {"dark", QColor::fromRgbF(0.16f, 0.16f, 0.16f), QColor::fromRgbF(1, 1, 1, 0.9f)},
    };

    bool allWritten = true;
    // Four files: two scales, each in two looks.
    for (int scale : {1, 2}) {
        for (const Appearance& look : appearances) {
            // Four 24-unit cells; glyph i sits 3 units in, at x = 24i + 3.
            QImage strip(96 * scale, 24 * scale, QImage::Format_ARGB32);
            strip.setDevicePixelRatio(scale);
            strip.fill(look.background);
            QPainter p(&strip);
            for (int i = 0; i < 4; ++i) {
                // Tint a copy of the template: keep its shape and alpha, take the look's colour.
                QImage tinted = image(allStates[size_t(i)], scale);
                QPainter t(&tinted);
                // SourceIn keeps the glyph's alpha and replaces its colour with the look's.
                t.setCompositionMode(QPainter::CompositionMode_SourceIn);
                // Logical units, since the tinted copy carries the scale as its pixel ratio.
                t.fillRect(QRectF(0, 0, 18, 18), look.glyph);
                t.end();
                p.drawImage(QRectF(24 * i + 3, 3, 18, 18), tinted);
            }
            p.end();
            const QString path = folder + QStringLiteral("/menubar-") + QLatin1String(look.name) +
                                 u'@' + QString::number(scale) + QStringLiteral("x.png");
            if (strip.save(path, "PNG")) {
                print(QStringLiteral("wrote ") + path);
            } else {
                // A file that could not be written is reported, never passed off as written.
                print(QStringLiteral("failed ") + path);
                allWritten = false;
            }
        }
    }
    // Exit code 1 when any of the four files failed.
    return allWritten ? 0 : 1;
}

bool selfTest() {
    struct Case {
        const char* label;
        bool blocked, waiting, holding;
        State expect;
    };
    const Case cases[] = {
        {"resting: quiet", false, false, false, State::quiet},
        {"holding: working", false, false, true, State::working},
        {"waiting on you beats working", false, true, true, State::needsYou},
        {"broken beats everything", true, true, true, State::broken},
    };
    bool all = true;
    // `&=` rather than a short-circuit, so every case runs and reports even after a failure.
    for (const Case& c : cases)
        all &= SelfTestOutput::report(QStringLiteral("menu bar icon"), QString::fromLatin1(c.label),
                                      stateFor(c.blocked, c.waiting, c.holding) == c.expect);
    return all;
}

} // namespace MenuBarIcon
