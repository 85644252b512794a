#include "ui/panel/SchemeFollower.h"

#include "platform/Appearance.h"
#include "ui/panel/MenuStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

SchemeFollower::SchemeFollower(QObject* parent) : QObject(parent), scheme_(Theme::systemScheme()) {
    platform::Appearance::current().notifyChanges(this, [this] { recheck(); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

SchemeFollower& SchemeFollower::shared() {
    static auto* follower = new SchemeFollower(QCoreApplication::instance());
    return *follower;
}

void SchemeFollower::follow(QWidget* root) {
    if (!root) return;
    Theme::apply(root, scheme_);
    connect(this, &SchemeFollower::schemeChanged, root,
            [root](Scheme scheme) { Theme::apply(root, scheme); });
}

bool SchemeFollower::eventFilter(QObject* watched, QEvent* event) {
    // The application itself hears of a new palette once (its widgets hear it again each).
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
        recheck();
    // The menus Qt's own widgets make (a text field's) are styled as they are first polished,
    // before they take their size.
    if (event->type() == QEvent::Polish) MenuStyle::polishing(watched);
    return QObject::eventFilter(watched, event);
}

void SchemeFollower::recheck() {
    const Scheme now = Theme::systemScheme();
    if (now == scheme_) return;
    scheme_ = now;
    emit schemeChanged(now);
}
