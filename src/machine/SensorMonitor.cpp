#include "machine/SensorMonitor.h"

#include "app/Runtime.h"
#include "machine/HIDTemperature.h"

#include <cmath>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

constexpr int kIntervalMs = 15'000;
constexpr size_t kHistoryLength = 120;

template <typename T> void appendToHistory(std::vector<T>& list, T value) {
    list.push_back(std::move(value));
    if (list.size() > kHistoryLength) list.erase(list.begin(), list.end() - kHistoryLength);
}

} // namespace

SensorMonitor::SensorMonitor(QObject* parent) : QObject(parent) {}

void SensorMonitor::start() {
    if (Runtime::inert || timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &SensorMonitor::tick);
    timer_->start();
    tick();
}

void SensorMonitor::tick() {
    QPointer<SensorMonitor> self(this);
    // The sensors are files a driver answers, some of them slowly: read them on the pool.
    QThreadPool::globalInstance()->start([self] {
        const std::optional<double> reading = HIDTemperature::readCPUAverage();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [self, reading] {
                if (self) self->store(reading);
            },
            Qt::QueuedConnection);
    });
}

void SensorMonitor::store(std::optional<double> reading) {
    if (cpuTemperature_ != reading) {
        cpuTemperature_ = reading;
        emit cpuTemperatureChanged();
    }
    if (!reading) return;
    appendToHistory(temperatureHistory_, std::round(*reading * 10.0) / 10.0);
    emit temperatureHistoryChanged();
}
