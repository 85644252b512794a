#include "ui/panel/SymbolIcon.h"

#include "ui/panel/DeviceImage.h"
#include "ui/panel/PanelLog.h"

#include <cmath>
#include <memory>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <set>

// The glyphs live in a static library: referencing the resource keeps the linker from
// dropping it.
static void initSymbolResources() {
    Q_INIT_RESOURCE(symbols);
    Q_INIT_RESOURCE(onboardingsymbols);
}

namespace SymbolIcon {
namespace {

// Drawn at this share of the text size: a glyph's drawing fills its 24-unit square almost to
// the edge, where a letter of the same size leaves room above and below.
constexpr qreal kSideToPoints = 1.15;

// One parsed renderer per glyph, made on first use; main thread only, like every view.
QSvgRenderer* renderer(const QString& name) {
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    static std::set<QString> reported;
    if (auto it = renderers.find(name); it != renderers.end()) return it->second.get();
    const auto& t = table();
    const auto entry = t.find(name);
    if (entry == t.end()) {
        if (reported.insert(name).second) qCWarning(lcPanel) << "no glyph for symbol" << name;
        return nullptr;
    }
    auto svg = std::make_unique<QSvgRenderer>(entry->second);
    if (!svg->isValid()) {
        if (reported.insert(name).second) qCWarning(lcPanel) << "glyph did not load:" << name;
        return nullptr;
    }
    return renderers.emplace(name, std::move(svg)).first->second.get();
}

QRectF fitted(const QRectF& box, const QSizeF& natural) {
    if (natural.isEmpty()) return box;
    const QSizeF size = natural.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size);
}

} // namespace

const std::map<QString, QString>& table() {
    static const std::map<QString, QString> glyphs = [] {
        initSymbolResources();
        std::map<QString, QString> t;
        for (const char* name :
             {"battery.25percent", "battery.50percent", "battery.75percent", "bolt.fill",
              "candybarphone", "cup.and.saucer.fill", "desktopcomputer", "iphone", "laptopcomputer",
              "macpro.gen3", "macpro.gen3.fill", "macstudio", "macstudio.fill", "powerplug.fill",
              "terminal", "terminal.fill"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The settings window: the charging battery, the widget refresh and feedback mail.
        for (const char* name : {"battery.100percent.bolt", "bolt.horizontal", "envelope"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The vitals: the sheets' and the warnings' symbols.
        for (const char* name : {"cpu", "fanblades", "flame.fill", "internaldrive", "memorychip",
                                 "thermometer.variable"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The job list, the setup issues and the explain button.
        for (const char* name :
             {"arrow.triangle.2.circlepath", "bell.slash", "checkmark.circle.fill", "circle.dotted",
              "circle.fill", "exclamationmark.circle", "exclamationmark.icloud", "folder",
              "hand.raised", "hand.raised.fill", "icloud.slash",
              "laptopcomputer.trianglebadge.exclamationmark", "person.badge.clock", "power",
              "questionmark.circle", "stop.circle", "xmark", "xmark.octagon.fill"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The Running card, its server rows and the attention card.
        for (const char* name : {"arrow.up.right", "chevron.left.forwardslash.chevron.right",
                                 "chevron.right", "exclamationmark.circle.fill", "hourglass",
                                 "pause.fill", "play.fill", "speedometer", "stop.fill", "wifi"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The main window's sidebar.
        for (const char* name : {"gauge.with.dots.needle.33percent", "square.grid.2x2"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        // The onboarding's steps.
        for (const char* name :
             {"checkmark", "checkmark.circle", "circle", "exclamationmark.triangle.fill",
              "largecircle.fill.circle", "link", "lock.shield", "menubar.rectangle", "qrcode",
              "square.and.arrow.up", "thermometer.medium", "trash"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/onboarding/%1.svg").arg(QString::fromLatin1(name)));
        // The Mac tab's phone row, the analytics cards and the window button.
        for (const char* name : {"chart.bar", "iphone.slash", "macwindow"})
            t.emplace(QString::fromLatin1(name),
                      QStringLiteral(":/symbols/%1.svg").arg(QString::fromLatin1(name)));
        return t;
    }();
    return glyphs;
}

bool has(const QString& name) {
    return table().count(name) > 0;
}

qreal side(qreal pointSize) {
    return pointSize * kSideToPoints;
}

QRectF box(const QPointF& center, qreal pointSize) {
    const qreal s = side(pointSize);
    return QRectF(center - QPointF(s, s) / 2, QSizeF(s, s));
}

QImage image(const QString& name, qreal side, const QColor& color, qreal scale) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || side <= 0) return {};
    const int px = std::max(1, int(std::ceil(side * scale)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(&p, fitted(QRectF(0, 0, px, px), svg->viewBoxF().size()));
        // Keep the shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    img.setDevicePixelRatio(scale);
    return img;
}

void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
    if (box.isEmpty()) return;
    // Drawn at the device's resolution so that the glyph stays sharp at 2x.
    QSvgRenderer* svg = renderer(name);
    if (!svg) return;
    const QRectF target = fitted(box, svg->viewBoxF().size());
    const QImage img =
        image(name, std::max(target.width(), target.height()), color, DeviceImage::scale(painter));
    DeviceImage::drawCentred(painter, target, img);
}

} // namespace SymbolIcon
