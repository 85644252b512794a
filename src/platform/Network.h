#pragma once
// The network the machine is on: the interface of its default route, whether that is Wi-Fi,
// and the Wi-Fi network's name.

#include <optional>
#include <QString>

namespace platform {

class Network {
public:
    virtual ~Network() = default;

    // The interface that carries the default route; absent when there is none. Blocks
    // briefly; any thread.
    virtual std::optional<QString> defaultRouteInterface() = 0;

    // Whether the interface is a Wi-Fi interface.
    virtual bool isWireless(const QString& interface) = 0;

    // The name of the Wi-Fi network the interface has joined; absent when it cannot be told.
    // May wait on a system service (a few seconds at most): call it off the main thread.
    virtual std::optional<QString> wirelessNetworkName(const QString& interface) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Network& current();
    static void install(Network* network); // nullptr restores the real one; not owned
};

} // namespace platform
