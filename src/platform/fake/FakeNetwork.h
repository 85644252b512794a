#pragma once
#include "platform/Network.h"

#include <atomic>
#include <mutex>
#include <set>

namespace platform {

// A default route, Wi-Fi interfaces and a network name that a test sets; safe to change while
// a probe runs on another thread.
class FakeNetwork : public Network {
public:
    void setDefaultRoute(std::optional<QString> interface);
    void setWireless(const QString& interface, bool wireless);
    void setNetworkName(std::optional<QString> name);
    int probes() const { return routeReads_; }

    std::optional<QString> defaultRouteInterface() override;
    bool isWireless(const QString& interface) override;
    std::optional<QString> wirelessNetworkName(const QString& interface) override;

private:
    mutable std::mutex mutex_;
    std::optional<QString> route_;
    std::set<QString> wireless_;
    std::optional<QString> name_;
    std::atomic<int> routeReads_{0};
};

} // namespace platform
