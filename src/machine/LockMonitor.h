#pragma once
// Whether the screen is locked: read once at start, then followed through the system's lock
// notices.

#include "platform/ScreenLock.h"

#include <memory>
#include <QObject>

class LockMonitor : public QObject {
    Q_OBJECT
public:
    explicit LockMonitor(QObject* parent = nullptr);
    ~LockMonitor() override;

    // Reads the state and subscribes to its notices, both off the main thread; the state lands
    // a moment later. Once; nothing while the program runs inert.
    void start();

    bool locked() const { return locked_; }
    // Also used by the state gallery for its fixtures.
    void setLocked(bool locked);

signals:
    void lockedChanged();

private:
    void notice(bool locked);
    void initialState(bool locked, std::unique_ptr<platform::ScreenLock::Subscription> sub);

    bool locked_ = false;
    bool started_ = false;
    bool noticed_ = false; // a notice came in since start(): it is newer than the first read
    std::unique_ptr<platform::ScreenLock::Subscription> subscription_;
};
