#pragma once
// One dev server found by its listening ports, as the snapshot carries it.

#include "record/Wire.h"
#include "record/ServerStrain.h"

#include <QUrl>

struct DevServerInfo {
    QString kind{};              // as the dev-server finder names it
    std::vector<qint64> ports{}; // the TCP ports it listens on
    QString dir{};               // its folder, "~" for the home folder
    double gb = 0;               // the server and its children, GiB, to 0.1
    qint64 cpu = 0;              // percent of one core, truncated
    std::optional<QString> project{};
    std::optional<QString> checkout{};
    std::optional<QString> branch{};
    std::optional<QString> subdir{};    // the part of dir below the checkout's root
    std::optional<qint64> upMin{};      // whole minutes since it started
    std::optional<bool> exposed{};      // listens beyond loopback; always written by this program
    std::optional<QString> https{};     // the Tailscale link of its first port that has one
    std::optional<qint64> pid{};        // always written by this program
    std::optional<QString> devClient{}; // the Expo dev-client scheme
    std::optional<double> gbWas{};      // memory some 20 to 65 minutes ago, GiB, to 0.1
    std::optional<qint64> gbWasMin{};   // the age of that sample; present exactly when gbWas is
    std::optional<qint64> busyMin{};    // minutes of an unbroken run at a full core or more
    std::optional<bool> paused{};       // only ever true

    static auto fields() {
        return std::tuple{Wire::field("kind", &DevServerInfo::kind),
                          Wire::field("ports", &DevServerInfo::ports),
                          Wire::field("dir", &DevServerInfo::dir),
                          Wire::field("gb", &DevServerInfo::gb),
                          Wire::field("cpu", &DevServerInfo::cpu),
                          Wire::field("project", &DevServerInfo::project),
                          Wire::field("checkout", &DevServerInfo::checkout),
                          Wire::field("branch", &DevServerInfo::branch),
                          Wire::field("subdir", &DevServerInfo::subdir),
                          Wire::field("upMin", &DevServerInfo::upMin),
                          Wire::field("exposed", &DevServerInfo::exposed),
                          Wire::field("https", &DevServerInfo::https),
                          Wire::field("pid", &DevServerInfo::pid),
                          Wire::field("devClient", &DevServerInfo::devClient),
                          Wire::field("gbWas", &DevServerInfo::gbWas),
                          Wire::field("gbWasMin", &DevServerInfo::gbWasMin),
                          Wire::field("busyMin", &DevServerInfo::busyMin),
                          Wire::field("paused", &DevServerInfo::paused)};
    }
    TOLVENOR_WIRE_RECORD(DevServerInfo)

    // The one warning the server earns from the figures it carries (growing memory, or a core
    // kept flat out); absent when there is nothing to say or it is paused.
    std::optional<ServerStrain> strain() const;
    // "http://localhost:<first port>"; absent without a port.
    std::optional<QUrl> localURL() const;
    // "Stop vite :5173?", or "Stop worker?" without a port.
    QString stopQuestion() const;
};
