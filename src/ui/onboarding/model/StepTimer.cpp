/*
 * Supplies the onboarding's one-shot timers. make() returns one from the installed factory when a
 * factory is set; otherwise it returns a Qt single-shot timer that holds a single pending callback
 * and clears it before calling it.
 */
#include "ui/onboarding/model/StepTimer.h"

#include <QTimer>

namespace {

class QtStepTimer final : public StepTimer {
public:
    QtStepTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Taken out first: `fire` may start the next wait on this same timer.
            auto fire = std::move(fire_);
            // Clearing after the move leaves the member empty for sure, whatever state the
            // moved-from function is left in.
            fire_ = nullptr;
            if (fire) fire();
        });
    }

    void start(std::chrono::milliseconds interval, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(interval);
    }
    void stop() override {
        timer_.stop();
        fire_ = nullptr;
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

StepTimer::Factory& installed() {
    static StepTimer::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<StepTimer> StepTimer::make() {
    if (installed()) return installed()();
    return std::make_unique<QtStepTimer>();
}

void StepTimer::installFactory(Factory factory) {
    installed() = std::move(factory);
}
