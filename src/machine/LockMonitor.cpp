#include "machine/LockMonitor.h"

#include "platform/OffMainThread.h"
#include "platform/Runtime.h"

#include <QPointer>

namespace {

struct FirstRead {
    std::unique_ptr<platform::ScreenLock::Subscription> subscription;
    bool locked = false;
};

} // namespace

LockMonitor::LockMonitor(QObject* parent) : QObject(parent) {}

LockMonitor::~LockMonitor() = default;

void LockMonitor::start() {
    if (Runtime::inert || started_) return;
    started_ = true;
    QPointer<LockMonitor> self(this);
    // Asking the session's services can wait on them for seconds: never on the main thread.
    OffMainThread::run(
        this, OffMainThread::utility,
        [self] {
            platform::ScreenLock& screen = platform::ScreenLock::current();
            // Subscribing first: a change between the read and the subscription is not lost.
            auto sub = screen.follow([self](bool locked) {
                if (self) self->notice(locked);
            });
            return FirstRead{std::move(sub), screen.locked()};
        },
        [](LockMonitor* monitor, FirstRead first) {
            monitor->initialState(first.locked, std::move(first.subscription));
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
