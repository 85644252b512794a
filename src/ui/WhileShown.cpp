#include "ui/WhileShown.h"

#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

WhileShown::WhileShown(QWidget* view, std::function<void()> refresh, Place place)
    : QObject(view), view_(view), refresh_(std::move(refresh)), where_(place) {
    view_->installEventFilter(this);
}

QWidget* WhileShown::place() const {
    if (where_ == Place::parent && view_->parentWidget()) return view_->parentWidget();
    return view_;
}

void WhileShown::watch(QWidget* widget) {
    if (widget == view_ || widget == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = widget;
    widget->installEventFilter(this);
}

void WhileShown::request() {
    QWidget* at = place();
    if (onScreen(at)) {
        run();
        return;
    }
    stale_ = true;
    watch(at);
}

bool WhileShown::onScreen(const QWidget* view) {
    return view && view->isVisible() && !view->window()->isMinimized();
}

void WhileShown::catchUp(QWidget* root) {
    if (!root) return;
    // Outer views first: one that makes its inner views again (handing them its snapshot) has
    // done so before they are looked at.
    QList<WhileShown*> followers = root->findChildren<WhileShown*>();
    const auto depth = [root](const QWidget* view) {
        int d = 0;
        for (; view && view != root; view = view->parentWidget())
            ++d;
        return d;
    };
    std::stable_sort(followers.begin(), followers.end(), [&](WhileShown* a, WhileShown* b) {
        return depth(a->view_) < depth(b->view_);
    });
    // An outer view made again may have taken inner ones (and their followers) away.
    std::vector<QPointer<WhileShown>> alive(followers.begin(), followers.end());
    for (const QPointer<WhileShown>& follower : alive) {
        if (!follower) continue;
        QWidget* at = follower->place();
        if (follower->stale_ && (at == root || at->isVisibleTo(root))) follower->run();
    }
}

void WhileShown::takeScheme(QWidget* root) {
    if (!root) return;
    const Scheme scheme = SchemeFollower::shared().scheme();
    if (Theme::of(root).scheme() != scheme) Theme::apply(root, scheme);
}

bool WhileShown::eventFilter(QObject* watched, QEvent* event) {
    // A view comes on screen with its window, when its tab is picked, or when its window is
    // restored from the task bar; each time it is given a show event.
    if (event->type() == QEvent::Show && stale_ && watched == place() && onScreen(place())) run();
    return QObject::eventFilter(watched, event);
}

void WhileShown::run() {
    stale_ = false;
    if (refresh_) refresh_();
}
