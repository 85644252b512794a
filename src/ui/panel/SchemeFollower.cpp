#include "ui/panel/SchemeFollower.h"

#include "platform/Appearance.h"
#include "ui/panel/MenuStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace {

// A menu keeps its greyed entries and its face along with the scheme's colours.
void give(QWidget* view, Scheme scheme) {
    if (auto* menu = qobject_cast<QMenu*>(view))
        MenuStyle::apply(menu, scheme);
    else
        Theme::apply(view, scheme);
}

} // namespace

SchemeFollower::SchemeFollower(QObject* parent) : QObject(parent), scheme_(Theme::systemScheme()) {
    platform::Appearance::current().notifyChanges(this, [this] { recheck(); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

SchemeFollower& SchemeFollower::shared() {
    static auto* follower = new SchemeFollower(QCoreApplication::instance());
    return *follower;
}

void SchemeFollower::follow(QWidget* root) {
    if (root) keep(root, scheme_);
}

void SchemeFollower::follow(QWidget* view, const QWidget* opener) {
    if (view) keep(view, opener ? Theme::of(opener).scheme() : scheme_);
}

void SchemeFollower::keep(QWidget* view, Scheme now) {
    give(view, now);
    connect(this, &SchemeFollower::schemeChanged, view,
            [view](Scheme scheme) { give(view, scheme); });
}

bool SchemeFollower::eventFilter(QObject* watched, QEvent* event) {
    // The application itself hears of a new palette once (its widgets hear it again each).
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
        recheck();
    // The menus Qt's own widgets make (a text field's) are styled as they are first polished,
    // before they take their size, from the widget that opens them. The program's own menus
    // have no parent and are followed where they are made.
    if (event->type() == QEvent::Polish) {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && menu->parentWidget()) follow(menu, menu->parentWidget());
    }
    return QObject::eventFilter(watched, event);
}

void SchemeFollower::recheck() {
    const Scheme now = Theme::systemScheme();
    if (now == scheme_) return;
    scheme_ = now;
    emit schemeChanged(now);
}
