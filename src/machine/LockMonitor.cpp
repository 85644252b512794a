#include "machine/LockMonitor.h"

#include "platform/Runtime.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

LockMonitor::LockMonitor(QObject* parent) : QObject(parent) {}

LockMonitor::~LockMonitor() = default;

void LockMonitor::start() {
    if (Runtime::inert || started_) return;
    started_ = true;
    QPointer<LockMonitor> self(this);
    // Asking the session's services can wait on them for seconds: never on the main thread.
    QThreadPool::globalInstance()->start([self] {
        platform::ScreenLock& screen = platform::ScreenLock::current();
        // Subscribing first: a change between the read and the subscription is not lost.
        auto sub = screen.follow([self](bool locked) {
            if (self) self->notice(locked);
        });
        const bool locked = screen.locked();
        auto shared =
            std::make_shared<std::unique_ptr<platform::ScreenLock::Subscription>>(std::move(sub));
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [self, shared, locked] {
                if (self) self->initialState(locked, std::move(*shared));
            },
            Qt::QueuedConnection);
    });
}

void LockMonitor::setLocked(bool locked) {
    if (locked_ == locked) return;
    locked_ = locked;
    emit lockedChanged();
}

void LockMonitor::notice(bool locked) {
    noticed_ = true;
    setLocked(locked);
}

void LockMonitor::initialState(bool locked,
                               std::unique_ptr<platform::ScreenLock::Subscription> sub) {
    subscription_ = std::move(sub);
    if (!noticed_) setLocked(locked);
}
