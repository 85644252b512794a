/*
 * Every read and write of the route, the wireless interface set and the network name holds one
 * mutex, so a test thread can change them while a probe reads on another.
 */
#include "platform/fake/FakeNetwork.h"

namespace platform {

void FakeNetwork::setDefaultRoute(std::optional<QString> interface) {
    std::lock_guard lock(mutex_);
    route_ = std::move(interface);
}

void FakeNetwork::setWireless(const QString& interface, bool wireless) {
    std::lock_guard lock(mutex_);
    if (wireless)
        wireless_.insert(interface);
    else
        wireless_.erase(interface);
}

void FakeNetwork::setNetworkName(std::optional<QString> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::optional<QString> FakeNetwork::defaultRouteInterface() {
    // The count is taken before the lock; routeReads_ is atomic, so probes() reads it without the
    // mutex.
    ++routeReads_;
    std::lock_guard lock(mutex_);
    return route_;
}

bool FakeNetwork::isWireless(const QString& interface) {
    std::lock_guard lock(mutex_);
    return wireless_.count(interface) > 0;
}

// The interface argument is ignored, so every interface reports the one name set by
// setNetworkName.
std::optional<QString> FakeNetwork::wirelessNetworkName(const QString&) {
    std::lock_guard lock(mutex_);
    return name_;
}

} // namespace platform
