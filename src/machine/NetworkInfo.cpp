#include "machine/NetworkInfo.h"

#include "platform/Network.h"
#include "platform/Runtime.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <QCoreApplication>
#include <QThread>

namespace NetworkInfo {
namespace {

constexpr std::chrono::seconds kInterval{60};

struct State {
    std::mutex lock; // guards everything below
    std::condition_variable wake;
    std::optional<QString> cachedName;
    bool started = false;
    bool stopping = false;
    std::unique_ptr<QThread> thread;
    bool cleanupRegistered = false;
};

// Never destroyed: the loop may still run while static objects go away at exit.
State& state() {
    static State* s = new State;
    return *s;
}

void loop() {
    State& s = state();
    for (;;) {
        std::optional<QString> name = probe();
        std::unique_lock lock(s.lock);
        if (s.stopping) return;
        // A lost route clears the old name.
        s.cachedName = std::move(name);
        s.wake.wait_for(lock, kInterval, [&] { return s.stopping; });
        if (s.stopping) return;
    }
}

void stopAtExit() {
    stop();
}

} // namespace

void start() {
    if (Runtime::inert) return;
    State& s = state();
    std::lock_guard lock(s.lock);
    if (s.started) return;
    s.started = true;
    s.stopping = false;
    // A thread of its own rather than the shared pool: the loop never ends.
    s.thread.reset(QThread::create(loop));
    s.thread->start(QThread::LowPriority);
    if (!s.cleanupRegistered && QCoreApplication::instance()) {
        // The loop talks to the system bus; it must be done before the application is.
        qAddPostRoutine(stopAtExit);
        s.cleanupRegistered = true;
    }
}

std::optional<QString> current() {
    State& s = state();
    std::lock_guard lock(s.lock);
    return s.cachedName;
}

std::optional<QString> probe() {
    platform::Network& network = platform::Network::current();
    const auto interface = network.defaultRouteInterface();
    if (!interface) return std::nullopt;
    if (!network.isWireless(*interface)) return QStringLiteral("ethernet");
    const QString name = network.wirelessNetworkName(*interface).value_or(QString());
    // A name the system withholds is no name.
    if (!name.isEmpty() && !name.contains(QLatin1String("redacted"))) return name;
    return QStringLiteral("wifi");
}

void refresh() {
    std::optional<QString> name = probe();
    State& s = state();
    std::lock_guard lock(s.lock);
    s.cachedName = std::move(name);
}

void stop() {
    State& s = state();
    std::unique_ptr<QThread> thread;
    {
        std::lock_guard lock(s.lock);
        s.stopping = true;
        thread = std::move(s.thread);
    }
    s.wake.notify_all();
    if (thread) thread->wait();
    std::lock_guard lock(s.lock);
    s.started = false;
    s.cachedName.reset();
}

} // namespace NetworkInfo
