#include "ui/TrayIcon.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(AppModel& model, std::function<void()> terminate, QObject* parent)
    : QObject(parent), model_(&model), terminate_(std::move(terminate)),
      menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };

    QAction* quitAction = menu_->addAction(QStringLiteral("Quit"));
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

    state_ = stateOf(model);
    icon_->setIcon(iconFor(state_));
    icon_->setToolTip(MenuBarIcon::accessibilityText(state_));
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

QIcon TrayIcon::iconFor(MenuBarIcon::State state) {
    const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon result;
    for (qreal scale : {1.0, 2.0}) {
        QImage glyph = MenuBarIcon::image(state, scale);
        QPainter p(&glyph);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, 18, 18), colour);
        p.end();
        result.addPixmap(QPixmap::fromImage(glyph));
    }
    result.setIsMask(true);
    return result;
}

void TrayIcon::refresh() {
    if (!model_) return;
    const MenuBarIcon::State now = stateOf(*model_);
    if (now == state_) return;
    state_ = now;
    icon_->setIcon(iconFor(state_));
    icon_->setToolTip(MenuBarIcon::accessibilityText(state_));
    emit stateChanged();
}

void TrayIcon::quit() {
    // As the panel's own quit does: every hold goes back first, then the application ends
    // (whose ending gives them back once more, harmlessly).
    if (model_) model_->engine().shutdown();
    terminate_();
}
