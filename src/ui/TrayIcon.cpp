#include "ui/TrayIcon.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/WindowRouter.h"

#include <cmath>
#include <numbers>
#include <QAction>
#include <QCoreApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The sizes a tray is told it may ask for; any other is drawn as well.
const QList<QSize> kOfferedSizes = {{16, 16}, {18, 18}, {22, 22}, {24, 24}, {32, 32},
                                    {36, 36}, {44, 44}, {48, 48}, {64, 64}};

// The tube's line is never thinner than this many pixels, and the quiet and broken states'
// tube never lighter than this: the glyph's own 1.2-point line at half strength all but vanishes
// at the 16 to 24 pixels a tray gives it.
constexpr qreal kLeastLinePixels = 1.6;
constexpr qreal kDimAlpha = 0.65;
constexpr qreal kRimAlpha = 0.6;

// The glyph at `pixels` square: the template's shape and alpha in the scheme's text colour, over
// a rim of the other scheme's text colour one pixel (at the normal size) wide around it. On a
// tray of the scheme's own kind the rim disappears into it; on the other kind it outlines the
// glyph, which would otherwise be dark on dark or light on light.
QImage glyph(MenuBarIcon::State state, Scheme scheme, int pixels) {
    pixels = std::max(pixels, 1);
    const qreal scale = pixels / 18.0;
    const MenuBarIcon::Weight weight{std::max(MenuBarIcon::Weight().line, kLeastLinePixels / scale),
                                     kDimAlpha};
    QImage shape = MenuBarIcon::image(state, scale, weight);
    shape.setDevicePixelRatio(1); // placed pixel for pixel below
    const Scheme other = scheme == Scheme::dark ? Scheme::light : Scheme::dark;

    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The rim: the shape drawn at every offset around a circle, then given one colour.
    QImage rim(out.size(), QImage::Format_ARGB32_Premultiplied);
    rim.fill(Qt::transparent);
    {
        QPainter r(&rim);
        const qreal reach = std::max(1.0, scale * 0.9);
        for (int k = 0; k < 12; ++k) {
            const qreal a = k * std::numbers::pi / 6;
            r.drawImage(QPointF(reach * std::cos(a), reach * std::sin(a)), shape);
        }
        r.setCompositionMode(QPainter::CompositionMode_SourceIn);
        r.fillRect(rim.rect(), Theme(other).primary(kRimAlpha));
    }
    p.drawImage(0, 0, rim);
    // The glyph itself over it, its own alpha kept (the quiet state stays lighter).
    QImage ink = shape;
    {
        QPainter i(&ink);
        i.setCompositionMode(QPainter::CompositionMode_SourceIn);
        i.fillRect(ink.rect(), Theme(scheme).primary(1));
    }
    p.drawImage(0, 0, ink);
    p.end();
    return out;
}

// Draws the glyph when and at whatever size the tray needs it; nothing is kept in between.
class TrayGlyph : public QIconEngine {
public:
    TrayGlyph(MenuBarIcon::State state, Scheme scheme) : state_(state), scheme_(scheme) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const int side = std::min(rect.width(), rect.height());
        QImage image = glyph(state_, scheme_, int(std::lround(side * ratio)));
        image.setDevicePixelRatio(ratio);
        const QRect square(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(square, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.drawImage((size.width() - side) / 2, (size.height() - side) / 2,
                    glyph(state_, scheme_, side));
        return out;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return kOfferedSizes; }
    QIconEngine* clone() const override { return new TrayGlyph(state_, scheme_); }
    QString key() const override { return QStringLiteral("TrayGlyph"); }

private:
    MenuBarIcon::State state_;
    Scheme scheme_;
};

} // namespace

TrayIcon::TrayIcon(AppModel& model, std::function<void()> terminate, QObject* parent)
    : QObject(parent), model_(&model), terminate_(std::move(terminate)),
      menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };

    // Where the tray opens this menu on a plain click too, it is the way in as well as out.
    QAction* open = menu_->addAction(QStringLiteral("Open Tolvenor"));
    open->setObjectName(QStringLiteral("trayOpen"));
    connect(open, &QAction::triggered, this, [this] { emit openRequested(geometry()); });
    QAction* settings = menu_->addAction(QStringLiteral("Settings\u2026"));
    settings->setObjectName(QStringLiteral("traySettings"));
    connect(settings, &QAction::triggered, this, [] { WindowRouter::current().openSettings(); });
    menu_->addSeparator();
    QAction* quitAction = menu_->addAction(QStringLiteral("Quit Tolvenor"));
    quitAction->setObjectName(QStringLiteral("trayQuit"));
    connect(quitAction, &QAction::triggered, this, &TrayIcon::quit);
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) click();
            });

    // Every value the state rule reads: the icon follows each change at once.
    AwakeEngine* engine = &model.engine();
    for (auto signal : {&AwakeEngine::thermalBlockedChanged, &AwakeEngine::guardrailBlockedChanged,
                        &AwakeEngine::manualOnChanged, &AwakeEngine::agentHoldChanged,
                        &AwakeEngine::holdInForceChanged})
        connect(engine, signal, this, &TrayIcon::refresh);
    connect(&model.jobs(), &JobRegistry::jobsChanged, this, &TrayIcon::refresh);
    connect(&model.diagnosis(), &DiagnosisEngine::activeNameChanged, this, &TrayIcon::refresh);
    // The glyph takes the person's scheme at once when it changes, as the windows do.
    SchemeFollower& follower = SchemeFollower::shared();
    scheme_ = follower.scheme();
    connect(&follower, &SchemeFollower::schemeChanged, this, [this](Scheme scheme) {
        if (scheme == scheme_) return;
        scheme_ = scheme;
        redraw();
    });

    state_ = stateOf(model);
    redraw();
}

TrayIcon::~TrayIcon() = default;

MenuBarIcon::State TrayIcon::stateOf(const AppModel& model) {
    const AwakeEngine& engine = model.engine();
    const bool blocked = engine.thermalBlocked() || engine.guardrailBlocked();
    // A process the diagnosis names as keeping the CPU busy waits on the person too.
    const bool waiting =
        model.jobs().needingYou() > 0 || model.diagnosis().activeName().has_value();
    return MenuBarIcon::stateFor(blocked, waiting, engine.holdInForce());
}

bool TrayIcon::show() {
    // Shown even when no tray is there yet: Qt embeds the icon once a tray appears (a tray
    // started after the program, an extension switched on later).
    icon_->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::isVisible() const {
    return icon_->isVisible();
}

QRect TrayIcon::geometry() const {
    return icon_->geometry();
}

void TrayIcon::click() {
    emit clicked(geometry());
}

QString TrayIcon::toolTip() const {
    return icon_->toolTip();
}

QIcon TrayIcon::icon() const {
    return icon_->icon();
}

QIcon TrayIcon::iconFor(MenuBarIcon::State state, Scheme scheme) {
    return QIcon(new TrayGlyph(state, scheme));
}

void TrayIcon::refresh() {
    if (!model_) return;
    const MenuBarIcon::State now = stateOf(*model_);
    if (now == state_) return;
    state_ = now;
    redraw();
    emit stateChanged();
}

void TrayIcon::redraw() {
    icon_->setIcon(iconFor(state_, scheme_));
    icon_->setToolTip(MenuBarIcon::accessibilityText(state_));
}

void TrayIcon::quit() {
    // As the panel's own quit does: every hold goes back first, then the application ends
    // (whose ending gives them back once more, harmlessly).
    if (model_) model_->engine().shutdown();
    terminate_();
}
